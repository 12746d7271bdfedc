#pragma once
// A built-in consent SDK that draws a real consent form (a title, a short
// text and two buttons) and keeps the player's answer in the settings store
// under its own keys ("consent.status", "consent.personalised"), so a player
// who has answered is not asked again at the next start.
//
// Status after an update: the stored answer (obtained) when there is one and
// the status is not forced; otherwise `regionStatus`, the rule where the
// player is (required, not required, or unknown when it cannot be told).
// Answering the form with either button makes the status obtained and stores
// it. Before the first update the status is the stored one, else unknown,
// and no form is available.
//
// Outcomes: an update completes after `updateSeconds` and fails while
// offline; a form load completes after `loadSeconds` and fails when no form
// is available or while offline. A form can be shown once; showing it again,
// or while another form is up, fails with an error. While the form is up a
// raycast-target scrim covers the whole screen, so no press reaches anything
// below it.
//
// Drawing goes under `layer` (stretched over the canvas, on a canvas above
// everything the form must cover). Threading and ownership as in
// simulated_ads.h: completions run only from pump(), on the main thread; the
// layer and the store must outlive the last pump().
#include <memory>
#include <string>

#include "engine/ads/consent_sdk.h"
#include "engine/core/math.h"

namespace eng {
class Node;
class Store;
}  // namespace eng

namespace eng::ads {

struct SimulatedConsentConfig {
    ConsentStatus regionStatus = ConsentStatus::Required;
    bool forceStatus = false;
    bool formAvailable = true;
    bool offline = false;
    double updateSeconds = 0.3;
    double loadSeconds = 0.2;
    std::string appName = "This game";
    std::string title = "Ads and your data";
    /// Empty: a text naming appName.
    std::string body;
    std::string acceptLabel = "Consent";
    std::string declineLabel = "Do not consent";
    std::string footer = "Your answer is kept on this device.";
    std::string font, boldFont;
    Color accent = Color::rgb8(108, 92, 231);
};

class SimulatedConsent : public ConsentSdk {
public:
    static constexpr const char* kStatusKey = "consent.status";
    static constexpr const char* kPersonalisedKey = "consent.personalised";

    SimulatedConsent(Node& layer, Store& store, SimulatedConsentConfig config);
    ~SimulatedConsent() override;

    void requestConsentInfoUpdate(const ConsentRequestParameters& params,
                                  std::function<void(std::optional<FormError>)> done) override;
    bool isConsentFormAvailable() const override;
    ConsentStatus consentStatus() const override;
    void loadConsentForm(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done) override;
    void pump(double now) override;
    double nextEventTime() const override;

    void setOffline(bool offline);
    const SimulatedConsentConfig& config() const;
    /// The request parameters of the last update (tests).
    const ConsentRequestParameters& lastParameters() const;

    // On screen, for tests and tools: the form's root while shown, and its two buttons.
    Node* formView() const;
    Node* acceptButton() const;
    Node* declineButton() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace eng::ads
