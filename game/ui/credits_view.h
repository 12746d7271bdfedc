#pragma once
// The credits: who made every picture, sound, piece of music and font the
// game ships, and under which licence, as listed in assets/CREDITS.md. The
// list is read and its rows are made the first time the player opens it.
// Main thread only.
#include <string>
#include <vector>

namespace eng {
class Node;
}

namespace j36 {

struct CreditLine {
    bool heading = false;  ///< a section title ("Pictures: Animals"); name holds it
    std::string name;      ///< the work ("Red Panda")
    std::string author;    ///< as stated by its source
    std::string licence;   ///< "CC-BY-SA-4.0", "public domain (...)"
};

/// Reads the credits file's text: "## " and "### " lines become headings,
/// "- **Name** ..." lines entries whose next line gives "Author. Licence: X".
std::vector<CreditLine> parseCredits(const std::string& markdown);

/// Fills a list's content node with one row per line (once; later calls do nothing).
/// Returns the number of rows.
int fillCredits(eng::Node& content, const std::string& creditsPath);

}  // namespace j36
