// The win sequence: the finished picture dissolving in with its dominant
// colour, the moving effects and the burst, the win panel, and what its
// buttons do (credit the coins, cover the screen, next level or home).
#include "engine/anim/tween.h"
#include "engine/app/engine.h"
#include "engine/fx/effects.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/ads/google_ads.h"
#include "game/board/board_records.h"
#include "game/board/game_level_manager.h"
#include "game/data/levels.h"
#include "game/data/stored_values.h"
#include "game/ui/game_load_category_datas.h"
#include "game/ui/picture_wait.h"
#include "game/ui/puzzles_ui_manager.h"
#include "game/ui/theme.h"
#include "game/ui/ui_ads.h"
#include "game/ui/ui_calls.h"

namespace j36 {

void Puzzles_UIManager::GameWin() {
    if (win_._isgameWin) return;
    win_._isgameWin = true;
    // The reward is owed from the winning placement on, stored in the same
    // frame as the completed level: a game that ends before the panel's
    // flight has landed still pays it at the next start.
    setPendingCoin(addClamped(PendingCoin(), winReward()));
    // The time, the best time and the solve are settled at the winning drop.
    if (BoardRecords::Instance) BoardRecords::Instance->onWin();
    if (engine().onProgressToKeep) engine().onProgressToKeep();
    engine().routines().start(GameWinEffect());
}

void Puzzles_UIManager::setWinButtonsInteractable(bool on) {
    for (eng::Button* b : win_._winPanelBTN)
        if (b) b->setInteractable(on);
}

void Puzzles_UIManager::markWinPanelActed() {
    win_._winPanelActed = true;
    setWinButtonsInteractable(false);
}

void Puzzles_UIManager::HideWinPanelForReplay() {
    show(win_._winPanel, false);
    show(screens_._blackBgPanel, false);
    if (win_._finalDissolveImage) show(&win_._finalDissolveImage->node(), false);
}

void Puzzles_UIManager::ReturnToWinPanel() {
    win_._isgameWin = true;
    show(win_._winPanel, true);
    show(screens_._blackBgPanel, true);
}

eng::Routine Puzzles_UIManager::GameWinEffect() {
    show(win_._winHomeBtn, false);
    show(win_._winNextBtn, false);
    show(screens_._intrectablePanel, true);
    engine().routines().start(PlaySpringParticle());

    Levels* current = GameLevelManager::Instance ? GameLevelManager::Instance->_currentLevel : nullptr;
    LevelData* rec = current ? current->_currentData : nullptr;
    // The glow's tint and the panel's small picture are pixels alone: frames
    // nobody looks at (a bot playing headless) go without them.
    const bool watched = engine().watched();
    if (win_._finalDissolveImage && rec) {
        win_._finalDissolveImage->setSprite(rec->_finalImage);
        eng::Color tint = eng::Color::black();
        if (watched)
            if (auto copy = GetReadableTexture(rec->_finalImage)) tint = GetDominantColor(*copy);
        show(&win_._finalDissolveImage->node(), true);
        if (auto* dissolve = win_._finalDissolveImage->node().get<eng::DissolveEffect>()) {
            dissolve->play();
            dissolve->setColor(tint);
        }
    }
    if (win_._winPictureIMG && rec && watched) {
        const std::shared_ptr<eng::Picture>& src = rec->thumbnail ? rec->thumbnail : rec->_finalImage.picture;
        if (src) {
            const int side = int(win_._winPictureIMG->node().size().x);
            if (auto pic = theme::roundedSquare(*src, side > 0 ? side : 360, 32))
                win_._winPictureIMG->setSprite(eng::Sprite::whole(pic));
        }
    }

    GameLoadCategoryDatas* browser = GameLoadCategoryDatas::Instance;
    if (!browser)
        win_._nextLevelPuzzle = nullptr;
    else if (screens_._lastOpenPanel == screens_._homePanel)
        win_._nextLevelPuzzle = browser->FFHome();
    else if (screens_._lastOpenPanel == screens_._categoriesPanel)
        win_._nextLevelPuzzle = browser->FFCat();
    else
        win_._nextLevelPuzzle = browser->FFSpecific();
    show(win_._winNextBtn, win_._nextLevelPuzzle != nullptr);
    show(win_._winHomeBtn, win_._nextLevelPuzzle == nullptr);
    // Its pieces get cut while the win plays out.
    if (win_._nextLevelPuzzle && GameLevelManager::Instance) GameLevelManager::Instance->prepare(win_._nextLevelPuzzle);
    // A new win: its panel's buttons may act once again.
    win_._winPanelActed = false;
    setWinButtonsInteractable(true);
    co_await eng::seconds(0.5);

    if (win_._winParticle) win_._winParticle->play();
    ui::winSound();
    co_await eng::seconds(2.5);

    if (win_._winCoinTXT) win_._winCoinTXT->setText("+" + std::to_string(winReward()));
    show(win_._winPanel, true);
    show(screens_._blackBgPanel, true);
    show(screens_._intrectablePanel, false);
}

eng::Routine Puzzles_UIManager::PlaySpringParticle() {
    eng::Tweens& tw = engine().tweens();
    for (eng::ParticleEffect* p : win_._springParticle) {
        if (!p) continue;
        p->node().setActive(true);
        p->node().setAnchoredPosition({0, -90});
    }
    if (win_._springParticle.size() >= 2) {
        if (win_._springParticle[0])
            tw.moveAnchoredY(win_._springParticle[0]->node(), 600, 1.65f).setEase(eng::Ease::Linear);
        if (win_._springParticle[1])
            tw.moveAnchoredY(win_._springParticle[1]->node(), -425, 1.65f).setEase(eng::Ease::Linear);
    }
    co_await eng::seconds(1.75);
    for (eng::ParticleEffect* p : win_._springParticle)
        if (p) p->node().setActive(false);
}

// The panel's buttons stay pressable until it closes (2.65 s), while the coin
// flight's blocker may already be gone (a flight of few coins is shorter): a
// second press would credit the coins again and load a level twice. So each
// action takes effect once per win, and the buttons go dim when one has.

void Puzzles_UIManager::NextBtnClick() {
    if (win_._winPanelActed) return;
    ui::buttonSound();
    if (uiads::interstitialBeforeNext()) {
        GoogleAds::instance->ShowInterstitialAd([] {
            if (Puzzles_UIManager::Instance) Puzzles_UIManager::Instance->AfterNextBtnClick();
        });
        return;
    }
    AfterNextBtnClick();
}

void Puzzles_UIManager::AfterNextBtnClick() {
    if (win_._winPanelActed) return;
    win_._winPanelActed = true;
    setWinButtonsInteractable(false);
    engine().routines().start(WinPaneNextEffect(winReward(), false));
}

void Puzzles_UIManager::WinHomeBtnClick() {
    if (win_._winPanelActed) return;
    ui::buttonSound();
    win_._winPanelActed = true;
    setWinButtonsInteractable(false);
    engine().routines().start(WinPaneNextEffect(winReward(), true));
}

void Puzzles_UIManager::Cliam2xCoinBtnClick() {
    if (win_._winPanelActed) return;
    ui::buttonSound();
    // The second half is owed from the moment the video has paid it; with no
    // video to show now, a note says so.
    VideoReward(winReward(), [] {
        if (Puzzles_UIManager::Instance) Puzzles_UIManager::Instance->AfterCliam2xCoinBtnClick();
    });
}

void Puzzles_UIManager::AfterCliam2xCoinBtnClick() {
    if (win_._winPanelActed) return;
    win_._winPanelActed = true;
    setWinButtonsInteractable(false);
    // Both halves are owed by now (the win's and the video's): the flight lands them.
    engine().routines().start(WinPaneNextEffect(2 * winReward(), false));
}

eng::Node* Puzzles_UIManager::FadeLevelCoverIn() {
    eng::Node* cover = screens_._loadLevelIMG ? &screens_._loadLevelIMG->node() : nullptr;
    if (cover) {
        cover->setActive(true);
        engine().tweens().fade(*cover, 1, 0.15f);
    }
    return cover;
}

eng::Routine Puzzles_UIManager::WinPaneNextEffect(int amount, bool ishome) {
    engine().routines().start(GetCoinAnimation(amount, false, /*owed=*/true));
    co_await eng::seconds(2.5);

    eng::Tweens& tw = engine().tweens();
    eng::Node* cover = FadeLevelCoverIn();
    co_await eng::seconds(0.15);

    if (ishome || !win_._nextLevelPuzzle) {
        BackToHomePanel();
        show(screens_._gamePlayPanel, false);
    } else if (GameLevelManager::Instance) {
        PictureWait::asked(win_._nextLevelPuzzle);
        GameLevelManager::Instance->Loadlevel(win_._nextLevelPuzzle);
    }

    if (win_._finalDissolveImage) show(&win_._finalDissolveImage->node(), false);
    show(screens_._blackBgPanel, false);
    show(win_._winPanel, false);
    if (cover) tw.fade(*cover, 0, 0.1f).onComplete([cover] { cover->setActive(false); });
}

}  // namespace j36
