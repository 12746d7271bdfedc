#pragma once
// The advertising SDK as the game uses it: initialisation, a bottom banner,
// interstitial and rewarded full-screen advertisements.
//
//   sdk.setRaiseEventsOnMainThread(true);
//   sdk.initialize([&](const eng::ads::InitStatus&) { ... });
//   sdk.loadRewarded(unit, request, [&](std::shared_ptr<RewardedAd> ad, std::optional<AdError> err) { ... });
//   // once a frame, on the main thread:
//   sdk.pump(engine.clock().now());
//
// Threading: every callback and every event handler below is run from inside
// pump(), which the owner calls once per frame on the main thread; nothing is
// ever called from inside the call that asked for it (a load, a show) and
// nothing runs on another thread. The main-thread switch is part of the
// interface because the game states the requirement explicitly; the
// implementations here have no other thread to raise events on.
//
// Ownership: the SDK keeps every advertisement it hands out alive while it
// raises that advertisement's events, so a handler may drop the last outside
// reference to its own advertisement (a closed handler that loads the next
// one does exactly that). A destroyed advertisement raises nothing more.
// Handlers are copied before they run: a handler may replace handlers.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng::ads {

/// Why a load or a show failed.
struct AdError {
    enum Code : int { Internal = 0, InvalidRequest = 1, NetworkError = 2, NoFill = 3, AlreadyUsed = 4, Busy = 5 };
    int code = Internal;
    std::string message;
    /// The text form the game writes into its log ("No fill. (code 3)").
    std::string toString() const { return message + " (code " + std::to_string(code) + ")"; }
};

/// One ad request. The game sends a fresh one with every load.
struct AdRequest {
    std::vector<std::string> keywords;
};

/// Revenue of one impression: micro-units of the currency (a whole number).
struct AdValue {
    std::int64_t valueMicros = 0;
    std::string currencyCode;
};

struct Reward {
    std::string type;
    double amount = 0;
};

/// Banner size in the SDK's density-independent points.
struct AdSize {
    int width = 320, height = 50;
    /// The standard 320 x 50 banner.
    static constexpr AdSize banner() { return {320, 50}; }
};

enum class AdPosition { Top, Bottom };

struct InitStatus {
    bool ready = true;
    std::string description;
};

/// Events of one full-screen advertisement (all optional).
struct FullScreenEvents {
    std::function<void(const AdValue&)> paid;
    std::function<void()> impressionRecorded;
    std::function<void()> clicked;
    std::function<void()> fullScreenContentOpened;
    std::function<void()> fullScreenContentClosed;
    std::function<void(const AdError&)> fullScreenContentFailed;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    FullScreenEvents events;
    /// Loaded, not shown yet, not destroyed, and nothing else is on screen.
    virtual bool canShowAd() const = 0;
    /// Opens the advertisement; the outcome arrives as events (opened, or failed to open).
    virtual void show() = 0;
    /// Releases the advertisement; it raises no event afterwards.
    virtual void destroy() = 0;
    /// Text form of the response information (which network and creative served it).
    virtual std::string responseInfo() const = 0;
};

class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    FullScreenEvents events;
    virtual bool canShowAd() const = 0;
    /// Opens the advertisement; rewardEarned runs (from pump) when the viewer has earned the reward.
    virtual void show(std::function<void(const Reward&)> rewardEarned) = 0;
    virtual void destroy() = 0;
    virtual std::string responseInfo() const = 0;
};

/// A banner view. It is visible by default: it appears by itself once an
/// advertisement has loaded, unless hide() was called.
class BannerView {
public:
    virtual ~BannerView() = default;
    std::function<void()> loaded;
    std::function<void(const AdError&)> loadFailed;
    std::function<void(const AdValue&)> paid;
    std::function<void()> impressionRecorded;
    std::function<void()> clicked;
    std::function<void()> fullScreenContentOpened;
    std::function<void()> fullScreenContentClosed;

    virtual void load(const AdRequest& request) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void destroy() = 0;
    /// On screen now (loaded, shown, not destroyed).
    virtual bool onScreen() const = 0;
};

class AdSdk {
public:
    using InterstitialLoaded = std::function<void(std::shared_ptr<InterstitialAd>, std::optional<AdError>)>;
    using RewardedLoaded = std::function<void(std::shared_ptr<RewardedAd>, std::optional<AdError>)>;

    virtual ~AdSdk() = default;

    virtual void setRaiseEventsOnMainThread(bool on) = 0;
    /// Starts the SDK; done runs once it is ready (whatever the status). Loads
    /// asked for before that are served too.
    virtual void initialize(std::function<void(const InitStatus&)> done) = 0;
    /// A new banner view for this ad unit, of `size` points, at `position` of the screen.
    virtual std::shared_ptr<BannerView> createBanner(const std::string& unitId, AdSize size, AdPosition position) = 0;
    /// Loads one interstitial; done gets the advertisement, or no advertisement and an error.
    virtual void loadInterstitial(const std::string& unitId, const AdRequest& request, InterstitialLoaded done) = 0;
    virtual void loadRewarded(const std::string& unitId, const AdRequest& request, RewardedLoaded done) = 0;

    /// Raises every event that is due at engine time `now` (seconds). The
    /// owner calls it once per frame on the main thread.
    virtual void pump(double now) = 0;

    /// The back key while a full-screen advertisement is up belongs to it (as
    /// a phone's back key does): the advertisement closes where its close
    /// button is shown, and the key does nothing otherwise. Returns whether an
    /// advertisement took the key; false when none is up.
    virtual bool takeBackKey() { return false; }
    /// Engine time at which pump() next has something to do (+infinity: not
    /// until a call asks for something), so a still game can sleep until
    /// then. The default wants every frame.
    virtual double nextEventTime() const { return 0; }
};

}  // namespace eng::ads
