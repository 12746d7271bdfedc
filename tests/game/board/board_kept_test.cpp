// The board as the player left it: loose pieces, their groups and the time
// spent come back when the level is reopened and after a restart, through the
// real SQLite store; a kept board that does not fit is dropped whole; retry
// and a win clear it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "engine/input/input.h"
#include "engine/scene/node.h"
#include "engine/store/store.h"
#include "engine/ui/button.h"
#include "game/board/board_records.h"
#include "game/board/game_level_manager.h"
#include "game/board/game_manager_s.h"
#include "game/board/game_player_movement.h"
#include "game/data/board_state.h"
#include "game/data/levels.h"
#include "game/data/project_id.h"
#include "game/ui/puzzles_ui_manager.h"
#include "support/fixture.h"
#include "support/helpers.h"

using j36test::Fixture;
using j36test::FixtureOptions;
namespace fs = std::filesystem;

namespace {

using j36test::joined;

/// A data folder of its own, removed afterwards.
struct TempDir {
    j36test::ScratchDir scratch{"j36-kept"};
    fs::path path = scratch.path();
    std::string db() const { return (path / "store.db").string(); }
};

FixtureOptions sqliteOptions(const TempDir& dir) {
    FixtureOptions o;
    o.sqlitePath = dir.db();
    return o;
}

/// What the player sees of the board: where every piece on it lies, which are
/// placed, which are joined.
struct Seen {
    std::map<int, eng::Vec3> at;  // pieces on the board
    std::vector<int> placed, tray;
    std::vector<std::pair<int, int>> joins;
    std::vector<int> looseByDrawOrder;  // which loose piece draws over which
};

Seen look(Fixture& fx) {
    Seen s;
    for (int k = 0; k < 36; ++k) {
        if (fx.inTray(k)) s.tray.push_back(k);
        else s.at[k] = fx.piece(k).node().worldPosition();
        if (fx.placed(k)) s.placed.push_back(k);
        for (int m = k + 1; m < 36; ++m)
            if (joined(fx, k, m)) s.joins.push_back({k, m});
        if (fx.onBoard(k) && !fx.placed(k)) s.looseByDrawOrder.push_back(k);
    }
    std::stable_sort(s.looseByDrawOrder.begin(), s.looseByDrawOrder.end(),
                     [&](int a, int b) { return fx.piece(a).drawOrder() < fx.piece(b).drawOrder(); });
    return s;
}

void expectSame(const Seen& a, const Seen& b) {
    EXPECT_EQ(a.placed, b.placed);
    EXPECT_EQ(a.tray, b.tray);
    EXPECT_EQ(a.joins, b.joins);
    EXPECT_EQ(a.looseByDrawOrder, b.looseByDrawOrder);
    ASSERT_EQ(a.at.size(), b.at.size());
    for (const auto& [k, w] : a.at) {
        ASSERT_TRUE(b.at.count(k)) << "piece " << k;
        EXPECT_NEAR(eng::distance(w, b.at.at(k)), 0.f, 1e-4f) << "piece " << k;
    }
}

/// A board left part-way: piece 0 placed, 14 and 15 joined loose, 3 loose on
/// its own, after `playSeconds` of play.
void leaveABoard(Fixture& fx, double playSeconds) {
    fx.startLevel(0);
    fx.step(playSeconds);
    ASSERT_TRUE(fx.scrollTrayTo(0));
    fx.dragPieceToTarget(0);
    ASSERT_TRUE(fx.placed(0));
    const eng::Vec2 at = fx.targetScreen(22);
    ASSERT_TRUE(fx.scrollTrayTo(14));
    fx.dragPieceTo(14, at);
    ASSERT_TRUE(fx.scrollTrayTo(15));
    fx.dragPieceTo(15, at + (fx.targetScreen(15) - fx.targetScreen(14)) + eng::Vec2{6, -4});
    ASSERT_TRUE(fx.scrollTrayTo(3));
    fx.dragPieceTo(3, fx.targetScreen(27) + eng::Vec2{20, 30});
    ASSERT_TRUE(joined(fx, 14, 15));
    // Moved last, the pair draws over 3.
    fx.dragPieceTo(15, fx.pieceScreen(15) + eng::Vec2{0, 40});
    ASSERT_TRUE(fx.onBoard(3) && !fx.placed(3));
}

void backToMenus(Fixture& fx) {
    fx.tap(fx.ui().tools()._gamePlayBTN.back()->node());
    fx.step(0.2);
}

}  // namespace

TEST(KeptBoard, LooseGroupsComeBackOnReopenAndAfterARestart) {
    enum class Way { Reopen, Restart };
    for (Way way : {Way::Reopen, Way::Restart}) {
        SCOPED_TRACE(way == Way::Reopen ? "reopened" : "restarted");
        TempDir dir;
        Fixture fx(sqliteOptions(dir));
        leaveABoard(fx, 2.0);
        fx.frame();
        const Seen before = look(fx);
        const int drops = j36::BoardRecords::Instance->drops();
        EXPECT_EQ(drops, 5);
        backToMenus(fx);
        if (way == Way::Restart) fx.restart();
        else fx.startLevel(5);  // another level in between
        fx.startLevel(0);
        fx.frame();
        expectSame(before, look(fx));
        EXPECT_EQ(j36::BoardRecords::Instance->drops(), drops);
        EXPECT_GE(j36::BoardRecords::Instance->seconds(), 2.0);

        // The group is a group again: dragging 14 carries 15 along, and the
        // loose pieces draw above the placed one.
        EXPECT_GT(fx.piece(14).drawOrder(), fx.piece(0).drawOrder());
        const eng::Vec3 w15 = fx.piece(15).node().worldPosition();
        fx.dragPieceTo(14, fx.targetScreen(26));
        const eng::Vec3 moved = fx.piece(14).node().worldPosition() - before.at.at(14);
        EXPECT_NEAR(eng::distance(fx.piece(15).node().worldPosition(), w15 + moved), 0.f, 1e-3f);
    }
}

TEST(KeptBoard, RetryAndAWinClearIt) {
    TempDir dir;
    Fixture fx(sqliteOptions(dir));
    leaveABoard(fx, 0.5);
    j36::Levels& card = fx.card(0);
    // The store goes with the engine at a restart: always ask the engine for it.
    auto store = [&fx]() -> eng::Store& { return fx.engine().store(); };
    EXPECT_NE(store().getString(j36::BoardRecords::boardKey(card), ""), "");
    fx.board().RetryLevel();
    fx.frame();
    EXPECT_EQ(store().getString(j36::BoardRecords::boardKey(card), "?"), "");
    EXPECT_EQ(int(look(fx).tray.size()), 36);
    EXPECT_EQ(j36::BoardRecords::Instance->drops(), 0);
    backToMenus(fx);
    fx.restart();
    fx.startLevel(0);
    EXPECT_EQ(int(look(fx).tray.size()), 36) << "nothing came back after the retry";

    // Every piece but 35 placed, 34 left loose beside its place: the last drops win.
    backToMenus(fx);
    std::string progress(36, '1');
    progress[34] = progress[35] = '0';
    fx.engine().store().setString(fx.card(1).progressKey(), progress);
    fx.card(1).SetLevelLockUnlock(1);
    fx.startLevel(1);
    ASSERT_TRUE(fx.scrollTrayTo(34));
    fx.dragPieceTo(34, fx.targetScreen(28));
    EXPECT_NE(store().getString(j36::BoardRecords::boardKey(fx.card(1)), ""), "");
    ASSERT_TRUE(fx.scrollTrayTo(35));
    fx.dragPieceToTarget(35);
    fx.dragPieceToTarget(34);
    ASSERT_TRUE(fx.ui().win()._isgameWin);
    fx.frame();
    EXPECT_EQ(store().getString(j36::BoardRecords::boardKey(fx.card(1)), "?"), "");
}

TEST(KeptBoard, TheKeptTextHoldsEveryDropOfItsOwnBoardAndNoOther) {
    TempDir dir;
    Fixture fx(sqliteOptions(dir));
    // The kept text of `card` read back: the drops the board logged, in the
    // form a fresh writing of the whole board gives.
    auto expectKept = [&fx](j36::Levels& card, std::size_t drops) {
        const std::string text = fx.engine().store().getString(j36::BoardRecords::boardKey(card), "");
        std::optional<j36::BoardState> kept = j36::decodeBoardState(text, j36::kGrid);
        ASSERT_TRUE(kept) << text;
        EXPECT_EQ(kept->log, j36::BoardRecords::Instance->state().log);
        EXPECT_EQ(kept->log.size(), drops);
        EXPECT_EQ(text, j36::encodeBoardState(*kept));
    };
    leaveABoard(fx, 0.5);
    expectKept(fx.card(0), 5);
    // Back into the tray is a drop of its own.
    fx.dragPieceTo(3, fx.trayWindow().centre());
    ASSERT_TRUE(fx.inTray(3));
    expectKept(fx.card(0), 6);

    struct Case {
        const char* what;
        int level;
        std::size_t drops;  // in the log after one more loose drop
    };
    for (const Case& c : {Case{"another level", 5, 1}, Case{"the first one reopened", 0, 7}, Case{"a retry", -1, 1}}) {
        SCOPED_TRACE(c.what);
        if (c.level >= 0) {
            backToMenus(fx);
            fx.startLevel(c.level);
        } else {
            fx.board().RetryLevel();
            fx.frame();
        }
        j36::Levels& card = *fx.board()._currentLevel;
        ASSERT_TRUE(fx.scrollTrayTo(20));
        fx.dragPieceTo(20, fx.targetScreen(8) + eng::Vec2{10, 10});
        ASSERT_TRUE(fx.onBoard(20) && !fx.placed(20));
        expectKept(card, c.drops);
    }
}

TEST(KeptBoard, AKeptBoardThatDoesNotFitLeavesEveryLoosePieceInTheTray) {
    const std::string start(36, '0');
    std::string placed0 = start;
    placed0[0] = '1';
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"not a board at all", "hello"},
        {"cut short", "B1|12|3|" + start + "|14,1"},
        {"a loose piece the progress calls placed", "B1|12|3|" + start + "|0,10,10;14,40,40||"},
        {"a loose piece far outside the board", "B1|12|3|" + start + "|14,3900,10||"},
        {"a join to a piece in the tray", "B1|12|3|" + start + "|14,40,40|14-15|"},
        {"a log begun with a piece the progress does not hold", "B1|12|3|" + std::string(36, '1') + "|14,40,40||"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fx;
        j36::Levels& card = fx.card(0);
        fx.store().setString(card.progressKey(), placed0);
        card.SetLevelLockUnlock(1);
        fx.store().setString(j36::BoardRecords::boardKey(card), c.text);
        fx.startLevel(0);
        const Seen s = look(fx);
        EXPECT_EQ(s.placed, std::vector<int>{0});
        EXPECT_EQ(int(s.tray.size()), 35);
        EXPECT_TRUE(s.joins.empty());
        EXPECT_LT(j36::BoardRecords::Instance->seconds(), 0.5) << "the kept 12 s went with the board";
        // The game goes on: the next drop keeps a good board again.
        ASSERT_TRUE(fx.scrollTrayTo(14));
        fx.dragPieceTo(14, fx.targetScreen(22));
        EXPECT_TRUE(j36::decodeBoardState(fx.store().getString(j36::BoardRecords::boardKey(card), "")).has_value());
    }
}

TEST(KeptBoard, TimeCountsOnlyWhileTheBoardIsShownAndInFront) {
    TempDir dir;
    Fixture fx(sqliteOptions(dir));
    fx.startLevel(0);
    j36::BoardRecords& r = *j36::BoardRecords::Instance;
    fx.step(12);
    EXPECT_NEAR(r.seconds(), 12, 0.1);
    fx.engine().input().setInFront(false);  // another window in front
    fx.step(30);
    EXPECT_NEAR(r.seconds(), 12, 0.1);
    fx.engine().input().setInFront(true);
    fx.step(3);
    EXPECT_NEAR(r.seconds(), 15, 0.1);
    backToMenus(fx);
    fx.step(20);  // on the home list
    fx.startLevel(0);
    EXPECT_NEAR(r.seconds(), 15.1, 0.2);  // the back tap's frames were still on the board
    fx.step(1);
    // The window closed: the time up to the last frame is kept.
    fx.engine().requestQuit();
    fx.frame();
    fx.restart();
    fx.startLevel(0);
    EXPECT_NEAR(j36::BoardRecords::Instance->seconds(), 16.1, 0.2);
    // Killed without a goodbye: the time written every few seconds survives.
    fx.step(7);
    fx.restart();
    fx.startLevel(0);
    EXPECT_GE(j36::BoardRecords::Instance->seconds(), 16.1 + j36::kTimeSaveInterval - 0.2);
    EXPECT_LE(j36::BoardRecords::Instance->seconds(), 16.1 + 7 + 0.3);
}

// The level clock counts real time, not drawn frames: a still board lets the
// app sleep between frames (the engine clock moves on without a frame), and
// that time is play too while the board shows in front. The app's sleep is
// Engine::skipIdle, as its main loop calls it.
TEST(KeptBoard, TheClockCountsTheTimeTheAppSleptBetweenFrames) {
    struct Case {
        const char* what;
        double slept;      ///< seconds the app sleeps after two frames of play
        bool inFront;      ///< the window is in front while it sleeps
        bool leaveAfter;   ///< the frame that ends the sleep leaves the board (the window goes behind)
        double expected;   ///< seconds on the clock afterwards, besides the frames
    } cases[] = {
        {"asleep on the board", 40, true, false, 40},
        {"asleep, then the window goes behind", 25, true, true, 25},
        {"asleep behind another window", 40, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fx;
        fx.startLevel(0);
        j36::BoardRecords& r = *j36::BoardRecords::Instance;
        fx.step(1);
        const double before = r.seconds();
        if (!c.inFront) {
            fx.engine().input().setInFront(false);
            fx.frame();
        }
        fx.engine().skipIdle(c.slept);
        if (c.leaveAfter) fx.engine().input().setInFront(false);
        fx.frame();
        fx.engine().input().setInFront(true);
        EXPECT_NEAR(r.seconds() - before, c.expected, 0.1);
    }
}

TEST(KeptBoard, TheTimeSleptCountsIntoTheWinAndTheBestButNotOnTheMenus) {
    Fixture fx;
    j36::Levels& card = fx.startLevel(0);
    j36::BoardRecords& r = *j36::BoardRecords::Instance;
    // A long still moment on the board, one on the home list, then the win.
    fx.step(0.5);
    fx.engine().skipIdle(50);
    fx.frame();
    backToMenus(fx);
    fx.engine().skipIdle(300);
    fx.frame();
    fx.startLevel(card);
    EXPECT_NEAR(r.seconds(), 50.7, 0.5) << "the home list's sleep is not play";
    std::string all(36, '1');
    all[35] = '0';
    fx.store().setString(j36::ProjectID::LevelData + card._currentData->_levelName, all);
    card.SetLevelLockUnlock(1);
    fx.startLevel(card);
    fx.engine().skipIdle(9);
    fx.frame();
    ASSERT_TRUE(fx.scrollTrayTo(35));
    fx.dragPieceToTarget(35);
    ASSERT_TRUE(fx.ui().win()._isgameWin);
    EXPECT_NEAR(r.lastWin().seconds, 60.0, 1.0);
    EXPECT_NEAR(fx.store().getInt(j36::BoardRecords::bestKey(card), -1), 600, 10) << "tenths of a second";
    // The win panel is up for a long time: the clock stood still since the win.
    fx.engine().skipIdle(100);
    fx.step(4);
    EXPECT_NEAR(r.seconds(), r.lastWin().seconds, 0.05);
}

// A piece let go outside the board flies back (to the tray, or to where its
// drag began) for a tenth of a second; a drop of another piece in that time
// stores the board. What is stored is where the returning piece is going, not
// where it is mid-flight: after a restart it is back in the tray, or loose
// where it lay before.
TEST(KeptBoard, APieceFlyingBackIsStoredWhereItIsGoing) {
    for (const bool fromTray : {true, false}) {
        SCOPED_TRACE(fromTray ? "from the tray" : "a loose piece");
        TempDir dir;
        Fixture fx(sqliteOptions(dir));
        fx.startLevel(0);
        // Two loose inner pieces on the board (14 lies where 22 belongs, so neither snaps).
        ASSERT_TRUE(fx.scrollTrayTo(14));
        fx.dragPieceTo(14, fx.targetScreen(22));
        ASSERT_TRUE(fx.onBoard(14) && !fx.placed(14));
        ASSERT_TRUE(fx.scrollTrayTo(21));
        if (!fromTray) {
            fx.dragPieceTo(21, fx.targetScreen(8));
            ASSERT_TRUE(fx.onBoard(21) && !fx.placed(21));
        }
        fx.settleTray();
        const eng::Vec3 before = fx.piece(21).node().worldPosition();
        // 21 let go over the top bar, outside the board: it flies back...
        fx.dragPieceTo(21, {540, 120});
        // ...and 14 is dropped a little further while 21 is still on its way.
        fx.dragPieceTo(14, fx.pieceScreen(14) + eng::Vec2{40, 30}, 1);
        fx.step(0.5);
        EXPECT_EQ(fx.inTray(21), fromTray);
        const eng::Vec3 at14 = fx.piece(14).node().worldPosition();

        fx.restart();  // killed: what the last drop stored is what comes back
        fx.startLevel(0);
        EXPECT_TRUE(fx.onBoard(14) && !fx.placed(14));
        EXPECT_NEAR(eng::distance(fx.piece(14).node().worldPosition(), at14), 0.f, 1e-3f);
        if (fromTray) {
            EXPECT_TRUE(fx.inTray(21)) << "a piece on its way back to the tray comes back in the tray";
        } else {
            ASSERT_TRUE(fx.onBoard(21));
            EXPECT_NEAR(eng::distance(fx.piece(21).node().worldPosition(), before), 0.f, 1e-3f)
                << "where it lay before its drag, not mid-flight";
        }
    }
}
