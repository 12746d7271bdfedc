/*
 * Checks on each update whether the level last passed to asked() still lacks its pieces, and
 * switches a note on or off to match. asked() leaves the level on the single Instance; update()
 * weighs it against the level's record, the asset fetcher and the board. buildPictureWait puts the
 * component on a host node and hides only the child note, so hiding the note doesn't deactivate
 * the component that must show it again.
 */
#include "game/ui/picture_wait.h"

#include <cmath>

#include "engine/app/engine.h"
#include "engine/net/asset_fetch.h"
#include "engine/scene/node.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/board/cutter.h"
#include "game/board/game_level_manager.h"
#include "game/data/level_data.h"
#include "game/data/levels.h"
#include "game/scene/scene_context.h"
#include "game/ui/theme.h"

namespace j36 {

namespace col = theme::color;

PictureWait* PictureWait::Instance = nullptr;

void PictureWait::asked(Levels* level) {
    if (Instance) Instance->asked_ = level;
}

void PictureWait::awake() { Instance = this; }

PictureWait::~PictureWait() {
    if (Instance == this) Instance = nullptr;
}

bool PictureWait::showing() const { return _note && _note->activeSelf(); }

void PictureWait::update() {
    bool waiting = false;
    if (asked_ && asked_->_currentData && _playPanel && _playPanel->activeInHierarchy()) {
        const LevelData& rec = *asked_->_currentData;
        // A sprite list shorter than the grid's piece count still counts as uncut.
        const bool cut = rec._allLevelSprite.size() == std::size_t(kGrid.pieces()) && rec._finalImage.valid();
        const GameLevelManager* board = GameLevelManager::Instance;
        const bool onBoard = board && board->_currentLevel == asked_;
        // Downloading, or (in the browser) being cut a few pieces a frame.
        const bool arriving = !engine().assets().ready(rec.picturePath) || (board && board->cutting(asked_));
        waiting = !cut && !rec.picturePath.empty() && arriving && !onBoard;
        // Forgetting the level here means later updates have nothing to check until asked() is
        // called again.
        if (onBoard) asked_ = nullptr;
    }
    if (!waiting) {
        if (showing()) _note->setActive(false);
        // -1 equals no dot count, so the next showing rewrites the label even at zero dots.
        dots_ = -1;
        return;
    }
    if (!showing()) _note->setActive(true);
    // Gives 0 to 3 dots, changing every 0.4 s: at 1.0 s, 2.5 truncates to 2; at 1.7 s, 4.25 wraps
    // to 0.
    const int dots = int(std::fmod(engine().clock().now() * 2.5, 4.0));
    if (dots != dots_ && _text) {
        dots_ = dots;
        _text->setText("Loading the picture" + std::string(std::size_t(dots), '.'));
    }
}

void buildPictureWait(SceneContext& ctx) {
    using namespace theme;
    eng::Node* parent = ctx.gamePlayPanel ? ctx.gamePlayPanel : ctx.gameUiCanvas;
    if (!parent) return;
    eng::Node& host = parent->createChild("PictureWait");
    host.stretch();
    PictureWait& w = host.add<PictureWait>();
    w._playPanel = ctx.gamePlayPanel;
    eng::Image& note = panel(host, "Note", {720, 130}, col::kSurface, 65);
    place(note.node(), {0.5f, 0.5f}, {0, 180}, {720, 130});
    note.raycastTarget = false;
    // Left alignment keeps the words still while dots are appended.
    eng::Text& t = label(note.node(), "Label", "Loading the picture", kBodySize - 4, col::kInkMuted, true,
                         eng::HAlign::Left);
    t.node().stretch(150, 0, 20, 0);
    icon(note.node(), "Icon", "image", 64, col::kPrimary).node().stretch(40, 0, 600, 0);
    w._note = &note.node();
    w._text = &t;
    note.node().setActive(false);
}

}  // namespace j36
