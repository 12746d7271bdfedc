#pragma once
// Logging: information and error lines to stderr and, once opened, to a log
// file in the data folder. Main thread or any thread (a mutex guards the sink).
//
// Lines carry outside text (level names, file names, remote documents), so
// every line is escaped on its way out: one call is always exactly one line,
// whatever the text holds, and a line is never longer than kMaxLineBytes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace eng::log {

enum class Level { Info, Error };

/// The longest line written, in bytes (escapes included, "..." when cut).
inline constexpr std::size_t kMaxLineBytes = 512;

/// `text` made safe to embed in one log line: newline, CR and tab as \n \r
/// \t, other C0 controls and DEL as \xHH, C1 controls, bidi controls and the
/// line and paragraph separators as \uXXXX, bytes that are not UTF-8 as
/// \xHH. Longer than maxBytes, it is cut at a character (never inside an
/// escape or a UTF-8 sequence) and ends in "..." within maxBytes.
std::string escaped(std::string_view text, std::size_t maxBytes = kMaxLineBytes);

void info(std::string_view line);
void error(std::string_view line);

/// Also append every line to this file (created if missing). Returns false
/// and logs an error when the file cannot be opened.
bool openFile(const std::string& path);
void closeFile();

/// Tests capture lines instead of (or as well as) printing them.
struct Captured {
    Level level;
    std::string text;
};
void startCapture();
std::vector<Captured> stopCapture();
const std::vector<Captured>& captured();
/// Silences stderr output (tests that expect error lines keep the log clean).
void setQuiet(bool quiet);

}  // namespace eng::log
