/*
 * Turns the "ads" section of the game settings into an AdsSettings and builds the address of the
 * bundled remote document. loadAdsSettings reads the file and passes its text to readAdsSettings,
 * which starts from the defaults in the struct and overwrites them key by key. A bad file or
 * section therefore still gives usable settings.
 */
#include "game/ads/ads_settings.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/config_section.h"
#include "engine/core/log.h"

namespace j36 {

namespace {

using json = nlohmann::json;

/// The checked reader of one object of game.json.
using Section = eng::ConfigSection;

}  // namespace

AdsSettings readAdsSettings(std::string_view text, const std::string& source) {
    AdsSettings s;
    // With exceptions off, a syntax error gives a discarded value, which the next check turns into
    // defaults.
    json doc = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) {
        eng::log::error(source + " is not a JSON object; advertising uses its defaults");
        return s;
    }
    // Points into doc, so it is valid only while doc lives. Null means the key is missing, while
    // an explicit JSON null counts as present and takes the error path below.
    const json* section = nullptr;
    if (auto it = doc.find("ads"); it != doc.end()) section = &*it;
    if (section && !section->is_object()) {
        eng::log::error(source + ": ads should be an object; advertising uses its defaults");
        return s;
    }
    Section ads(section, "ads", source);
    // Each get is handed the field that already holds its default. Where two numbers follow, they
    // are the lowest and highest value accepted, so remoteMaxBytes may run from 64 bytes to 1 MiB.
    ads.get("remoteSettingsUrl", s.remoteSettingsUrl);
    ads.get("remoteMaxBytes", s.remoteMaxBytes, 64, 1024 * 1024);

    Section initial = ads.child("initial");
    initial.get("ads", s.initial.ads);
    initial.get("banner", s.initial.banner);
    initial.get("inter", s.initial.inter);
    initial.get("policy", s.initial.policy);
    initial.get("video", s.initial.video);
    initial.get("level_complete", s.initial.level_complete);
    initial.get("isadd", s.initialIsadd);

    ads.get("adOnlyObjects", s.adOnlyObjects);

    Section ids = ads.child("ids");
    ids.get("app", s.appId);
    ids.get("banner", s.bannerId);
    ids.get("interstitial", s.interId);
    ids.get("rewarded", s.rewardedId);
    ids.get("keyword", s.keyword);

    Section net = ads.child("network");
    net.get("initSeconds", s.network.initSeconds, 0, 60);
    net.get("loadSeconds", s.network.loadSeconds, 0, 60);
    net.get("fill", s.network.fill, 0, 1);
    net.get("offline", s.network.offline);
    net.get("showFailure", s.network.showFailure, 0, 1);
    net.get("interstitialCountdown", s.network.interstitialCountdown, 0, 60);
    net.get("rewardedSeconds", s.network.rewardedSeconds, 0, 120);

    Section consent = ads.child("consent");
    consent.get("status", s.consent.status);
    consent.get("formAvailable", s.consent.formAvailable);
    consent.get("offline", s.consent.offline);
    consent.get("updateSeconds", s.consent.updateSeconds, 0, 60);
    consent.get("loadSeconds", s.consent.loadSeconds, 0, 60);
    return s;
}

AdsSettings loadAdsSettings(const std::string& assetDir) {
    const std::string path = assetDir + "/game.json";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        eng::log::error("Game settings not found: " + path + "; advertising uses its defaults");
        return AdsSettings{};
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The path doubles as the source name, so error lines show which file was read.
    return readAdsSettings(text.str(), path);
}

std::string bundledSettingsUrl(const std::string& assetDir) {
    std::error_code ec;
    // The error_code form does not throw. If the absolute path cannot be found, the path is built
    // from assetDir as it was given.
    std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(assetDir) / "remote" / "puzzle_link.json", ec);
    const std::string path = (ec ? std::filesystem::path(assetDir) / "remote" / "puzzle_link.json" : p)
                                 .lexically_normal()
                                 .generic_string();
    static const char* kHex = "0123456789ABCDEF";
    std::string url = "file://";
    // Works on bytes, so a UTF-8 letter becomes several escapes. The type must be unsigned: a
    // negative char would index before the start of kHex.
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += char(c);
        } else {
            url += '%';
            // High half first, then low: a space is 0x20, giving digits 2 and 0, so "my game"
            // becomes "my%20game".
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

}  // namespace j36
