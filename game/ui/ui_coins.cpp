// Coins: the balance and its labels, the coin flight that credits earned
// coins, the not-enough-coins message, the get-coin panel and buying a level
// on the get-puzzle panel.
#include <memory>

#include "engine/anim/tween.h"
#include "engine/app/engine.h"
#include "engine/fx/effects.h"
#include "engine/scene/node.h"
#include "engine/store/store.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/ads/google_ads.h"
#include "game/board/game_level_manager.h"
#include "game/data/levels.h"
#include "game/data/project_id.h"
#include "game/ui/puzzles_ui_manager.h"
#include "game/ui/ui_ads.h"
#include "game/ui/ui_calls.h"

namespace j36 {

std::int32_t Puzzles_UIManager::Coin() const { return engine().store().getInt(ProjectID::Coin, 0); }

void Puzzles_UIManager::setCoin(std::int32_t value) {
    engine().store().setInt(ProjectID::Coin, value);
    const std::string s = std::to_string(value);
    for (eng::Text* t : {_topBar2CoinTXT, _topBar1CoinTXT, _winLevelTotalCoinTXT, _blackBgCoinTXT})
        if (t) t->setText(s);
}

eng::Routine Puzzles_UIManager::GetCoinAnimation(int amount, bool isgetpuzzle) {
    // What the landing coins have added so far. The flight's last step adds
    // the rest of `amount` to the balance as it is then, so whatever else
    // changed the balance during the flight (another flight, a purchase) is
    // kept. Shared, because a coin's completion may outlive this routine.
    auto credited = std::make_shared<std::int32_t>(0);

    show(_intrectablePanel, true);
    if (_coinStartPos) _coinStartPos->setAnchoredPosition({0, isgetpuzzle ? -400.f : 0.f});
    for (eng::Node* c : _allCoin) {
        if (_coinStartPos) c->setParent(_coinStartPos, true);
        c->setActive(true);
        c->setAnchoredPosition({0, 0});
        c->setLocalScale({0, 0, 0});
    }
    co_await eng::endOfFrame();

    ui::coinSound();
    eng::Tweens& tw = engine().tweens();
    eng::Rng& rng = engine().rng();
    for (eng::Node* c : _allCoin) {
        const float rx = rng.range(-125.f, 125.f);
        const float ry = rng.range(-125.f, 125.f);
        tw.scale(*c, {1, 1, 0}, 0.15f).setEase(eng::Ease::OutBounce);
        tw.moveAnchored(*c, {rx, ry}, 0.3f).setEase(eng::Ease::OutBack);
        co_await eng::seconds(0.05);
    }
    co_await eng::seconds(0.25);

    const std::int32_t perCoin = amount / 10;
    for (eng::Node* c : _allCoin) {
        if (_coinEndPos) c->setParent(_coinEndPos, true);
        tw.moveAnchored(*c, {0, 0}, 0.2f).setEase(eng::Ease::OutQuad);
        tw.scale(*c, {0, 0, 0}, 0.1f).setDelay(0.15f).onComplete([credited, perCoin] {
            Puzzles_UIManager* ui = Puzzles_UIManager::Instance;
            if (!ui) return;
            ui->setCoin(ui->Coin() + perCoin);
            *credited += perCoin;
        });
        co_await eng::seconds(0.075);
    }
    co_await eng::seconds(0.35);

    setCoin(Coin() + (amount - *credited));
    *credited = amount;
    co_await eng::seconds(0.25);
    show(_intrectablePanel, false);
}

void Puzzles_UIManager::NotEnoughCoinAnimation() {
    if (_notEnoughCoinTXT.empty()) return;
    eng::Node* m = _notEnoughCoinTXT.front();
    m->setLocalScale({0, 0, 0});
    m->setAnchoredPosition({0, -200});
    eng::Tweens& tw = engine().tweens();
    tw.killTarget(*m);
    m->setActive(true);
    tw.scale(*m, {1, 1, 0}, 0.15f).setEase(eng::Ease::OutBack).setId(kNotEnoughCoinTweenId);
    tw.moveAnchored(*m, {0, 100}, 0.75f).setDelay(0.1f).setId(kNotEnoughCoinTweenId).onComplete([m] {
        m->setActive(false);
    });
    _notEnoughCoinTXT.erase(_notEnoughCoinTXT.begin());
    _notEnoughCoinTXT.push_back(m);
}

void Puzzles_UIManager::MoreCoinBtnClick(bool isopen) {
    ui::buttonSound();
    if (!uiads::adsEnabled()) return;
    if (GameLevelManager::Instance) GameLevelManager::Instance->StopTutorial();
    show(_blackBgPanel, isopen);
    show(_getCoinPanel, isopen);
}

void Puzzles_UIManager::CliamCoinBtnClick() {
    ui::buttonSound();
    AdGate([] {
        if (Puzzles_UIManager* ui = Puzzles_UIManager::Instance) ui->engine().routines().start(ui->AfterCliamCoinBtnClick());
    });
}

eng::Routine Puzzles_UIManager::AfterCliamCoinBtnClick() {
    engine().routines().start(GetCoinAnimation(_freeCoinAmount, false));
    co_await eng::seconds(2.5);
    // The flight's blocker is gone before this: the player may have closed the panel
    // already and opened another pop-up, which now owns the dimmer.
    if (!_getCoinPanel || !_getCoinPanel->activeSelf()) co_return;
    show(_blackBgPanel, false);
    show(_getCoinPanel, false);
}

void Puzzles_UIManager::ClaimCoinInGetPuzzleBtnClick() {
    ui::buttonSound();
    AdGate([] {
        if (Puzzles_UIManager::Instance) Puzzles_UIManager::Instance->AfterClaimCoinInGetPuzzleBtnClick();
    });
}

void Puzzles_UIManager::AfterClaimCoinInGetPuzzleBtnClick() {
    engine().routines().start(GetCoinAnimation(_freeCoinAmount, true));
}

void Puzzles_UIManager::UnlockLevelBtnClick() {
    ui::buttonSound();
    if (!_currentGetPuzzle || !_currentGetPuzzle->_currentData) return;
    const std::int32_t price = _currentGetPuzzle->_currentData->_levelPrice;
    if (Coin() < price) {
        NotEnoughCoinAnimation();
        return;
    }
    _currentGetPuzzle->SetLevelLockUnlock(1);
    setCoin(Coin() - price);
    engine().routines().start(Unlockanimation());
}

eng::Routine Puzzles_UIManager::Unlockanimation() {
    show(_intrectablePanel, true);
    if (_getPuzzleLevelIMG)
        if (auto* shine = _getPuzzleLevelIMG->node().get<eng::ShineEffect>()) shine->play();
    if (_unlockLevelParticle) _unlockLevelParticle->play();
    co_await eng::seconds(2);
    show(_blackBgPanel, false);
    show(_getPuzzlePanel, false);
    show(_intrectablePanel, false);
}

void Puzzles_UIManager::CloseGetPuzzleBtnClick() {
    ui::buttonSound();
    show(_blackBgPanel, false);
    show(_getPuzzlePanel, false);
}

}  // namespace j36
