// Playing a picture at more pieces: opening a level at a count, the win
// panel's button for the next count, the cards' count label.
#include "game/ui/piece_choice.h"

#include <iterator>

#include "engine/anim/tween.h"
#include "engine/app/engine.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/store/store.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/board/game_level_manager.h"
#include "game/data/board_state.h"
#include "game/core/draw_order.h"
#include "game/board/board_records.h"
#include "game/data/levels.h"
#include "game/data/piece_counts.h"
#include "game/ui/puzzles_ui_manager.h"
#include "game/ui/theme.h"
#include "game/ui/ui_calls.h"

namespace j36 {

// 36 and any count missing from the table take the plain StartGamePlay path; only the other listed
// counts reach LoadlevelAt.
void Puzzles_UIManager::StartGamePlayAt(Levels* le, int pieces) {
    if (pieces == 36 || !isPieceCount(pieces)) {
        StartGamePlay(le);
        return;
    }
    OpenClosePanel({screens_._topBar2, screens_._gamePlayPanel});
    if (GameLevelManager::Instance) GameLevelManager::Instance->LoadlevelAt(le, pieces);
    bindBackButton(&Puzzles_UIManager::GamePlayTopBarBackBtnClick);
}

// The panel is marked before the routine starts because the routine waits 2.5 s before it leaves
// the panel, and the more-pieces button checks winPanelActed() to ignore further taps meanwhile.
void Puzzles_UIManager::PlayAgainAt(Levels* level, int pieces) {
    markWinPanelActed();
    engine().routines().start(PlayAgainAtEffect(level, pieces));
}

// Scales the win amount by the count now on the board, so it must be read before another count is
// loaded. Without a board it reckons with 36.
int Puzzles_UIManager::winReward() const {
    const GameLevelManager* board = GameLevelManager::Instance;
    return rewardForPieces(win_._winAmount, board ? board->pieceCount() : 36);
}

// Returns the first table entry above `pieces`, which is the next larger count as long as
// kPieceCounts is in ascending order. 0 means there is none; callers then hide the button or
// ignore the tap.
int nextPieceCount(int pieces) {
    for (int c : kPieceCounts)
        if (c > pieces) return c;
    return 0;
}

namespace {

/// Shows the button only while a larger count exists, with that count in its label.
class MorePiecesButton : public eng::Component {
public:
    eng::Text* label = nullptr;
    // The count is read from the board at each activation, so the label follows the game just
    // finished.
    void onActiveChanged(bool active) override {
        if (!active) return;
        const GameLevelManager* board = GameLevelManager::Instance;
        const int next = board ? nextPieceCount(board->pieceCount()) : 0;
        if (label && next) label->setText("Play again with more pieces (" + std::to_string(next) + ")");
        if (!next) node().setActive(false);
    }
};


}  // namespace

eng::Routine Puzzles_UIManager::PlayAgainAtEffect(Levels* level, int pieces) {
    // winReward() is evaluated here, while the board still holds the finished count; after
    // StartGamePlayAt it would reckon with the new one.
    engine().routines().start(GetCoinAnimation(winReward(), false, /*owed=*/true));
    co_await eng::seconds(2.5);
    eng::Tweens& tw = engine().tweens();
    // The cover gets 0.15 s to fade in so that the level change and the closing of the win panel
    // happen behind it. It is deactivated only when its fade-out completes.
    eng::Node* cover = FadeLevelCoverIn();
    co_await eng::seconds(0.15);
    StartGamePlayAt(level, pieces);
    if (win_._finalDissolveImage) win_._finalDissolveImage->node().setActive(false);
    if (screens_._blackBgPanel) screens_._blackBgPanel->setActive(false);
    if (win_._winPanel) win_._winPanel->setActive(false);
    if (cover) tw.fade(*cover, 0, 0.1f).onComplete([cover] { cover->setActive(false); });
}

// `fromTop` is the distance from the top edge of `win` down to the button's centre, hence the
// minus sign in the placement.
eng::Node* buildMorePiecesButton(eng::Node& win, float fromTop) {
    theme::ButtonParts b = theme::pillButton(win, "MorePiecesButton", {720, 110}, "Play again with more pieces",
                                             theme::color::kSurface, theme::color::kPrimary, {}, theme::kSmallSize);
    theme::place(*b.node, {0.5f, 1}, {0.5f, 0.5f}, {0, -fromTop}, {720, 110});
    b.node->add<MorePiecesButton>().label = b.text;
    theme::onClick(*b.button, [] {
        Puzzles_UIManager* u = Puzzles_UIManager::Instance;
        GameLevelManager* board = GameLevelManager::Instance;
        // The winPanelActed() check keeps a second tap from starting another PlayAgainAt, which
        // would run the coin routine again.
        if (!u || !board || !board->_currentLevel || u->winPanelActed()) return;
        const int next = nextPieceCount(board->pieceCount());
        if (!next) return;
        ui::buttonSound();
        u->PlayAgainAt(board->_currentLevel, next);
    });
    return b.node;
}

// An empty result means the card gets no chip: it has no data, or it isn't won at 36 and its
// record has no pack folder. Pack levels thus offer the larger counts without a win. Otherwise a
// best of 64 gives "64", while a best of 36 or less gives "64+".
std::string cardCountLabel(const Levels& card) {
    if (!card._currentData) return "";
    eng::Store& store = card.engine().store();
    const bool won36 = card.SetLevelLockUnlock() == 2;
    if (!won36 && card._currentData->packDir.empty()) return "";
    const int best = largestCompletedCount(store, card._currentData->_levelName, won36);
    return best > 36 ? std::to_string(best) : "64+";
}

namespace {

/// The chip keeps its text current each time the card shows it.
class CardCountChip : public eng::Component {
public:
    Levels* card = nullptr;
    eng::Text* text = nullptr;
    eng::Node* face = nullptr;
    void onActiveChanged(bool active) override {
        if (!active || !card || !face) return;
        const std::string s = cardCountLabel(*card);
        if (text && !s.empty() && text->text() != s) text->setText(s);
        // Only the face is switched. If the holder were hidden, it would no longer be activated
        // along with the card, and the label would not be refreshed.
        if (face->activeSelf() != !s.empty()) face->setActive(!s.empty());
    }
};

/// The choice of count, a layer of its own made the first time it opens: one
/// row a count, with its best time; a tap plays it.
class PieceChoice : public eng::Component {
public:
    // Row labels in the order of kPieceCounts, so one index serves both arrays.
    eng::Text* rows[std::size(kPieceCounts)] = {};
    // The card the layer was last opened for; showPieceChoice replaces it each time, which lets
    // one layer serve every card.
    Levels* card = nullptr;
};

// Looks among the root's direct children by name, so the string must match the one
// buildPieceChoice gives its canvas. Null until the layer has been built.
PieceChoice* findChoice(eng::Engine& e) {
    for (eng::Node* top : e.root().children())
        if (top->name() == "PieceChoice") return top->get<PieceChoice>();
    return nullptr;
}

PieceChoice& buildPieceChoice(eng::Engine& e) {
    using namespace theme;
    eng::Node& layer = e.createRootCanvas("PieceChoice", order::kPopups + 5);
    PieceChoice& c = layer.add<PieceChoice>();
    eng::Node& dim = layer.createChild("Dim");
    dim.stretch();
    dim.add<eng::Image>().setColor(color::kScrim);
    eng::Node* layerNode = &layer;
    onClick(dim.add<eng::Button>(), [layerNode] {
        ui::buttonSound();
        layerNode->setActive(false);
    });
    // 150 per row matches the step the rows are placed at, and 300 covers the title and margins.
    // With four counts the panel is 900 high and the last row ends 760 below its top.
    const float h = 300 + 150 * float(std::size(kPieceCounts));
    eng::Image& face = panel(layer, "Panel", {860, h}, color::kSurface, 48);
    place(face.node(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {860, h});
    eng::Text& title = label(face.node(), "Title", "How many pieces?", kHeadingSize - 6, color::kInk, true);
    place(title.node(), {0.5f, 1}, {0.5f, 0.5f}, {0, -110}, {760, 90});
    for (std::size_t i = 0; i < std::size(kPieceCounts); ++i) {
        const int n = kPieceCounts[i];
        ButtonParts b = pillButton(face.node(), "Pieces" + std::to_string(n), {720, 120}, std::to_string(n) + " pieces", color::kPrimary,
                                   color::kSurface, "extension", kSmallSize);
        place(*b.node, {0.5f, 1}, {0.5f, 0.5f}, {0, -250 - 150 * float(i)}, {720, 120});
        c.rows[i] = b.text;
        PieceChoice* pc = &c;
        // The count is fixed per row, but the card is read through `pc` at the tap, since it
        // changes with each opening.
        onClick(*b.button, [n, pc] {
            ui::buttonSound();
            pc->node().setActive(false);
            if (Puzzles_UIManager* u = Puzzles_UIManager::Instance; u && pc->card) u->StartGamePlayAt(pc->card, n);
        });
    }
    layer.setActive(false);
    return c;
}

}  // namespace

// Does nothing without a CompletedImage that has a parent, or when the chip already exists, so
// calling it again for a card adds no second chip.
void buildCardCountChip(Levels& card) {
    using namespace theme;
    eng::Node* done = card.CompletedImage;
    eng::Node* body = done ? done->parent() : nullptr;
    if (!body || body->find("PiecesChip")) return;
    // The holder stays active and lies over the picture like the marks; its
    // face shows while a count above 36 is open.
    eng::Node& holder = body->createChild("PiecesChip");
    place(holder, done->anchorMin(), done->pivot(), done->anchoredPosition(), done->sizeDelta());
    eng::Image& chip = panel(holder, "Face", {170, 72}, color::kPrimary, 36);
    place(chip.node(), {0, 1}, {0.5f, 0.5f}, {104, -50}, {170, 72});
    eng::Text& glyph = icon(chip.node(), "Icon", "extension", 40, color::kSurface);
    place(glyph.node(), {0, 0.5f}, {0, 0.5f}, {14, 0}, {44, 44});
    eng::Text& text = label(chip.node(), "Count", "64+", kSmallSize - 4, color::kSurface, true, eng::HAlign::Left);
    place(text.node(), {0, 0.5f}, {0, 0.5f}, {62, 0}, {100, 50});
    CardCountChip& view = holder.add<CardCountChip>();
    view.card = &card;
    view.text = &text;
    view.face = &chip.node();
    Levels* c = &card;
    onClick(chip.node().add<eng::Button>(), [c] {
        ui::buttonSound();
        showPieceChoice(*c);
    });
    // The fields were set only after add(), so an activation callback during add() would have
    // stopped at the null checks. This call sets the first text and visibility.
    view.onActiveChanged(holder.activeInHierarchy());
}

// Builds the layer on first use and reuses it afterwards. Every row is rewritten before the layer
// is shown, because the texts left in it may belong to another card or to older times.
void showPieceChoice(Levels& card) {
    PieceChoice* found = findChoice(card.engine());
    PieceChoice& c = found ? *found : buildPieceChoice(card.engine());
    c.card = &card;
    for (std::size_t i = 0; i < std::size(kPieceCounts); ++i) {
        const int n = kPieceCounts[i];
        const double best = BoardRecords::bestTime(card, n);
        std::string line = std::to_string(n) + " pieces";
        // A negative time is taken as no record, and the row then shows the count alone. The two
        // escaped bytes are a middle dot in UTF-8.
        if (best >= 0) line += "  \xC2\xB7  best " + formatPlayTime(best);
        if (c.rows[i]) c.rows[i]->setText(line);
    }
    c.node().setActive(true);
}

}  // namespace j36
