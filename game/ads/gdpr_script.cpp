/*
 * Runs the consent step as a chain of SDK completions: information update, form load, form
 * display, then another load. Each completion ends by notifying the ad controller, which checks
 * the consent status for itself, so notifying early or repeatedly does no harm. An error is logged
 * and ends the chain at that point.
 */
#include "game/ads/gdpr_script.h"

#include "engine/core/log.h"
#include "game/ads/google_ads.h"

namespace j36 {

GDPRScript* GDPRScript::instance = nullptr;

void GDPRScript::awake() { instance = this; }

GDPRScript::~GDPRScript() {
    if (instance == this) instance = nullptr;
}

// Any status other than these two, Required included, holds advertisements back.
bool GDPRScript::adsAllowed(const eng::ads::ConsentSdk* sdk) {
    if (!sdk) return true;  // a scene without a consent step
    const eng::ads::ConsentStatus s = sdk->consentStatus();
    return s == eng::ads::ConsentStatus::Obtained || s == eng::ads::ConsentStatus::NotRequired;
}

void GDPRScript::told() {
    if (GoogleAds::instance) GoogleAds::instance->ConsentChanged();
}

void GDPRScript::start() {
    if (!sdk) return;
    eng::ads::ConsentRequestParameters params;
    params.tagForUnderAgeOfConsent = false;
    sdk->requestConsentInfoUpdate(params, guard([this](std::optional<eng::ads::FormError> e) { OnConsentInfoUpdated(e); }));
}

void GDPRScript::OnConsentInfoUpdated(std::optional<eng::ads::FormError> error) {
    if (error) {
        eng::log::error(error->toString());
        told();
        return;
    }
    // The form is loaded whenever one is available; whether it is shown is decided once it has
    // arrived.
    if (sdk->isConsentFormAvailable()) LoadConsentForm();
    told();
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
        told();
        return;
    }
    _consentForm = std::move(consentForm);
    if (_consentForm && sdk->consentStatus() == eng::ads::ConsentStatus::Required) {
        // Set before show(), because a completion delivered inside that call clears the flag, and
        // setting it afterwards would leave the back key captured.
        formUp_ = true;
        _consentForm->show(guard([this](std::optional<eng::ads::FormError> e) { OnShowForm(e); }));
    }
    told();
}

void GDPRScript::OnShowForm(std::optional<eng::ads::FormError> error) {
    formUp_ = false;
    if (error) {
        eng::log::error(error->toString());
        told();
        return;
    }
    // Loading again rechecks the status: if consent is still Required the new form goes up,
    // otherwise it is just kept in _consentForm.
    LoadConsentForm();
    told();
}

}  // namespace j36
