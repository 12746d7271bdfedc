#include "game/ui/credits_view.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/ui/theme.h"

namespace j36 {

namespace {

std::string trim(std::string s) {
    const char* ws = " \t\r\n";
    s.erase(0, s.find_first_not_of(ws));
    s.erase(s.find_last_not_of(ws) + 1);
    return s;
}

/// Drops the source's file notes from an author ("Jo Doe / Wikimedia Commons
/// (File:Red_Panda_(3032).jpg)" is by "Jo Doe / Wikimedia Commons"): a file
/// name says where a picture came from, not who made it. Brackets inside the
/// note are matched, so a file name with its own brackets goes as a whole.
std::string withoutFileNotes(std::string s) {
    for (std::size_t at = s.find("(File:"); at != std::string::npos; at = s.find("(File:")) {
        std::size_t end = at;
        int depth = 0;
        for (; end < s.size(); ++end) {
            if (s[end] == '(') ++depth;
            else if (s[end] == ')' && --depth == 0) break;
        }
        if (end >= s.size()) break;  // unclosed: leave the text as the source wrote it
        const std::size_t from = at > 0 && s[at - 1] == ' ' ? at - 1 : at;
        s.erase(from, end + 1 - from);
    }
    return trim(s);
}

}  // namespace

std::vector<CreditLine> parseCredits(const std::string& md) {
    std::vector<CreditLine> out;
    std::istringstream in(md);
    std::string line, section;
    CreditLine* open = nullptr;  // the entry whose author line comes next
    while (std::getline(in, line)) {
        if (line.rfind("### ", 0) == 0) {
            out.push_back({true, section.empty() ? trim(line.substr(4)) : section + ": " + trim(line.substr(4)), {}, {}});
            open = nullptr;
        } else if (line.rfind("## ", 0) == 0) {
            section = trim(line.substr(3));
            out.push_back({true, section, {}, {}});
            open = nullptr;
        } else if (line.rfind("- **", 0) == 0) {
            const std::size_t end = line.find("**", 4);
            if (end == std::string::npos) continue;
            out.push_back({false, line.substr(4, end - 4), {}, {}});
            open = &out.back();
        } else if (open && !trim(line).empty()) {
            // "Author. Licence: X ([X.txt](licences/X.txt))."
            const std::string t = trim(line);
            const std::size_t lic = t.find("Licence: ");
            if (lic != std::string::npos) {
                std::string author = trim(t.substr(0, lic));
                if (!author.empty() && author.back() == '.') author.pop_back();
                author = withoutFileNotes(author);
                std::string licence = t.substr(lic + 9);
                const std::size_t cut = licence.find(" ([");
                if (cut != std::string::npos) licence = licence.substr(0, cut);
                while (!licence.empty() && (licence.back() == '.' || licence.back() == ' ')) licence.pop_back();
                open->author = author;
                open->licence = licence;
            }
            open = nullptr;
        }
    }
    // Headings with nothing under them say nothing ("## Pictures" before its first category).
    std::vector<CreditLine> kept;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (!out[i].heading || (i + 1 < out.size() && !out[i + 1].heading)) kept.push_back(out[i]);
    return kept;
}

int fillCredits(eng::Node& content, const std::string& path) {
    if (content.childCount() > 0) return int(content.childCount());
    std::ifstream in(path);
    if (!in) {
        eng::log::error("Credits not found: " + path);
        return 0;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    namespace col = theme::color;
    const float w = content.size().x - 80;
    int i = 0;
    for (const CreditLine& c : parseCredits(ss.str())) {
        eng::Node& row = content.createChild("Credit " + std::to_string(i++));
        if (c.heading) {
            row.setSizeDelta({w, 96});
            eng::Text& t = theme::label(row, "Heading", c.name, theme::kBodySize - 4, col::kPrimary, true, eng::HAlign::Left);
            theme::place(t.node(), {0, 0}, {0, 0}, {0, 8}, {w, 64});
        } else {
            eng::Text& n = theme::label(row, "Name", c.name, theme::kSmallSize, col::kInk, true, eng::HAlign::Left);
            theme::place(n.node(), {0, 1}, {0, 1}, {0, 0}, {w, 50});
            eng::Text& a = theme::label(row, "Author", c.author + "  \xC2\xB7  " + c.licence, theme::kTinySize - 2,
                                        col::kInkMuted, false, eng::HAlign::Left);
            a.wrap = true;
            a.setAlign(eng::HAlign::Left, eng::VAlign::Top);
            // The row grows with its author line, so a line that wraps never
            // runs into the next entry.
            theme::place(a.node(), {0, 1}, {0, 1}, {0, -52}, {w, 40});
            const float lines = std::max(40.f, a.preferredSize().y);
            a.node().setSizeDelta({w, lines});
            row.setSizeDelta({w, 52 + lines + 30});
        }
    }
    return i;
}

}  // namespace j36
