#pragma once
// The consent step: asks the consent SDK for the consent information at
// scene start, loads the consent form when one is available, and shows it
// while the SDK says consent is required. It runs beside the remote settings
// without waiting for them; the ad controller asks for no advertisement
// until the step has an answer (or says none is needed), and hears from the
// step after each of its completions. While the form is up the back key
// belongs to it: nothing beneath acts on it.
// The game stores nothing of consent: the SDK keeps the answer.
#include <memory>
#include <optional>

#include "engine/ads/consent_sdk.h"
#include "engine/scene/component.h"

namespace j36 {

class GDPRScript : public eng::Component {
public:
    static GDPRScript* instance;
    /// The most recently loaded consent form.
    std::shared_ptr<eng::ads::ConsentForm> _consentForm;
    /// The consent SDK; not owned (the scene's ad services own it).
    eng::ads::ConsentSdk* sdk = nullptr;

    void awake() override;
    ~GDPRScript() override;
    void start() override;
    void OnConsentInfoUpdated(std::optional<eng::ads::FormError> error);
    void LoadConsentForm();
    void OnLoadConsentForm(std::shared_ptr<eng::ads::ConsentForm> consentForm, std::optional<eng::ads::FormError> error);
    void OnShowForm(std::optional<eng::ads::FormError> error);

    /// The form is on screen (shown and not answered yet).
    bool formUp() const { return formUp_; }
    /// The back key while the form is up belongs to it: true, and nothing
    /// beneath may act on it. False when no form is up.
    bool BackKey() const { return formUp_; }
    /// Advertisements may be requested: the player has answered, or the SDK
    /// says no consent is needed here.
    static bool adsAllowed(const eng::ads::ConsentSdk* sdk);

private:
    /// Completions given to the SDK do nothing once this component is gone.
    template <class F>
    auto guard(F f) {
        return [alive = std::weak_ptr<char>(alive_), f](auto&&... args) {
            if (!alive.expired()) f(std::forward<decltype(args)>(args)...);
        };
    }
    /// Tells the ad controller what the step knows now.
    void told();
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    bool formUp_ = false;
};

}  // namespace j36
