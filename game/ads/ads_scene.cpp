/*
 * Builds the advertising controllers on the ads canvas and keeps their SDKs running. buildAds
 * reads the settings, takes each SDK from the test hook or creates the simulated one, and stores
 * both in AdServices. GoogleAds and GDPRScript then receive raw pointers to those same SDKs, and
 * ApiManager receives the starting record and the address of the remote document. After that,
 * AdServices pumps the SDKs on each update and asks the engine to wake for their next event.
 */
#include "game/ads/ads_scene.h"

#include <algorithm>
#include <array>
#include <limits>

#include "engine/ads/simulated_ads.h"
#include "engine/ads/simulated_consent.h"
#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "game/ads/ads_settings.h"
#include "game/ads/api_manager.h"
#include "game/ads/gdpr_script.h"
#include "game/ads/google_ads.h"

namespace j36 {

// Set by awake, so it is null until an AdServices has woken.
AdServices* AdServices::instance = nullptr;

void AdServices::awake() { instance = this; }

AdServices::~AdServices() {
    // If a newer AdServices has already taken over the pointer, destroying the older one must not
    // clear it.
    if (instance == this) instance = nullptr;
}

// Both SDKs are pumped with the same time. The next due times are read only after that, because
// pumping can raise events that change them.
void AdServices::update() {
    const double now = engine().clock().now();
    if (adSdk) adSdk->pump(now);
    if (consentSdk) consentSdk->pump(now);
    // Between events the game may sleep: ask for a frame when the next one is due.
    double next = std::numeric_limits<double>::infinity();
    // Infinity stands for nothing due. With events at 12.0 and 10.5 the wake time is 10.5; an SDK
    // that is not set leaves the value alone.
    if (adSdk) next = std::min(next, adSdk->nextEventTime());
    if (consentSdk) next = std::min(next, consentSdk->nextEventTime());
    engine().wakeAt(next);
}

AdSdkOverride& adSdkOverride() {
    // Created on first use and returned by reference, so what a test stores here is what buildAds
    // reads. buildAds copies the shared pointers, so clearing the hook later does not end SDKs
    // already in use.
    static AdSdkOverride o;
    return o;
}

namespace {

constexpr const char* kAppName = "jigsaw36";

/// One colour per category, in CategoryName order: the house ads wear them.
constexpr std::array<eng::Color, kCategoryCount> kCategoryAccent = {
    eng::Color::rgb8(230, 126, 34),   // Animals
    eng::Color::rgb8(108, 92, 231),   // Arts
    eng::Color::rgb8(41, 128, 185),   // Birds
    eng::Color::rgb8(142, 68, 173),   // Drawings
    eng::Color::rgb8(214, 69, 120),   // Flowers
    eng::Color::rgb8(192, 57, 43),    // Foods
    eng::Color::rgb8(22, 160, 133),   // TravelSpots
    eng::Color::rgb8(39, 150, 86),    // Nature
    eng::Color::rgb8(52, 73, 94),     // Objects
    eng::Color::rgb8(0, 140, 186),    // Tech
};

/// The house network advertises the game's own categories: one creative per
/// category that has levels, with its first picture and a few level names.
std::vector<eng::ads::HouseAd> houseAds(const std::vector<LevelData>* levels) {
    std::vector<eng::ads::HouseAd> out;
    if (!levels) return out;
    for (int c = 0; c < kCategoryCount; ++c) {
        // Points into the caller's list, which must not change while the ads are built. The texts
        // and the picture path are copied into each ad, so the result does not depend on the list
        // afterwards.
        std::vector<const LevelData*> recs;
        for (const LevelData& r : *levels)
            if (int(r._categoryName) == c) recs.push_back(&r);
        if (recs.empty()) continue;
        eng::ads::HouseAd h;
        h.headline = "NEW PUZZLES";
        h.title = categoryDisplayName(CategoryName(c));
        std::string names;
        const std::size_t shown = std::min<std::size_t>(recs.size(), 2);  // one line under the title
        for (std::size_t i = 0; i < shown; ++i) names += (i ? ", " : "") + recs[i]->_levelName;
        // Five levels give "A, B and 3 more"; two give "A, B" with nothing added.
        if (recs.size() > shown) names += " and " + std::to_string(recs.size() - shown) + " more";
        h.tagline = names;
        h.shortLine = std::to_string(recs.size()) + (recs.size() == 1 ? " picture" : " pictures") + " to piece together";
        h.badge = "36 pieces";
        h.callToAction = "Play now";
        h.picturePath = recs.front()->picturePath;
        // Indexed by category number, so the colour table must keep the order of CategoryName.
        h.accent = kCategoryAccent[std::size_t(c)];
        out.push_back(std::move(h));
    }
    return out;
}

}  // namespace

void buildAds(SceneContext& ctx) {
    eng::Engine& engine = *ctx.engine;
    const GameOptions& opt = ctx.options;
    AdsSettings s = loadAdsSettings(opt.assetDir);

    // The first address that is not empty wins: the command option, then game.json, then the
    // bundled document.
    std::string url = opt.remoteSettingsUrl;
    if (url.empty()) url = s.remoteSettingsUrl;
    if (url.empty()) url = bundledSettingsUrl(opt.assetDir);

    const std::string regular = opt.assetDir + "/fonts/Quicksand-Regular.ttf";
    const std::string bold = opt.assetDir + "/fonts/Quicksand-Bold.ttf";

    // Drawing layers, bottom to top: the house ads (banner under full-screen), then the consent form.
    eng::Node& adLayer = ctx.adsCanvas->createChild("HouseAds");
    adLayer.stretch();
    eng::Node& consentLayer = ctx.adsCanvas->createChild("Consent");
    consentLayer.stretch();

    eng::Node& host = ctx.adsCanvas->createChild("AdsControllers");
    // Added before the controllers because it owns the SDKs that they point to.
    AdServices& services = host.add<AdServices>();
    const AdSdkOverride& hook = adSdkOverride();

    // Each SDK is chosen separately, so a test can replace one and keep the other simulated.
    if (hook.adSdk) {
        services.adSdk = hook.adSdk;
    } else {
        eng::ads::SimulatedAdConfig cfg;
        cfg.initSeconds = s.network.initSeconds;
        cfg.loadSeconds = s.network.loadSeconds;
        // A negative adsFill means not given, and the file's rate is used. Zero is a real choice
        // and overrides the file; 1.7 is cut to 1.
        cfg.fillRate = opt.adsFill >= 0 ? std::clamp(opt.adsFill, 0.0, 1.0) : s.network.fill;
        cfg.offline = opt.adsOffline || s.network.offline;
        cfg.showFailureRate = s.network.showFailure;
        cfg.interstitialCountdown = s.network.interstitialCountdown;
        cfg.rewardedSeconds = s.network.rewardedSeconds;
        // Scales the standard banner height to the game's banner strip, so an ad exactly fills the
        // strip's height.
        cfg.bannerScale = kBannerStripHeight / float(eng::ads::AdSize::banner().height);
        cfg.sponsorLine = std::string("Sponsored \xC2\xB7 ") + kAppName;
        cfg.font = regular;
        cfg.boldFont = bold;
        cfg.houseAds = houseAds(ctx.levels);
        cfg.seed = opt.seed;
        services.adSdk = std::make_shared<eng::ads::SimulatedAdNetwork>(adLayer, std::move(cfg));
    }

    if (hook.consentSdk) {
        services.consentSdk = hook.consentSdk;
    } else {
        eng::ads::SimulatedConsentConfig cfg;
        // The command line forces a status to try the flow; game.json gives the region's rule.
        const bool forced = !opt.consent.empty();
        const std::string name = forced ? opt.consent : s.consent.status;
        // An unknown name, from either source, is logged and falls back to required; forceStatus
        // is not set in that case, even for a name from the command line.
        if (auto st = eng::ads::consentStatusFromName(name)) {
            cfg.regionStatus = *st;
            cfg.forceStatus = forced;
        } else {
            eng::log::error("Unknown consent status '" + name + "'; using required");
            cfg.regionStatus = eng::ads::ConsentStatus::Required;
        }
        cfg.formAvailable = s.consent.formAvailable;
        cfg.offline = s.consent.offline;  // its own service: --ads-offline is about the ad network
        cfg.updateSeconds = s.consent.updateSeconds;
        cfg.loadSeconds = s.consent.loadSeconds;
        cfg.appName = kAppName;
        cfg.font = regular;
        cfg.boldFont = bold;
        // The consent form also gets the engine's store, which the ad network does not.
        services.consentSdk = std::make_shared<eng::ads::SimulatedConsent>(consentLayer, engine.store(), std::move(cfg));
    }

    GoogleAds& ads = host.add<GoogleAds>();
    ads.appId = s.appId;
    ads.bannerId = s.bannerId;
    ads.interId = s.interId;
    ads.rewardedId = s.rewardedId;
    ads.requestKeyword = s.keyword;
    // These are borrowed pointers: AdServices holds the shared ownership, so it must keep both
    // SDKs while the controllers use them.
    ads.sdk = services.adSdk.get();
    ads.consent = services.consentSdk.get();

    ApiManager& api = host.add<ApiManager>();
    api.adsData = s.initial;
    api.Isadd = s.initialIsadd;
    api.remoteSettingsUrl = url;
    api.maxDocumentBytes = s.remoteMaxBytes;
    for (const std::string& name : s.adOnlyObjects) {
        // Looked up by name right now, so these nodes must be in the scene before buildAds runs. A
        // name that is not found is logged and left out of the list.
        if (eng::Node* n = engine.root().find(name)) api.obgList.push_back(n);
        else eng::log::error("Advertising-only object not in the scene: " + name);
    }

    GDPRScript& gdpr = host.add<GDPRScript>();
    // The same consent object that GoogleAds was given, so both see one consent state.
    gdpr.sdk = services.consentSdk.get();
}

}  // namespace j36
