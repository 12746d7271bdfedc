/*
 * Turns the "ui" section of a JSON document into a UiConfig that starts out holding the struct's
 * defaults, overwriting a field only once its value has passed the checks. loadUiConfig reads the
 * file and hands its text to parseUiConfig, which takes the keys one by one through a Reader. A
 * rejected value is logged and added to the result's error list, and the keys after it are still
 * read, so one bad entry costs only its own setting.
 */
#include "game/ui/ui_config.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/log.h"

namespace j36 {

namespace {

// The size test comes first, so each index used below is in range. out is written only on success.
bool parseHexColor(const std::string& s, eng::Color& out) {
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    unsigned v[4] = {0, 0, 0, 255};
    // i stands just before a pair of digits and i / 2 is its channel. "#6C5CE7" gives 6 * 16 + 12
    // = 108, then 92 and 231, and alpha keeps its preset 255; nine characters allow a fourth round
    // that replaces it.
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        unsigned byte = 0;
        for (int k = 1; k <= 2; ++k) {
            char c = s[i + std::size_t(k)];
            byte <<= 4;
            if (c >= '0' && c <= '9') byte |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f') byte |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') byte |= unsigned(c - 'A' + 10);
            else return false;
        }
        v[i / 2] = byte;
    }
    out = eng::Color::rgb8(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
    return true;
}

// Holds references to the parsed section and to the result's error list, so it must not outlive
// either.
struct Reader {
    const nlohmann::json& ui;
    std::string source;
    std::vector<std::string>& errors;

    void bad(const std::string& key, const std::string& why) {
        std::string line = source + ": ui." + key + " " + why + "; using the default";
        eng::log::error(line);
        errors.push_back(line);
    }
    void integer(const char* key, int& out, int lo, int hi) {
        auto it = ui.find(key);
        if (it == ui.end()) return;
        if (!it->is_number_integer()) return bad(key, "is not a whole number");
        // Read wide and narrowed only after the range test: 3000000000 is reported, not wrapped
        // into an int.
        const long long v = it->get<long long>();
        if (v < lo || v > hi) return bad(key, "is out of range " + std::to_string(lo) + ".." + std::to_string(hi));
        out = int(v);
    }
    void color(const char* key, eng::Color& out) {
        auto it = ui.find(key);
        if (it == ui.end()) return;
        eng::Color c;
        if (!it->is_string() || !parseHexColor(it->get<std::string>(), c))
            return bad(key, "is not a colour like \"#6C5CE7\"");
        out = c;
    }
};

}  // namespace

UiConfigResult parseUiConfig(const std::string& text, const std::string& source) {
    UiConfigResult r;
    // The false turns exceptions off: malformed text comes back as a discarded value, tested next.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        std::string line = source + " is not a JSON object; the screens use their defaults";
        eng::log::error(line);
        r.errors.push_back(line);
        return r;
    }
    auto it = doc.find("ui");
    if (it == doc.end()) return r;
    if (!it->is_object()) {
        std::string line = source + ": \"ui\" is not an object; the screens use their defaults";
        eng::log::error(line);
        r.errors.push_back(line);
        return r;
    }
    Reader rd{*it, source, r.errors};
    rd.integer("winAmount", r.config.winAmount, 0, 100000);
    rd.integer("freeCoinAmount", r.config.freeCoinAmount, 0, 100000);
    rd.color("pressColor", r.config.pressColor);
    rd.color("normalColor", r.config.normalColor);
    rd.integer("coinImages", r.config.coinImages, 0, 40);
    rd.integer("notEnoughMessages", r.config.notEnoughMessages, 1, 10);
    return r;
}

UiConfigResult loadUiConfig(const std::string& path) {
    std::ifstream in(path);
    if (!in) return {};  // no file: the defaults are the game's own values
    std::stringstream ss;
    ss << in.rdbuf();
    return parseUiConfig(ss.str(), path);
}

}  // namespace j36
