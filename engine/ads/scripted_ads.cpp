/*
 * Answers ad and consent requests from a script, holding state in plain fields and sending results
 * to handlers through an EventQueue that pump() runs. A request is counted or logged, and its
 * answer, made by hand or picked by an Auto setting, is posted as a queued action. Interstitial
 * and rewarded loads wait in first-in, first-out lists, and one full-screen ad at a time sits in
 * showing_ until close(). Ads, banners and consent forms reach their SDK through a weak pointer to
 * a shared cell holding its address; the cell goes with the SDK, so a later call on a surviving
 * object returns without effect.
 */
#include "engine/ads/scripted_ads.h"

namespace eng::ads {

namespace {

template <class F, class... Args>
void call(const F& f, Args&&... args) {
    auto copy = f;  // a handler may replace the handlers while it runs
    // An empty handler is skipped, so the game need not set the events it does not use.
    if (copy) copy(std::forward<Args>(args)...);
}

// ScriptedFullScreen has no shared_from_this() of its own, so the concrete class is found by cast.
// The result shares ownership with the game's pointer and keeps the ad alive inside queued events.
std::shared_ptr<ScriptedFullScreen> asShared(ScriptedFullScreen* ad) {
    if (auto* i = dynamic_cast<ScriptedInterstitial*>(ad)) return i->shared_from_this();
    if (auto* r = dynamic_cast<ScriptedRewarded*>(ad)) return r->shared_from_this();
    return nullptr;
}

}  // namespace

// --- full-screen -------------------------------------------------------------------------------

void ScriptedFullScreen::doShow() {
    auto o = owner.lock();
    if (!o) return;
    ScriptedAdSdk& sdk = **o;
    ++showCalls;
    if (destroyed) return;
    std::shared_ptr<ScriptedFullScreen> self = asShared(this);
    std::optional<AdError> err;
    // The scripted failure is tested first and used up by this show, even when the ad would have
    // failed for another reason.
    if (sdk.failNextShow) {
        err = sdk.failNextShow;
        sdk.failNextShow.reset();
    } else if (shown) {
        err = AdError{AdError::AlreadyUsed, "The ad has already been shown."};
    } else if (!showable) {
        err = AdError{AdError::Internal, "The ad is not ready."};
    } else if (sdk.showing()) {
        err = AdError{AdError::Busy, "Another full-screen ad is showing."};
    }
    // Set after the checks, which read it, and on failure too: a refused ad is used up, and
    // showing it again reports AlreadyUsed.
    shown = true;
    if (err) {
        sdk.queue([self, e = *err] {
            // Tested at delivery, so a destroy() between the show and the next pump silences the
            // event.
            if (!self->destroyed) call(self->handlers().fullScreenContentFailed, e);
        });
        return;
    }
    sdk.presented(self);
}

// --- banner ------------------------------------------------------------------------------------

void ScriptedBanner::load(const AdRequest& request) {
    auto o = owner.lock();
    if (!o || destroyed) return;
    ++loadCalls;
    requests.push_back(request);
    (**o).loads.push_back({ScriptedAdSdk::Kind::Banner, unitId, request});
    (**o).autoAnswer(*this);
}

// May be called without a load waiting, as banners keep no pending list. The queued action owns
// the banner, so it survives until the pump.
void ScriptedBanner::fill() {
    auto o = owner.lock();
    if (!o) return;
    std::shared_ptr<ScriptedBanner> self = shared_from_this();
    (**o).queue([self] {
        if (self->destroyed) return;
        // Set before the loaded handler runs, so onScreen() is already true inside it unless the
        // banner is hidden.
        self->served = true;
        call(self->loaded);
    });
}

void ScriptedBanner::fail(const AdError& e) {
    auto o = owner.lock();
    if (!o) return;
    std::shared_ptr<ScriptedBanner> self = shared_from_this();
    (**o).queue([self, e] {
        if (!self->destroyed) call(self->loadFailed, e);
    });
}

// --- SDK ---------------------------------------------------------------------------------------

ScriptedAdSdk::ScriptedAdSdk() : self_(std::make_shared<ScriptedAdSdk*>(this)) {}
ScriptedAdSdk::~ScriptedAdSdk() = default;

// With autoInitialize off, the completion is held in initDone_ until the test calls
// completeInitialization().
void ScriptedAdSdk::initialize(std::function<void(const InitStatus&)> done) {
    ++initializeCalls;
    initDone_.push_back(std::move(done));
    if (autoInitialize) completeInitialization();
}

void ScriptedAdSdk::completeInitialization() {
    // The list is emptied before the answers are queued, so a second call does not answer the same
    // requests twice.
    auto pending = std::move(initDone_);
    initDone_.clear();
    for (auto& d : pending)
        queue([d] { call(d, InitStatus{true, "scripted"}); });
}

std::shared_ptr<BannerView> ScriptedAdSdk::createBanner(const std::string& unitId, AdSize size, AdPosition position) {
    auto b = std::make_shared<ScriptedBanner>();
    b->unitId = unitId;
    b->size = size;
    b->position = position;
    // A weak reference to the cell: a banner the game keeps does not prolong the life of the SDK's
    // cell.
    b->owner = self_;
    banners.push_back(b);
    return b;
}

void ScriptedAdSdk::autoAnswer(ScriptedBanner& b) {
    if (bannerAnswer == Auto::Fill) b.fill();
    else if (bannerAnswer == Auto::Fail) b.fail(autoError);
}

void ScriptedAdSdk::loadInterstitial(const std::string& unitId, const AdRequest& request, InterstitialLoaded done) {
    loads.push_back({Kind::Interstitial, unitId, request});
    pendingInter_.emplace_back(unitId, std::move(done));
    // Answers the oldest pending load, not necessarily this one: if one was left waiting before
    // the setting became Fill, that one is answered and this one stays pending.
    if (interstitialAnswer == Auto::Fill) fillInterstitial();
    else if (interstitialAnswer == Auto::Fail) failInterstitial(autoError);
}

void ScriptedAdSdk::loadRewarded(const std::string& unitId, const AdRequest& request, RewardedLoaded done) {
    loads.push_back({Kind::Rewarded, unitId, request});
    pendingRewarded_.emplace_back(unitId, std::move(done));
    if (rewardedAnswer == Auto::Fill) fillRewarded();
    else if (rewardedAnswer == Auto::Fail) failRewarded(autoError);
}

std::shared_ptr<ScriptedInterstitial> ScriptedAdSdk::fillInterstitial() {
    if (pendingInter_.empty()) return nullptr;
    // The pair is moved into a local first, so pop_front() cannot invalidate unit or done.
    auto [unit, done] = std::move(pendingInter_.front());
    pendingInter_.pop_front();
    auto ad = std::make_shared<ScriptedInterstitial>();
    ad->unitId = unit;
    ad->owner = self_;
    queue([done = std::move(done), ad] { call(done, ad, std::nullopt); });
    // The test gets the ad before the game does and can change showable or info before the next
    // pump delivers it.
    return ad;
}

bool ScriptedAdSdk::failInterstitial(const AdError& e) {
    if (pendingInter_.empty()) return false;
    auto done = std::move(pendingInter_.front().second);
    pendingInter_.pop_front();
    queue([done = std::move(done), e] { call(done, nullptr, e); });
    return true;
}

std::shared_ptr<ScriptedRewarded> ScriptedAdSdk::fillRewarded() {
    if (pendingRewarded_.empty()) return nullptr;
    auto [unit, done] = std::move(pendingRewarded_.front());
    pendingRewarded_.pop_front();
    auto ad = std::make_shared<ScriptedRewarded>();
    // Marks the ad as one earnReward() accepts; an interstitial keeps the default false.
    ad->rewarded = true;
    ad->unitId = unit;
    ad->owner = self_;
    queue([done = std::move(done), ad] { call(done, ad, std::nullopt); });
    return ad;
}

bool ScriptedAdSdk::failRewarded(const AdError& e) {
    if (pendingRewarded_.empty()) return false;
    auto done = std::move(pendingRewarded_.front().second);
    pendingRewarded_.pop_front();
    queue([done = std::move(done), e] { call(done, nullptr, e); });
    return true;
}

void ScriptedAdSdk::presented(std::shared_ptr<ScriptedFullScreen> ad) {
    // Set at once, before the opened event is delivered, so a second ad shown in the same frame
    // already fails as Busy.
    showing_ = ad;
    queue([ad] {
        if (ad->destroyed) return;
        call(ad->handlers().fullScreenContentOpened);
        // Tested again between events because the handler just called may have destroyed the ad.
        if (ad->destroyed) return;
        call(ad->handlers().impressionRecorded);
        if (ad->destroyed) return;
        call(ad->handlers().paid, AdValue{12500, "EUR"});
    });
}

bool ScriptedAdSdk::close() {
    if (!showing_) return false;
    // The local keeps the ad alive for its closed event, while showing_ is freed now, so another
    // ad can be shown before that event is delivered.
    std::shared_ptr<ScriptedFullScreen> ad = std::move(showing_);
    showing_.reset();
    queue([ad] {
        if (!ad->destroyed) call(ad->handlers().fullScreenContentClosed);
    });
    return true;
}

bool ScriptedAdSdk::takeBackKey() {
    if (!showing_) return false;
    ++backKeysTaken;
    if (closeButtonShown) close();
    // The key counts as taken even when the close button is hidden and the ad stays open.
    return true;
}

bool ScriptedAdSdk::earnReward() {
    if (!showing_ || !showing_->rewarded) return false;
    std::shared_ptr<ScriptedFullScreen> ad = showing_;
    // Set now, while onReward waits for the pump. With earnReward() then close() in one frame, the
    // reward arrives before the closed event, since the queue keeps posting order.
    ad->rewardPaid = true;
    queue([ad] {
        if (!ad->destroyed) call(ad->onReward, Reward{"coins", 1});
    });
    return true;
}

bool ScriptedAdSdk::click() {
    if (!showing_) return false;
    std::shared_ptr<ScriptedFullScreen> ad = showing_;
    queue([ad] {
        if (!ad->destroyed) call(ad->handlers().clicked);
    });
    return true;
}

int ScriptedAdSdk::loadCount(Kind k) const {
    int n = 0;
    for (const Load& l : loads) n += l.kind == k;
    return n;
}

int ScriptedAdSdk::pendingLoads(Kind k) const {
    if (k == Kind::Interstitial) return int(pendingInter_.size());
    if (k == Kind::Rewarded) return int(pendingRewarded_.size());
    // Banners are answered through their own fill() and fail() and have no pending list to count.
    return 0;
}

int ScriptedAdSdk::liveBanners() const {
    int n = 0;
    for (auto& b : banners) n += !b->destroyed;
    return n;
}

void ScriptedAdSdk::pump(double now) { queue_.run(now); }

// --- consent -----------------------------------------------------------------------------------

ScriptedConsent::ScriptedConsent() : self_(std::make_shared<ScriptedConsent*>(this)) {}
ScriptedConsent::~ScriptedConsent() = default;

void ScriptedConsent::requestConsentInfoUpdate(const ConsentRequestParameters& params,
                                               std::function<void(std::optional<FormError>)> done) {
    ++updateCalls;
    lastParameters = params;
    // Capturing this is sound because the queue is a member: the action cannot outlive the object.
    // updateError is read at the pump, so the test may still set it after the request.
    queue([this, done = std::move(done)] {
        if (updateError) {
            call(done, updateError);
            return;
        }
        // Set before done runs, so the handler already sees the real status and form availability.
        // A failed update leaves an earlier success in place.
        updated_ = true;
        call(done, std::nullopt);
    });
}

void ScriptedConsent::loadConsentForm(
    std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done) {
    ++loadCalls;
    queue([this, done = std::move(done)] {
        if (loadError) {
            call(done, nullptr, loadError);
            return;
        }
        auto f = std::make_shared<ScriptedConsentForm>();
        f->owner = self_;
        forms.push_back(f);
        call(done, f, std::nullopt);
    });
}

void ScriptedConsent::presented(std::function<void(std::optional<FormError>)> done) {
    ++showCalls;
    // Read at the time of the show, unlike the update and load errors. On an error no form counts
    // as being on screen.
    if (showError) {
        queue([done = std::move(done), e = *showError] { call(done, e); });
        return;
    }
    shownDone_ = std::move(done);
}

bool ScriptedConsent::answer(ConsentStatus after) {
    if (!shownDone_) return false;
    // The status changes at once, but the show's completion waits for the next pump.
    status = after;
    auto d = std::move(shownDone_);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly;
    // formOnScreen() depends on that.
    shownDone_ = nullptr;
    queue([d = std::move(d)] { call(d, std::nullopt); });
    return true;
}

void ScriptedConsentForm::show(std::function<void(std::optional<FormError>)> done) {
    ++showCalls;
    auto o = owner.lock();
    // With the SDK gone, done is dropped without being called, though the show is still counted.
    if (!o) return;
    (**o).presented(std::move(done));
}

}  // namespace eng::ads
