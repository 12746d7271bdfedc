/*
 * Sends each line through one path: write has escaped turn the raw text into a single bounded
 * line, then holds g_mutex while it goes to stderr, the open file and the capture list, as far as
 * each is switched on. escaped walks the text character by character, with utf8At decoding and
 * needsEscape choosing between a plain copy and an escape. The remaining functions switch those
 * outputs, which are state shared by all threads.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace eng::log {
namespace {
// Not recursive: code that holds it must not call info or error, since write locks it again.
std::mutex g_mutex;
FILE* g_file = nullptr;
bool g_capturing = false;
bool g_quiet = false;
std::vector<Captured> g_captured;

/// Decodes one UTF-8 character at s[i]; its length, or 0 when the bytes there are not one.
std::size_t utf8At(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    std::size_t len;
    // Smallest code point that needs this length. The bytes C0 80 decode to 0, below 0x80, so they
    // are rejected as overlong.
    char32_t min;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop, so a sequence cut off by the end of the text is never read past it.
    if (s.size() - i < len) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;  // overlong, too big, surrogate
    return len;
}

/// Characters that move or reorder what a reader sees: directional marks,
/// embeddings, overrides and isolates, and the Unicode line breaks.
bool needsEscape(char32_t cp) {
    return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x2028 || cp == 0x2029;
}

void write(Level level, std::string_view raw) {
    const std::string line = escaped(raw);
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
    // Captured text is the escaped line without tag or time, and setQuiet does not affect it.
    if (g_capturing) g_captured.push_back({level, std::string(line)});
}
}  // namespace

std::string escaped(std::string_view text, std::size_t maxBytes) {
    std::string out;
    out.reserve(std::min(text.size(), maxBytes));
    char piece[16];
    std::size_t fitsWithDots = 0;  // the longest whole-character prefix that still leaves room for "..."
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t len = utf8At(text, i, cp);
        std::size_t n;
        if (len == 0) {
            n = std::size_t(std::snprintf(piece, sizeof piece, "\\x%02X", unsigned(static_cast<unsigned char>(text[i]))));
        } else if (!needsEscape(cp)) {
            n = len;
            std::memcpy(piece, text.data() + i, len);
        } else if (cp == '\n' || cp == '\r' || cp == '\t') {
            piece[0] = '\\', piece[1] = cp == '\n' ? 'n' : cp == '\r' ? 'r' : 't', n = 2;
        } else if (cp < 0x80) {
            n = std::size_t(std::snprintf(piece, sizeof piece, "\\x%02X", unsigned(cp)));
        } else {
            // Every code point that gets here is at most 0x2069, so four hex digits are enough.
            n = std::size_t(std::snprintf(piece, sizeof piece, "\\u%04X", unsigned(cp)));
        }
        // Measured before the piece is added, so the mark falls between whole pieces. With
        // maxBytes 8 and "abcdefghij" it stops at 5, and the ninth byte triggers the cut to
        // "abcde...".
        if (out.size() + 3 <= maxBytes) fitsWithDots = out.size();  // a cut here leaves room for "..."
        out.append(piece, n);
        // A bad byte has len 0 but must still be stepped over, or the loop would never end.
        i += std::max<std::size_t>(len, 1);
        if (out.size() > maxBytes) {
            out.resize(std::min(fitsWithDots, maxBytes));
            // With maxBytes under 3 only that many dots fit.
            out.append(std::min<std::size_t>(3, maxBytes - out.size()), '.');
            return out;
        }
    }
    return out;
}

void info(std::string_view line) { write(Level::Info, line); }
void error(std::string_view line) { write(Level::Error, line); }

bool openFile(const std::string& path) {
    {
        std::lock_guard lock(g_mutex);
        if (g_file) std::fclose(g_file);
        g_file = std::fopen(path.c_str(), "a");
    }
    // Runs after the lock is released because error takes it again. g_file is null here, so the
    // message skips the file.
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
    // g_captured is a global, so without the move the return would copy it.
    return std::move(g_captured);
}

const std::vector<Captured>& captured() { return g_captured; }

void setQuiet(bool quiet) {
    std::lock_guard lock(g_mutex);
    g_quiet = quiet;
}

}  // namespace eng::log
