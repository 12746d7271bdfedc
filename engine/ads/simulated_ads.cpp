/*
 * Plays an ad network inside the game: it decides which loads fill, draws banners and full-screen
 * ads as scene nodes, and raises their events. The state sits in a shared Core, to which ads,
 * banners and button listeners hold weak pointers. Loads are queued with a delay; pump() sets the
 * time, runs what is due and then advances the ad on screen. A show blocks the screen at once,
 * while opened, clicked and closed events wait for a later queue run. Both full-screen kinds share
 * one view, built on the first show and refilled for each ad.
 */
#include "engine/ads/simulated_ads.h"

#include <cmath>
#include <map>
#include <random>

#include "engine/ads/event_queue.h"
#include "engine/ads/sim_widgets.h"
#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/core/rng.h"
#include "engine/render/picture.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace eng::ads {

namespace w = widgets;

namespace {

constexpr Color kInk = Color::rgb8(45, 42, 62);
constexpr Color kMuted = Color::rgb8(116, 112, 138);
constexpr Color kGold = Color::rgb8(255, 196, 61);
constexpr Color kWhite = Color::white();

/// Both full-screen kinds, as the network sees them.
class FullAd {
public:
    virtual ~FullAd() = default;
    virtual FullScreenEvents& handlers() = 0;
    bool rewarded = false;
    HouseAd creative;
    std::string info;
    // Set by a failed show as well as a successful one.
    bool shown = false;
    // Read when an event is raised rather than when it is posted, so events already queued fall
    // silent too.
    bool destroyed = false;
    // Ensures that onReward is called once, although the tick goes on after the reward.
    bool earned = false;
    std::function<void(const Reward&)> onReward;
    std::weak_ptr<SimulatedAdNetwork::Core> core;
};

}  // namespace

// Has to be owned by a shared_ptr, because its methods hand weak_from_this() to queued actions and
// listeners.
struct SimulatedAdNetwork::Core : std::enable_shared_from_this<SimulatedAdNetwork::Core> {
    SimulatedAdConfig cfg;
    Node* layer = nullptr;
    Node* bannerGroup = nullptr;
    Node* fullGroup = nullptr;
    EventQueue queue;
    Rng rng;
    // Time of the latest pump, from which delays are counted; 0 until the first one.
    double now = 0;
    bool mainThread = false;
    int loads = 0;
    // Keeps counting up; the remainder by the number of creatives is taken where it is used.
    std::size_t nextCreative = 0;

    // large is for the full-screen card, small for the banner's thumbnail. Either may be invalid
    // when the picture could not be made.
    struct Pictures {
        Sprite large, small;
    };
    // Keyed by picture path. A std::map does not move its entries on insertion, so references
    // returned by picturesFor() stay good as more are added.
    std::map<std::string, Pictures> pictures;
    const Pictures noPictures{};

    // The full-screen advertisement on screen, if any.
    std::shared_ptr<FullAd> showing;
    // Time of the first tick with this ad on screen; negative until that tick.
    double shownAt = -1;
    // True from the close request until the queued close runs, so pressing twice in one frame
    // closes once.
    bool closeRequested = false;

    // Plain pointers into the scene below fullGroup, which owns the nodes. They stay null until
    // the first show.
    struct FullView {
        Node* root = nullptr;
        Image* backdrop = nullptr;
        Image* glow = nullptr;
        Image* picture = nullptr;
        Text* letter = nullptr;
        Node* badge = nullptr;
        Text* badgeText = nullptr;
        Text* headline = nullptr;
        Text* title = nullptr;
        Text* tagline = nullptr;
        w::Pill cta;
        Node* countdown = nullptr;
        Text* countdownText = nullptr;
        Node* close = nullptr;
        Node* reward = nullptr;
        Text* rewardText = nullptr;
        Image* rewardFill = nullptr;
        std::string countdownShown;
    } view;

    class Banner;
    // Weak, so the list does not keep a banner alive; pump() drops the dead entries.
    std::vector<std::weak_ptr<Banner>> banners;

    // The seed is read from cfg, since c has been moved from by then. This relies on cfg being
    // declared before rng.
    explicit Core(SimulatedAdConfig c) : cfg(std::move(c)), rng(cfg.seed) {}

    // --- outcomes --------------------------------------------------------------------------

    std::optional<AdError> decide(const std::string& unit) {
        // An empty unit or an offline network is refused before the draw, so such loads do not
        // advance the random sequence.
        if (unit.empty()) return AdError{AdError::InvalidRequest, "Invalid request: no ad unit identifier."};
        if (cfg.offline) return AdError{AdError::NetworkError, "Network error: the ad server cannot be reached."};
        const double draw = std::uniform_real_distribution<double>(0.0, 1.0)(rng.engine());
        // The draw lies in [0, 1), so a rate of 1 fills every load that gets here and 0 fills
        // none. At 0.8, a draw of 0.79 fills and 0.8 does not.
        if (draw >= cfg.fillRate) return AdError{AdError::NoFill, "No fill."};
        return std::nullopt;
    }

    HouseAd nextHouseAd() {
        if (cfg.houseAds.empty()) {
            HouseAd h;
            h.headline = "SPONSORED";
            h.title = "House advertisement";
            h.tagline = "Nothing to see here yet.";
            h.shortLine = "Nothing to see here yet.";
            h.callToAction = "OK";
            return h;
        }
        // Creatives take turns: with three of them, successive fills get 0, 1, 2 and then 0.
        // Failed loads do not use up a turn, as this is called after decide() has agreed.
        const HouseAd& h = cfg.houseAds[nextCreative % cfg.houseAds.size()];
        ++nextCreative;
        return h;
    }

    std::string responseInfo(const HouseAd& h, const std::string& unit) const {
        return "house network, creative \"" + h.title + "\", unit " + unit;
    }

    // Returns the cached pair for the creative's path, making it on first use. Callers have to
    // test valid() on the sprite they want.
    const Pictures& picturesFor(const HouseAd& h) {
        auto it = pictures.find(h.picturePath);
        if (it != pictures.end()) return it->second;
        if (!h.picturePath.empty() && layer && !layer->engine().assets().ready(h.picturePath)) {
            // Still on the server (in a browser pictures arrive when wanted):
            // this creative shows its initial, the next one its picture.
            layer->engine().assets().fetch(h.picturePath, {});
            // Not stored in the map, so the next request for this path looks again and can find
            // the picture arrived.
            return noPictures;
        }
        Pictures p;
        if (!h.picturePath.empty()) {
            // A missing picture is logged once by the loader; the creative then shows its initial.
            if (auto src = loadPicture(h.picturePath, std::max(cfg.pictureSide, 64))) {
                if (auto big = w::roundedSquare(*src, cfg.pictureSide, 44)) p.large = Sprite::whole(big);
                if (auto small = w::roundedSquare(*src, 128, 18)) p.small = Sprite::whole(small);
            }
        }
        // Stored even when no picture could be made, so a path that failed to load is not tried
        // again.
        return pictures.emplace(h.picturePath, std::move(p)).first->second;
    }

    // --- raising events ---------------------------------------------------------------------

    static void raise(const std::shared_ptr<FullAd>& ad, std::function<void()> FullScreenEvents::*which) {
        // Tested for each event, because an earlier handler in the same run may have destroyed the
        // ad.
        if (ad->destroyed) return;
        auto h = ad->handlers().*which;  // a copy: the handler may replace the handlers
        if (h) h();
    }
    static void raiseFailed(const std::shared_ptr<FullAd>& ad, const AdError& e) {
        if (ad->destroyed) return;
        auto h = ad->handlers().fullScreenContentFailed;
        if (h) h(e);
    }
    // Not static like the two above: the amount and currency come from cfg.
    void raisePaid(const std::shared_ptr<FullAd>& ad) {
        if (ad->destroyed) return;
        auto h = ad->handlers().paid;
        if (h) h(AdValue{cfg.paidMicros, cfg.currencyCode});
    }

    // --- full-screen ------------------------------------------------------------------------

    void show(const std::shared_ptr<FullAd>& ad) {
        // A destroyed ad is ignored without a failure event.
        if (ad->destroyed) return;
        std::optional<AdError> err;
        // The checks run from the most specific: used up, then busy, then random failure. The
        // random number is drawn only when showFailureRate is above 0, so a rate of 0 leaves the
        // sequence used by decide() undisturbed.
        if (ad->shown) err = AdError{AdError::AlreadyUsed, "The ad has already been shown."};
        else if (showing) err = AdError{AdError::Busy, "Another full-screen ad is showing."};
        else if (cfg.showFailureRate > 0 &&
                 std::uniform_real_distribution<double>(0.0, 1.0)(rng.engine()) < cfg.showFailureRate)
            err = AdError{AdError::Internal, "The ad could not be shown."};
        if (err) {
            ad->shown = true;  // a failed show uses the advertisement up
            queue.post([ad, e = *err] { raiseFailed(ad, e); });
            return;
        }
        ad->shown = true;
        showing = ad;
        // The clock starts at the first tick, so time between this call and the next pump does not
        // shorten the countdown.
        shownAt = -1;
        closeRequested = false;
        buildFullView();
        fillFullView(*ad);
        view.root->setActive(true);  // at once: no press may slip through before the next pump
        // The action owns the ad but not Core. If the network goes first, the action finds nothing
        // and raises no events.
        std::weak_ptr<Core> self = weak_from_this();
        queue.post([self, ad] {
            auto c = self.lock();
            if (!c) return;
            raise(ad, &FullScreenEvents::fullScreenContentOpened);
            raise(ad, &FullScreenEvents::impressionRecorded);
            c->raisePaid(ad);
        });
    }

    void requestClose() {
        // Shared by the close button and the back key. An inactive close button means the
        // countdown is still running, and the request is then ignored.
        if (!showing || closeRequested || !view.close || !view.close->activeSelf()) return;
        closeRequested = true;
        std::weak_ptr<Core> self = weak_from_this();
        // Closing waits for a queue run, so the closed handler is called from pump() and not
        // inside the button press.
        queue.post([self] {
            if (auto c = self.lock()) c->closeShowing();
        });
    }

    void closeShowing() {
        // The local keeps the ad alive through its closed event. Clearing showing first lets that
        // handler show another ad without a Busy error.
        std::shared_ptr<FullAd> ad = std::move(showing);
        showing.reset();
        closeRequested = false;
        // Has to come before the event: a handler that shows the next ad activates this same view,
        // and hiding it afterwards would blank the new ad.
        if (view.root) view.root->setActive(false);
        if (ad) raise(ad, &FullScreenEvents::fullScreenContentClosed);
    }

    void clickCallToAction() {
        if (!showing) return;
        std::shared_ptr<FullAd> ad = showing;
        // The ad stays on screen after a click; the event is the sole effect.
        queue.post([ad] { raise(ad, &FullScreenEvents::clicked); });
    }

    // Advances the ad on screen. It is called once per pump, after the queue has run.
    void tickFullScreen() {
        if (!showing || !view.root) return;
        if (shownAt < 0) shownAt = now;
        const double elapsed = now - shownAt;
        FullAd& ad = *showing;
        if (!ad.rewarded) {
            // With a countdown of 5 and 1.2 seconds elapsed, 3.8 are left and "4" is shown. At 5
            // seconds nothing is left and the close button takes the number's place.
            const double left = cfg.interstitialCountdown - elapsed;
            const bool counting = left > 0;
            view.countdown->setActive(counting);
            view.close->setActive(!counting);
            if (counting) setCountdown(std::to_string(int(std::ceil(left))));
            return;
        }
        view.countdown->setActive(false);
        // A rewarded ad can be closed from the start; closing before the time is up forfeits the
        // reward.
        view.close->setActive(true);
        const double total = std::max(cfg.rewardedSeconds, 0.0);
        // A total of 0 counts as finished, which also avoids dividing by zero.
        const float progress = total > 0 ? float(std::min(1.0, elapsed / total)) : 1.f;
        if (view.rewardFill->fillAmount() != progress) view.rewardFill->setFillAmount(progress);
        if (!ad.earned && elapsed >= total) {
            // Set before the handler is called, so later ticks do not pay again.
            ad.earned = true;
            std::string done = "Reward earned! Close when you like";
            if (view.rewardText->text() != done) view.rewardText->setText(done);
            view.rewardText->setColor(kGold);
            auto fn = ad.onReward;
            // Called straight from the tick, which is already inside pump(), so it needs no
            // queueing.
            if (fn && !ad.destroyed) fn(cfg.reward);
        } else if (!ad.earned) {
            // Rounded up: with a total of 10 and 3.4 elapsed, 6.6 remain and the text says 7 s. It
            // does not reach 0 before the reward is paid.
            std::string t = "Reward in " + std::to_string(int(std::ceil(total - elapsed))) + " s";
            if (view.rewardText->text() != t) view.rewardText->setText(t);
        }
    }

    void setCountdown(const std::string& s) {
        // Called on each tick of the countdown, but the text is written just when the number
        // changes.
        if (view.countdownShown == s) return;
        view.countdownShown = s;
        view.countdownText->setText(s);
    }

    void buildFullView() {
        // The nodes are built once and reused; later shows refill them through fillFullView().
        if (view.root) return;
        // Listeners live in scene nodes, which can outlive the network, so they lock Core at each
        // press.
        std::weak_ptr<Core> self = weak_from_this();
        Node& root = fullGroup->createChild("FullScreenAd");
        root.stretch();
        view.root = &root;

        // The backdrop is the input blocker: a raycast target over the whole screen.
        Node& back = root.createChild("Backdrop");
        back.stretch();
        view.backdrop = &w::fill(back, kInk, 0);
        view.backdrop->raycastTarget = true;

        Node& glow = root.createChild("Glow");
        w::place(glow, {0.5f, 0.5f}, {0, 260}, {1500, 1500});
        view.glow = &glow.add<Image>(w::discSprite(512));
        view.glow->raycastTarget = false;

        // Contents are placed from the card's top edge, 1330 units high: the picture spans 40 to
        // 880, the headline 905 to 961, the title 960 to 1070 and the tagline 1072 to 1136. The
        // button sits 40 above the bottom, from 1166 to 1290. Resizing one part means moving those
        // after it.
        Node& card = root.createChild("Card");
        w::place(card, {0.5f, 0.5f}, {0, 30}, {920, 1330});
        w::fill(card, kWhite, 48).raycastTarget = false;

        Node& pic = card.createChild("Picture");
        w::place(pic, {0.5f, 1.f}, {0, -40}, {840, 840});
        view.picture = &pic.add<Image>();
        view.picture->raycastTarget = false;
        view.letter = &w::label(pic, "Initial", "", cfg.boldFont, 300, kWhite);
        view.letter->node().stretch();

        Node& badge = pic.createChild("Badge");
        w::place(badge, {0.f, 1.f}, {28, -28}, {260, 76});
        w::fill(badge, Color::rgb8(22, 18, 40, 190), 38).raycastTarget = false;
        view.badge = &badge;
        view.badgeText = &w::label(badge, "Text", "", cfg.boldFont, 34, kWhite);
        view.badgeText->node().stretch();

        view.headline = &w::label(card, "Headline", "", cfg.boldFont, 34, kInk);
        w::place(view.headline->node(), {0.5f, 1.f}, {0, -905}, {840, 56});
        view.title = &w::label(card, "Title", "", cfg.boldFont, 78, kInk);
        w::place(view.title->node(), {0.5f, 1.f}, {0, -960}, {860, 110});
        view.tagline = &w::label(card, "Tagline", "", cfg.font, 38, kMuted);
        view.tagline->wrap = true;
        w::place(view.tagline->node(), {0.5f, 1.f}, {0, -1072}, {800, 64});

        view.cta = w::pill(card, "CallToAction", {640, 124}, "", cfg.boldFont, 52, kGold, kWhite);
        w::place(*view.cta.node, {0.5f, 0.f}, {0, 40}, {640, 124});
        view.cta.button->addListener([self] {
            if (auto c = self.lock()) c->clickCallToAction();
        });

        Node& ad = root.createChild("AdBadge");
        w::place(ad, {0.f, 1.f}, {40, -48}, {112, 64});
        w::fill(ad, kGold, 32).raycastTarget = false;
        w::label(ad, "Text", "Ad", cfg.boldFont, 36, kInk).node().stretch();
        if (!cfg.sponsorLine.empty()) {
            Text& s = w::label(root, "Sponsor", cfg.sponsorLine, cfg.font, 34, kWhite.withAlpha(0.85f), HAlign::Left);
            w::place(s.node(), {0.f, 1.f}, {172, -48}, {600, 64});
        }

        Node& count = root.createChild("Countdown");
        // Same corner and size as the close button below. One of the two is active at a time, so
        // the cross appears where the number was.
        w::place(count, {1.f, 1.f}, {-40, -36}, {104, 104});
        count.add<Image>(w::discSprite(104)).setColor(Color::rgb8(0, 0, 0, 110));
        count.get<Image>()->raycastTarget = false;
        view.countdownText = &w::label(count, "Seconds", "", cfg.boldFont, 46, kWhite);
        view.countdownText->node().stretch();
        view.countdown = &count;

        Node& close = root.createChild("Close");
        w::place(close, {1.f, 1.f}, {-40, -36}, {104, 104});
        close.add<Image>(w::discSprite(104)).setColor(kWhite);
        Button& b = close.add<Button>();
        b.pressedTint = Color::rgb8(220, 220, 220);
        b.addListener([self] {
            if (auto c = self.lock()) c->requestClose();
        });
        Node& cross = close.createChild("Cross");
        // An inset of 22 on each side of the 104-unit button leaves 60, the size of the cross
        // picture.
        cross.stretch(22, 22, 22, 22);
        Image& x = cross.add<Image>(w::crossSprite(60, 9));
        x.setColor(kInk);
        x.raycastTarget = false;
        view.close = &close;

        Node& reward = root.createChild("Reward");
        w::place(reward, {0.5f, 0.f}, {0, 96}, {760, 140});
        view.reward = &reward;
        view.rewardText = &w::label(reward, "Status", "", cfg.boldFont, 42, kWhite);
        w::place(view.rewardText->node(), {0.5f, 1.f}, {0, 0}, {760, 64});
        Node& track = reward.createChild("Track");
        w::place(track, {0.5f, 0.f}, {0, 20}, {760, 18});
        w::fill(track, kWhite.withAlpha(0.25f), 0).raycastTarget = false;
        Node& fillNode = track.createChild("Fill");
        fillNode.stretch();
        // Covers the whole track; its fill amount, from 0 to 1, is the progress shown.
        view.rewardFill = &w::fill(fillNode, kGold, 0);
        view.rewardFill->raycastTarget = false;

        // Left hidden until show() has filled it in and activates it.
        root.setActive(false);
    }

    // The view still holds the previous ad's contents, so whatever depends on the creative or the
    // ad's kind has to be set here. A new field in FullView that varies by ad needs a line here
    // too.
    void fillFullView(const FullAd& ad) {
        const HouseAd& h = ad.creative;
        view.backdrop->setColor(w::mix(w::darker(h.accent, 0.42f), kInk, 0.35f));
        view.glow->setColor(h.accent.withAlpha(0.45f));
        const Pictures& p = picturesFor(h);
        if (p.large.valid()) {
            view.picture->setSprite(p.large);
            view.picture->setColor(kWhite);
            view.letter->setText("");
        } else {
            view.picture->setSprite(w::roundedSprite(44));
            // The placeholder picture is 44 * 2 + 8 = 96 pixels wide, so borders of 46 leave a
            // 4-pixel middle to stretch.
            view.picture->setSliceBorder(46, 46, 46, 46);
            view.picture->setColor(w::mix(h.accent, kWhite, 0.25f));
            view.letter->setText(h.title.empty() ? std::string() : h.title.substr(0, 1));
        }
        view.badge->setActive(!h.badge.empty());
        view.badgeText->setText(h.badge);
        view.headline->setText(h.headline);
        view.headline->setColor(h.accent);
        view.title->setText(h.title);
        view.tagline->setText(h.tagline);
        view.cta.text->setText(h.callToAction);
        view.cta.face->setColor(h.accent);
        // The pill's own node carries the darker lip, separate from the face coloured above.
        view.cta.node->get<Image>()->setColor(w::darker(h.accent, 0.75f));
        view.reward->setActive(ad.rewarded);
        view.rewardFill->setFillAmount(0);
        view.rewardText->setColor(kWhite);
        view.rewardText->setText(ad.rewarded ? "Reward in " + std::to_string(int(std::ceil(cfg.rewardedSeconds))) + " s"
                                             : std::string());
        // Forgets the last ad's number so that setCountdown() writes the text for this one.
        view.countdownShown.clear();
        // The same rule as in tickFullScreen(), applied now because the view is visible before its
        // first tick. A countdown of 0 shows the close button at once.
        const bool counting = !ad.rewarded && cfg.interstitialCountdown > 0;
        view.countdown->setActive(counting);
        view.close->setActive(!counting);
        if (counting) setCountdown(std::to_string(int(std::ceil(cfg.interstitialCountdown))));
    }
};

// --- banner ------------------------------------------------------------------------------------

class SimulatedAdNetwork::Core::Banner final : public BannerView, public std::enable_shared_from_this<Banner> {
public:
    std::weak_ptr<Core> core;
    std::string unit;
    Node* node = nullptr;
    Image* bg = nullptr;
    Image* thumb = nullptr;
    Text* title = nullptr;
    Text* line = nullptr;
    w::Pill cta;
    // served is set by the first fill and not cleared afterwards, so a later failed load leaves
    // the earlier creative on screen.
    bool served = false, hidden = false, destroyed = false;

    void load(const AdRequest&) override {
        auto c = core.lock();
        if (!c || destroyed) return;
        ++c->loads;
        std::shared_ptr<Banner> self = shared_from_this();
        // The action owns the banner, so the game may let go of it while a load is under way. The
        // due time counts from the latest pump.
        c->queue.post(c->now + c->cfg.loadSeconds, [self] { self->complete(); });
    }
    // Before a fill, show() and hide() just record the wish; refresh() applies it once something
    // is served.
    void show() override {
        hidden = false;
        refresh();
    }
    void hide() override {
        hidden = true;
        refresh();
    }
    void destroy() override {
        if (destroyed) return;
        // Queued completions and clicks test this flag before they touch the banner, whose node
        // pointers no longer lead anywhere.
        destroyed = true;
        if (node) node->destroy();
        node = nullptr;
    }
    // Also false when a parent node is inactive, which the banner's own flags do not tell.
    bool onScreen() const override { return !destroyed && served && !hidden && node && node->activeInHierarchy(); }

    void refresh() {
        if (node) node->setActive(served && !hidden && !destroyed);
    }

    void complete() {
        auto c = core.lock();
        if (!c || destroyed) return;
        // Decided when the delay is over, not when the load was asked for, so going offline in
        // between fails it.
        if (std::optional<AdError> err = c->decide(unit)) {
            auto h = loadFailed;
            if (h) h(*err);
            return;
        }
        // Contents, flag and visibility are settled before the loaded handler runs, so it finds
        // the finished banner.
        fill(c->nextHouseAd(), *c);
        served = true;
        refresh();
        if (auto h = loaded) h();
        // The handler may have destroyed the banner; the remaining events are then dropped.
        if (destroyed) return;
        if (auto h = impressionRecorded) h();
        if (destroyed) return;
        if (auto h = paid) h(AdValue{c->cfg.paidMicros, c->cfg.currencyCode});
    }

    void fill(const HouseAd& h, Core& c) {
        bg->setColor(h.accent);
        // Colours are the reverse of the full-screen ad: the strip takes the accent, and the
        // button is white with accent text.
        cta.node->get<Image>()->setColor(w::darker(kWhite, 0.85f));
        cta.text->setColor(h.accent);
        cta.text->setText(h.callToAction.empty() ? "Play" : h.callToAction);
        title->setText(h.title);
        line->setText(h.shortLine);
        const Pictures& p = c.picturesFor(h);
        // Without a picture the thumbnail is hidden; the title and line keep their places.
        thumb->node().setActive(p.small.valid());
        if (p.small.valid()) thumb->setSprite(p.small);
    }

    void build(Node& parent, AdSize size, AdPosition position, const SimulatedAdConfig& cfg) {
        // Needs the banner to be in a shared_ptr already. The listener holds it weakly, so the
        // node does not keep the banner alive.
        std::weak_ptr<Banner> self = weak_from_this();
        const float s = cfg.bannerScale;
        Node& n = parent.createChild("Banner");
        const bool top = position == AdPosition::Top;
        // Centred on the top or bottom edge. Anchor and pivot are the same point, so the strip
        // lies inside that edge.
        w::place(n, {0.5f, top ? 1.f : 0.f}, {0, 0}, {float(size.width) * s, float(size.height) * s});
        node = &n;
        const float hgt = float(size.height) * s;
        // A 50-unit banner at scale 3 is 150 high and u is 1; at scale 1.5 it is 75 high, u is 0.5
        // and the thumbnail's 122 becomes 61.
        const float u = hgt / 150.f;  // the layout below is drawn for a 150-unit strip
        bg = &w::fill(n, kGold, 24 * u);
        Button& b = n.add<Button>();
        b.pressedScale = 0.99f;
        b.addListener([self] {
            auto me = self.lock();
            if (!me || me->destroyed) return;
            auto c = me->core.lock();
            if (!c) return;
            // Posted so that the clicked handler runs from pump(), after one more check that the
            // banner still exists for the game.
            c->queue.post([me] {
                if (me->destroyed) return;
                if (auto h = me->clicked) h();
            });
        });

        Node& th = n.createChild("Thumb");
        w::place(th, {0.f, 0.5f}, {14 * u, 0}, {122 * u, 122 * u});
        thumb = &th.add<Image>();
        thumb->raycastTarget = false;

        title = &w::label(n, "Title", "", cfg.boldFont, int(44 * u), kWhite, HAlign::Left);
        w::place(title->node(), {0.f, 0.5f}, {0.f, 0.5f}, {156 * u, 24 * u}, {520 * u, 60 * u});
        line = &w::label(n, "Line", "", cfg.font, int(30 * u), kWhite.withAlpha(0.92f), HAlign::Left);
        w::place(line->node(), {0.f, 0.5f}, {0.f, 0.5f}, {156 * u, -28 * u}, {540 * u, 46 * u});

        cta = w::pill(n, "CallToAction", {210 * u, 86 * u}, "", cfg.boldFont, int(36 * u), kWhite, kInk);
        w::place(*cta.node, {1.f, 0.5f}, {-18 * u, 0}, {210 * u, 86 * u});
        cta.node->get<Button>()->setEnabled(false);  // the whole banner is the button

        Node& ad = n.createChild("AdBadge");
        w::place(ad, {0.f, 1.f}, {0, 0}, {58 * u, 34 * u});
        w::fill(ad, kGold, 10 * u).raycastTarget = false;
        w::label(ad, "Text", "Ad", cfg.boldFont, int(24 * u), kInk).node().stretch();
        // Hidden until refresh() finds the banner served and not hidden.
        n.setActive(false);
    }
};

// --- the two full-screen kinds ---------------------------------------------------------------

namespace {

class SimInterstitial final : public InterstitialAd, public FullAd, public std::enable_shared_from_this<SimInterstitial> {
public:
    FullScreenEvents& handlers() override { return events; }
    bool canShowAd() const override {
        auto c = core.lock();
        // False while another ad is on screen, so a game that asks first avoids using this one up
        // on a Busy failure.
        return c && !destroyed && !shown && !c->showing;
    }
    void show() override {
        // With the network gone nothing happens, and no failure event is raised.
        if (auto c = core.lock()) c->show(shared_from_this());
    }
    void destroy() override { destroyed = true; }
    std::string responseInfo() const override { return info; }
};

class SimRewarded final : public RewardedAd, public FullAd, public std::enable_shared_from_this<SimRewarded> {
public:
    FullScreenEvents& handlers() override { return events; }
    bool canShowAd() const override {
        auto c = core.lock();
        return c && !destroyed && !shown && !c->showing;
    }
    void show(std::function<void(const Reward&)> rewardEarned) override {
        // Stored before the show, because tickFullScreen() takes it from the ad when the time is
        // up.
        onReward = std::move(rewardEarned);
        if (auto c = core.lock()) c->show(shared_from_this());
    }
    void destroy() override { destroyed = true; }
    std::string responseInfo() const override { return info; }
};

}  // namespace

// --- the network ---------------------------------------------------------------------------------

SimulatedAdNetwork::SimulatedAdNetwork(Node& layer, SimulatedAdConfig config)
    : core_(std::make_shared<Core>(std::move(config))) {
    // A plain pointer: the layer must outlive the network's use of it for pictures and views.
    core_->layer = &layer;
    // Banners first, so a full-screen advertisement is drawn over a banner.
    core_->bannerGroup = &layer.createChild("HouseBanners");
    core_->bannerGroup->stretch();
    core_->fullGroup = &layer.createChild("HouseFullScreen");
    core_->fullGroup->stretch();
}

SimulatedAdNetwork::~SimulatedAdNetwork() = default;

void SimulatedAdNetwork::setRaiseEventsOnMainThread(bool on) { core_->mainThread = on; }

void SimulatedAdNetwork::initialize(std::function<void(const InitStatus&)> done) {
    // The action holds just the callback, so it needs no check that Core is alive.
    core_->queue.post(core_->now + core_->cfg.initSeconds, [done = std::move(done)] {
        if (done) done(InitStatus{true, "house network ready"});
    });
}

std::shared_ptr<BannerView> SimulatedAdNetwork::createBanner(const std::string& unitId, AdSize size,
                                                             AdPosition position) {
    auto b = std::make_shared<Core::Banner>();
    b->core = core_;
    b->unit = unitId;
    // Has to follow make_shared, as build() takes a weak pointer to the banner.
    b->build(*core_->bannerGroup, size, position, core_->cfg);
    core_->banners.push_back(b);
    return b;
}

namespace {

// Both full-screen kinds load alike: after the network's latency the ad fills or fails.
template <class Ad, class Done>
void postFullScreenLoad(const std::shared_ptr<SimulatedAdNetwork::Core>& core, const std::string& unitId, Done done,
                        bool rewarded) {
    // Counted when asked, so loads that later fail are included, as are banner loads counted in
    // Banner::load().
    ++core->loads;
    std::weak_ptr<SimulatedAdNetwork::Core> self = core;
    // With the latest pump at 10 and a delay of 0.5, this runs in the first pump at 10.5 or later.
    // The outcome is decided then, from the settings in force at that moment.
    core->queue.post(core->now + core->cfg.loadSeconds, [self, unitId, rewarded, done = std::move(done)] {
        auto c = self.lock();
        if (!c) return;
        if (std::optional<AdError> err = c->decide(unitId)) {
            if (done) done(nullptr, err);
            return;
        }
        auto ad = std::make_shared<Ad>();
        ad->rewarded = rewarded;
        ad->core = c;
        ad->creative = c->nextHouseAd();
        ad->info = c->responseInfo(ad->creative, unitId);
        if (done) done(ad, std::nullopt);
    });
}

}  // namespace

void SimulatedAdNetwork::loadInterstitial(const std::string& unitId, const AdRequest&, InterstitialLoaded done) {
    postFullScreenLoad<SimInterstitial>(core_, unitId, std::move(done), false);
}

void SimulatedAdNetwork::loadRewarded(const std::string& unitId, const AdRequest&, RewardedLoaded done) {
    postFullScreenLoad<SimRewarded>(core_, unitId, std::move(done), true);
}

void SimulatedAdNetwork::pump(double now) {
    // A handler may destroy the network during the run; this reference keeps Core alive until the
    // pump is done.
    std::shared_ptr<Core> keep = core_;
    // Set before the queue runs, so loads asked for by handlers count their delay from this frame.
    keep->now = now;
    keep->queue.run(now);
    // After the queue, so an ad closed in this run is not ticked and one shown by a handler starts
    // its clock at once.
    keep->tickFullScreen();
    std::erase_if(keep->banners, [](const std::weak_ptr<Core::Banner>& b) {
        auto s = b.lock();
        return !s || s->destroyed;
    });
}

bool SimulatedAdNetwork::takeBackKey() {
    if (!core_->showing) return false;
    core_->requestClose();  // does nothing while the close button is hidden
    // Taken even while the close button is hidden, so the key does not reach the game behind the
    // ad.
    return true;
}

double SimulatedAdNetwork::nextEventTime() const {
    // A full-screen advertisement counts down on screen: every frame.
    if (core_->showing) return 0;
    return core_->queue.nextDue();
}

// Applies to loads already waiting as well, since decide() reads it when they come due.
void SimulatedAdNetwork::setOffline(bool offline) { core_->cfg.offline = offline; }
void SimulatedAdNetwork::setFillRate(double fill) { core_->cfg.fillRate = std::clamp(fill, 0.0, 1.0); }
const SimulatedAdConfig& SimulatedAdNetwork::config() const { return core_->cfg; }

// The root node survives a close for reuse, so showing, not the pointer, tells whether an ad is
// up.
Node* SimulatedAdNetwork::fullScreenView() const { return core_->showing ? core_->view.root : nullptr; }

Node* SimulatedAdNetwork::closeButton() const {
    const auto& v = core_->view;
    // Null during an interstitial's countdown, matching what requestClose() accepts.
    return core_->showing && v.close && v.close->activeSelf() ? v.close : nullptr;
}

Node* SimulatedAdNetwork::callToActionButton() const { return core_->showing ? core_->view.cta.node : nullptr; }

std::string SimulatedAdNetwork::fullScreenTitle() const {
    return core_->showing ? core_->showing->creative.title : std::string();
}

// Goes back to false when the ad closes, because it asks the ad on screen.
bool SimulatedAdNetwork::rewardEarnedOnScreen() const { return core_->showing && core_->showing->earned; }

int SimulatedAdNetwork::bannersOnScreen() const {
    int n = 0;
    for (auto& wb : core_->banners)
        if (auto b = wb.lock(); b && b->onScreen()) ++n;
    return n;
}

int SimulatedAdNetwork::loadsRequested() const { return core_->loads; }

}  // namespace eng::ads
