/*
 * Simulates a consent flow: an update settles the status, a load then yields a one-use form, and
 * showing it puts up a panel whose two buttons record the player's choice in the store. Callbacks
 * go through one event queue that pump() runs, so nothing completes unless pump() is called.
 * Requests, loaded forms and button listeners share a Core but hold it weakly, so once the owning
 * object is gone they do nothing. A form becomes available only after an update has succeeded, and
 * the answer kept in the store is read back at construction and at each update.
 */
#include "engine/ads/simulated_consent.h"

#include "engine/ads/event_queue.h"
#include "engine/ads/sim_widgets.h"
#include "engine/scene/node.h"
#include "engine/store/store.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace eng::ads {

namespace w = widgets;

namespace {

constexpr Color kInk = Color::rgb8(45, 42, 62);
constexpr Color kMuted = Color::rgb8(116, 112, 138);

enum Code { kInternal = 1, kNetwork = 2, kUnavailable = 3, kAlreadyUsed = 4, kBusy = 5 };

}  // namespace

struct SimulatedConsent::Core : std::enable_shared_from_this<SimulatedConsent::Core> {
    SimulatedConsentConfig cfg;
    Node* layer = nullptr;
    Store* store = nullptr;
    EventQueue queue;
    double now = 0;
    // Set by the first successful update and not cleared by a later failed one, so going offline
    // afterwards leaves isConsentFormAvailable() unchanged.
    bool updated = false;
    ConsentStatus status = ConsentStatus::Unknown;
    ConsentRequestParameters params;

    class Form;
    // Non-null exactly while a form is up; it also keeps that form alive if the caller drops its
    // own pointer. The form points back weakly, so there is no ownership cycle.
    std::shared_ptr<Form> shown;
    std::function<void(std::optional<FormError>)> shownDone;

    Node* root = nullptr;
    Node* accept = nullptr;
    Node* decline = nullptr;

    // Only a stored Obtained counts. A missing key gives -1, and that or another value reads as
    // Unknown.
    ConsentStatus stored() const {
        const int v = store->getInt(kStatusKey, -1);
        return v == int(ConsentStatus::Obtained) ? ConsentStatus::Obtained : ConsentStatus::Unknown;
    }

    // Both buttons end here. Declining also stores Obtained, because the status means that the
    // question was answered; the choice itself is the 1 or 0 under kPersonalisedKey. Clearing
    // `shown` makes a second press a no-op, so the callback is posted once.
    void answer(bool personalised) {
        if (!shown) return;
        store->setInt(kStatusKey, int(ConsentStatus::Obtained));
        store->setInt(kPersonalisedKey, personalised ? 1 : 0);
        status = ConsentStatus::Obtained;
        shown.reset();
        if (root) root->setActive(false);
        auto done = std::move(shownDone);
        shownDone = nullptr;
        // Posted rather than called, so the caller's code runs from pump() and not inside the
        // button's listener. By then the view is hidden and `shown` is empty, so the callback may
        // show another form.
        queue.post([done] {
            if (done) done(std::nullopt);
        });
    }

    // Builds the view on first use and leaves it hidden; later forms reuse the same nodes, so
    // texts and colours are those of the first build.
    void build() {
        if (root) return;
        // The nodes belong to the layer and can outlive this Core, so the listeners must not hold
        // a raw or owning pointer to it.
        std::weak_ptr<Core> self = weak_from_this();
        Node& r = layer->createChild("ConsentForm");
        r.stretch();
        root = &r;
        Node& scrim = r.createChild("Scrim");
        scrim.stretch();
        w::fill(scrim, Color::rgb8(22, 18, 40, 200), 0).raycastTarget = true;

        Node& panel = r.createChild("Panel");
        w::place(panel, {0.5f, 0.5f}, {0, 0}, {920, 1060});
        w::fill(panel, Color::white(), 56).raycastTarget = false;

        Node& icon = panel.createChild("Icon");
        w::place(icon, {0.5f, 1.f}, {0, -64}, {150, 150});
        icon.add<Image>(w::discSprite(150)).setColor(w::mix(cfg.accent, Color::white(), 0.82f));
        icon.get<Image>()->raycastTarget = false;
        Node& dot = icon.createChild("Mark");
        w::place(dot, {0.5f, 0.5f}, {0, 0}, {72, 72});
        dot.add<Image>(w::discSprite(72)).setColor(cfg.accent);
        dot.get<Image>()->raycastTarget = false;
        w::label(dot, "Glyph", "i", cfg.boldFont, 54, Color::white()).node().stretch();

        Text& title = w::label(panel, "Title", cfg.title, cfg.boldFont, 60, kInk);
        w::place(title.node(), {0.5f, 1.f}, {0, -248}, {820, 90});

        std::string body = cfg.body.empty()
                               ? cfg.appName +
                                     " is free to play because it shows ads. With your consent, our ad partners "
                                     "may use data from this device, such as identifiers and how you play, to "
                                     "show ads that suit you. You can play either way."
                               : cfg.body;
        Text& text = w::label(panel, "Body", body, cfg.font, 38, kMuted);
        text.wrap = true;
        w::place(text.node(), {0.5f, 1.f}, {0, -350}, {800, 300});

        w::Pill yes = w::pill(panel, "Accept", {780, 124}, cfg.acceptLabel, cfg.boldFont, 48, cfg.accent,
                              Color::white());
        w::place(*yes.node, {0.5f, 0.f}, {0, 232}, {780, 124});
        yes.button->addListener([self] {
            if (auto c = self.lock()) c->answer(true);
        });
        accept = yes.node;

        w::Pill no = w::pill(panel, "Decline", {780, 124}, cfg.declineLabel, cfg.boldFont, 48,
                             w::mix(cfg.accent, Color::white(), 0.86f), cfg.accent);
        // Same anchor and size as the accept button, 142 units lower (232 - 90); with a height of
        // 124 that leaves a gap of 18.
        w::place(*no.node, {0.5f, 0.f}, {0, 90}, {780, 124});
        no.button->addListener([self] {
            if (auto c = self.lock()) c->answer(false);
        });
        decline = no.node;

        Text& foot = w::label(panel, "Footer", cfg.footer, cfg.font, 30, kMuted);
        w::place(foot.node(), {0.5f, 0.f}, {0, 28}, {820, 50});
        r.setActive(false);
    }
};

class SimulatedConsent::Core::Form final : public ConsentForm, public std::enable_shared_from_this<Form> {
public:
    std::weak_ptr<Core> core;
    bool used = false;

    // Needs a live Core; without one it returns and `done` is not called. A refusal because
    // another form is up leaves `used` false, so this form can be shown later, whereas a form that
    // did open is spent for good.
    void show(std::function<void(std::optional<FormError>)> done) override {
        auto c = core.lock();
        if (!c) return;
        std::optional<FormError> err;
        if (used) err = FormError{kAlreadyUsed, "The consent form has already been shown."};
        else if (c->shown) err = FormError{kBusy, "Another consent form is showing."};
        if (err) {
            c->queue.post([done = std::move(done), e = *err] {
                if (done) done(e);
            });
            return;
        }
        used = true;
        c->build();
        c->shown = shared_from_this();
        c->shownDone = std::move(done);
        c->root->setActive(true);  // at once: the scrim takes every press from now on
    }
};

SimulatedConsent::SimulatedConsent(Node& layer, Store& store, SimulatedConsentConfig config)
    : core_(std::make_shared<Core>()) {
    core_->cfg = std::move(config);
    core_->layer = &layer;
    core_->store = &store;
    // An answer from an earlier run is reported at once, before any update.
    core_->status = core_->stored();
}

SimulatedConsent::~SimulatedConsent() = default;

void SimulatedConsent::requestConsentInfoUpdate(const ConsentRequestParameters& params,
                                                std::function<void(std::optional<FormError>)> done) {
    Core& c = *core_;
    c.params = params;
    std::weak_ptr<Core> self = core_;
    // Due times count from the last pump(), or from 0 before the first: with a last pump at 12.0
    // and a delay of 0.5, this is due at 12.5. The offline switch is read on completion, so
    // changing it while the request is pending decides the result.
    c.queue.post(c.now + c.cfg.updateSeconds, [self, done = std::move(done)] {
        auto k = self.lock();
        if (!k) return;
        if (k->cfg.offline) {
            if (done) done(FormError{kNetwork, "Network error: the consent information could not be updated."});
            return;
        }
        k->updated = true;
        const ConsentStatus answered = k->stored();
        // A stored answer wins over the region's status unless forceStatus is set. With Obtained
        // stored and forceStatus on, the status goes back to regionStatus, though the store keeps
        // the answer.
        k->status = !k->cfg.forceStatus && answered == ConsentStatus::Obtained ? answered : k->cfg.regionStatus;
        if (done) done(std::nullopt);
    });
}

bool SimulatedConsent::isConsentFormAvailable() const { return core_->updated && core_->cfg.formAvailable; }

ConsentStatus SimulatedConsent::consentStatus() const { return core_->status; }

void SimulatedConsent::loadConsentForm(
    std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done) {
    Core& c = *core_;
    std::weak_ptr<Core> self = core_;
    // Availability is judged when the load completes, so a load asked for before the update has
    // finished still succeeds if the update completes first. Offline is tested first and hides the
    // unavailable error.
    c.queue.post(c.now + c.cfg.loadSeconds, [self, done = std::move(done)] {
        auto k = self.lock();
        if (!k) return;
        std::optional<FormError> err;
        if (k->cfg.offline) err = FormError{kNetwork, "Network error: the consent form could not be loaded."};
        else if (!k->updated || !k->cfg.formAvailable) err = FormError{kUnavailable, "No consent form is available."};
        if (err) {
            if (done) done(nullptr, err);
            return;
        }
        auto f = std::make_shared<Core::Form>();
        f->core = k;
        if (done) done(f, std::nullopt);
    });
}

void SimulatedConsent::pump(double now) {
    // A callback may destroy the SimulatedConsent; this extra reference keeps the queue alive
    // until run() returns. `now` is set first so that requests made from callbacks are timed from
    // this pump.
    std::shared_ptr<Core> keep = core_;
    keep->now = now;
    keep->queue.run(now);
}

double SimulatedConsent::nextEventTime() const { return core_->queue.nextDue(); }

void SimulatedConsent::setOffline(bool offline) { core_->cfg.offline = offline; }
const SimulatedConsentConfig& SimulatedConsent::config() const { return core_->cfg; }
const ConsentRequestParameters& SimulatedConsent::lastParameters() const { return core_->params; }

// The nodes persist after the first form closes, so these three accessors test `shown` to return
// null while no form is up.
Node* SimulatedConsent::formView() const { return core_->shown ? core_->root : nullptr; }
Node* SimulatedConsent::acceptButton() const { return core_->shown ? core_->accept : nullptr; }
Node* SimulatedConsent::declineButton() const { return core_->shown ? core_->decline : nullptr; }

}  // namespace eng::ads
