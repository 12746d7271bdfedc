/*
 * Turns the pointer into calls on one piece at a time. update() first lets the finished picture
 * and the UI claim a press, then asks pick() for the piece under it. That piece stays in
 * _movement, so drag and release reach it even after the pointer has moved off it.
 */
#include "game/board/game_manager_s.h"

#include "engine/app/engine.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_router.h"
#include "game/board/game_level_manager.h"
#include "game/board/game_player_movement.h"
#include "game/core/draw_order.h"

namespace j36 {

GameManagerS* GameManagerS::Instance = nullptr;

void GameManagerS::awake() { Instance = this; }

GameManagerS::~GameManagerS() {
    // Cleared only while the slot still points here, so a newer instance that has already awoken
    // stays registered.
    if (Instance == this) Instance = nullptr;
}

gamePlayerMovement* GameManagerS::pick(eng::Vec2 world) const {
    auto hits = engine().physics().overlapPointAll(world, _layer);
    gamePlayerMovement* chosen = nullptr;
    for (eng::BoxCollider* c : hits) {
        gamePlayerMovement* p = c->node().get<gamePlayerMovement>();
        if (!p) continue;
        // The topmost piece wins; the comparison is strict, so for orders 3, 7, 7 the first 7 is
        // kept.
        if (!chosen || p->drawOrder() > chosen->drawOrder()) chosen = p;
    }
    return chosen;
}

void GameManagerS::update() {
    if (GameLevelManager::Instance && GameLevelManager::Instance->events.finishedPictureShown.ask(false)) return;
    const eng::PointerState& ptr = engine().input().pointer();
    if (ptr.down) {
        const eng::UiRouter& ui = engine().ui();
        // Pop-ups, menus and blockers above the board, and buttons anywhere,
        // take the press for themselves.
        if (ui.pressSortingOrder() >= order::kOverlayOrder) return;
        if (ui.pressTarget() && ui.pressTarget()->getInParent<eng::Button>()) return;
        eng::Vec3 w = eng::Engine::screenToWorld(ptr.position);
        gamePlayerMovement* p = pick(w.xy());
        if (!p) return;
        _movement = p;
        p->MouseDown();
    } else if (ptr.held && _movement) {
        _movement->MouseDrag();
    } else if (ptr.up && _movement) {
        _movement->MouseUp();
        // With the piece forgotten, held frames do nothing until a new press picks one.
        _movement = nullptr;
    }
}

}  // namespace j36
