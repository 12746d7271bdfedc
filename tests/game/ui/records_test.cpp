// The player's records: the time and best time on the win panel and on the
// completed card, and the replay of a winning solve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "engine/platform/desktop/renderer.h"
#include "engine/ui/button.h"
#include "game/board/board_records.h"
#include "game/board/game_player_movement.h"
#include "game/ui/card_lists.h"
#include "ui_helpers.h"
#include "support/helpers.h"

namespace {

using j36test::joined;
using j36::BoardRecords;
using j36::Levels;
using j36test::Fixture;
using uitest::child;
using uitest::shown;
using uitest::text;

/// The first open card of the home list.
Levels& openHomeCard() {
    for (Levels* c : uitest::browser()._allLevel)
        if (!c->lockShown()) return *c;
    throw std::runtime_error("no open card");
}

/// Opens the card from the home list with every piece placed but `missing`.
void openWithMissing(Fixture& fx, Levels& card, const std::vector<int>& missing) {
    uitest::storeProgress(fx.store(), card._currentData->_levelName, missing);
    card.SetLevelLockUnlock(1);
    uitest::bringIntoView(fx, card);
    uitest::tapCard(fx, card);
    ASSERT_EQ(fx.board()._currentLevel, &card);
}

eng::Node& winNode(Fixture& fx, const char* path) { return child(*fx.ui().win()._winPanel, path); }

std::string winRow(Fixture& fx) { return text(winNode(fx, "Records/Text").get<eng::Text>()); }

/// The board as the player sees it: placed pieces, tray pieces, where the
/// loose ones lie and which are joined.
struct Seen {
    std::vector<int> placed, tray;
    std::map<int, eng::Vec3> loose;
    std::vector<std::pair<int, int>> joins;
    bool operator==(const Seen& o) const {
        if (placed != o.placed || tray != o.tray || joins != o.joins || loose.size() != o.loose.size()) return false;
        for (const auto& [k, w] : loose)
            if (!o.loose.count(k) || eng::distance(w, o.loose.at(k)) > 1e-3f) return false;
        return true;
    }
};

Seen look(Fixture& fx) {
    Seen s;
    for (int k = 0; k < 36; ++k) {
        if (fx.placed(k)) s.placed.push_back(k);
        else if (fx.inTray(k)) s.tray.push_back(k);
        else s.loose[k] = fx.piece(k).node().worldPosition();
        for (int m = k + 1; m < 36; ++m)
            if (joined(fx, k, m)) s.joins.push_back({k, m});
    }
    return s;
}

std::string describe(const Seen& s) {
    std::string out = "placed " + std::to_string(s.placed.size()) + ", tray " + std::to_string(s.tray.size()) + ", loose";
    for (const auto& [k, w] : s.loose) out += " " + std::to_string(k);
    out += ", joins";
    for (auto [a, b] : s.joins) out += " " + std::to_string(a) + "-" + std::to_string(b);
    return out;
}

}  // namespace

TEST(Records, WinPanelShowsTheTimeAndTheBestAndTheCardKeepsIt) {
    Fixture fx(uitest::opts());
    Levels& card = openHomeCard();
    const std::string bestKey = BoardRecords::bestKey(card);
    const int coinsBefore = fx.store().getInt(j36::ProjectID::Coin, 0);
    struct Win {
        double play;        // seconds on the board before the last drop
        const char* time;   // shown
        const char* best;   // shown
        bool badge;         // "New best!"
        int stored;         // tenths, give or take the last drag's frames; -1: unchanged
    } wins[] = {
        {30, "Time 0:30", "Best 0:30", false, 300},  // a first win beats nothing
        {50, "Time 0:50", "Best 0:30", false, -1},
        {20, "Time 0:20", "Best 0:20", true, 200},
    };
    int kept = -1;
    int round = 0;
    for (const Win& w : wins) {
        SCOPED_TRACE("win " + std::to_string(++round));
        openWithMissing(fx, card, {35});
        fx.step(w.play);
        uitest::placePieces(fx, {35});
        ASSERT_TRUE(fx.ui().win()._isgameWin);
        fx.step(3.2);
        ASSERT_TRUE(shown(fx.ui().win()._winPanel));
        const std::string row = winRow(fx);
        EXPECT_NE(row.find(w.time), std::string::npos) << row;
        EXPECT_NE(row.find(w.best), std::string::npos) << row;
        EXPECT_NE(row.find("1 move"), std::string::npos) << row;
        EXPECT_EQ(shown(&winNode(fx, "NewBest")), w.badge);
        const int stored = fx.store().getInt(bestKey, -1);
        if (w.stored < 0) EXPECT_EQ(stored, kept);
        else EXPECT_NEAR(stored, w.stored, 5);
        kept = stored;
        fx.tap(*(fx.ui().win()._winHomeBtn->activeSelf() ? fx.ui().win()._winHomeBtn : fx.ui().win()._winNextBtn));
        fx.step(3.5);
        ASSERT_FALSE(shown(fx.ui().win()._winPanel));
        fx.ui().BackToHomePanel();
        fx.ui().OpenClosePanel({fx.ui().screens()._topBar1, fx.ui().screens()._homePanel});
        fx.step(0.2);
        if (round < 3) {
            fx.board()._currentLevel = &card;
            fx.board().RetryLevel();  // play it again
            fx.ui().OpenClosePanel({fx.ui().screens()._topBar1, fx.ui().screens()._homePanel});
        }
    }
    // The completed card shows the best time, with a way to watch the solve.
    ASSERT_TRUE(card.CompletedImage->activeSelf());
    eng::Node& strip = child(*card.CompletedImage, "Records");
    EXPECT_TRUE(shown(&strip));
    EXPECT_EQ(text(child(strip, "Best").get<eng::Text>()), "Best 0:20");
    EXPECT_TRUE(child(strip, "WatchButton").activeSelf());
    // A damaged solve offers nothing to watch; the best time stays.
    fx.store().setString(BoardRecords::solveKey(card), "S1|garbage");
    card.SetLevelLockUnlock(2);
    EXPECT_EQ(text(child(strip, "Best").get<eng::Text>()), "Best 0:20");
    EXPECT_FALSE(child(strip, "WatchButton").activeSelf());
    // Records are new keys: the progress and the coins are the game's own.
    EXPECT_EQ(card.LevelData(), std::string(36, '1'));
    EXPECT_EQ(fx.store().getInt(j36::ProjectID::Coin, 0) - coinsBefore, 3 * fx.ui().win()._winAmount);
}

TEST(Records, AReplayRebuildsTheBoardAndEndsOnTheSamePlacedBoard) {
    Fixture fx(uitest::opts());
    Levels& card = openHomeCard();
    const std::vector<int> missing = {14, 15, 20, 21, 26, 32, 34, 35};
    openWithMissing(fx, card, missing);
    const Seen start = look(fx);
    std::vector<Seen> after;  // the board after every logged drop
    auto logged = [&] { after.push_back(look(fx)); };

    // 14 loose, 15 beside it (joined), the pair onto its place (8 is placed: it snaps).
    const eng::Vec2 spot = fx.targetScreen(2);
    ASSERT_TRUE(fx.scrollTrayTo(14));
    fx.dragPieceTo(14, spot);
    logged();
    ASSERT_TRUE(fx.scrollTrayTo(15));
    fx.dragPieceTo(15, spot + (fx.targetScreen(15) - fx.targetScreen(14)) + eng::Vec2{5, 5});
    logged();
    ASSERT_TRUE(joined(fx, 14, 15));
    fx.dragPieceTo(14, fx.targetScreen(14) + eng::Vec2{8, -6});
    logged();
    ASSERT_TRUE(fx.placed(14) && fx.placed(15));
    // 34 loose on the board, then dragged back into the tray.
    ASSERT_TRUE(fx.scrollTrayTo(34));
    fx.dragPieceTo(34, fx.targetScreen(9));
    logged();
    const auto tray = fx.trayWindow();
    fx.dragPieceTo(34, {tray.centre().x, tray.centre().y});
    fx.settleTray();
    ASSERT_TRUE(fx.inTray(34));
    logged();
    // 26 loose; with only the border shown it hides, so 32 dropped beside it
    // takes no join (a replay that showed 26 would join them).
    ASSERT_TRUE(fx.scrollTrayTo(26));
    const eng::Vec2 spot2 = fx.targetScreen(3);
    fx.dragPieceTo(26, spot2);
    logged();
    fx.tap(fx.node("BorderButton"));
    ASSERT_FALSE(fx.piece(26).node().activeSelf());
    ASSERT_TRUE(fx.scrollTrayTo(32));
    fx.dragPieceTo(32, spot2 + (fx.targetScreen(32) - fx.targetScreen(26)));
    logged();
    ASSERT_FALSE(joined(fx, 26, 32));
    fx.tap(fx.node("BorderButton"));
    ASSERT_TRUE(fx.piece(26).node().activeSelf());
    // One piece by the hint, the rest by hand.
    fx.board().CheckForWichIsShowingInContainerPlayer();
    logged();
    for (int k : missing)
        if (!fx.placed(k)) {
            if (fx.inTray(k)) {
                ASSERT_TRUE(fx.scrollTrayTo(k));
            }
            fx.dragPieceToTarget(k);
            logged();
        }
    ASSERT_TRUE(fx.ui().win()._isgameWin);
    const Seen won = look(fx);
    ASSERT_EQ(int(won.placed.size()), 36);
    fx.step(3.2);
    ASSERT_TRUE(shown(fx.ui().win()._winPanel));
    const std::string progressKey = card.progressKey();
    const std::string solve = fx.store().getString(BoardRecords::solveKey(card), "");
    ASSERT_FALSE(solve.empty());

    const std::vector<j36::Drop> log = BoardRecords::solveOf(card)->log;
    eng::Node& watch = winNode(fx, "WatchButton");
    ASSERT_TRUE(shown(&watch));
    fx.tap(watch);
    BoardRecords& r = *BoardRecords::Instance;
    ASSERT_TRUE(r.replaying());
    ASSERT_EQ(r.replayTotal(), int(after.size()) + 2) << "every drop and the two switches of the border view";
    EXPECT_FALSE(shown(fx.ui().win()._winPanel));
    EXPECT_TRUE(shown(r._replayOverlay));
    EXPECT_TRUE(look(fx) == start) << describe(look(fx));

    // Every replayed drop leaves the board as the player's drop left it.
    int checked = 0;
    for (int guard = 0; r.replaying() && guard < 60 * 40; ++guard) {
        const int before = r.replayedDrops();
        fx.frame();
        if (r.replayedDrops() != before && !log[std::size_t(before)].border) {
            const Seen now = look(fx);
            EXPECT_TRUE(now == after[std::size_t(checked)])
                << "after drop " << checked + 1 << ": " << describe(now) << " vs "
                << describe(after[std::size_t(checked)]);
            ++checked;
        }
    }
    EXPECT_EQ(checked, int(after.size()));
    EXPECT_FALSE(r.replaying());
    EXPECT_TRUE(look(fx) == won);
    EXPECT_FALSE(shown(r._replayOverlay));
    EXPECT_TRUE(shown(fx.ui().win()._winPanel)) << "back to the panel it was watched from";
    // A replay only looks: the stored values are as the win left them.
    EXPECT_EQ(fx.store().getString(progressKey, ""), std::string(36, '1'));
    EXPECT_EQ(fx.store().getString(BoardRecords::solveKey(card), ""), solve);
    EXPECT_EQ(fx.store().getString(BoardRecords::boardKey(card), "?"), "");
}

TEST(Records, AReplayFromTheCardTakesAboutTwentySecondsAndATapOrBackSkipsIt) {
    enum class Skip { None, Tap, Back };
    for (Skip how : {Skip::None, Skip::Tap, Skip::Back}) {
        SCOPED_TRACE(how == Skip::None ? "watched through" : how == Skip::Tap ? "tapped" : "back");
        Fixture fx(uitest::opts());
        Levels& card = openHomeCard();
        // A slow solve: four drops over ten minutes of play.
        openWithMissing(fx, card, {0, 1, 2, 35});
        for (int k : {0, 1, 2, 35}) {
            fx.step(150);
            ASSERT_TRUE(fx.scrollTrayTo(k));
            fx.dragPieceToTarget(k);
        }
        ASSERT_TRUE(fx.ui().win()._isgameWin);
        fx.step(3.2);
        fx.tap(*(fx.ui().win()._winHomeBtn->activeSelf() ? fx.ui().win()._winHomeBtn : fx.ui().win()._winNextBtn));
        fx.step(3.5);
        fx.ui().BackToHomePanel();
        fx.step(0.2);

        eng::Node& strip = child(*card.CompletedImage, "Records");
        ASSERT_TRUE(shown(&strip));
        uitest::bringIntoView(fx, card);
        fx.tap(child(strip, "WatchButton"));
        BoardRecords& r = *BoardRecords::Instance;
        ASSERT_TRUE(r.replaying());
        EXPECT_TRUE(shown(fx.ui().screens()._gamePlayPanel));
        EXPECT_EQ(fx.placedCount(), 32);
        fx.step(8);
        ASSERT_TRUE(r.replaying()) << "sped up, not rushed";
        EXPECT_GT(r.replayedDrops(), 0);
        EXPECT_LT(r.replayedDrops(), 4);
        if (how == Skip::Tap) fx.tap(Fixture::screenOf(eng::Vec3{0, 0, 0}));
        if (how == Skip::Back) {
            fx.engine().onBack();
            fx.frame();
        }
        if (how == Skip::None) fx.step(14);
        EXPECT_FALSE(r.replaying());
        EXPECT_EQ(fx.placedCount(), 36);
        for (int k = 0; k < 36; ++k)
            EXPECT_NEAR(eng::distance(fx.piece(k).node().worldPosition(), fx.piece(k)._targettrans->worldPosition()), 0,
                        1e-4f);
        EXPECT_FALSE(shown(r._replayOverlay));
        EXPECT_TRUE(shown(fx.ui().screens()._gamePlayPanel)) << "the completed level stays on the board";
        // Back works as before once the replay is over.
        fx.engine().onBack();
        fx.frame();
        EXPECT_FALSE(shown(fx.ui().screens()._gamePlayPanel));
    }
}

TEST(Records, WriteWinScreenshot) {
    if (!j36test::writeScreens()) GTEST_SKIP() << "set J36_WRITE_SCREENS=1 to write docs/screens/win-time.png";
    auto fx = std::make_unique<Fixture>(uitest::opts(3, false));
    eng::RendererConfig rc;
    rc.headless = true;
    rc.windowWidth = 540;
    rc.windowHeight = 960;
    eng::Renderer renderer(rc);
    fx->engine().setDisplay(&renderer);
    renderer.updateMapping(fx->engine());
    fx->step(1.2);
    if (eng::Node* n = fx->find("CategoryBrowser"))
        if (auto* l = n->get<j36::ThumbnailLoader>()) l->finishAll();
    Levels& card = openHomeCard();
    fx->store().setInt(BoardRecords::bestKey(card), 1034);  // 1:43.4 to beat
    // The home button on the panel, so the shot of the card comes straight after.
    for (Levels* c : uitest::browser()._allLevel)
        if (c != &card) fx->store().setInt(c->lockKey(), 2);
    openWithMissing(*fx, card, {33, 34, 35});
    fx->step(40);
    uitest::placePieces(*fx, {33, 34});
    fx->step(38);
    uitest::placePieces(*fx, {35});
    fx->step(3.2);
    fx->engine().markDirty();
    fx->frame();
    auto pic = renderer.readPixels();
    ASSERT_TRUE(pic);
    const std::string dir = std::string(J36_SOURCE_DIR) + "/docs/screens/";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(eng::savePicture(*pic, dir + "win-time.png"));
    // Mid-replay, then the completed card with its best time.
    fx->tap(winNode(*fx, "WatchButton"));
    fx->step(2.3);  // the first piece on its way
    fx->engine().markDirty();
    fx->frame();
    ASSERT_TRUE(eng::savePicture(*renderer.readPixels(), dir + "replay.png"));
    BoardRecords::Instance->skipReplay();
    fx->tap(*fx->ui().win()._winHomeBtn);
    fx->step(3.5);
    fx->ui().BackToHomePanel();
    uitest::bringIntoView(*fx, card);
    fx->step(0.3);
    fx->engine().markDirty();
    fx->frame();
    ASSERT_TRUE(eng::savePicture(*renderer.readPixels(), dir + "card-best.png"));
    fx->engine().setDisplay(nullptr);
}
