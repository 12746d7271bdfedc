#pragma once
// The whole game built headless for the advertising tests: an in-memory
// store, a real HTTP client (limits chosen by the test) pointed at a settings
// address, and either the scripted ad and consent SDKs (installed through the
// ads scene's test hook) or the simulated ones. Every log line is captured.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/ads/scripted_ads.h"
#include "engine/ads/simulated_ads.h"
#include "engine/ads/simulated_consent.h"
#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/desktop/curl_http.h"
#include "engine/scene/node.h"
#include "engine/store/memory_store.h"
#include "game/ads/ads_scene.h"
#include "game/ads/api_manager.h"
#include "game/ads/gdpr_script.h"
#include "game/ads/google_ads.h"
#include "game/data/project_id.h"
#include "game/game.h"

namespace adstest {

/// Forwards to a store the test keeps (the engine owns its store).
class SharedStore : public eng::Store {
public:
    explicit SharedStore(std::shared_ptr<eng::MemoryStore> s) : s_(std::move(s)) {}
    std::int32_t getInt(const std::string& k, std::int32_t a) const override { return s_->getInt(k, a); }
    void setInt(const std::string& k, std::int32_t v) override { s_->setInt(k, v); }
    std::string getString(const std::string& k, const std::string& a) const override { return s_->getString(k, a); }
    void setString(const std::string& k, const std::string& v) override { s_->setString(k, v); }
    int commitFrame() override { return s_->commitFrame(); }
    std::vector<eng::StoreEntry> entries() const override { return s_->entries(); }

private:
    std::shared_ptr<eng::MemoryStore> s_;
};

struct WorldOptions {
    std::string url;                 ///< remote settings address; "" = the bundled document
    eng::HttpLimits limits{};        ///< the HTTP client's platform limits
    bool scripted = true;            ///< scripted SDKs; false = the simulated network and consent form
    std::string consent;             ///< GameOptions::consent
    double adsFill = -1;
    bool adsOffline = false;
    std::shared_ptr<eng::MemoryStore> store;  ///< null = a fresh one
};

class World {
public:
    explicit World(WorldOptions o = {}) : opt_(std::move(o)) {
        store = opt_.store ? opt_.store : std::make_shared<eng::MemoryStore>();
        store->setInt(j36::ProjectID::Tutorial, 2);  // the tutorial hand is not what these tests are about
        if (opt_.scripted) {
            sdk = std::make_shared<eng::ads::ScriptedAdSdk>();
            consent = std::make_shared<eng::ads::ScriptedConsent>();
            consent->status = eng::ads::ConsentStatus::NotRequired;
            j36::adSdkOverride() = {sdk, consent};
        } else {
            j36::adSdkOverride() = {};
        }
        eng::log::setQuiet(true);
        eng::log::startCapture();
        engine = std::make_unique<eng::Engine>();
        engine->setStore(std::make_unique<SharedStore>(store));
        engine->setHttp(std::make_unique<eng::CurlHttp>(opt_.limits));
        j36::GameOptions go;
        go.assetDir = J36_SOURCE_DIR "/assets";
        go.remoteSettingsUrl = opt_.url;
        go.consent = opt_.consent;
        go.adsFill = opt_.adsFill;
        go.adsOffline = opt_.adsOffline;
        game = std::make_unique<j36::Game>(*engine, go);
        j36::adSdkOverride() = {};  // the hook is read while building; nothing else may see it
    }
    ~World() {
        game.reset();
        engine.reset();
        eng::log::stopCapture();
        eng::log::setQuiet(false);
    }

    void frame(double dt = 1.0 / 60.0) { engine->frame(dt); }
    void step(double seconds) { engine->run(seconds, 1.0 / 60.0); }

    /// Runs frames (with short real pauses, the transfer runs in real time)
    /// until the settings fetch has finished; false after `wallSeconds`.
    bool waitFetch(double wallSeconds = 8.0) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (std::chrono::steady_clock::now() < until) {
            frame();
            if (j36::ApiManager::instance && j36::ApiManager::instance->fetchFinished()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    eng::Node* find(const std::string& path) const { return engine->root().find(path); }

    static eng::Vec2 screenOf(const eng::Node& n) {
        eng::Rect r = n.worldRect();
        return eng::Engine::worldToScreen(eng::Vec3{r.x + r.w / 2, r.y + r.h / 2, 0});
    }
    void press(eng::Vec2 p) {
        engine->input().pointerMove(p);
        engine->input().pointerDown(p);
        frame();
    }
    void release(eng::Vec2 p) {
        engine->input().pointerUp(p);
        frame();
    }
    void tap(eng::Vec2 p) {
        press(p);
        release(p);
    }
    void tap(const eng::Node& n) { tap(screenOf(n)); }

    eng::ads::SimulatedAdNetwork* simAds() const {
        return j36::AdServices::instance ? dynamic_cast<eng::ads::SimulatedAdNetwork*>(j36::AdServices::instance->adSdk.get())
                                         : nullptr;
    }
    eng::ads::SimulatedConsent* simConsent() const {
        return j36::AdServices::instance
                   ? dynamic_cast<eng::ads::SimulatedConsent*>(j36::AdServices::instance->consentSdk.get())
                   : nullptr;
    }

    // --- the log ------------------------------------------------------------------------------
    std::vector<std::string> lines(eng::log::Level level) const {
        std::vector<std::string> out;
        for (const auto& c : eng::log::captured())
            if (c.level == level) out.push_back(c.text);
        return out;
    }
    std::vector<std::string> errors() const { return lines(eng::log::Level::Error); }
    std::vector<std::string> infos() const { return lines(eng::log::Level::Info); }
    int countInfo(const std::string& text) const {
        int n = 0;
        for (const auto& l : infos()) n += l == text;
        return n;
    }
    int countInfoStarting(const std::string& prefix) const {
        int n = 0;
        for (const auto& l : infos()) n += l.rfind(prefix, 0) == 0;
        return n;
    }
    void clearLog() { eng::log::startCapture(); }

    std::shared_ptr<eng::MemoryStore> store;
    std::shared_ptr<eng::ads::ScriptedAdSdk> sdk;
    std::shared_ptr<eng::ads::ScriptedConsent> consent;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<j36::Game> game;

private:
    WorldOptions opt_;
};

inline j36::GoogleAds& ads() { return *j36::GoogleAds::instance; }
inline j36::ApiManager& api() { return *j36::ApiManager::instance; }

}  // namespace adstest
