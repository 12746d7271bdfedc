// Coins: the balance and its labels, the coin flight that credits earned
// coins, the not-enough-coins message, the get-coin panel and buying a level
// on the get-puzzle panel.
#include <algorithm>
#include <memory>

#include "engine/anim/tween.h"
#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/fx/effects.h"
#include "engine/scene/node.h"
#include "engine/store/store.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/ads/google_ads.h"
#include "game/board/game_level_manager.h"
#include "game/data/levels.h"
#include "game/data/project_id.h"
#include "game/data/stored_values.h"
#include "game/ui/puzzles_ui_manager.h"
#include "game/ui/theme.h"
#include "game/ui/ui_ads.h"
#include "game/ui/ui_calls.h"

namespace j36 {

std::int32_t Puzzles_UIManager::Coin() const {
    return readStoredInt(engine().store(), StoredKind::Coins, ProjectID::Coin, 0);
}

std::int32_t Puzzles_UIManager::PendingCoin() const {
    return readStoredInt(engine().store(), StoredKind::PendingCoins, ProjectID::PendingCoin, 0);
}

void Puzzles_UIManager::setPendingCoin(std::int32_t value) {
    engine().store().setInt(ProjectID::PendingCoin, std::max<std::int32_t>(value, 0));
}

void Puzzles_UIManager::CreditOwedCoins() {
    const std::int32_t owed = PendingCoin();
    if (owed <= 0) return;
    // Both writes land in this frame's one commit: the coins are either still
    // owed or credited, never both.
    setCoin(addClamped(Coin(), owed));
    setPendingCoin(0);
    eng::log::info("Credited " + std::to_string(owed) + " coins still owed by a win or a video");
}

void Puzzles_UIManager::setCoin(std::int32_t value) {
    engine().store().setInt(ProjectID::Coin, value);
    const std::string s = std::to_string(value);
    for (eng::Text* t :
         {coins_._topBar2CoinTXT, coins_._topBar1CoinTXT, win_._winLevelTotalCoinTXT, coins_._blackBgCoinTXT})
        if (t) t->setText(s);
}

eng::Routine Puzzles_UIManager::GetCoinAnimation(int amount, bool isgetpuzzle, bool owed) {
    // What the landing coins have added so far. The flight's last step adds
    // the rest of `amount` to the balance as it is then, so whatever else
    // changed the balance during the flight (another flight, a purchase) is
    // kept. Shared, because a coin's completion may outlive this routine.
    auto credited = std::make_shared<std::int32_t>(0);

    show(screens_._intrectablePanel, true);
    if (coins_._coinStartPos) coins_._coinStartPos->setAnchoredPosition({0, isgetpuzzle ? -400.f : 0.f});
    for (eng::Node* c : coins_._allCoin) {
        if (coins_._coinStartPos) c->setParent(coins_._coinStartPos, true);
        c->setActive(true);
        c->setAnchoredPosition({0, 0});
        c->setLocalScale({0, 0, 0});
    }
    co_await eng::endOfFrame();

    ui::coinSound();
    eng::Tweens& tw = engine().tweens();
    eng::Rng& rng = engine().rng();
    for (eng::Node* c : coins_._allCoin) {
        const float rx = rng.range(-125.f, 125.f);
        const float ry = rng.range(-125.f, 125.f);
        tw.scale(*c, {1, 1, 0}, 0.15f).setEase(eng::Ease::OutBounce);
        tw.moveAnchored(*c, {rx, ry}, 0.3f).setEase(eng::Ease::OutBack);
        co_await eng::seconds(0.05);
    }
    co_await eng::seconds(0.25);

    const std::int32_t perCoin = amount / 10;
    for (eng::Node* c : coins_._allCoin) {
        if (coins_._coinEndPos) c->setParent(coins_._coinEndPos, true);
        tw.moveAnchored(*c, {0, 0}, 0.2f).setEase(eng::Ease::OutQuad);
        tw.scale(*c, {0, 0, 0}, 0.1f).setDelay(0.15f).onComplete([credited, perCoin, owed] {
            Puzzles_UIManager* ui = Puzzles_UIManager::Instance;
            if (!ui) return;
            ui->setCoin(addClamped(ui->Coin(), perCoin));
            if (owed) ui->setPendingCoin(ui->PendingCoin() - perCoin);
            *credited += perCoin;
        });
        co_await eng::seconds(0.075);
    }
    co_await eng::seconds(0.35);

    const std::int32_t rest = amount - *credited;
    setCoin(addClamped(Coin(), rest));
    if (owed) setPendingCoin(PendingCoin() - rest);
    *credited = amount;
    co_await eng::seconds(0.25);
    show(screens_._intrectablePanel, false);
}

void Puzzles_UIManager::NotEnoughCoinAnimation() {
    if (coins_._notEnoughCoinTXT.empty()) return;
    eng::Node* m = coins_._notEnoughCoinTXT.front();
    m->setLocalScale({0, 0, 0});
    m->setAnchoredPosition({0, -200});
    eng::Tweens& tw = engine().tweens();
    tw.killTarget(*m);
    m->setActive(true);
    tw.scale(*m, {1, 1, 0}, 0.15f).setEase(eng::Ease::OutBack).setId(kNotEnoughCoinTweenId);
    tw.moveAnchored(*m, {0, 100}, 0.75f).setDelay(0.1f).setId(kNotEnoughCoinTweenId).onComplete([m] {
        m->setActive(false);
    });
    coins_._notEnoughCoinTXT.erase(coins_._notEnoughCoinTXT.begin());
    coins_._notEnoughCoinTXT.push_back(m);
}

void Puzzles_UIManager::ShowNote(const std::string& text, float startY) {
    if (screens_._noteTXT.empty()) return;
    // The oldest note goes first, as with the not-enough-coins messages.
    eng::Node* m = screens_._noteTXT.front();
    screens_._noteTXT.erase(screens_._noteTXT.begin());
    screens_._noteTXT.push_back(m);
    if (eng::Node* l = m->find("Label"))
        if (auto* t = l->get<eng::Text>()) {
            t->setText(text);
            // The pill hugs its text, within the screen.
            const float w = std::min(1000.f, t->preferredSize().x + 96.f);
            m->setSizeDelta({w, m->sizeDelta().y});
        }
    eng::Tweens& tw = engine().tweens();
    tw.killTarget(*m);
    m->setLocalScale({0, 0, 0});
    m->setAnchoredPosition({0, startY});
    m->setActive(true);
    tw.scale(*m, {1, 1, 0}, 0.15f).setEase(eng::Ease::OutBack).setId(kNoteTweenId);
    // A sentence needs longer to read than "Not enough coins": the same rise, slower.
    tw.moveAnchored(*m, {0, startY + 300}, 1.6f).setDelay(0.1f).setId(kNoteTweenId).onComplete([m] {
        m->setActive(false);
    });
}

void Puzzles_UIManager::AdGateOrNote(const std::function<void()>& followUp, const std::function<void()>& earned) {
    GoogleAds* ads = GoogleAds::instance;
    if (!ads || !ads->gateWouldShow()) {
        ShowNote(kNoVideoNote);
        return;
    }
    AdGate(followUp, earned);
}

void Puzzles_UIManager::VideoReward(int amount, std::function<void()> land) {
    struct Reward {
        bool owed = false, landed = false;
    };
    auto r = std::make_shared<Reward>();
    auto owe = [r, amount] {
        Puzzles_UIManager* ui = Puzzles_UIManager::Instance;
        if (r->owed || !ui) return;
        r->owed = true;
        ui->setPendingCoin(addClamped(ui->PendingCoin(), amount));
    };
    // The follow-up may run again (it stays stored in the ad controller): it lands once.
    AdGateOrNote(
        [r, owe, land = std::move(land)] {
            if (r->landed) return;
            r->landed = true;
            owe();
            if (land) land();
        },
        owe);
}

void Puzzles_UIManager::MoreCoinBtnClick(bool isopen) {
    ui::buttonSound();
    if (!uiads::adsEnabled()) return;
    if (GameLevelManager::Instance) GameLevelManager::Instance->StopTutorial();
    show(screens_._blackBgPanel, isopen);
    show(coins_._getCoinPanel, isopen);
}

void Puzzles_UIManager::CliamCoinBtnClick() {
    ui::buttonSound();
    VideoReward(coins_._freeCoinAmount, [] {
        if (Puzzles_UIManager* ui = Puzzles_UIManager::Instance)
            ui->engine().routines().start(ui->AfterCliamCoinBtnClick());
    });
}

eng::Routine Puzzles_UIManager::AfterCliamCoinBtnClick() {
    engine().routines().start(GetCoinAnimation(coins_._freeCoinAmount, false, /*owed=*/true));
    co_await eng::seconds(2.5);
    // The flight's blocker is gone before this: the player may have closed the panel
    // already and opened another pop-up, which now owns the dimmer.
    if (!coins_._getCoinPanel || !coins_._getCoinPanel->activeSelf()) co_return;
    show(screens_._blackBgPanel, false);
    show(coins_._getCoinPanel, false);
}

void Puzzles_UIManager::ClaimCoinInGetPuzzleBtnClick() {
    ui::buttonSound();
    VideoReward(coins_._freeCoinAmount, [] {
        if (Puzzles_UIManager::Instance) Puzzles_UIManager::Instance->AfterClaimCoinInGetPuzzleBtnClick();
    });
}

void Puzzles_UIManager::AfterClaimCoinInGetPuzzleBtnClick() {
    engine().routines().start(GetCoinAnimation(coins_._freeCoinAmount, true, /*owed=*/true));
}

void Puzzles_UIManager::UnlockLevelBtnClick() {
    ui::buttonSound();
    if (!getPuzzle_._currentGetPuzzle || !getPuzzle_._currentGetPuzzle->_currentData) return;
    const std::int32_t price = getPuzzle_._currentGetPuzzle->_currentData->_levelPrice;
    if (Coin() < price) {
        NotEnoughCoinAnimation();
        return;
    }
    getPuzzle_._currentGetPuzzle->SetLevelLockUnlock(1);
    setCoin(Coin() - price);
    showGetPuzzleBought(true);
    engine().routines().start(Unlockanimation());
}

void Puzzles_UIManager::showGetPuzzleBought(bool bought) {
    // The offer shows at once what was bought: no lock, no second purchase.
    if (!getPuzzle_._getPuzzlePanel) return;
    if (eng::Node* lock = getPuzzle_._getPuzzlePanel->find("Picture/Lock")) lock->setActive(!bought);
    eng::Node* b = getPuzzle_._getPuzzlePanel->find("UnlockButton");
    if (!b) return;
    if (auto* btn = b->get<eng::Button>()) btn->setInteractable(!bought);
    // A switched-off button alone reads as "cannot"; say "done" in the game's green.
    if (auto* lip = b->get<eng::Image>()) {
        if (!getPuzzle_._unlockLipColor) getPuzzle_._unlockLipColor = lip->color();
        lip->setColor(bought ? eng::Color::rgb8(26, 150, 92) : *getPuzzle_._unlockLipColor);
    }
    if (eng::Node* face = b->find("Face"))
        if (auto* img = face->get<eng::Image>()) img->setColor(bought ? theme::color::kSuccess : theme::color::kPrimary);
    if (eng::Node* l = b->find("Face/Label"))
        if (auto* t = l->get<eng::Text>()) t->setText(bought ? "Unlocked" : "Unlock");
    if (eng::Node* g = b->find("Face/Icon"))
        if (auto* t = g->get<eng::Text>()) t->setText(theme::glyph(bought ? "check" : "lock_open"));
}

eng::Routine Puzzles_UIManager::Unlockanimation() {
    show(screens_._intrectablePanel, true);
    if (getPuzzle_._getPuzzleLevelIMG)
        if (auto* shine = getPuzzle_._getPuzzleLevelIMG->node().get<eng::ShineEffect>()) shine->play();
    if (getPuzzle_._unlockLevelParticle) getPuzzle_._unlockLevelParticle->play();
    co_await eng::seconds(2);
    show(screens_._blackBgPanel, false);
    show(getPuzzle_._getPuzzlePanel, false);
    show(screens_._intrectablePanel, false);
}

void Puzzles_UIManager::CloseGetPuzzleBtnClick() {
    ui::buttonSound();
    show(screens_._blackBgPanel, false);
    show(getPuzzle_._getPuzzlePanel, false);
}

}  // namespace j36
