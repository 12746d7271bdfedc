#include "game/ads/api_manager.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/net/http.h"
#include "engine/scene/node.h"
#include "game/ads/google_ads.h"

namespace j36 {

ApiManager* ApiManager::instance = nullptr;

namespace {

const char* boolText(bool b) { return b ? "True" : "False"; }

/// The document comes from outside: a policy text must not be able to forge
/// log lines or flood the log (the logger escapes and cuts at a character).
std::string printable(std::string_view s) { return eng::log::escaped(s); }

/// The document with every number too large for a double (1e999) written
/// as 0. The JSON reader refuses such a number outright, which would make a
/// key the game never reads drop the whole document; a known key holding one
/// is still refused, as any number is where a switch or a text belongs.
std::string withFiniteNumbers(std::string_view body) {
    std::string out;
    out.reserve(body.size());
    bool inString = false;
    for (std::size_t i = 0; i < body.size();) {
        const char c = body[i];
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < body.size()) out += body[++i];
            else if (c == '"') inString = false;
            ++i;
        } else if (c == '"') {
            inString = true;
            out += c;
            ++i;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t end = i + 1;
            while (end < body.size() && (std::isdigit(static_cast<unsigned char>(body[end])) || body[end] == '.' ||
                                         body[end] == 'e' || body[end] == 'E' || body[end] == '+' || body[end] == '-'))
                ++end;
            const std::string number(body.substr(i, end - i));
            const double v = std::strtod(number.c_str(), nullptr);
            out += std::isfinite(v) ? number : std::string("0");
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace

std::optional<AdsData> readAdsData(std::string_view body, std::string& why, std::string* warning) {
    // Keys given twice: the reader keeps the last, as every JSON reader of the web does; one line says so.
    std::set<std::string> seen, twice;
    const nlohmann::json::parser_callback_t noteKeys = [&](int depth, nlohmann::json::parse_event_t event,
                                                           nlohmann::json& parsed) {
        if (event == nlohmann::json::parse_event_t::key && depth == 1 && parsed.is_string()) {
            const std::string& key = parsed.get_ref<const std::string&>();
            if (!seen.insert(key).second) twice.insert(key);
        }
        return true;
    };
    const std::string text = withFiniteNumbers(body);
    nlohmann::json j = nlohmann::json::parse(text, noteKeys, /*allow_exceptions=*/false);
    if (warning) warning->clear();
    if (!twice.empty() && warning && !j.is_discarded()) {
        std::string keys;
        for (const std::string& k : twice) keys += (keys.empty() ? "\"" : ", \"") + printable(k) + "\"";
        *warning = "Remote settings: " + keys + (twice.size() == 1 ? " is" : " are") +
                   " given more than once; the last value is used";
    }
    if (j.is_discarded()) {
        why = "the document is not valid JSON";
        return std::nullopt;
    }
    if (!j.is_object()) {
        why = "the document is not a JSON object";
        return std::nullopt;
    }
    AdsData d;
    struct Flag {
        const char* key;
        bool AdsData::*field;
    };
    static constexpr Flag kFlags[] = {{"ads", &AdsData::ads},
                                      {"banner", &AdsData::banner},
                                      {"inter", &AdsData::inter},
                                      {"video", &AdsData::video},
                                      {"level_complete", &AdsData::level_complete}};
    for (const Flag& f : kFlags) {
        auto it = j.find(f.key);
        if (it == j.end()) continue;
        if (!it->is_boolean()) {
            why = std::string("\"") + f.key + "\" is not true or false";
            return std::nullopt;
        }
        d.*f.field = it->get<bool>();
    }
    if (auto it = j.find("policy"); it != j.end() && !it->is_null()) {
        if (!it->is_string()) {
            why = "\"policy\" is not a string";
            return std::nullopt;
        }
        d.policy = it->get<std::string>();
    }
    if (auto it = j.find("packs"); it != j.end() && !it->is_null()) {
        if (!it->is_string()) {
            why = "\"packs\" is not a string";
            return std::nullopt;
        }
        d.packs = it->get<std::string>();
    }
    return d;
}

void ApiManager::awake() { instance = this; }

ApiManager::~ApiManager() {
    // Leaves the pointer alone if another instance has taken it over.
    if (instance == this) instance = nullptr;
}

void ApiManager::start() { engine().routines().start(GetDataFromAPI()); }

eng::Routine ApiManager::GetDataFromAPI() {
    // The reply lands in shared state: the callback may outlive this routine when the scene goes first.
    auto reply = std::make_shared<std::optional<eng::HttpResult>>();
    engine().http().get(remoteSettingsUrl, [reply](const eng::HttpResult& r) { *reply = r; });
    while (!reply->has_value()) co_await eng::seconds(0);
    const eng::HttpResult& r = **reply;
    fetchFinished_ = true;

    if (!r.success()) {
        std::string error = r.error;
        if (error.empty()) error = "HTTP " + std::to_string(r.status);
        eng::log::error("Failed to fetch data from API: " + error);
        co_return;
    }
    if (r.body.size() > maxDocumentBytes) {
        eng::log::error("Failed to read data from API: the document is " + std::to_string(r.body.size()) +
                        " bytes, more than " + std::to_string(maxDocumentBytes));
        co_return;
    }
    std::string why, warning;
    std::optional<AdsData> data = readAdsData(r.body, why, &warning);
    if (!warning.empty()) eng::log::error(warning);
    if (!data) {
        eng::log::error("Failed to read data from API: " + why);
        co_return;
    }
    apply(*data);
}

void ApiManager::apply(const AdsData& data) {
    // Replaces the whole record. A key absent from the document therefore ends up at the AdsData
    // default, not at the initial value from the game settings.
    adsData = data;
    eng::log::info(std::string("Ads value: ") + boolText(adsData.ads));
    eng::log::info(std::string("Banner value: ") + boolText(adsData.banner));
    eng::log::info(std::string("Inter value: ") + boolText(adsData.inter));
    eng::log::info("Policy: " + printable(adsData.policy));
    eng::log::info(std::string("Video value: ") + boolText(adsData.video));
    if (adsData.ads) {
        // Set before AdsInit, so code reached from that call already sees advertising as on.
        Isadd = true;
        if (GoogleAds::instance) GoogleAds::instance->AdsInit();
        for (eng::Node* n : obgList)
            if (n) n->setActive(true);
    } else {
        Isadd = false;
        for (eng::Node* n : obgList)
            if (n) n->setActive(false);
    }
    // The banner follows the settings whenever they arrive (after the splash too).
    if (GoogleAds::instance) GoogleAds::instance->ApplyBannerSettings();
}

}  // namespace j36
