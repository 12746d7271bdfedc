// Placeholder bodies so the project links while the screens are built; replaced by the screens work.
#include "game/ui/puzzles_ui_manager.h"


namespace j36 {

Puzzles_UIManager* Puzzles_UIManager::Instance = nullptr;

Puzzles_UIManager::~Puzzles_UIManager() {
    if (Instance == this) Instance = nullptr;
}

void Puzzles_UIManager::awake() { Instance = this; }
void Puzzles_UIManager::start() {}
eng::Routine Puzzles_UIManager::LoaderTime() { co_return; }
void Puzzles_UIManager::OpenClosePanel(const std::vector<eng::Node*>&) {}
void Puzzles_UIManager::BackToHomePanel() {}
void Puzzles_UIManager::BackToCategoryPanel() {}
void Puzzles_UIManager::SetButtonColors(int) {}
void Puzzles_UIManager::HomeBtnClick() {}
void Puzzles_UIManager::CategoryBtnClick() {}
void Puzzles_UIManager::SettingBtnClick() {}
void Puzzles_UIManager::menubtnclick() {}
void Puzzles_UIManager::menubtnclose() {}
void Puzzles_UIManager::PrivacyAndPolicyBtnClick() {}
void Puzzles_UIManager::AfterClickOnSpecificCatogory(const std::string&) {}
void Puzzles_UIManager::CatTopBarBackBtnClick() {}
void Puzzles_UIManager::AfterCatTopBarBackBtnClick() {}
void Puzzles_UIManager::StartGamePlay(Levels*) {}
void Puzzles_UIManager::GamePlayTopBarBackBtnClick() {}
void Puzzles_UIManager::AfterGamePlayTopBarBackBtnClick() {}
void Puzzles_UIManager::LockLevelClick(Levels*) {}

}  // namespace j36
