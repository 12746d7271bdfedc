// Playing a picture at more pieces: opening a level at a count, the win
// panel's button for the next count, the cards' count label.
#include "game/ui/piece_choice.h"

#include "engine/anim/tween.h"
#include "engine/app/engine.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/store/store.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/board/game_level_manager.h"
#include "game/data/levels.h"
#include "game/data/piece_counts.h"
#include "game/ui/puzzles_ui_manager.h"
#include "game/ui/theme.h"
#include "game/ui/ui_calls.h"

namespace j36 {

void Puzzles_UIManager::StartGamePlayAt(Levels* le, int pieces) {
    if (pieces == 36 || !isPieceCount(pieces)) {
        StartGamePlay(le);
        return;
    }
    OpenClosePanel({_topBar2, _gamePlayPanel});
    if (GameLevelManager::Instance) GameLevelManager::Instance->LoadlevelAt(le, pieces);
    bindBackButton(&Puzzles_UIManager::GamePlayTopBarBackBtnClick);
}

int Puzzles_UIManager::winReward() const {
    const GameLevelManager* board = GameLevelManager::Instance;
    return rewardForPieces(_winAmount, board ? board->pieceCount() : 36);
}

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
    void onActiveChanged(bool active) override {
        if (!active) return;
        const GameLevelManager* board = GameLevelManager::Instance;
        const int next = board ? nextPieceCount(board->pieceCount()) : 0;
        if (label && next) label->setText("Play again with more pieces (" + std::to_string(next) + ")");
        if (!next) node().setActive(false);
    }
};

eng::Routine playAgainAt(Puzzles_UIManager& u, Levels* level, int pieces) {
    u.engine().routines().start(u.GetCoinAnimation(u.winReward(), false, /*owed=*/true));
    co_await eng::seconds(2.5);
    eng::Tweens& tw = u.engine().tweens();
    eng::Node* cover = u._loadLevelIMG ? &u._loadLevelIMG->node() : nullptr;
    if (cover) {
        cover->setActive(true);
        tw.fade(*cover, 1, 0.15f);
    }
    co_await eng::seconds(0.15);
    u.StartGamePlayAt(level, pieces);
    if (u._finalDissolveImage) u._finalDissolveImage->node().setActive(false);
    if (u._blackBgPanel) u._blackBgPanel->setActive(false);
    if (u._winPanel) u._winPanel->setActive(false);
    if (cover) tw.fade(*cover, 0, 0.1f).onComplete([cover] { cover->setActive(false); });
}

}  // namespace

eng::Node* buildMorePiecesButton(eng::Node& win, float fromTop) {
    theme::ButtonParts b = theme::pillButton(win, "MorePiecesButton", {720, 110}, "Play again with more pieces",
                                             theme::color::kSurface, theme::color::kPrimary, {}, theme::kSmallSize);
    theme::place(*b.node, {0.5f, 1}, {0.5f, 0.5f}, {0, -fromTop}, {720, 110});
    b.node->add<MorePiecesButton>().label = b.text;
    theme::onClick(*b.button, [] {
        Puzzles_UIManager* u = Puzzles_UIManager::Instance;
        GameLevelManager* board = GameLevelManager::Instance;
        if (!u || !board || !board->_currentLevel || u->winPanelActed()) return;
        const int next = nextPieceCount(board->pieceCount());
        if (!next) return;
        ui::buttonSound();
        u->markWinPanelActed();
        u->engine().routines().start(playAgainAt(*u, board->_currentLevel, next));
    });
    return b.node;
}

std::string cardCountLabel(const Levels& card) {
    if (!card._currentData) return "";
    eng::Store& store = card.engine().store();
    const bool won36 = card.SetLevelLockUnlock() == 2;
    const int best = largestCompletedCount(store, card._currentData->_levelName, won36);
    if (best > 36) return std::to_string(best) + " done";
    if (won36 || !card._currentData->packDir.empty()) return "Play at 64+";
    return "";
}

}  // namespace j36
