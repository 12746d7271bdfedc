// What the screens tell the player when something cannot happen or would
// cost work: the retry question, the rising notes of the video offers and
// the privacy button, and the unlock offer once a level is bought.
#include <gtest/gtest.h>

#include "engine/ads/scripted_ads.h"
#include "engine/net/http.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "game/board/game_manager_s.h"
#include "game/board/game_player_movement.h"
#include "game/ads/api_manager.h"
#include "game/ads/google_ads.h"
#include "support/document_http.h"
#include "ui_helpers.h"

namespace {

using j36::Levels;
using j36test::Fixture;
using uitest::browser;
using uitest::child;
using uitest::shown;

/// The texts of the rising notes on screen now.
std::vector<std::string> notes(const j36::Puzzles_UIManager& u) {
    // Shown notes are collected in the order of the _noteTXT list, not in the order they were
    // raised. An empty result means that no note is visible.
    std::vector<std::string> out;
    for (const eng::Node* n : u.screens()._noteTXT)
        if (shown(n)) out.push_back(uitest::text(child(*n, "Label").get<eng::Text>()));
    return out;
}

/// A game whose remote settings are `document` and whose advertisements are scripted.
std::unique_ptr<Fixture> withSettings(const std::string& document) {
    // Order matters here: the scripted advertisements are chosen before the fixture is built, and
    // the document is in place before the routine that fetches it starts. The short step at the
    // end lets that routine run, so callers get a game with the settings already applied.
    j36test::FixtureOptions o = uitest::opts();
    o.scriptedAds = true;
    auto fx = std::make_unique<Fixture>(o);
    fx->engine().setHttp(std::make_unique<j36test::DocumentHttp>(document));
    fx->engine().routines().start(j36::ApiManager::instance->GetDataFromAPI());
    fx->step(0.2);
    return fx;
}

// The video setting is on, so in the tests using this text the outcome of a tap depends on whether
// a video is loaded, not on the settings.
const char* kAdsOn = R"({"ads": true, "banner": false, "inter": true, "video": true, "level_complete": false})";

// The search runs afresh on each call and follows the order of the card list. Throwing when
// nothing matches fails the test with a clear message and avoids returning a reference to no card.
Levels& firstOpenCard() {
    for (Levels* c : browser()._allLevel)
        if (!c->lockShown()) return *c;
    throw std::runtime_error("no open card");
}

// Because the lock is read at call time, a card that has been bought is passed over by the next
// call. The unlock test relies on this to get a different card the second time.
Levels& firstLockedCard() {
    for (Levels* c : browser()._allLevel)
        if (c->lockShown()) return *c;
    throw std::runtime_error("no locked card");
}

// Each case opens a card, places its pieces, taps retry and gives one answer. The load count, the
// placed pieces and the card's stored set must then agree on whether the puzzle restarted.
TEST(RetryQuestion, AskedOnlyWhenAPieceIsPlacedAndEachAnswerDoesWhatItSays) {
    enum class Answer { None, Yes, No, BackKey };
    struct Case {
        const char* what;
        std::vector<int> placed;  ///< pieces placed before the retry (by the player)
        Answer answer;
        bool asked;
        bool restarts;
    } cases[] = {
        {"empty board: no question, it starts again", {}, Answer::None, false, true},
        {"one piece placed, start again", {0}, Answer::Yes, true, true},
        {"two pieces placed, keep playing", {0, 1}, Answer::No, true, false},
        {"the back key answers keep playing", {5}, Answer::BackKey, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fx(uitest::opts());
        auto& u = fx.ui();
        Levels& card = firstOpenCard();
        uitest::tapCard(fx, card);
        uitest::placePieces(fx, c.placed);
        ASSERT_EQ(fx.placedCount(), int(c.placed.size()));
        // Taken after the card is open and the pieces are placed, so that later differences come
        // from the retry alone.
        const int loads = fx.board().loadCount();

        fx.tap(u.tools()._gamePlayBTN[3]->node());
        EXPECT_EQ(shown(u.screens()._retryQuestionPanel), c.asked);
        if (c.asked) {
            EXPECT_EQ(uitest::text(child(*u.screens()._retryQuestionPanel, "Card/Title").get<eng::Text>()),
                      "Start this puzzle again?");
            EXPECT_FALSE(shown(&u.screens()._loadLevelIMG->node())) << "nothing is wiped before the answer";
            // A full second passes with the question open, so a restart that was merely delayed
            // would show up in the two counts below.
            fx.step(1.0);
            EXPECT_EQ(fx.board().loadCount(), loads);
            EXPECT_EQ(fx.placedCount(), int(c.placed.size()));
            // The question lies over the board: a press on a piece does not reach it.
            int k = 0;
            while (k < 36 && !fx.visibleInTray(k)) ++k;
            // The loop ends at 36 if no piece is visible in the tray. Stopping here keeps an index
            // past the last piece, 35, out of the drag.
            ASSERT_LT(k, 36);
            fx.dragPieceToTarget(k);
            EXPECT_TRUE(fx.inTray(k));
        }
        if (c.answer == Answer::Yes) fx.tap(child(*u.screens()._retryQuestionPanel, "Card/YesButton"));
        if (c.answer == Answer::No) fx.tap(child(*u.screens()._retryQuestionPanel, "Card/NoButton"));
        if (c.answer == Answer::BackKey) {
            // The key is sent by a direct call rather than a tap, so a frame is run by hand
            // afterwards.
            u.BackKey();
            fx.frame();
        }
        fx.step(0.5);
        EXPECT_FALSE(shown(u.screens()._retryQuestionPanel));
        // A restart adds exactly one load. With an empty board that comes straight from the retry
        // button, with pieces placed only from the yes answer.
        EXPECT_EQ(fx.board().loadCount(), loads + (c.restarts ? 1 : 0));
        EXPECT_EQ(fx.placedCount(), c.restarts ? 0 : int(c.placed.size()));
        // Board and stored set are checked separately, because a restart that cleared only the
        // board would leave the old pieces recorded for this card.
        EXPECT_EQ(card.FindSetIndex().size(), c.restarts ? 0u : c.placed.size()) << "what the store holds";
        EXPECT_TRUE(shown(u.screens()._gamePlayPanel)) << "still playing";
    }
}

// Three buttons offer a video, and each is tried with and without one loaded. A tap must end in
// exactly one of two ways: a video showing and no note, or the note and no reward.
TEST(RisingNotes, AVideoButtonWithNoVideoSaysSoAndAReadyVideoShows) {
    enum class Offer { Hint, FreeCoins, FreeCoinsOnOffer };
    struct Case {
        const char* what;
        Offer offer;
        bool videoReady;
    } cases[] = {
        {"hint, nothing loaded", Offer::Hint, false},
        {"hint, a video ready", Offer::Hint, true},
        {"free coins, nothing loaded", Offer::FreeCoins, false},
        {"free coins, a video ready", Offer::FreeCoins, true},
        {"free coins on the unlock offer, nothing loaded", Offer::FreeCoinsOnOffer, false},
        {"free coins on the unlock offer, a video ready", Offer::FreeCoinsOnOffer, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto fxp = withSettings(kAdsOn);
        Fixture& fx = *fxp;
        auto& u = fx.ui();
        if (c.videoReady) {
            ASSERT_TRUE(fx.ads()->fillRewarded());
            fx.frame();
            ASSERT_TRUE(j36::GoogleAds::instance->rewardedCanShow());
        } else {
            ASSERT_FALSE(j36::GoogleAds::instance->rewardedCanShow());
            // Neither kind of advertisement may be ready, so nothing but the note can answer the
            // tap.
            ASSERT_FALSE(j36::GoogleAds::instance->interstitialCanShow());
        }
        eng::Node* button = nullptr;
        // Every offer sits on a different screen, so each case first walks there and only picks
        // its button. The tap itself comes later and is the same for all.
        switch (c.offer) {
            case Offer::Hint:
                uitest::tapCard(fx, firstOpenCard());
                button = &u.tools()._gamePlayBTN[2]->node();
                break;
            case Offer::FreeCoins:
                fx.tap(child(*u.screens()._topBar1, "More"));
                ASSERT_TRUE(shown(u.coins()._getCoinPanel));
                button = &child(*u.coins()._getCoinPanel, "ClaimButton");
                break;
            case Offer::FreeCoinsOnOffer: {
                Levels& locked = firstLockedCard();
                uitest::bringIntoView(fx, locked);
                uitest::tapCard(fx, locked);
                ASSERT_TRUE(shown(u.getPuzzle()._getPuzzlePanel));
                button = &child(*u.getPuzzle()._getPuzzlePanel, "FreeCoinsButton");
                break;
            }
        }
        // Counted after the walk to the button, so that sounds from earlier taps do not matter.
        const std::size_t sounds = fx.audio().played.size();
        fx.tap(*button);
        // Exactly one sound is allowed in both outcomes, so raising the note must not add one of
        // its own.
        EXPECT_EQ(fx.audio().played.size(), sounds + 1) << "the button sound, as ever";
        if (c.videoReady) {
            EXPECT_NE(fx.ads()->showing(), nullptr);
            EXPECT_EQ(notes(u), std::vector<std::string>{});
        } else {
            EXPECT_EQ(fx.ads()->showing(), nullptr);
            EXPECT_EQ(notes(u), std::vector<std::string>{j36::kNoVideoNote});
            fx.step(0.4);
            EXPECT_EQ(notes(u), std::vector<std::string>{j36::kNoVideoNote}) << "long enough to read";
            // Together with the 0.4 seconds above, the note has had about 2.4 seconds to rise and
            // disappear.
            fx.step(2.0);
            EXPECT_EQ(notes(u), std::vector<std::string>{}) << "and then it goes";
            // A refused offer must give nothing away: no piece placed by the hint and no coins
            // added.
            EXPECT_EQ(fx.placedCount(), 0);
            EXPECT_EQ(u.Coin(), 0);
        }
    }
}

// The note depends on two things, the address in the settings and the answer of the opener. The
// cases cover a success, a refusal by the opener, an address of the wrong kind and an empty one.
TEST(RisingNotes, ThePrivacyButtonSaysWhenThereIsNoAddressOrItCannotOpen) {
    struct Case {
        const char* policy;
        bool opener;  ///< what the system's opener answers
        const char* note;
    } cases[] = {
        {"https://example.org/privacy", true, nullptr},
        {"https://example.org/privacy", false, j36::kPolicyFailedNote},
        {"http://example.org/privacy", true, j36::kPolicyFailedNote},
        {"", true, j36::kNoPolicyNote},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.policy) + (c.opener ? " (opens)" : " (fails)"));
        auto fxp = withSettings(std::string(R"({"ads": false, "policy": ")") + c.policy + "\"}");
        Fixture& fx = *fxp;
        auto& u = fx.ui();
        int calls = 0;
        u.setOpenUrl([&calls, &c](const std::string&) {
            ++calls;
            return c.opener;
        });
        // From the side menu, over the home screen.
        fx.tap(child(*u.screens()._topBar1, "MenuButton"));
        fx.tap(child(*u.screens().menupanal, "PrivacyItem"));
        EXPECT_EQ(notes(u), c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{});
        // Searching from position 0 makes this a prefix test. The opener is called once for the
        // two https addresses, even when it then fails, and not at all for the http or the empty
        // one.
        EXPECT_EQ(calls, std::string(c.policy).rfind("https://", 0) == 0 ? 1 : 0);
    }
}

TEST(HowToPlay, TheSideMenuSaysTheSnapRule) {
    Fixture fx(uitest::opts());
    auto& u = fx.ui();
    fx.tap(child(*u.screens()._topBar1, "MenuButton"));
    ASSERT_TRUE(shown(u.screens().menupanal));
    eng::Node& how = child(child(*u.screens().menupanal, "HowTo"), "Text");
    EXPECT_TRUE(shown(&how));
    const std::string said = uitest::text(how.get<eng::Text>());
    // Only the beginning of the text is fixed: a result of 0 means it starts with this sentence,
    // and more may follow.
    EXPECT_EQ(said.rfind("Start with the border: a piece snaps once it is on the edge or next to a placed piece", 0), 0u)
        << said;
    // The whole text fits its box.
    EXPECT_LE(how.get<eng::Text>()->preferredSize().y, how.size().y);
}

// The same panel serves one locked card after another, so the test buys one level, waits for the
// panel to close and opens the offer of another. The lock mark and button found at the start are
// checked again then, to prove that the bought state was undone.
TEST(UnlockOffer, ShowsTheBoughtStateAtOnceAndTheNextOfferAsAnOffer) {
    Fixture fx(uitest::opts());
    auto& u = fx.ui();
    // Enough for two purchases at 1000 each. The first leaves 1500, so if the second tap below
    // bought again the balance would drop to 500 and the check would notice.
    u.setCoin(2500);
    Levels& locked = firstLockedCard();
    uitest::bringIntoView(fx, locked);
    uitest::tapCard(fx, locked);
    eng::Node& lockMark = child(*u.getPuzzle()._getPuzzlePanel, "Picture/Lock");
    eng::Button& unlock = *child(*u.getPuzzle()._getPuzzlePanel, "UnlockButton").get<eng::Button>();
    ASSERT_TRUE(shown(&lockMark));
    ASSERT_TRUE(unlock.interactable());

    fx.tap(unlock.node());
    // In the same frame as the purchase, while the shine and the burst play.
    EXPECT_FALSE(shown(&lockMark));
    EXPECT_FALSE(unlock.interactable());
    EXPECT_EQ(uitest::text(child(unlock.node(), "Face/Label").get<eng::Text>()), "Unlocked");
    EXPECT_FALSE(locked.lockShown()) << "the card behind is open already";
    EXPECT_FALSE(shown(locked.LockImage));
    EXPECT_EQ(u.Coin(), 1500);
    fx.step(1.0);
    EXPECT_TRUE(shown(u.getPuzzle()._getPuzzlePanel)) << "the closing keeps its time";
    // Tapped while the panel is still closing, the only time a second press could reach the button
    // of a level already bought.
    fx.tap(unlock.node());
    EXPECT_EQ(u.Coin(), 1500) << "no second purchase";
    // By now about 2.5 seconds have passed since the purchase, and the panel must have closed by
    // itself.
    fx.step(1.5);
    EXPECT_FALSE(shown(u.getPuzzle()._getPuzzlePanel));

    // The next locked level's offer is an offer again.
    Levels& next = firstLockedCard();
    // Confirms that the bought card no longer counts as locked; otherwise the checks below would
    // look at the same level again.
    ASSERT_NE(&next, &locked);
    uitest::bringIntoView(fx, next);
    uitest::tapCard(fx, next);
    ASSERT_TRUE(shown(u.getPuzzle()._getPuzzlePanel));
    EXPECT_TRUE(shown(&lockMark));
    EXPECT_TRUE(unlock.interactable());
    EXPECT_EQ(uitest::text(child(unlock.node(), "Face/Label").get<eng::Text>()), "Unlock");
}

}  // namespace
