#pragma once
// The consent step: asks the consent SDK for the consent information at
// scene start, loads the consent form when one is available, and shows it
// while the SDK says consent is required. It runs beside the remote settings
// and the ad controller without waiting for them or telling them anything.
// The game stores nothing of consent: the SDK keeps the answer.
#include <memory>
#include <optional>

#include "engine/ads/consent_sdk.h"
#include "engine/scene/component.h"

namespace j36 {

class GDPRScript : public eng::Component {
public:
    /// The most recently loaded consent form.
    std::shared_ptr<eng::ads::ConsentForm> _consentForm;
    /// The consent SDK; not owned (the scene's ad services own it).
    eng::ads::ConsentSdk* sdk = nullptr;

    void start() override;
    void OnConsentInfoUpdated(std::optional<eng::ads::FormError> error);
    void LoadConsentForm();
    void OnLoadConsentForm(std::shared_ptr<eng::ads::ConsentForm> consentForm, std::optional<eng::ads::FormError> error);
    void OnShowForm(std::optional<eng::ads::FormError> error);

private:
    /// Completions given to the SDK do nothing once this component is gone.
    template <class F>
    auto guard(F f) {
        return [alive = std::weak_ptr<char>(alive_), f](auto&&... args) {
            if (!alive.expired()) f(std::forward<decltype(args)>(args)...);
        };
    }
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace j36
