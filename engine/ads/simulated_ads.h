#pragma once
// A built-in advertising network of house advertisements, drawn by the
// engine itself: a full-screen interstitial (closable after a countdown), a
// full-screen rewarded advertisement (a countdown to the reward, closable at
// any time, the reward earned when the countdown ends) and a banner in the
// bottom strip. It lets the whole advertising path run on a desktop, headless
// and in tests, with the latency, fill rate and failures of a real network.
//
//   SimulatedAdConfig cfg;
//   cfg.font = ...; cfg.houseAds = {...};
//   auto net = std::make_shared<SimulatedAdNetwork>(adsLayer, cfg);
//   ... net->pump(engine.clock().now()) once a frame ...
//
// Drawing: everything goes under `layer`, which must be stretched over the
// 1080 x 1920 canvas on a canvas drawn above everything the advertisements
// must cover. A full-screen advertisement lays a raycast-target backdrop over
// the whole screen, so while it is up no press reaches anything below it.
// The banner is drawn at `bannerScale` canvas units per point, bottom-centred
// (a 320 x 50 banner at scale 3 is 960 x 150).
//
// Outcomes: a load completes `loadSeconds` after it was asked for (engine
// time). Then, in this order: an empty unit identifier fails as an invalid
// request; offline fails as a network error; a draw above `fillRate` fails
// as no fill; otherwise the advertisement is served with the next house
// creative in turn. A show fails to open with probability `showFailureRate`,
// and always when the advertisement was shown already or another full-screen
// advertisement is up. Draws come from the network's own generator seeded
// with `seed`, so a run repeats. Loads asked for before initialisation
// has completed are served like any other.
//
// Threading and ownership: see ad_sdk.h. The layer (and the scene) must
// outlive the last pump(); the network never destroys nodes in its
// destructor, and its nodes' buttons do nothing once it is gone.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ads/ad_sdk.h"
#include "engine/core/math.h"

namespace eng {
class Node;
}

namespace eng::ads {

/// One creative of the house network.
struct HouseAd {
    std::string headline;      ///< small line above the title ("NEW PUZZLES")
    std::string title;         ///< the big line ("Animals")
    std::string tagline;       ///< a sentence under the title (full-screen only)
    std::string shortLine;     ///< the banner's second line
    std::string badge;         ///< a pill on the picture ("36 pieces"); empty = none
    std::string callToAction;  ///< the button ("Play now")
    std::string picturePath;   ///< optional picture file (PNG or JPEG)
    Color accent = Color::rgb8(108, 92, 231);
};

struct SimulatedAdConfig {
    double initSeconds = 0.2;
    double loadSeconds = 1.0;
    double fillRate = 1.0;        ///< 0..1
    bool offline = false;
    double showFailureRate = 0.0; ///< 0..1
    double interstitialCountdown = 5.0;  ///< seconds before an interstitial can be closed
    double rewardedSeconds = 10.0;       ///< seconds of viewing that earn the reward
    std::int64_t paidMicros = 0;         ///< reported revenue per impression
    std::string currencyCode = "USD";
    Reward reward{"coins", 1};
    float bannerScale = 3.f;             ///< canvas units per banner point
    int pictureSide = 720;               ///< pixels of the full-screen picture
    std::string sponsorLine;             ///< beside the "Ad" badge ("Sponsored")
    std::string font, boldFont;          ///< text faces (TTF paths)
    std::vector<HouseAd> houseAds;
    std::uint64_t seed = 1;
};

class SimulatedAdNetwork : public AdSdk {
public:
    SimulatedAdNetwork(Node& layer, SimulatedAdConfig config);
    ~SimulatedAdNetwork() override;

    void setRaiseEventsOnMainThread(bool on) override;
    void initialize(std::function<void(const InitStatus&)> done) override;
    std::shared_ptr<BannerView> createBanner(const std::string& unitId, AdSize size, AdPosition position) override;
    void loadInterstitial(const std::string& unitId, const AdRequest& request, InterstitialLoaded done) override;
    void loadRewarded(const std::string& unitId, const AdRequest& request, RewardedLoaded done) override;
    void pump(double now) override;
    /// Closes the full-screen advertisement when its close button is shown
    /// (an interstitial after its countdown, a rewarded one at any time).
    bool takeBackKey() override;
    double nextEventTime() const override;

    // Run-time switches (the app's options, tests).
    void setOffline(bool offline);
    void setFillRate(double fill);
    const SimulatedAdConfig& config() const;

    // What is on screen, for tests and tools.
    /// The full-screen view's root while an advertisement is up, else nullptr.
    Node* fullScreenView() const;
    /// The close button of the full-screen view while it can be pressed, else nullptr.
    Node* closeButton() const;
    /// The call-to-action button of the full-screen view while it is up, else nullptr.
    Node* callToActionButton() const;
    /// Title of the creative on the full-screen view ("" when none is up).
    std::string fullScreenTitle() const;
    bool rewardEarnedOnScreen() const;
    /// Banner views on screen now.
    int bannersOnScreen() const;
    /// Loads asked for so far (all kinds, banners included).
    int loadsRequested() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace eng::ads
