#include "game/ui/continue_strip.h"

#include <cmath>

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/store/store.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/data/levels.h"
#include "game/data/piece_counts.h"
#include "game/ui/card_view.h"
#include "game/ui/game_load_category_datas.h"
#include "game/ui/puzzles_ui_manager.h"
#include "game/ui/theme.h"
#include "game/ui/ui_calls.h"

namespace j36 {

namespace {

/// The count `levelName` was last loaded at: 36 without a key or with one that is no count.
int lastPiecesOf(eng::Store& store, const std::string& levelName) {
    const std::int32_t n = store.getInt(kLastPiecesPrefix + levelName, 36);
    return isPieceCount(n) ? n : 36;
}

/// Whether the strip offers `c` at `pieces`: a level that can be played and
/// still has something to do at that count.
bool worthContinuing(eng::Store& store, Levels& c, int pieces) {
    if (!c._currentData || c.lockShown()) return false;
    // The lock state is exactly "open" (a completed level is 2, a locked one 0).
    if (pieces == 36) return c.SetLevelLockUnlock() == 1;
    return !countCompleted(store, pieces, c._currentData->_levelName);
}

}  // namespace

void rememberLastPlayed(eng::Engine& e, const Levels* card, int pieces) {
    if (!card || !card->_currentData) return;
    const std::string& n = card->_currentData->_levelName;
    if (e.store().getString(kLastPlayedKey, "") != n) e.store().setString(kLastPlayedKey, n);
    if (lastPiecesOf(e.store(), n) != pieces) e.store().setInt(kLastPiecesPrefix + n, pieces);
}

void ContinueStrip::refresh() {
    card_ = nullptr;
    pieces_ = 36;
    eng::Store& store = engine().store();
    const std::string last = store.getString(kLastPlayedKey, "");
    GameLoadCategoryDatas* browser = GameLoadCategoryDatas::Instance;
    Levels* c = last.empty() || !browser ? nullptr : browser->cardNamed(last);
    if (!last.empty() && browser && !c && reportedMissing_ != last) {
        // Kept as it is (a pack may come back); said once a run.
        reportedMissing_ = last;
        eng::log::info(kLastPlayedKey + " names \"" + last + "\", which is no level now; no Continue strip");
    }
    const int pieces = c ? lastPiecesOf(store, last) : 36;
    if (c && worthContinuing(store, *c, pieces)) {
        card_ = c;
        pieces_ = pieces;
    }

    node().setActive(card_ != nullptr);
    if (list) list->stretch(0, listBottom, 0, listTop + (card_ ? height : 0.f));
    if (!card_) return;

    if (name) theme::setFittingText(*name, card_->_currentData->_levelName, name->node().size().x);
    const std::string progress = pieces_ == 36 ? card_->LevelData() : countProgress(store, pieces_, last);
    int placed = 0;
    for (char ch : progress)
        if (ch == '1') ++placed;
    // The same rounding as the cards' own percentage; above 36 the count too.
    const float p = float(placed) * 100.f / float(gridForPieces(pieces_).pieces());
    std::string line = std::to_string(int(std::nearbyint(p))) + "%";
    if (pieces_ != 36) line += " of " + std::to_string(pieces_) + " pieces";
    if (percent) percent->setText(line);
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
    if (!card_) return;
    if (pieces_ == 36) {
        card_->ClickOnPlayBtn();
    } else if (Puzzles_UIManager* ui = Puzzles_UIManager::Instance) {
        ui->StartGamePlayAt(card_, pieces_);
    }
}

}  // namespace j36
