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

bool Puzzles_UIManager::playScreenOpen() const {
    return screens_._gamePlayPanel && screens_._gamePlayPanel->activeInHierarchy();
}

bool Puzzles_UIManager::levelShown() const {
    if (win_._isgameWin || !playScreenOpen()) return false;
    return !(screens_._loadLevelIMG && screens_._loadLevelIMG->node().activeInHierarchy());
}

void Puzzles_UIManager::start() {
    CreditOwedCoins();
    setCoin(Coin());
    if (about_._versionTXT) about_._versionTXT->setText(eng::Engine::version());
    if (about_._platformNoteTXT) about_._platformNoteTXT->setText(engine().platformNote());
    const std::string offer = "Get +" + std::to_string(coins_._freeCoinAmount);
    if (coins_._getPuzzleFreeCointTXT) coins_._getPuzzleFreeCointTXT->setText(offer);
    if (coins_._getFreeCointTXT) coins_._getFreeCointTXT->setText(offer);
    uiads::registerAdsOnly(screens_._adsOnly);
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
    show(screens_._splashPanel, false);

    // The three coin icons share the place the top bar's layout gave the first one.
    if (coins_._topBar1CoinPos) {
        eng::LayoutGroup* layout = coins_._topBar1CoinPos->getInParent<eng::LayoutGroup>();
        const bool wasOn = layout && layout->enabled();
        if (layout) layout->setEnabled(false);
        const eng::Vec2 at = coins_._topBar1CoinPos->anchoredPosition();
        if (coins_._topBar2CoinPos) coins_._topBar2CoinPos->setAnchoredPosition(at);
        if (coins_._BlackBGCoinPos) coins_._BlackBGCoinPos->setAnchoredPosition(at);
        if (layout && wasOn) layout->setEnabled(true);
    }

    // From here on the banner follows the remote settings, also when they arrive later.
    if (GoogleAds::instance) GoogleAds::instance->BannerFollowsSettings();

    if (!screens_._startLevelName.empty()) {
        Levels* card = GameLoadCategoryDatas::Instance
                           ? GameLoadCategoryDatas::Instance->cardNamed(screens_._startLevelName)
                           : nullptr;
        if (!card) {
            eng::log::error("No level named " + screens_._startLevelName + "; staying on the home screen");
        } else if (screens_._startPieces != 36) {
            StartGamePlayAt(card, screens_._startPieces);  // another count opens whatever the level's state
        } else if (card->lockShown()) {
            // A locked level opens its offer, as a tap on its card would.
            eng::log::info("Level " + screens_._startLevelName + " is locked: showing its offer");
            LockLevelClick(card);
        } else {
            StartGamePlay(card);
        }
    }
}

void Puzzles_UIManager::OpenClosePanel(const std::vector<eng::Node*>& openobj) {
    eng::Node* managed[] = {screens_._topBar2,      screens_._topBar1,         screens_._homePanel,
                            screens_._settingPanel, screens_._categoriesPanel, screens_._specificCategoriesPanel};
    std::vector<eng::Node*> visible;
    for (eng::Node* n : managed)
        if (n && n->activeSelf()) visible.push_back(n);
    for (eng::Node* n : visible) n->setActive(false);
    for (eng::Node* n : openobj) show(n, true);
}

void Puzzles_UIManager::SetButtonColors(int index) {
    static const char* kTitles[] = {"All puzzles", "Categories", "Settings"};
    for (std::size_t i = 0; i < screens_._homePanelBTN.size(); ++i) {
        eng::Button* b = screens_._homePanelBTN[i];
        if (!b) continue;
        const bool on = int(i) == index;
        if (eng::Image* img = b->targetImage()) img->setColor(on ? tools_._pressColor : tools_._normalColor);
        // The tab's icon and label follow, so the selected tab reads at a glance.
        for (const char* part : {"Icon", "Label"})
            if (eng::Node* n = b->node().find(part))
                if (eng::Text* t = n->get<eng::Text>()) t->setColor(on ? theme::color::kSurface : theme::color::kInkMuted);
    }
    if (screens_._topBar1TitleTXT && index >= 0 && index < 3) screens_._topBar1TitleTXT->setText(kTitles[index]);
}

void Puzzles_UIManager::BackToHomePanel() {
    SetButtonColors(0);
    OpenClosePanel({screens_._topBar1, screens_._homePanel});
    screens_._lastOpenPanel = screens_._homePanel;
    if (GameLoadCategoryDatas::Instance) GameLoadCategoryDatas::Instance->AfterClickOnHome();
    if (screens_._continueStrip) screens_._continueStrip->refresh();
}

void Puzzles_UIManager::BackToCategoryPanel() {
    SetButtonColors(1);
    OpenClosePanel({screens_._topBar1, screens_._categoriesPanel});
    screens_._lastOpenPanel = screens_._categoriesPanel;
    if (GameLoadCategoryDatas::Instance) GameLoadCategoryDatas::Instance->AfterClickOnCategories();
}

void Puzzles_UIManager::HomeBtnClick() {
    ui::buttonSound();
    BackToHomePanel();
    show(screens_.menupanal, false);
}

void Puzzles_UIManager::CategoryBtnClick() {
    ui::buttonSound();
    BackToCategoryPanel();
    show(screens_.menupanal, false);
}

void Puzzles_UIManager::SettingBtnClick() {
    ui::buttonSound();
    SetButtonColors(2);
    if (about_._platformNoteTXT) about_._platformNoteTXT->setText(engine().platformNote());
    OpenClosePanel({screens_._topBar1, screens_._settingPanel});
}

void Puzzles_UIManager::menubtnclick() { show(screens_.menupanal, true); }
void Puzzles_UIManager::menubtnclose() { show(screens_.menupanal, false); }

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
    const bool opened = about_.openUrl ? about_.openUrl(url) : eng::openUrl(url);  // eng::openUrl logs its failure
    if (!opened) ShowNote(kPolicyFailedNote);
}

void Puzzles_UIManager::bindBackButton(void (Puzzles_UIManager::*handler)()) {
    if (tools_._gamePlayBTN.empty() || !tools_._gamePlayBTN.back()) return;
    eng::Button& back = *tools_._gamePlayBTN.back();
    back.removeAllListeners();
    back.addListener([handler] {
        if (Puzzles_UIManager::Instance) (Puzzles_UIManager::Instance->*handler)();
    });
}

void Puzzles_UIManager::AfterClickOnSpecificCatogory(const std::string& s) {
    const bool travel = s == categoryEnumName(CategoryName::TravelSpots);
    if (screens_._topBar2LevelTXT) screens_._topBar2LevelTXT->setText(travel ? "Travel Spots" : s);
    screens_._lastOpenPanel = screens_._specificCategoriesPanel;
    OpenClosePanel({screens_._topBar2, screens_._specificCategoriesPanel});
    bindBackButton(&Puzzles_UIManager::CatTopBarBackBtnClick);
}

void Puzzles_UIManager::CatTopBarBackBtnClick() {
    ui::buttonSound();
    AfterCatTopBarBackBtnClick();
}

void Puzzles_UIManager::AfterCatTopBarBackBtnClick() {
    OpenClosePanel({screens_._topBar1, screens_._categoriesPanel});
    if (GameLoadCategoryDatas::Instance) {
        GameLoadCategoryDatas::Instance->AfterClickOnHome();
        GameLoadCategoryDatas::Instance->AfterClickOnCategories();
    }
}

void Puzzles_UIManager::StartGamePlay(Levels* le) {
    OpenClosePanel({screens_._topBar2, screens_._gamePlayPanel});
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
    if (screens_._lastOpenPanel == screens_._specificCategoriesPanel) {
        if (GameLoadCategoryDatas::Instance) GameLoadCategoryDatas::Instance->FindLastOpenCategoryPanel();
    } else if (screens_._lastOpenPanel == screens_._homePanel) {
        BackToHomePanel();
    } else {
        BackToCategoryPanel();
    }
    show(screens_._gamePlayPanel, false);
}

void Puzzles_UIManager::LockLevelClick(Levels* _data) {
    getPuzzle_._currentGetPuzzle = _data;
    showGetPuzzleBought(false);
    show(screens_._blackBgPanel, true);
    show(getPuzzle_._getPuzzlePanel, true);
    if (getPuzzle_._getPuzzleLevelIMG && _data && _data->_currentData) {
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
            const int side = int(getPuzzle_._getPuzzleLevelIMG->node().size().x);
            getPuzzle_._getPuzzlePicture = theme::roundedSquare(*src, side > 0 ? side : 640, 40);
            if (getPuzzle_._getPuzzlePicture)
                getPuzzle_._getPuzzleLevelIMG->setSprite(eng::Sprite::whole(getPuzzle_._getPuzzlePicture));
        }
    }
    if (getPuzzle_._getPuzzleCoinTXT && _data && _data->_currentData)
        getPuzzle_._getPuzzleCoinTXT->setText(std::to_string(_data->_currentData->_levelPrice));
    engine().tweens().killId(kNotEnoughCoinTweenId);
    for (eng::Node* m : coins_._notEnoughCoinTXT) show(m, false);
}

void Puzzles_UIManager::CreditsBtnClick() {
    ui::buttonSound();
    if (about_._creditsContent) fillCredits(*about_._creditsContent, about_._creditsPath);
    if (about_._creditsContent) about_._creditsContent->setAnchoredPosition({0, 0});
    // The dimmed layer's balance belongs to the buying pop-ups; over the
    // credits it would sit bright on the page's corner.
    if (coins_._BlackBGCoinPos && coins_._BlackBGCoinPos->parent()) coins_._BlackBGCoinPos->parent()->setActive(false);
    show(screens_._blackBgPanel, true);
    show(about_._creditsPanel, true);
}

void Puzzles_UIManager::CloseCreditsBtnClick() {
    ui::buttonSound();
    show(screens_._blackBgPanel, false);
    show(about_._creditsPanel, false);
    if (coins_._BlackBGCoinPos && coins_._BlackBGCoinPos->parent()) coins_._BlackBGCoinPos->parent()->setActive(true);
}

void Puzzles_UIManager::BackKey() {
    // A full-screen advertisement on top owns the key; nothing beneath it acts.
    if (GoogleAds::instance && GoogleAds::instance->BackKey()) return;
    // So does the consent form: it waits for an answer.
    if (GDPRScript::instance && GDPRScript::instance->BackKey()) return;
    auto on = [](const eng::Node* n) { return n && n->activeInHierarchy(); };
    // Nothing while something must not be interrupted, or before the lists exist.
    if (on(screens_._splashPanel) || on(screens_._intrectablePanel) ||
        (screens_._loadLevelIMG && on(&screens_._loadLevelIMG->node())))
        return;
    if (on(win_._winPanel)) return;  // the player picks next or home
    if (on(screens_.menupanal)) return menubtnclose();
    if (on(getPuzzle_._getPuzzlePanel)) return CloseGetPuzzleBtnClick();
    if (on(coins_._getCoinPanel)) return MoreCoinBtnClick(false);
    if (on(about_._creditsPanel)) return CloseCreditsBtnClick();
    if (on(screens_._retryQuestionPanel)) return RetryNoBtnClick();
    if (on(screens_._gamePlayPanel) || on(screens_._specificCategoriesPanel)) {
        // Exactly what the top-bar back button does, and only when it could be pressed.
        eng::Button* back = tools_._gamePlayBTN.empty() ? nullptr : tools_._gamePlayBTN.back();
        if (back && back->interactable()) back->click();
        return;
    }
    if (on(screens_._categoriesPanel) || on(screens_._settingPanel)) HomeBtnClick();
}

// --- dominant colour ------------------------------------------------------------------------

std::shared_ptr<eng::Picture> Puzzles_UIManager::GetReadableTexture(const eng::Sprite& source) {
    return readableCopy(source);
}

eng::Color Puzzles_UIManager::GetDominantColor(const eng::Picture& texture) { return dominantColor(texture); }

eng::Color Puzzles_UIManager::QuantizeColor(eng::Color color, int levels) { return quantizeColor(color, levels); }

}  // namespace j36
