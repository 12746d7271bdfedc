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
    if (_isgameWin) return;
    _isgameWin = true;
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
    for (eng::Button* b : _winPanelBTN)
        if (b) b->setInteractable(on);
}

eng::Routine Puzzles_UIManager::GameWinEffect() {
    show(_winHomeBtn, false);
    show(_winNextBtn, false);
    show(_intrectablePanel, true);
    engine().routines().start(PlaySpringParticle());

    Levels* current = GameLevelManager::Instance ? GameLevelManager::Instance->_currentLevel : nullptr;
    LevelData* rec = current ? current->_currentData : nullptr;
    // The glow's tint and the panel's small picture are pixels alone: frames
    // nobody looks at (a bot playing headless) go without them.
    const bool watched = engine().watched();
    if (_finalDissolveImage && rec) {
        _finalDissolveImage->setSprite(rec->_finalImage);
        eng::Color tint = eng::Color::black();
        if (watched)
            if (auto copy = GetReadableTexture(rec->_finalImage)) tint = GetDominantColor(*copy);
        show(&_finalDissolveImage->node(), true);
        if (auto* dissolve = _finalDissolveImage->node().get<eng::DissolveEffect>()) {
            dissolve->play();
            dissolve->setColor(tint);
        }
    }
    if (_winPictureIMG && rec && watched) {
        const std::shared_ptr<eng::Picture>& src = rec->thumbnail ? rec->thumbnail : rec->_finalImage.picture;
        if (src) {
            const int side = int(_winPictureIMG->node().size().x);
            if (auto pic = theme::roundedSquare(*src, side > 0 ? side : 360, 32))
                _winPictureIMG->setSprite(eng::Sprite::whole(pic));
        }
    }

    GameLoadCategoryDatas* browser = GameLoadCategoryDatas::Instance;
    if (!browser) _nextLevelPuzzle = nullptr;
    else if (_lastOpenPanel == _homePanel) _nextLevelPuzzle = browser->FFHome();
    else if (_lastOpenPanel == _categoriesPanel) _nextLevelPuzzle = browser->FFCat();
    else _nextLevelPuzzle = browser->FFSpecific();
    show(_winNextBtn, _nextLevelPuzzle != nullptr);
    show(_winHomeBtn, _nextLevelPuzzle == nullptr);
    // Its pieces get cut while the win plays out.
    if (_nextLevelPuzzle && GameLevelManager::Instance) GameLevelManager::Instance->prepare(_nextLevelPuzzle);
    // A new win: its panel's buttons may act once again.
    _winPanelActed = false;
    setWinButtonsInteractable(true);
    co_await eng::seconds(0.5);

    if (_winParticle) _winParticle->play();
    ui::winSound();
    co_await eng::seconds(2.5);

    if (_winCoinTXT) _winCoinTXT->setText("+" + std::to_string(winReward()));
    show(_winPanel, true);
    show(_blackBgPanel, true);
    show(_intrectablePanel, false);
}

eng::Routine Puzzles_UIManager::PlaySpringParticle() {
    eng::Tweens& tw = engine().tweens();
    for (eng::ParticleEffect* p : _springParticle) {
        if (!p) continue;
        p->node().setActive(true);
        p->node().setAnchoredPosition({0, -90});
    }
    if (_springParticle.size() >= 2) {
        if (_springParticle[0]) tw.moveAnchoredY(_springParticle[0]->node(), 600, 1.65f).setEase(eng::Ease::Linear);
        if (_springParticle[1]) tw.moveAnchoredY(_springParticle[1]->node(), -425, 1.65f).setEase(eng::Ease::Linear);
    }
    co_await eng::seconds(1.75);
    for (eng::ParticleEffect* p : _springParticle)
        if (p) p->node().setActive(false);
}

// The panel's buttons stay pressable until it closes (2.65 s), while the coin
// flight's blocker may already be gone (a flight of few coins is shorter): a
// second press would credit the coins again and load a level twice. So each
// action takes effect once per win, and the buttons go dim when one has.

void Puzzles_UIManager::NextBtnClick() {
    if (_winPanelActed) return;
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
    if (_winPanelActed) return;
    _winPanelActed = true;
    setWinButtonsInteractable(false);
    engine().routines().start(WinPaneNextEffect(winReward(), false));
}

void Puzzles_UIManager::WinHomeBtnClick() {
    if (_winPanelActed) return;
    ui::buttonSound();
    _winPanelActed = true;
    setWinButtonsInteractable(false);
    engine().routines().start(WinPaneNextEffect(winReward(), true));
}

void Puzzles_UIManager::Cliam2xCoinBtnClick() {
    if (_winPanelActed) return;
    ui::buttonSound();
    // The second half is owed from the moment the video has paid it; with no
    // video to show now, a note says so.
    VideoReward(winReward(), [] {
        if (Puzzles_UIManager::Instance) Puzzles_UIManager::Instance->AfterCliam2xCoinBtnClick();
    });
}

void Puzzles_UIManager::AfterCliam2xCoinBtnClick() {
    if (_winPanelActed) return;
    _winPanelActed = true;
    setWinButtonsInteractable(false);
    // Both halves are owed by now (the win's and the video's): the flight lands them.
    engine().routines().start(WinPaneNextEffect(2 * winReward(), false));
}

eng::Node* Puzzles_UIManager::FadeLevelCoverIn() {
    eng::Node* cover = _loadLevelIMG ? &_loadLevelIMG->node() : nullptr;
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

    if (ishome || !_nextLevelPuzzle) {
        BackToHomePanel();
        show(_gamePlayPanel, false);
    } else if (GameLevelManager::Instance) {
        PictureWait::asked(_nextLevelPuzzle);
        GameLevelManager::Instance->Loadlevel(_nextLevelPuzzle);
    }

    if (_finalDissolveImage) show(&_finalDissolveImage->node(), false);
    show(_blackBgPanel, false);
    show(_winPanel, false);
    if (cover) tw.fade(*cover, 0, 0.1f).onComplete([cover] { cover->setActive(false); });
}

}  // namespace j36
