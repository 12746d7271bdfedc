// Playing a picture at more pieces: opening a level at a count, and the win's coins there.
#include "game/board/game_level_manager.h"
#include "game/data/piece_counts.h"
#include "game/ui/puzzles_ui_manager.h"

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

}  // namespace j36
