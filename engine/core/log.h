#pragma once
// Logging: information and error lines to stderr and, once opened, to a log
// file in the data folder. Main thread or any thread (a mutex guards the sink).
#include <string>
#include <string_view>
#include <vector>

namespace eng::log {

enum class Level { Info, Error };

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
