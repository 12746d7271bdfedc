#pragma once
// The consent SDK as the game uses it: update the consent information, ask
// whether a form is available and what the status is, load a form, show it.
//
// The SDK keeps the player's answer itself (the implementations here in the
// settings store under keys starting with "consent."); the game stores
// nothing of consent. Threading and ownership as in ad_sdk.h: completions run
// only from pump(), once a frame on the main thread, never from inside the
// call that asked for them.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace eng::ads {

/// In this order: the status reported before anything is known, consent not
/// needed here, consent needed and not given yet, the player has answered.
enum class ConsentStatus : int { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };

/// "unknown", "not-required", "required", "obtained"; nullopt for anything else.
std::optional<ConsentStatus> consentStatusFromName(const std::string& name);
const char* consentStatusName(ConsentStatus s);

struct FormError {
    int code = 0;
    std::string message;
    std::string toString() const { return message + " (code " + std::to_string(code) + ")"; }
};

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
};

class ConsentForm {
public:
    virtual ~ConsentForm() = default;
    /// Shows the form; done runs once the player has answered (no error), or
    /// with an error when the form cannot be shown (already shown, another form up).
    virtual void show(std::function<void(std::optional<FormError>)> done) = 0;
};

class ConsentSdk {
public:
    virtual ~ConsentSdk() = default;
    /// Asks for the current consent information; done gets an error when that failed.
    virtual void requestConsentInfoUpdate(const ConsentRequestParameters& params,
                                          std::function<void(std::optional<FormError>)> done) = 0;
    /// Known after an update; false before one.
    virtual bool isConsentFormAvailable() const = 0;
    virtual ConsentStatus consentStatus() const = 0;
    virtual void loadConsentForm(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done) = 0;
    /// Runs the completions that are due at engine time `now`; once a frame, main thread.
    virtual void pump(double now) = 0;
    /// Engine time at which pump() next has something to do (+infinity: not
    /// until a call asks for something). The default wants every frame.
    virtual double nextEventTime() const { return 0; }
};

}  // namespace eng::ads
