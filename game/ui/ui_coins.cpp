// Placeholder bodies so the project links while the screens are built; replaced by the screens work.
#include "game/ui/puzzles_ui_manager.h"


namespace j36 {

std::int32_t Puzzles_UIManager::Coin() const { return 0; }
void Puzzles_UIManager::setCoin(std::int32_t) {}
eng::Routine Puzzles_UIManager::GetCoinAnimation(int, bool) { co_return; }
void Puzzles_UIManager::NotEnoughCoinAnimation() {}
void Puzzles_UIManager::MoreCoinBtnClick(bool) {}
void Puzzles_UIManager::CliamCoinBtnClick() {}
eng::Routine Puzzles_UIManager::AfterCliamCoinBtnClick() { co_return; }
void Puzzles_UIManager::ClaimCoinInGetPuzzleBtnClick() {}
void Puzzles_UIManager::AfterClaimCoinInGetPuzzleBtnClick() {}
void Puzzles_UIManager::UnlockLevelBtnClick() {}
eng::Routine Puzzles_UIManager::Unlockanimation() { co_return; }
void Puzzles_UIManager::CloseGetPuzzleBtnClick() {}

}  // namespace j36
