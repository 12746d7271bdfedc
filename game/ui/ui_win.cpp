// Placeholder bodies so the project links while the screens are built; replaced by the screens work.
#include "game/ui/puzzles_ui_manager.h"


namespace j36 {

void Puzzles_UIManager::GameWin() {
    if (_isgameWin) return;
    _isgameWin = true;
}
eng::Routine Puzzles_UIManager::GameWinEffect() { co_return; }
eng::Routine Puzzles_UIManager::PlaySpringParticle() { co_return; }
void Puzzles_UIManager::NextBtnClick() {}
void Puzzles_UIManager::AfterNextBtnClick() {}
void Puzzles_UIManager::WinHomeBtnClick() {}
eng::Routine Puzzles_UIManager::WinPaneNextEffect(int, bool) { co_return; }

}  // namespace j36
