/*
 * Walks through consent as a chain of SDK completions, each step starting the next: update the
 * information, load a form if there is one, show it while consent is required. An error at any
 * step is logged and ends the chain.
 */
#include "game/ads/gdpr_script.h"

#include "engine/core/log.h"

namespace j36 {

void GDPRScript::start() {
    if (!sdk) return;
    eng::ads::ConsentRequestParameters params;
    params.tagForUnderAgeOfConsent = false;
    sdk->requestConsentInfoUpdate(params, guard([this](std::optional<eng::ads::FormError> e) { OnConsentInfoUpdated(e); }));
}

void GDPRScript::OnConsentInfoUpdated(std::optional<eng::ads::FormError> error) {
    if (error) {
        eng::log::error(error->toString());
        return;
    }
    if (sdk->isConsentFormAvailable()) LoadConsentForm();
}

void GDPRScript::LoadConsentForm() {
    sdk->loadConsentForm(
        guard([this](std::shared_ptr<eng::ads::ConsentForm> form, std::optional<eng::ads::FormError> e) {
            OnLoadConsentForm(std::move(form), e);
        }));
}

void GDPRScript::OnLoadConsentForm(std::shared_ptr<eng::ads::ConsentForm> consentForm,
                                   std::optional<eng::ads::FormError> error) {
    if (error) {
        eng::log::error(error->toString());
        return;
    }
    _consentForm = std::move(consentForm);
    // With any status other than Required the form is kept but not shown, and the chain stops
    // here.
    if (_consentForm && sdk->consentStatus() == eng::ads::ConsentStatus::Required)
        _consentForm->show(guard([this](std::optional<eng::ads::FormError> e) { OnShowForm(e); }));
}

void GDPRScript::OnShowForm(std::optional<eng::ads::FormError> error) {
    if (error) {
        eng::log::error(error->toString());
        return;
    }
    // A dismissed form leads to a fresh load, which checks the status again. The form returns only
    // while that is still Required.
    LoadConsentForm();
}

}  // namespace j36
