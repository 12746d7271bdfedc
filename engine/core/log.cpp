#include "engine/core/log.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace eng::log {
namespace {
std::mutex g_mutex;
FILE* g_file = nullptr;
bool g_capturing = false;
bool g_quiet = false;
std::vector<Captured> g_captured;

void write(Level level, std::string_view line) {
    std::lock_guard lock(g_mutex);
    const char* tag = level == Level::Info ? "INFO" : "ERROR";
    if (!g_quiet) std::fprintf(stderr, "[%s] %.*s\n", tag, int(line.size()), line.data());
    if (g_file) {
        std::time_t now = std::time(nullptr);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
        std::fprintf(g_file, "%s [%s] %.*s\n", stamp, tag, int(line.size()), line.data());
        std::fflush(g_file);
    }
    if (g_capturing) g_captured.push_back({level, std::string(line)});
}
}  // namespace

void info(std::string_view line) { write(Level::Info, line); }
void error(std::string_view line) { write(Level::Error, line); }

bool openFile(const std::string& path) {
    {
        std::lock_guard lock(g_mutex);
        if (g_file) std::fclose(g_file);
        g_file = std::fopen(path.c_str(), "a");
    }
    if (!g_file) {
        error("Cannot open log file " + path);
        return false;
    }
    return true;
}

void closeFile() {
    std::lock_guard lock(g_mutex);
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
}

void startCapture() {
    std::lock_guard lock(g_mutex);
    g_captured.clear();
    g_capturing = true;
}

std::vector<Captured> stopCapture() {
    std::lock_guard lock(g_mutex);
    g_capturing = false;
    return std::move(g_captured);
}

const std::vector<Captured>& captured() { return g_captured; }

void setQuiet(bool quiet) {
    std::lock_guard lock(g_mutex);
    g_quiet = quiet;
}

}  // namespace eng::log
