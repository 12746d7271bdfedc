// The consent step against the scripted consent SDK (every status and
// failure) and the simulated consent form the game ships with.
#include <gtest/gtest.h>

#include "ads_world.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_router.h"
#include "game/scene/scene_context.h"

using adstest::World;
using adstest::WorldOptions;
using eng::ads::ConsentStatus;
using eng::ads::FormError;

namespace {

// Looks up the consent script of a built world through the scene tree. The null check is an EXPECT
// because gtest's fatal assertions need a function returning void. The reference points into the
// world's scene, so it must not be kept past the life of `w`.
j36::GDPRScript& gdpr(World& w) {
    eng::Node* n = w.find("AdsControllers");
    EXPECT_NE(n, nullptr);
    return *n->get<j36::GDPRScript>();
}

// Separates loading from showing: one update and one load are expected for every status, while
// only Required puts the form on screen. The Required case goes on to answer the form and checks
// the second load.
TEST(Consent, OnlyARequiredStatusShowsTheFormAndAnAnswerLoadsItOnceMore) {
    struct Case {
        ConsentStatus status;
        bool shown;
    };
    for (Case c : {Case{ConsentStatus::Unknown, false}, Case{ConsentStatus::NotRequired, false},
                   Case{ConsentStatus::Required, true}, Case{ConsentStatus::Obtained, false}}) {
        const char* name = eng::ads::consentStatusName(c.status);
        World w;
        // Replaces the NotRequired that World's constructor sets. It has to happen before the
        // first frame, since the consent step runs during the frames that follow.
        w.consent->status = c.status;
        w.step(0.2);
        eng::ads::ScriptedConsent& sdk = *w.consent;
        EXPECT_EQ(sdk.updateCalls, 1) << name;
        EXPECT_FALSE(sdk.lastParameters.tagForUnderAgeOfConsent) << name;
        EXPECT_EQ(sdk.loadCalls, 1) << name << ": a form is available, so it is loaded";
        ASSERT_EQ(sdk.forms.size(), 1u) << name;
        EXPECT_EQ(gdpr(w)._consentForm, sdk.forms[0]) << name << ": stored whether shown or not";
        EXPECT_EQ(sdk.showCalls, c.shown ? 1 : 0) << name;
        EXPECT_EQ(sdk.formOnScreen(), c.shown) << name;
        // Only the Required case goes further; the others have no form on screen to answer.
        if (!c.shown) continue;
        // Answering takes the form down and moves the status to Obtained. The load count then goes
        // from 1 to 2, while the show count stays at 1 because the new status no longer asks for a
        // form.
        ASSERT_TRUE(sdk.answer(ConsentStatus::Obtained));
        w.step(0.2);
        EXPECT_EQ(sdk.loadCalls, 2) << "a fresh form is loaded after the answer";
        EXPECT_EQ(gdpr(w)._consentForm, sdk.forms.back());
        EXPECT_EQ(sdk.showCalls, 1) << "and not shown: consent is obtained";
        EXPECT_TRUE(w.errors().empty());
    }
}

// The status stays Required after each answer, so every freshly loaded form is shown at once. One
// showing at the start plus three after the answers gives 4 loads and 4 shows.
TEST(Consent, WhileStillRequiredEveryDismissalShowsTheFormAgain) {
    World w;
    w.consent->status = ConsentStatus::Required;
    w.step(0.2);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(w.consent->answer(ConsentStatus::Required));
        w.step(0.1);
    }
    EXPECT_EQ(w.consent->showCalls, 4);
    EXPECT_EQ(w.consent->loadCalls, 4);
}

// Walks the chain of update, load and show, breaking it at a different link in each case. The
// counts are attempts, not successes: a load that fails still counts as one load, and a show that
// fails as one load and one show.
TEST(Consent, EachFailureIsOneErrorLineAndEndsTheStep) {
    struct Case {
        const char* name;
        bool available;
        // An empty optional lets that call succeed; a filled one is the error the scripted SDK
        // reports for it.
        std::optional<FormError> update, load, show;
        int loads, shows;
        // The one expected log line, made of the error's message and its code; empty means nothing
        // may be logged, as when no form is available.
        std::string error;
    };
    const FormError e{2, "offline"};
    for (const Case& c : {
             Case{"no form available", false, {}, {}, {}, 0, 0, ""},
             Case{"the update fails", true, e, {}, {}, 0, 0, "offline (code 2)"},
             Case{"the form does not load", true, {}, e, {}, 1, 0, "offline (code 2)"},
             Case{"the form cannot be shown", true, {}, {}, e, 1, 1, "offline (code 2)"},
         }) {
        World w;  // the settings arrive from the bundled document meanwhile
        w.consent->status = ConsentStatus::Required;
        w.consent->formAvailable = c.available;
        w.consent->updateError = c.update;
        w.consent->loadError = c.load;
        w.consent->showError = c.show;
        // Long enough for the settings to arrive as well, so that the zero advertising calls
        // checked below come from the unanswered consent and not from missing settings.
        w.step(1.0);
        EXPECT_EQ(w.consent->loadCalls, c.loads) << c.name;
        EXPECT_EQ(w.consent->showCalls, c.shows) << c.name;
        if (c.error.empty()) {
            EXPECT_TRUE(w.errors().empty()) << c.name;
        } else {
            // Comparing the whole list catches a second error line as well as a wrong text.
            EXPECT_EQ(w.errors(), std::vector<std::string>{c.error}) << c.name;
        }
        // No form is stored when none was asked for or when the load failed. The show failure is
        // left out of this check because its form did load.
        if (c.loads == 0 || c.load) {
            EXPECT_EQ(gdpr(w)._consentForm, nullptr) << c.name;
        }
        // Consent is still required and unanswered: no advertisement is asked for.
        EXPECT_EQ(w.sdk->initializeCalls, 0) << c.name;
        EXPECT_TRUE(w.sdk->loads.empty()) << c.name;
        EXPECT_TRUE(w.sdk->banners.empty()) << c.name;
    }
}

// No advertisement request (initialisation, loads, the banner) until the
// consent step has an answer or says none is needed; then advertising starts
// by itself. The bundled settings document asks for everything, banner included.
TEST(Consent, AdvertisingWaitsForTheAnswerOrForNoneBeingNeeded) {
    // `status` alone does not decide the outcome: Required appears twice, and only the row with an
    // answer ends with advertising running. Unknown shows no form, yet it holds advertising back
    // too.
    struct Case {
        const char* name;
        ConsentStatus status;          ///< what the update reports
        bool answered;                 ///< the player answers the form (obtained)
        bool ads;                      ///< advertising runs afterwards
    } cases[] = {
        {"not required", ConsentStatus::NotRequired, false, true},
        {"answered earlier", ConsentStatus::Obtained, false, true},
        {"required, answered", ConsentStatus::Required, true, true},
        {"required, form left up", ConsentStatus::Required, false, false},
        {"unknown", ConsentStatus::Unknown, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.consent->status = c.status;
        // Requests are filled without the test answering each one, so a missing ad at the end
        // means it was never requested. Set before the first frame, ahead of any request.
        w.sdk->rewardedAnswer = eng::ads::ScriptedAdSdk::Auto::Fill;
        w.sdk->interstitialAnswer = eng::ads::ScriptedAdSdk::Auto::Fill;
        w.sdk->bannerAnswer = eng::ads::ScriptedAdSdk::Auto::Fill;
        w.step(2.0);  // the settings have arrived and the splash is over
        const bool formUp = w.consent->formOnScreen();
        EXPECT_EQ(formUp, c.status == ConsentStatus::Required);
        // Checks both sides of the answer: nothing has been requested while the form is up, and
        // half a second afterwards the common checks below expect everything running.
        if (c.answered) {
            EXPECT_EQ(w.sdk->initializeCalls, 0) << "nothing while the form is up";
            EXPECT_TRUE(w.sdk->loads.empty());
            EXPECT_TRUE(w.sdk->banners.empty()) << "no banner beneath the form";
            ASSERT_TRUE(w.consent->answer(ConsentStatus::Obtained));
            w.step(0.5);
        }
        EXPECT_EQ(w.sdk->initializeCalls, c.ads ? 1 : 0);
        // Compared as "any at all" because the number of loads is not the point here;
        // initialisation and the live banner are held to exactly one.
        EXPECT_EQ(w.sdk->loadCount(eng::ads::ScriptedAdSdk::Kind::Rewarded) > 0, c.ads);
        EXPECT_EQ(w.sdk->loadCount(eng::ads::ScriptedAdSdk::Kind::Interstitial) > 0, c.ads);
        EXPECT_EQ(w.sdk->liveBanners(), c.ads ? 1 : 0);
        EXPECT_EQ(j36::GoogleAds::instance->rewardedCanShow(), c.ads);
    }
}

// --- the simulated consent form ------------------------------------------------------------------

TEST(SimulatedConsent, TheCommandLineStatusDecidesWhetherTheFormIsDrawn) {
    struct Case {
        const char* status;
        bool shown;
    };
    for (Case c : {Case{"unknown", false}, Case{"not-required", false}, Case{"required", true},
                   Case{"obtained", false}}) {
        WorldOptions o;
        o.scripted = false;
        o.consent = c.status;
        World w(o);
        w.step(1.0);
        ASSERT_NE(w.simConsent(), nullptr);
        EXPECT_EQ(w.simConsent()->formView() != nullptr, c.shown) << c.status;
        EXPECT_NE(gdpr(w)._consentForm, nullptr) << c.status << ": loaded and stored";
    }
}

// Three starts of the game share one store, standing in for the saved data of one player. Each
// world lives in its own block so that it is torn down before the next is built; the log capture
// and the SDK hook are global and cannot serve two worlds at once.
TEST(SimulatedConsent, TheAnswerIsKeptUnderConsentKeysAndTheFormBlocksTheScreenUntilThen) {
    auto store = std::make_shared<eng::MemoryStore>();
    {
        WorldOptions o;
        o.scripted = false;  // game.json says consent is required where the player is
        o.store = store;
        World w(o);
        w.step(1.5);  // past the splash: the home list is under the form
        eng::ads::SimulatedConsent& sim = *w.simConsent();
        ASSERT_NE(sim.formView(), nullptr);
        EXPECT_EQ(sim.lastParameters().tagForUnderAgeOfConsent, false);

        // A press anywhere outside the buttons lands on the form's scrim, above everything.
        w.press({540, 1700});
        EXPECT_EQ(w.engine->ui().pressSortingOrder(), j36::order::kAds);
        // The sorting order shows that the ad layer took the press; the missing button shows that
        // it landed on neither answer, so the form stays up.
        EXPECT_EQ(w.engine->ui().pressedButton(), nullptr);
        w.release({540, 1700});

        ASSERT_NE(sim.declineButton(), nullptr);
        w.tap(*sim.declineButton());
        w.step(0.5);
        EXPECT_EQ(sim.formView(), nullptr);
        // Declining is an answer too: the status becomes Obtained and only the personalised flag
        // is 0. The fallback of -1 tells a key that was never written from a stored 0.
        EXPECT_EQ(store->getInt("consent.status", -1), int(ConsentStatus::Obtained));
        EXPECT_EQ(store->getInt("consent.personalised", -1), 0);
        EXPECT_EQ(sim.consentStatus(), ConsentStatus::Obtained);
        EXPECT_NE(gdpr(w)._consentForm, nullptr) << "a fresh form was loaded after the answer";
        EXPECT_TRUE(w.errors().empty());
    }
    {
        // The next start: answered already, not asked again.
        WorldOptions o;
        o.scripted = false;
        o.store = store;
        World w(o);
        w.step(1.0);
        // No status is given in the options this time, so the Obtained comes from the store filled
        // by the first start.
        EXPECT_EQ(w.simConsent()->formView(), nullptr);
        EXPECT_EQ(w.simConsent()->consentStatus(), ConsentStatus::Obtained);
    }
    {
        // A forced status asks again; this time the player consents.
        WorldOptions o;
        o.scripted = false;
        o.store = store;
        // Takes precedence over the Obtained already in the store. Accepting then turns the
        // personalised flag from the 0 left by the first start into 1.
        o.consent = "required";
        World w(o);
        w.step(1.0);
        ASSERT_NE(w.simConsent()->acceptButton(), nullptr);
        w.tap(*w.simConsent()->acceptButton());
        w.step(0.5);
        EXPECT_EQ(w.simConsent()->formView(), nullptr);
        EXPECT_EQ(store->getInt("consent.personalised", -1), 1);
    }
}

// Builds only the ads canvas, the services node and the script, without the game, so any line
// logged during the run comes from this small setup.
TEST(SimulatedConsent, OfflineTheUpdateFailsWithOneErrorLineAndTheStepEnds) {
    // The consent step on its own, over a simulated consent service that cannot be reached.
    eng::Engine engine;
    eng::Node& canvas = engine.createRootCanvas("Ads", j36::order::kAds);
    eng::ads::SimulatedConsentConfig cfg;
    cfg.offline = true;
    auto sim = std::make_shared<eng::ads::SimulatedConsent>(canvas, engine.store(), cfg);
    eng::Node& host = canvas.createChild("AdsControllers");
    host.add<j36::AdServices>().consentSdk = sim;
    j36::GDPRScript& step = host.add<j36::GDPRScript>();
    // The script gets a plain pointer, while the services component and the local variable share
    // ownership. It must be set before the engine runs, as the step uses it during the frames.
    step.sdk = sim.get();
    eng::log::setQuiet(true);
    eng::log::startCapture();
    engine.run(2.0);
    // Capture ends and normal logging is restored before the first assertion, because a failing
    // ASSERT leaves the test at once and would otherwise keep later tests quiet.
    auto lines = eng::log::stopCapture();
    eng::log::setQuiet(false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, eng::log::Level::Error);
    EXPECT_EQ(lines[0].text, "Network error: the consent information could not be updated. (code 2)");
    EXPECT_EQ(sim->formView(), nullptr);
    EXPECT_EQ(step._consentForm, nullptr);
    EXPECT_FALSE(sim->isConsentFormAvailable());
}

}  // namespace
