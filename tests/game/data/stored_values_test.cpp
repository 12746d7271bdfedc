// Stored values read back are checked: a value the game never writes is
// mended to the nearest sound one, logged once and written back mended.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/ui/text.h"
#include "game/board/game_level_manager.h"
#include "game/data/levels.h"
#include "game/data/project_id.h"
#include "game/data/stored_values.h"
#include "game/ui/puzzles_ui_manager.h"
#include "support/fixture.h"

using j36::StoredKind;
using j36::StoredValue;
using j36test::Fixture;

namespace {

// A progress string holds one character for each of the 36 pieces, '1' for placed and '0' for not
// placed. These two are the sound extremes.
const std::string kDone(36, '1');
const std::string kNone(36, '0');

// Marks the first n pieces as placed, so placed(3) is "111" followed by 33 zeros. The index is not
// checked, so n must stay within 0 to 36.
std::string placed(int n) {
    std::string s = kNone;
    for (int k = 0; k < n; ++k) s[std::size_t(k)] = '1';
    return s;
}

// One row of the table below. A Progress row is judged by wantText alone and the other kinds by
// wantNumber alone, so the field that does not apply just holds 0 or an empty string.
struct MendCase {
    const char* what;
    StoredKind kind;
    std::int32_t number;
    std::string text;      ///< Progress: the stored string
    std::string progress;  ///< LockState: the level's progress
    std::int32_t wantNumber;
    std::string wantText;  ///< Progress: the string read
};

// Runs each row through mendStored twice: once against the wanted value, and once more on the
// result, which must come back unchanged.
TEST(StoredValues, EachKindIsMendedToItsNearestSoundValue) {
    // Numbers with a range are clamped to its nearer end, but an unsound switch becomes 2 (off).
    // An unsound lock state is worked out from the progress: 2 when all 36 pieces are placed, else
    // 1, so 35 placed still gives 1. A sound lock state stays even if the progress disagrees. The
    // last row passes the length 5 because its text begins with a zero byte, and its literal is
    // split so that the '1' is not read as part of the \xff escape.
    const MendCase cases[] = {
        {"tutorial stages pass", StoredKind::Tutorial, 1, "", "", 1, ""},
        {"tutorial below 0", StoredKind::Tutorial, -4, "", "", 0, ""},
        {"tutorial above 2", StoredKind::Tutorial, 9, "", "", 2, ""},
        {"tutorial far below", StoredKind::Tutorial, INT_MIN, "", "", 0, ""},
        {"lock states pass", StoredKind::LockState, 0, "", kDone, 0, ""},
        {"lock 2 with no progress stays completed", StoredKind::LockState, 2, "", kNone, 2, ""},
        {"lock 7, progress complete", StoredKind::LockState, 7, "", kDone, 2, ""},
        {"lock 7, progress not complete", StoredKind::LockState, 7, "", placed(35), 1, ""},
        {"lock -1, no progress", StoredKind::LockState, -1, "", kNone, 1, ""},
        {"lock 3, progress with stray characters", StoredKind::LockState, 3, "", std::string(36, '2'), 1, ""},
        {"lock 3, progress complete but longer", StoredKind::LockState, 3, "", kDone + "0", 2, ""},
        {"coins pass", StoredKind::Coins, 1234, "", "", 1234, ""},
        {"coins below 0", StoredKind::Coins, -5, "", "", 0, ""},
        {"coins far below", StoredKind::Coins, INT_MIN, "", "", 0, ""},
        {"owed coins below 0", StoredKind::PendingCoins, -1, "", "", 0, ""},
        {"switch on", StoredKind::Switch, 1, "", "", 1, ""},
        {"switch off", StoredKind::Switch, 2, "", "", 2, ""},
        {"switch 0 reads as off", StoredKind::Switch, 0, "", "", 2, ""},
        {"switch 7 reads as off", StoredKind::Switch, 7, "", "", 2, ""},
        {"progress passes", StoredKind::Progress, 0, placed(9), "", 0, placed(9)},
        {"stray characters are not placed", StoredKind::Progress, 0, "1x1" + std::string(33, '1'), "", 0,
         "101" + std::string(33, '1')},
        {"short progress is padded", StoredKind::Progress, 0, "111", "", 0, placed(3)},
        {"long progress is cut", StoredKind::Progress, 0, kDone + "111", "", 0, kDone},
        {"empty progress", StoredKind::Progress, 0, "", "", 0, kNone},
        {"bytes of every kind", StoredKind::Progress, 0, std::string("\0\x01\xff" "1\n", 5), "", 0,
         "0001" + std::string(32, '0')},
    };
    for (const MendCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The third argument matters to the LockState rows; the rows of other kinds pass an empty
        // string.
        const StoredValue got = j36::mendStored(c.kind, StoredValue{c.number, c.text}, c.progress);
        if (c.kind == StoredKind::Progress) {
            EXPECT_EQ(got.text, c.wantText);
        } else {
            EXPECT_EQ(got.number, c.wantNumber);
        }
        // Mending is idempotent: a mended value is sound.
        EXPECT_EQ(j36::mendStored(c.kind, got, c.progress), got);
    }
}

/// The non-free records (their lock state is read from the store at start).
std::vector<int> pricedRecords(Fixture& fx, std::size_t n) {
    // Gives record indices in catalogue order and stops at n. It can return fewer, so the caller
    // must check the size before indexing.
    std::vector<int> out;
    for (int i = 0; i < fx.levelCount() && out.size() < n; ++i)
        if (!fx.card(i)._currentData->_isFree) out.push_back(i);
    return out;
}

/// The n-th free record (from 0).
int freeRecord(Fixture& fx, int n = 0) {
    // The countdown runs only on free records, because && skips it for the others. With n = 1 the
    // first free record lowers n to 0 and the second one is returned; -1 means there were too few.
    for (int i = 0; i < fx.levelCount(); ++i)
        if (fx.card(i)._currentData->_isFree && n-- == 0) return i;
    return -1;
}

// Counts captured error lines that hold the key followed by a space. The space keeps a key from
// matching a longer one that merely begins with it.
int errorLinesNaming(const std::string& key) {
    return int(std::count_if(eng::log::captured().begin(), eng::log::captured().end(), [&](const auto& c) {
        return c.level == eng::log::Level::Error && c.text.find(key + " ") != std::string::npos;
    }));
}

// A null node counts as not shown, so the checks below need no null test of their own.
bool shownNode(const eng::Node* n) { return n && n->activeSelf(); }

// Bad values stored by someone else, read at the next start as a player meets them.
TEST(StoredValues, BadValuesAreMendedAtStartLoggedOnceAndWrittenBack) {
    // This first start only serves to find suitable records and their keys. The bad values are
    // then stored under those keys and met by the restart.
    Fixture fx;
    const std::vector<int> priced = pricedRecords(fx, 3);
    ASSERT_EQ(priced.size(), 3u);
    const int free = freeRecord(fx);
    ASSERT_GE(free, 0);
    j36::Levels& halfDone = fx.card(priced[0]);
    j36::Levels& allDone = fx.card(priced[1]);
    j36::Levels& negative = fx.card(priced[2]);
    j36::Levels& stray = fx.card(free);
    const int free2 = freeRecord(fx, 1);
    ASSERT_GE(free2, 0);
    j36::Levels& freeSeven = fx.card(free2);

    eng::Store& s = fx.store();
    s.setInt(halfDone.lockKey(), 7);
    s.setString(halfDone.progressKey(), placed(9));
    s.setInt(allDone.lockKey(), 7);
    s.setString(allDone.progressKey(), kDone);
    s.setInt(negative.lockKey(), -3);
    s.setInt(freeSeven.lockKey(), 7);  // a free level is opened at every start: the mend still says so
    // Ten characters, three of them stray: "1x1?" reads as "1010", the five ones stay, the line
    // break becomes '0', and 26 more zeros fill it up to 36. Seven pieces count as placed.
    s.setString(stray.progressKey(), "1x1?" + std::string(5, '1') + "\n");
    s.setInt(j36::ProjectID::Coin, -5);
    s.setInt("Sound", 7);
    s.setInt("Music", 0);

    eng::log::setQuiet(true);
    // Capture has to run before the restart, since the mending and its log lines happen during it.
    eng::log::startCapture();
    fx.restart();
    // The cards are fetched again by record index; the references taken before the restart are not
    // used after it.
    j36::Levels& halfDone2 = fx.card(priced[0]);
    j36::Levels& allDone2 = fx.card(priced[1]);
    j36::Levels& negative2 = fx.card(priced[2]);
    j36::Levels& stray2 = fx.card(free);
    j36::Levels& freeSeven2 = fx.card(free2);

    // An empty wantString marks an integer key and picks which of the two reads below is made.
    struct Seen {
        const char* what;
        std::string key;
        std::int32_t wantInt;    ///< stored afterwards (integer keys)
        std::string wantString;  ///< stored afterwards (progress keys)
    } seen[] = {
        {"lock 7, 9 pieces placed: open", halfDone2.lockKey(), 1, ""},
        {"lock 7, every piece placed: completed", allDone2.lockKey(), 2, ""},
        {"lock -3, nothing placed: open", negative2.lockKey(), 1, ""},
        {"lock 7 on a free level: open", freeSeven2.lockKey(), 1, ""},
        {"stray progress characters", stray2.progressKey(), 0, "1010" + std::string(5, '1') + std::string(27, '0')},
        {"coins below zero", j36::ProjectID::Coin, 0, ""},
        {"sound 7", "Sound", 2, ""},
        {"music 0", "Music", 2, ""},
    };
    for (const Seen& r : seen) {
        SCOPED_TRACE(r.what);
        // INT_MIN is the answer for a missing key and matches no wanted value, so a key that was
        // lost cannot pass for a mended 0.
        if (r.wantString.empty()) EXPECT_EQ(s.getInt(r.key, INT_MIN), r.wantInt);
        else EXPECT_EQ(s.getString(r.key, ""), r.wantString);
        EXPECT_EQ(errorLinesNaming(r.key), 1) << "logged once, however often it is read";
    }

    // What the player sees.
    EXPECT_FALSE(halfDone2.lockShown());
    EXPECT_TRUE(shownNode(halfDone2.ProgressBar));
    // 9 of 36 pieces is exactly 25 percent; the 7 of the stray level give 19.4, shown without the
    // fraction as 19.
    EXPECT_EQ(halfDone2._progressAmount->text(), "25%");
    EXPECT_FALSE(shownNode(halfDone2.CompletedImage));
    EXPECT_TRUE(shownNode(allDone2.CompletedImage));
    // An open level with nothing placed shows neither lock, completed mark nor progress bar,
    // unlike the half-done one above.
    EXPECT_FALSE(negative2.lockShown());
    EXPECT_FALSE(shownNode(negative2.CompletedImage));
    EXPECT_FALSE(shownNode(negative2.ProgressBar));
    EXPECT_EQ(stray2._progressAmount->text(), "19%");  // 7 of 36 placed
    EXPECT_EQ(fx.ui().coins()._topBar1CoinTXT->text(), "0");
    // The half-done level opens with exactly its nine pieces placed.
    fx.startLevel(halfDone2);
    EXPECT_EQ(fx.placedCount(), 9);

    // Written back mended: the next start finds nothing to say.
    eng::log::startCapture();
    // The zero counts below depend on the new capture not holding the lines of the first one. A
    // value mended only in memory would be reported again here.
    fx.restart();
    for (const Seen& r : seen) EXPECT_EQ(errorLinesNaming(r.key), 0) << r.what;
    eng::log::stopCapture();
    // The quiet setting outlives the fixture, so it is switched back for the tests that follow.
    eng::log::setQuiet(false);
}

// Unlike the values above, the tutorial stage is checked once a level has loaded, so what is
// stored afterwards may already have moved on from the mended value.
TEST(StoredValues, AnOutOfRangeTutorialStageIsMendedWhenALevelLoads) {
    struct Case {
        std::int32_t stored;
        std::int32_t after;  ///< stored once the first level has loaded
        // Stage 9 is mended to 2, where the hand stays hidden. Stage -1 is mended to 0, and
        // loading the first level moves it on to 1 with the hand showing.
        bool hand;           ///< the tutorial hand shows
    } cases[] = {{9, 2, false}, {-1, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        j36test::FixtureOptions o;
        o.tutorialDone = false;
        o.store = std::make_shared<eng::MemoryStore>();
        // The bad stage is in the store before the fixture is built, so the very first start
        // already runs on it.
        o.store->setInt(j36::ProjectID::Tutorial, c.stored);
        eng::log::setQuiet(true);
        eng::log::startCapture();
        // Built after capture begins, so a line logged during the start counts towards the single
        // one allowed, as does one logged by the level load.
        Fixture fx(o);
        fx.startLevel(0);
        fx.step(0.5);
        EXPECT_EQ(fx.store().getInt(j36::ProjectID::Tutorial, INT_MIN), c.after);
        EXPECT_EQ(errorLinesNaming(j36::ProjectID::Tutorial), 1);
        ASSERT_NE(fx.board()._hand, nullptr);
        EXPECT_EQ(fx.board()._hand->activeInHierarchy(), c.hand);
        eng::log::stopCapture();
        eng::log::setQuiet(false);
    }
}

}  // namespace
