/*
 * Turns the JSON text of the settings file into a UiConfig: the loader reads the whole file and
 * hands it to the parser, which starts from the struct's defaults and overwrites them key by key.
 */
#include "game/ui/ui_config.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/config_section.h"
#include "engine/core/log.h"

namespace j36 {

UiConfigResult parseUiConfig(const std::string& text, const std::string& source) {
    UiConfigResult r;
    // With exceptions off, malformed text yields a discarded value instead of throwing, so the
    // check below must come before any lookup.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        std::string line = source + " is not a JSON object; the screens use their defaults";
        eng::log::error(line);
        r.errors.push_back(line);
        return r;
    }
    auto it = doc.find("ui");
    // Returns with errors empty, since a document without the section is valid.
    if (it == doc.end()) return r;
    if (!it->is_object()) {
        std::string line = source + ": \"ui\" is not an object; the screens use their defaults";
        eng::log::error(line);
        r.errors.push_back(line);
        return r;
    }
    eng::ConfigSection rd(&*it, "ui", source, &r.errors);
    rd.get("winAmount", r.config.winAmount, 0, 100000);
    rd.get("freeCoinAmount", r.config.freeCoinAmount, 0, 100000);
    rd.get("pressColor", r.config.pressColor);
    rd.get("normalColor", r.config.normalColor);
    rd.get("coinImages", r.config.coinImages, 0, 40);
    rd.get("notEnoughMessages", r.config.notEnoughMessages, 1, 10);
    return r;
}

UiConfigResult loadUiConfig(const std::string& path) {
    std::ifstream in(path);
    if (!in) return {};  // no file: the defaults are the game's own values
    std::stringstream ss;
    // An empty file leaves ss empty, which fails to parse and is reported as an error, unlike a
    // missing file.
    ss << in.rdbuf();
    return parseUiConfig(ss.str(), path);
}

}  // namespace j36
