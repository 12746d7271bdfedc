/*
 * Turns the text of a pack list into checked records, and decides which names and addresses from
 * it the game will use. readPackList parses the document and hands each entry to readPack, which
 * fills a HostedPack field by field and stops at the first fault with one line of text, so a bad
 * entry costs only itself. The path and address checks share plainRelative, and resolvePackAddress
 * passes what it builds through packAddressAllowed before returning it. No state is kept between
 * calls; bad input comes back as false, an empty string, nullopt or a line in `problems`.
 */
#include "game/data/pack_list.h"

#include <nlohmann/json.hpp>
#include <set>

#include "game/data/packs.h"

namespace j36 {

namespace {

// Upper-case digits are refused, so a digest has one spelling and can be compared as text.
bool hexDigest(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// A number written as 12.0 is a float to the parser and counts as missing. An unsigned value too
// large for 64 signed bits turns negative in the conversion, which the callers' lower bounds then
// refuse.
std::optional<std::int64_t> intField(const nlohmann::json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
}

std::optional<std::string> textField(const nlohmann::json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

/// Why a pack entry cannot be used ("" when it can).
std::string readPack(const nlohmann::json& e, HostedPack& p) {
    if (!e.is_object()) return "a pack entry is not an object";
    auto id = textField(e, "id");
    // kOwnPack is the folder that holds the player's own pictures, so a hosted pack must not claim
    // it as its id.
    if (!id || !safePackId(*id) || *id == kOwnPack) return "a pack entry has no usable \"id\"";
    p.id = *id;
    const std::string name = "pack \"" + p.id + "\" ";
    auto version = intField(e, "version");
    // The range is checked on the 64-bit value, before the cast to int could cut it.
    if (!version || *version < 1 || *version > 1'000'000) return name + "has no usable \"version\"";
    p.version = int(*version);
    auto title = textField(e, "title");
    if (!title || title->empty() || title->size() > 80) return name + "has no usable \"title\"";
    // Read as unsigned, so that the bytes of UTF-8 letters (0x80 and up) are not taken for
    // negative values below 0x20. The limit of 80 above counts bytes too.
    for (unsigned char c : *title)
        if (c < 0x20 || c == 0x7f) return name + "has control characters in its title";
    p.title = *title;
    auto cat = textField(e, "category");
    auto category = cat ? categoryFromName(*cat) : std::nullopt;
    if (!category) return name + "has no known \"category\"";
    p.category = *category;
    auto pictures = intField(e, "pictures");
    if (!pictures || *pictures < 1 || *pictures > kMaxHostedPackFiles) return name + "has no usable \"pictures\"";
    p.pictures = int(*pictures);
    auto bytes = intField(e, "bytes");
    if (!bytes || *bytes < 1) return name + "has no usable \"bytes\"";
    if (*bytes > kMaxHostedPackBytes)
        return name + "is " + std::to_string(*bytes) + " bytes, more than " + std::to_string(kMaxHostedPackBytes);
    p.bytes = *bytes;
    auto files = e.find("files");
    if (files == e.end() || !files->is_array() || files->empty()) return name + "has no \"files\"";
    if (files->size() > std::size_t(kMaxHostedPackFiles)) return name + "has too many files";
    std::set<std::string> seen;
    std::int64_t sum = 0;
    bool catalogue = false;
    for (const nlohmann::json& f : *files) {
        if (!f.is_object()) return name + "has a file entry that is not an object";
        HostedFile hf;
        auto path = textField(f, "path");
        if (!path || !safePackPath(*path)) return name + "names a file path that is not a plain relative path";
        if (*path == kHostedMarker) return name + "names a file the game keeps for itself";
        if (!seen.insert(*path).second) return name + "names the file " + *path + " twice";
        hf.path = *path;
        auto fb = intField(f, "bytes");
        // Capping each size keeps the sum in range: 1000 files of 64 MiB come to about 67 billion,
        // far below the 64-bit limit.
        if (!fb || *fb < 0 || *fb > kMaxHostedPackBytes) return name + "gives no usable size for " + *path;
        hf.bytes = *fb;
        auto sha = textField(f, "sha256");
        if (!sha || !hexDigest(*sha)) return name + "gives no SHA-256 for " + *path;
        hf.sha256 = *sha;
        sum += hf.bytes;
        // Only a catalogue at the top of the pack counts; one in a subfolder does not.
        if (hf.path == "catalogue.json") catalogue = true;
        p.files.push_back(std::move(hf));
    }
    if (!catalogue) return name + "has no catalogue.json";
    // Must match to the byte: files of 1432 and 201337 need a stated 202769. The size cap checked
    // on p.bytes therefore holds for the files together as well.
    if (sum != p.bytes) return name + "says " + std::to_string(p.bytes) + " bytes, its files add up to " + std::to_string(sum);
    return {};
}

// A scheme is a letter, then letters, digits, "+", "-" or ".", up to the first colon. "nature/a:b"
// has none, because the slash comes before the colon.
bool hasScheme(std::string_view s) {
    const auto colon = s.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = s[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))))
            return false;
    }
    return true;
}

bool plainRelative(std::string_view s) {
    if (s.empty() || s.front() == '/' || hasScheme(s)) return false;
    // No escapes either: "%2e%2e" is a ".." to a browser.
    for (unsigned char c : s)
        if (c < 0x21 || c == 0x7f || c == '\\' || c == '%') return false;
    std::size_t start = 0;
    // Runs while start equals the size too, so that a trailing slash yields an empty last segment
    // and is refused: for "a/" the second round starts at 2 and finds nothing. After a last
    // segment without a slash, start is size + 1 and the loop ends.
    while (start <= s.size()) {
        std::size_t end = s.find('/', start);
        if (end == std::string_view::npos) end = s.size();
        const std::string_view seg = s.substr(start, end - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

// With neither dot nor slash in the alphabet, an id is a single folder name and cannot be "..".
bool safePackId(std::string_view id) {
    if (id.empty() || id.size() > 48 || id.front() == '-') return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

bool safePackPath(std::string_view path) {
    // plainRelative settles the structure (no root, scheme or ".."); the loop below then narrows
    // the characters to a small set.
    if (!plainRelative(path) || path.size() > 200) return false;
    for (char c : path)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
              c == '.' || c == '/'))
            return false;
    // No hidden files or folders.
    if (path.front() == '.' || path.find("/.") != std::string_view::npos) return false;
    return true;
}

bool packAddressAllowed(std::string_view url) {
    for (unsigned char c : url)
        if (c < 0x21 || c == 0x7f || c == '\\') return false;
    // The host part runs up to the first "/", "?" or "#", or to the end when there is none; a port
    // stays in it.
    auto hostAfter = [&](std::string_view prefix) -> std::string_view {
        std::string_view rest = url.substr(prefix.size());
        const std::size_t end = rest.find_first_of("/?#");
        return rest.substr(0, end);
    };
    if (url.rfind("https://", 0) == 0) {
        const std::string_view host = hostAfter("https://");
        // Text before an "@" is user information, with the real host after it, so such an address
        // is refused.
        return !host.empty() && host.find('@') == std::string_view::npos;
    }
    if (url.rfind("http://", 0) == 0) {
        const std::string_view host = hostAfter("http://");
        return host == "127.0.0.1" || host.rfind("127.0.0.1:", 0) == 0;
    }
    // The query and fragment are cut first, so the rules for path segments and "%" apply to the
    // path alone. Other schemes end here and fail, since plainRelative refuses a scheme.
    return plainRelative(url.substr(0, url.find_first_of("?#")));
}

std::string resolvePackAddress(std::string_view base, std::string_view ref) {
    std::string out;
    if (hasScheme(ref)) {
        out = std::string(ref);
    } else {
        if (!plainRelative(ref)) return {};
        // Without the cut, a slash inside the query would be taken for the end of the folder.
        std::string_view b = base.substr(0, base.find_first_of("?#"));
        const std::size_t slash = b.rfind('/');
        // "https://host" has no folder part beyond its host: the path goes after it.
        const std::size_t schemeEnd = b.find("://");
        if (schemeEnd != std::string_view::npos && (slash == std::string_view::npos || slash < schemeEnd + 3))
            out = std::string(b) + "/" + std::string(ref);
        else
            out = (slash == std::string_view::npos ? std::string() : std::string(b.substr(0, slash + 1))) + std::string(ref);
    }
    return packAddressAllowed(out) ? out : std::string();
}

std::optional<PackList> readPackList(std::string_view body, std::string& why) {
    nlohmann::json j = nlohmann::json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) {
        why = "the pack list is not valid JSON";
        return std::nullopt;
    }
    if (!j.is_object()) {
        why = "the pack list is not a JSON object";
        return std::nullopt;
    }
    auto packs = j.find("packs");
    if (packs == j.end() || !packs->is_array()) {
        why = "the pack list has no \"packs\" array";
        return std::nullopt;
    }
    PackList list;
    std::set<std::string> ids;
    for (const nlohmann::json& e : *packs) {
        HostedPack p;
        std::string problem = readPack(e, p);
        // An id is recorded only once its entry has passed, so a broken entry does not block a
        // later good one with the same id; of two good ones the first stays.
        if (problem.empty() && !ids.insert(p.id).second) problem = "pack \"" + p.id + "\" is listed twice";
        if (!problem.empty()) {
            list.problems.push_back(problem);
            continue;
        }
        list.packs.push_back(std::move(p));
    }
    if (auto daily = j.find("daily"); daily != j.end()) {
        if (!daily->is_array()) {
            list.problems.push_back("the daily list is not an array");
        } else {
            for (const nlohmann::json& e : *daily) {
                std::string date, level;
                if (e.is_object()) {
                    date = textField(e, "date").value_or("");
                    level = textField(e, "level").value_or("");
                }
                // An entry of the wrong shape is kept as empty strings, so positions in the list
                // do not shift.
                list.daily.emplace_back(std::move(date), std::move(level));
            }
        }
    }
    return list;
}

}  // namespace j36
