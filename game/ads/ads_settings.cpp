/*
 * Turns the game settings text into an AdsSettings value that is usable whatever the text holds.
 * The result starts out with its defaults, and Section overwrites a field only when the key is
 * present, has the right type and is in range, so one bad key does not affect the others.
 * loadAdsSettings supplies the text from disk, and bundledSettingsUrl separately builds the
 * fallback address for the remote document. Sections point into the parsed document and refer to
 * the source name, so both must outlive them.
 */
#include "game/ads/ads_settings.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/log.h"

namespace j36 {

namespace {

using json = nlohmann::json;

/// Reads one object's keys into values, keeping the default (and logging once)
/// when a key has the wrong type.
class Section {
public:
    // Anything but an object is stored as null, which turns the getters into no-ops that leave the
    // defaults alone. source_ is a reference, so a temporary string must not be kept here beyond
    // its own statement.
    Section(const json* obj, std::string path, const std::string& source)
        : obj_(obj && obj->is_object() ? obj : nullptr), path_(std::move(path)), source_(source) {}

    Section child(const char* key) const {
        const json* v = find(key);
        // A wrong type is logged here once; the null Section returned then stays silent for the
        // keys below it. A missing key gives the same null Section without a log line.
        if (v && !v->is_object()) {
            wrong(key, "an object");
            v = nullptr;
        }
        return Section(v, path_ + "." + key, source_);
    }
    void get(const char* key, bool& out) const {
        if (const json* v = find(key)) {
            if (v->is_boolean()) out = v->get<bool>();
            else wrong(key, "true or false");
        }
    }
    void get(const char* key, std::string& out) const {
        if (const json* v = find(key)) {
            if (v->is_string()) out = v->get<std::string>();
            else wrong(key, "a string");
        }
    }
    void get(const char* key, double& out, double lo, double hi) const {
        if (const json* v = find(key)) {
            // Both bounds are allowed, and a value outside them is rejected, not clamped: a fill
            // of 1.5 keeps the default 1.0. Whole numbers are accepted too.
            if (v->is_number() && v->get<double>() >= lo && v->get<double>() <= hi) out = v->get<double>();
            else wrong(key, "a number from " + num(lo) + " to " + num(hi));
        }
    }
    void get(const char* key, std::size_t& out, std::size_t lo, std::size_t hi) const {
        if (const json* v = find(key)) {
            // The JSON library marks non-negative integers as unsigned, so -5 and 100.0 are both
            // refused here before the range is checked.
            if (v->is_number_unsigned() && v->get<std::size_t>() >= lo && v->get<std::size_t>() <= hi)
                out = v->get<std::size_t>();
            else wrong(key, "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
        }
    }
    void get(const char* key, std::vector<std::string>& out) const {
        const json* v = find(key);
        if (!v) return;
        bool ok = v->is_array();
        if (ok)
            for (const json& e : *v) ok = ok && e.is_string();
        // One entry that is not a string rejects the whole list and leaves out untouched. An empty
        // array passes and clears it.
        if (!ok) {
            wrong(key, "a list of strings");
            return;
        }
        out.clear();
        for (const json& e : *v) out.push_back(e.get<std::string>());
    }

private:
    const json* find(const char* key) const {
        if (!obj_) return nullptr;
        auto it = obj_->find(key);
        // The address points into the parsed document, with no copy made.
        return it == obj_->end() ? nullptr : &*it;
    }
    void wrong(const char* key, const std::string& want) const {
        eng::log::error(source_ + ": " + path_ + "." + key + " should be " + want + "; using the default");
    }
    // Stream formatting drops trailing zeros, so a limit reads "60" where std::to_string would
    // give "60.000000".
    static std::string num(double d) {
        std::ostringstream s;
        s << d;
        return s.str();
    }
    const json* obj_;
    std::string path_;
    const std::string& source_;
};

}  // namespace

AdsSettings readAdsSettings(std::string_view text, const std::string& source) {
    AdsSettings s;
    // With exceptions off, a syntax error comes back as a discarded value, which the next check
    // has to catch before doc is used.
    json doc = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) {
        eng::log::error(source + " is not a JSON object; advertising uses its defaults");
        return s;
    }
    // Stays null when there is no "ads" key; the Section built from it then leaves the defaults in
    // place without logging.
    const json* section = nullptr;
    if (auto it = doc.find("ads"); it != doc.end()) section = &*it;
    if (section && !section->is_object()) {
        eng::log::error(source + ": ads should be an object; advertising uses its defaults");
        return s;
    }
    Section ads(section, "ads", source);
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
    // An empty file gives empty text, which readAdsSettings reports as not being a JSON object.
    text << in.rdbuf();
    return readAdsSettings(text.str(), path);
}

std::string bundledSettingsUrl(const std::string& assetDir) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(assetDir) / "remote" / "puzzle_link.json", ec);
    // Normalizing is purely textual: "a/../b" becomes "b" without looking at the disk. The generic
    // form uses forward slashes, which the encoder below keeps.
    const std::string path = (ec ? std::filesystem::path(assetDir) / "remote" / "puzzle_link.json" : p)
                                 .lexically_normal()
                                 .generic_string();
    static const char* kHex = "0123456789ABCDEF";
    std::string url = "file://";
    // The unsigned type matters: bytes from 0x80 up would be negative in a signed char and index
    // kHex out of range. Multi-byte characters are encoded byte by byte.
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += char(c);
        } else {
            // The high four bits come first, then the low four: a space, 0x20, becomes "%20".
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

}  // namespace j36
