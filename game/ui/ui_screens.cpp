// The screen flow: start-up, the splash, which panels are shown, the tabs,
// the category pages, entering and leaving play, and the buy offer of a
// locked level.

#include <algorithm>

#include "engine/anim/tween.h"
#include "engine/app/engine.h"
#include "engine/app/open_url.h"
#include "engine/core/log.h"
#include "engine/core/url.h"
#include "engine/fx/effects.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/text.h"
#include "game/ads/gdpr_script.h"
#include "game/ads/google_ads.h"
#include "game/board/game_level_manager.h"
#include "game/data/levels.h"
#include "game/ui/board_link.h"
#include "game/ui/continue_strip.h"
#include "game/ui/credits_view.h"
#include "game/ui/dominant_color.h"
#include "game/ui/game_load_category_datas.h"
#include "game/ui/picture_wait.h"
#include "game/ui/puzzles_ui_manager.h"
#include "game/ui/theme.h"
#include "game/ui/ui_ads.h"
#include "game/ui/ui_calls.h"

namespace j36 {

Puzzles_UIManager* Puzzles_UIManager::Instance = nullptr;

Puzzles_UIManager::~Puzzles_UIManager() {
    stopListeningToBoard(*this);
    if (Instance == this) Instance = nullptr;
}

void Puzzles_UIManager::awake() {
    Instance = this;
    listenToBoard(*this);
}

void Puzzles_UIManager::show(eng::Node* n, bool on) {
    if (n) n->setActive(on);
}

void Puzzles_UIManager::start() {
    CreditOwedCoins();
    setCoin(Coin());
    if (_versionTXT) _versionTXT->setText(eng::Engine::version());
    if (_platformNoteTXT) _platformNoteTXT->setText(engine().platformNote());
    const std::string offer = "Get +" + std::to_string(_freeCoinAmount);
    if (_getPuzzleFreeCointTXT) _getPuzzleFreeCointTXT->setText(offer);
    if (_getFreeCointTXT) _getFreeCointTXT->setText(offer);
    uiads::registerAdsOnly(_adsOnly);
    engine().onBack = [] {
        if (Puzzles_UIManager::Instance) Puzzles_UIManager::Instance->BackKey();
    };
    engine().routines().start(LoaderTime());
}

eng::Routine Puzzles_UIManager::LoaderTime() {
    // The splash lasts a second from the program's start: what start-up took
    // before the first frame counts. seconds(0) still waits a frame, so the
    // splash is drawn at least once however slow the start was.
    co_await eng::seconds(std::clamp(1.0 - engine().startupSeconds(), 0.0, 1.0));
    if (GameLoadCategoryDatas::Instance) GameLoadCategoryDatas::Instance->SetHomePanelCategories();
    BackToHomePanel();
    show(_splashPanel, false);

    // The three coin icons share the place the top bar's layout gave the first one.
    if (_topBar1CoinPos) {
        eng::LayoutGroup* layout = _topBar1CoinPos->getInParent<eng::LayoutGroup>();
        const bool wasOn = layout && layout->enabled();
        if (layout) layout->setEnabled(false);
        const eng::Vec2 at = _topBar1CoinPos->anchoredPosition();
        if (_topBar2CoinPos) _topBar2CoinPos->setAnchoredPosition(at);
        if (_BlackBGCoinPos) _BlackBGCoinPos->setAnchoredPosition(at);
        if (layout && wasOn) layout->setEnabled(true);
    }

    // From here on the banner follows the remote settings, also when they arrive later.
    if (GoogleAds::instance) GoogleAds::instance->BannerFollowsSettings();

    if (!_startLevelName.empty()) {
        Levels* card = GameLoadCategoryDatas::Instance ? GameLoadCategoryDatas::Instance->cardNamed(_startLevelName)
                                                       : nullptr;
        if (!card) {
            eng::log::error("No level named " + _startLevelName + "; staying on the home screen");
        } else if (_startPieces != 36) {
            StartGamePlayAt(card, _startPieces);  // another count opens whatever the level's state
        } else if (card->lockShown()) {
            // A locked level opens its offer, as a tap on its card would.
            eng::log::info("Level " + _startLevelName + " is locked: showing its offer");
            LockLevelClick(card);
        } else {
            StartGamePlay(card);
        }
    }
}

void Puzzles_UIManager::OpenClosePanel(const std::vector<eng::Node*>& openobj) {
    eng::Node* managed[] = {_topBar2, _topBar1, _homePanel, _settingPanel, _categoriesPanel, _specificCategoriesPanel};
    std::vector<eng::Node*> visible;
    for (eng::Node* n : managed)
        if (n && n->activeSelf()) visible.push_back(n);
    for (eng::Node* n : visible) n->setActive(false);
    for (eng::Node* n : openobj) show(n, true);
}

void Puzzles_UIManager::SetButtonColors(int index) {
    static const char* kTitles[] = {"All puzzles", "Categories", "Settings"};
    for (std::size_t i = 0; i < _homePanelBTN.size(); ++i) {
        eng::Button* b = _homePanelBTN[i];
        if (!b) continue;
        const bool on = int(i) == index;
        if (eng::Image* img = b->targetImage()) img->setColor(on ? _pressColor : _normalColor);
        // The tab's icon and label follow, so the selected tab reads at a glance.
        for (const char* part : {"Icon", "Label"})
            if (eng::Node* n = b->node().find(part))
                if (eng::Text* t = n->get<eng::Text>()) t->setColor(on ? theme::color::kSurface : theme::color::kInkMuted);
    }
    if (_topBar1TitleTXT && index >= 0 && index < 3) _topBar1TitleTXT->setText(kTitles[index]);
}

void Puzzles_UIManager::BackToHomePanel() {
    SetButtonColors(0);
    OpenClosePanel({_topBar1, _homePanel});
    _lastOpenPanel = _homePanel;
    if (GameLoadCategoryDatas::Instance) GameLoadCategoryDatas::Instance->AfterClickOnHome();
    if (_continueStrip) _continueStrip->refresh();
}

void Puzzles_UIManager::BackToCategoryPanel() {
    SetButtonColors(1);
    OpenClosePanel({_topBar1, _categoriesPanel});
    _lastOpenPanel = _categoriesPanel;
    if (GameLoadCategoryDatas::Instance) GameLoadCategoryDatas::Instance->AfterClickOnCategories();
}

void Puzzles_UIManager::HomeBtnClick() {
    ui::buttonSound();
    BackToHomePanel();
    show(menupanal, false);
}

void Puzzles_UIManager::CategoryBtnClick() {
    ui::buttonSound();
    BackToCategoryPanel();
    show(menupanal, false);
}

void Puzzles_UIManager::SettingBtnClick() {
    ui::buttonSound();
    SetButtonColors(2);
    if (_platformNoteTXT) _platformNoteTXT->setText(engine().platformNote());
    OpenClosePanel({_topBar1, _settingPanel});
}

void Puzzles_UIManager::menubtnclick() { show(menupanal, true); }
void Puzzles_UIManager::menubtnclose() { show(menupanal, false); }

void Puzzles_UIManager::PrivacyAndPolicyBtnClick() {
    ui::buttonSound();
    // Only a well-formed secure web address goes to the browser: the address
    // comes from a remote document, and anything else (file:, javascript:, a
    // custom scheme, controls or escape sequences) could open something the
    // player never asked for.
    const std::string url = uiads::policyAddress();
    if (url.empty()) {
        ShowNote(kNoPolicyNote);
        return;
    }
    std::string why;
    if (!eng::isOpenableUrl(url, &why)) {
        eng::log::info("Privacy policy address not opened, " + why + ": " + url);
        ShowNote(kPolicyFailedNote);
        return;
    }
    const bool opened = openUrl ? openUrl(url) : eng::openUrl(url);  // eng::openUrl logs its failure
    if (!opened) ShowNote(kPolicyFailedNote);
}

void Puzzles_UIManager::bindBackButton(void (Puzzles_UIManager::*handler)()) {
    if (_gamePlayBTN.empty() || !_gamePlayBTN.back()) return;
    eng::Button& back = *_gamePlayBTN.back();
    back.removeAllListeners();
    back.addListener([handler] {
        if (Puzzles_UIManager::Instance) (Puzzles_UIManager::Instance->*handler)();
    });
}

void Puzzles_UIManager::AfterClickOnSpecificCatogory(const std::string& s) {
    const bool travel = s == categoryEnumName(CategoryName::TravelSpots);
    if (_topBar2LevelTXT) _topBar2LevelTXT->setText(travel ? "Travel Spots" : s);
    _lastOpenPanel = _specificCategoriesPanel;
    OpenClosePanel({_topBar2, _specificCategoriesPanel});
    bindBackButton(&Puzzles_UIManager::CatTopBarBackBtnClick);
}

void Puzzles_UIManager::CatTopBarBackBtnClick() {
    ui::buttonSound();
    AfterCatTopBarBackBtnClick();
}

void Puzzles_UIManager::AfterCatTopBarBackBtnClick() {
    OpenClosePanel({_topBar1, _categoriesPanel});
    if (GameLoadCategoryDatas::Instance) {
        GameLoadCategoryDatas::Instance->AfterClickOnHome();
        GameLoadCategoryDatas::Instance->AfterClickOnCategories();
    }
}

void Puzzles_UIManager::StartGamePlay(Levels* le) {
    OpenClosePanel({_topBar2, _gamePlayPanel});
    PictureWait::asked(le);
    if (GameLevelManager::Instance) GameLevelManager::Instance->Loadlevel(le);
    bindBackButton(&Puzzles_UIManager::GamePlayTopBarBackBtnClick);
}

void Puzzles_UIManager::GamePlayTopBarBackBtnClick() {
    ui::buttonSound();
    AfterGamePlayTopBarBackBtnClick();
}

void Puzzles_UIManager::AfterGamePlayTopBarBackBtnClick() {
    if (GameLevelManager::Instance) GameLevelManager::Instance->StopTutorial();
    if (_lastOpenPanel == _specificCategoriesPanel) {
        if (GameLoadCategoryDatas::Instance) GameLoadCategoryDatas::Instance->FindLastOpenCategoryPanel();
    } else if (_lastOpenPanel == _homePanel) {
        BackToHomePanel();
    } else {
        BackToCategoryPanel();
    }
    show(_gamePlayPanel, false);
}

void Puzzles_UIManager::LockLevelClick(Levels* _data) {
    _currentGetPuzzle = _data;
    showGetPuzzleBought(false);
    show(_blackBgPanel, true);
    show(_getPuzzlePanel, true);
    if (_getPuzzleLevelIMG && _data && _data->_currentData) {
        LevelData& rec = *_data->_currentData;
        // A locked level has never been cut, so its finished picture is not in
        // memory yet: read the picture file at the panel's size instead (or,
        // while the file is still on the server, show the card's picture).
        std::shared_ptr<eng::Picture> src;
        if (rec._finalImage.valid()) src = rec._finalImage.picture;
        else if (!rec.picturePath.empty() && engine().assets().ready(rec.picturePath))
            src = eng::loadPicture(rec.picturePath, 720);
        if (!src) src = rec.thumbnail;
        if (src) {
            const int side = int(_getPuzzleLevelIMG->node().size().x);
            _getPuzzlePicture = theme::roundedSquare(*src, side > 0 ? side : 640, 40);
            if (_getPuzzlePicture) _getPuzzleLevelIMG->setSprite(eng::Sprite::whole(_getPuzzlePicture));
        }
    }
    if (_getPuzzleCoinTXT && _data && _data->_currentData)
        _getPuzzleCoinTXT->setText(std::to_string(_data->_currentData->_levelPrice));
    engine().tweens().killId(kNotEnoughCoinTweenId);
    for (eng::Node* m : _notEnoughCoinTXT) show(m, false);
}

void Puzzles_UIManager::CreditsBtnClick() {
    ui::buttonSound();
    if (_creditsContent) fillCredits(*_creditsContent, _creditsPath);
    if (_creditsContent) _creditsContent->setAnchoredPosition({0, 0});
    // The dimmed layer's balance belongs to the buying pop-ups; over the
    // credits it would sit bright on the page's corner.
    if (_BlackBGCoinPos && _BlackBGCoinPos->parent()) _BlackBGCoinPos->parent()->setActive(false);
    show(_blackBgPanel, true);
    show(_creditsPanel, true);
}

void Puzzles_UIManager::CloseCreditsBtnClick() {
    ui::buttonSound();
    show(_blackBgPanel, false);
    show(_creditsPanel, false);
    if (_BlackBGCoinPos && _BlackBGCoinPos->parent()) _BlackBGCoinPos->parent()->setActive(true);
}

void Puzzles_UIManager::BackKey() {
    // A full-screen advertisement on top owns the key; nothing beneath it acts.
    if (GoogleAds::instance && GoogleAds::instance->BackKey()) return;
    // So does the consent form: it waits for an answer.
    if (GDPRScript::instance && GDPRScript::instance->BackKey()) return;
    auto on = [](const eng::Node* n) { return n && n->activeInHierarchy(); };
    // Nothing while something must not be interrupted, or before the lists exist.
    if (on(_splashPanel) || on(_intrectablePanel) || (_loadLevelIMG && on(&_loadLevelIMG->node()))) return;
    if (on(_winPanel)) return;  // the player picks next or home
    if (on(menupanal)) return menubtnclose();
    if (on(_getPuzzlePanel)) return CloseGetPuzzleBtnClick();
    if (on(_getCoinPanel)) return MoreCoinBtnClick(false);
    if (on(_creditsPanel)) return CloseCreditsBtnClick();
    if (on(_retryQuestionPanel)) return RetryNoBtnClick();
    if (on(_gamePlayPanel) || on(_specificCategoriesPanel)) {
        // Exactly what the top-bar back button does, and only when it could be pressed.
        eng::Button* back = _gamePlayBTN.empty() ? nullptr : _gamePlayBTN.back();
        if (back && back->interactable()) back->click();
        return;
    }
    if (on(_categoriesPanel) || on(_settingPanel)) HomeBtnClick();
}

// --- dominant colour ------------------------------------------------------------------------

std::shared_ptr<eng::Picture> Puzzles_UIManager::GetReadableTexture(const eng::Sprite& source) {
    return readableCopy(source);
}

eng::Color Puzzles_UIManager::GetDominantColor(const eng::Picture& texture) { return dominantColor(texture); }

eng::Color Puzzles_UIManager::QuantizeColor(eng::Color color, int levels) { return quantizeColor(color, levels); }

}  // namespace j36
