/*
 * Shows stored times and solves on the win panel and on completed cards, and starts replays from
 * both. Two small components do the filling: each sits on the node whose appearance matters and
 * reads BoardRecords when that node becomes active, so nothing has to push new values to them.
 * From the win panel a replay hides the panel and brings it back at the end, while from a card it
 * opens the level first. The card's part is built in two steps, buildCardRecords() and then
 * buildCardRecordsStrip(). The replay layer is built once, hidden, and handed to BoardRecords.
 */
#include "game/ui/records_view.h"

#include <string>

#include "engine/app/engine.h"
#include "engine/scene/canvas.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/board/board_records.h"
#include "game/board/game_level_manager.h"
#include "game/data/board_state.h"
#include "game/data/levels.h"
#include "game/ui/puzzles_ui_manager.h"
#include "game/ui/theme.h"
#include "game/ui/ui_calls.h"

namespace j36 {

namespace {

namespace col = theme::color;

/// Sorting order of the replay layer: above the board, its top bar and tool
/// buttons (so no press reaches a piece), below the menus and pop-ups.
constexpr int kReplayOrder = 105;

// Only exactly one is singular: 0 gives "0 moves", 1 gives "1 move".
std::string movesText(int n) { return std::to_string(n) + (n == 1 ? " move" : " moves"); }

/// The win panel's records: filled from the last win whenever the panel opens.
class WinRecordsView : public eng::Component {
public:
    eng::Text* row = nullptr;
    eng::Node* newBest = nullptr;
    eng::Node* watch = nullptr;

    // Runs on showing only; hiding leaves the old text in place. The win must already be recorded
    // in BoardRecords when the panel opens, since lastWin() is read here and not again until the
    // next opening.
    void onActiveChanged(bool active) override {
        if (!active || !BoardRecords::Instance) return;
        const WinRecord& w = BoardRecords::Instance->lastWin();
        std::string line = "Time " + formatPlayTime(w.seconds) + "  \xC2\xB7  " + movesText(w.drops);
        // A negative time means there is none, so the "Best" part is dropped; 0 would still be
        // shown.
        if (w.best >= 0) line += "  \xC2\xB7  Best " + formatPlayTime(w.best);
        if (row) row->setText(line);
        // Beaten, not merely set: a first win has nothing to beat.
        if (newBest) newBest->setActive(w.newBest && w.previous >= 0);
        GameLevelManager* glm = GameLevelManager::Instance;
        Levels* level = glm ? glm->_currentLevel : nullptr;
        // The button shows only if a solve can really be read for the current level, so it is
        // never offered with nothing to play.
        if (watch) watch->setActive(level && BoardRecords::solveOf(*level).has_value());
    }
};

/// A completed card's records: the best time and the watch button.
class CardRecordsView : public eng::Component {
public:
    Levels* card = nullptr;
    eng::Node* strip = nullptr;
    eng::Text* best = nullptr;
    eng::Node* watch = nullptr;
    eng::Button* button = nullptr;

    // Does nothing until the card has its data. Before buildCardRecordsStrip() has run the view
    // pointers are null, hence the check before each one.
    void onActiveChanged(bool active) override {
        if (!active || !card || !card->_currentData) return;
        const double b = BoardRecords::bestTime(*card);
        // Decoded, not just present: a damaged solve offers nothing to watch.
        const bool solve = BoardRecords::solveOf(*card).has_value();
        if (best) best->setText(b >= 0 ? "Best " + formatPlayTime(b) : "");
        // Either record is enough to show the strip: a best time without a usable solve still
        // appears, but then without the play icon and with the button disabled.
        if (strip) strip->setActive(b >= 0 || solve);
        if (watch) watch->setActive(solve);
        if (button) button->setInteractable(solve);
    }
};

void afterWatchFromWin() {
    Puzzles_UIManager* ui = Puzzles_UIManager::Instance;
    if (!ui) return;
    // Back to the panel the player left, the level still won.
    ui->ReturnToWinPanel();
}

void watchFromWin() {
    ui::buttonSound();
    Puzzles_UIManager* ui = Puzzles_UIManager::Instance;
    GameLevelManager* glm = GameLevelManager::Instance;
    BoardRecords* r = BoardRecords::Instance;
    // Once another win panel button has acted the panel is on its way out, so a late press must
    // not start a replay over it.
    if (!ui || !glm || !r || !glm->_currentLevel || ui->winPanelActed()) return;
    ui->HideWinPanelForReplay();
    // When the replay cannot start, the return is called by hand; otherwise the hidden win panel
    // would not come back and the player would be left at the board.
    if (!r->startReplay(*glm->_currentLevel, afterWatchFromWin)) afterWatchFromWin();
}

}  // namespace

void buildWinRecords(eng::Node& win) {
    using namespace theme;
    // Added to the win node itself, so the panel's own showing is what triggers the refill.
    WinRecordsView& view = win.add<WinRecordsView>();

    eng::Node& rowNode = win.createChild("Records");
    place(rowNode, {0.5f, 1}, {0.5f, 0.5f}, {0, -815}, {860, 60});
    eng::Text& row = label(rowNode, "Text", "", kSmallSize, col::kInk, true);
    row.node().stretch();
    view.row = &row;

    eng::Image& badge = panel(win, "NewBest", {280, 68}, col::kGold, 34);
    place(badge.node(), {0.5f, 1}, {0.5f, 0.5f}, {0, -572}, {280, 68});
    // The badge is decoration and must not take presses meant for what lies under it.
    badge.raycastTarget = false;
    label(badge.node(), "Text", "New best!", kSmallSize, col::kSurface, true).node().stretch();
    badge.node().setActive(false);
    view.newBest = &badge.node();

    ButtonParts watch = pillButton(win, "WatchButton", {520, 92}, "Watch your solve", col::kPrimarySoft, col::kPrimary,
                                   "replay", kSmallSize);
    // Centred 905 below the top and 92 high, it starts at 859, which leaves 14 units under the
    // records row that ends at 845.
    place(*watch.node, {0.5f, 1}, {0.5f, 0.5f}, {0, -905}, {520, 92});
    watch.button->addListener([] { watchFromWin(); });
    view.watch = watch.node;
}

void buildCardRecords(Levels& card) {
    eng::Node* done = card.CompletedImage;
    if (!done) return;
    // Placed on the completed mark, so the view hears when that mark is shown. Only the card is
    // set here; the visible parts stay null until the strip is built.
    CardRecordsView& view = done->add<CardRecordsView>();
    view.card = &card;
}

void buildCardRecordsStrip(Levels& card) {
    using namespace theme;
    eng::Node* done = card.CompletedImage;
    CardRecordsView* viewp = done ? done->get<CardRecordsView>() : nullptr;
    // Needs buildCardRecords() to have run for this card; without its view nothing is built. A
    // strip already present makes a repeated call harmless.
    if (!viewp || viewp->strip) return;
    CardRecordsView& view = *viewp;
    // Gives 420, which leaves 14 units at each side of a width of 448, the same as the gap below
    // the strip.
    const float w = 448 - 28;
    eng::Image& strip = panel(*done, "Records", {w, 62}, col::kInk.withAlpha(0.78f), 31);
    place(strip.node(), {0.5f, 0}, {0.5f, 0}, {0, 14}, {w, 62});
    eng::Text& clock = icon(strip.node(), "Icon", "timer", 40, col::kGold);
    place(clock.node(), {0, 0.5f}, {0, 0.5f}, {20, 0}, {48, 48});
    eng::Text& best = label(strip.node(), "Best", "", kSmallSize - 4, col::kSurface, true, eng::HAlign::Left);
    // The clock covers 20 to 68 from the left, so the text starts at 78 and ends at 298, clear of
    // the play icon that begins at 354.
    place(best.node(), {0, 0.5f}, {0, 0.5f}, {78, 0}, {220, 50});
    view.strip = &strip.node();
    view.best = &best;
    // The whole strip is the watch button: a wider target than its icon.
    eng::Text& play = icon(strip.node(), "WatchButton", "play_circle", 50, col::kSurface);
    place(play.node(), {1, 0.5f}, {1, 0.5f}, {-10, 0}, {56, 56});
    eng::Button& button = strip.node().add<eng::Button>();
    button.setTargetImage(&strip);
    button.pressedTint = eng::Color::rgb8(200, 200, 210);
    Levels* c = &card;
    button.addListener([c] {
        ui::buttonSound();
        watchSolveFromCard(*c);
    });
    view.button = &button;
    view.watch = &play.node();
    // Hidden first, because a card may have neither a time nor a solve; onActiveChanged() turns it
    // on when there is something to show.
    strip.node().setActive(false);
    // A mark already showing is filled now; one shown later fills itself then.
    if (done->activeInHierarchy()) view.onActiveChanged(true);
}

bool watchSolveFromCard(Levels& card) {
    Puzzles_UIManager* ui = Puzzles_UIManager::Instance;
    BoardRecords* r = BoardRecords::Instance;
    // The solve is checked before the level is opened, so a card without one leaves the player
    // where they are.
    if (!ui || !r || !BoardRecords::solveOf(card)) return false;
    ui->StartGamePlay(&card);
    // The level has to be opened first, since the replay plays on its board. No callback is
    // passed: unlike the win panel, there is no screen to bring back afterwards.
    return r->startReplay(card, nullptr);
}

void buildReplayOverlay(eng::Engine& e) {
    using namespace theme;
    eng::Node& layer = e.createRootCanvas("ReplayLayer", kReplayOrder);
    eng::Node& cover = layer.createChild("Cover");
    cover.stretch();
    // Draws nothing, takes every press: a tap anywhere skips.
    eng::Image& catcher = cover.add<eng::Image>();
    // Alpha 0 keeps the board visible through the cover, while the image still gives the button an
    // area to press.
    catcher.setColor(eng::Color::rgb8(0, 0, 0, 0));
    eng::Button& skip = cover.add<eng::Button>();
    skip.addListener([] {
        if (BoardRecords::Instance) BoardRecords::Instance->skipReplay();
    });

    eng::Image& pill = panel(cover, "Caption", {640, 96}, col::kInk.withAlpha(0.86f), 48);
    place(pill.node(), {0.5f, 0}, {0.5f, 0}, {0, 477}, {640, 96});  // between the board and the tray
    // Lets a tap on the caption fall through to the cover, so it skips the replay like a tap
    // elsewhere.
    pill.raycastTarget = false;
    eng::Text& text = label(pill.node(), "Text", "", kSmallSize, col::kSurface, true);
    text.node().stretch();
    layer.setActive(false);
    // BoardRecords must exist before this runs: it gets the layer and the caption here, and
    // without that link the layer stays hidden.
    if (BoardRecords::Instance) {
        BoardRecords::Instance->_replayOverlay = &layer;
        BoardRecords::Instance->_replayCaption = &text;
    }
}

}  // namespace j36
