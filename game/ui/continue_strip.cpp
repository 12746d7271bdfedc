#include "game/ui/continue_strip.h"

#include <cmath>

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/store/store.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/data/levels.h"
#include "game/ui/card_view.h"
#include "game/ui/game_load_category_datas.h"
#include "game/ui/theme.h"
#include "game/ui/ui_calls.h"

namespace j36 {

void rememberLastPlayed(eng::Engine& e, const Levels* card) {
    if (!card || !card->_currentData) return;
    const std::string& n = card->_currentData->_levelName;
    if (e.store().getString(kLastPlayedKey, "") != n) e.store().setString(kLastPlayedKey, n);
}

void ContinueStrip::refresh() {
    card_ = nullptr;
    const std::string last = engine().store().getString(kLastPlayedKey, "");
    GameLoadCategoryDatas* browser = GameLoadCategoryDatas::Instance;
    Levels* c = last.empty() || !browser ? nullptr : browser->cardNamed(last);
    if (!last.empty() && browser && !c && reportedMissing_ != last) {
        // Kept as it is (a pack may come back); said once a run.
        reportedMissing_ = last;
        eng::log::info(kLastPlayedKey + " names \"" + last + "\", which is no level now; no Continue strip");
    }
    // Only a level that can be played and still has something to do: the
    // lock state is exactly "open" (a completed level is 2, a locked one 0).
    if (c && c->_currentData && c->SetLevelLockUnlock() == 1 && !c->lockShown()) card_ = c;

    node().setActive(card_ != nullptr);
    if (list) list->stretch(0, listBottom, 0, listTop + (card_ ? height : 0.f));
    if (!card_) return;

    if (name) theme::setFittingText(*name, card_->_currentData->_levelName, name->node().size().x);
    int placed = 0;
    for (char ch : card_->LevelData())
        if (ch == '1') ++placed;
    // The same rounding as the cards' own percentage.
    const float p = float(placed) * 100.f / float(kGrid.pieces());
    if (percent) percent->setText(std::to_string(int(std::nearbyint(p))) + "%");
    hasPicture_ = false;
    update();
}

void ContinueStrip::update() {
    // The card's picture may arrive a few frames after the strip shows.
    if (hasPicture_ || !card_ || !picture || !cardHasPicture(*card_)) return;
    picture->setSprite(card_->_imageOfLevel->sprite());
    picture->setColor(eng::Color::white());
    hasPicture_ = true;
}

bool ContinueStrip::wantsUpdate() const { return true; }

void ContinueStrip::ContinueBtnClick() {
    if (card_) card_->ClickOnPlayBtn();
}

}  // namespace j36
