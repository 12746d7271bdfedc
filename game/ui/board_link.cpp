/*
 * Ties one screens object to the board's events and the cards' shared events, with the object's
 * address as the key that both subscribes and unsubscribes it. The handlers capture nothing: they
 * get that address back as an untyped pointer and cast it, so it must stay valid until the
 * matching stop call.
 */
#include "game/ui/board_link.h"

#include "engine/scene/node.h"
#include "engine/ui/image.h"
#include "game/board/game_level_manager.h"
#include "game/data/levels.h"
#include "game/ui/puzzles_ui_manager.h"
#include "game/ui/ui_calls.h"

namespace j36 {

namespace {

// The cast holds only because the answers below are registered with the address of a
// Puzzles_UIManager.
const Puzzles_UIManager& screens(const void* ui) { return *static_cast<const Puzzles_UIManager*>(ui); }

}  // namespace

void listenToBoard(Puzzles_UIManager& ui) {
    // Without a board only the card handlers are connected; a board created later is not picked up
    // by itself.
    if (GameLevelManager* board = GameLevelManager::Instance) {
        BoardEvents& e = board->events;
        e.levelLoaded.subscribe<&Puzzles_UIManager::ResetAllBtnOnLeveStart>(ui);
        // A lambda, because ResetBorderBtn needs an argument that the event does not supply.
        e.borderComplete.subscribe(&ui, [](void* u) { static_cast<Puzzles_UIManager*>(u)->ResetBorderBtn(false); });
        e.shownComplete.subscribe<&Puzzles_UIManager::ResetBtnForCompletedLevel>(ui);
        e.won.subscribe<&Puzzles_UIManager::GameWin>(ui);
        e.piecePlaced.subscribe<&Puzzles_UIManager::PlayPutParticle>(ui);
        e.note.subscribe<&Puzzles_UIManager::ShowNote>(ui);
        e.finishedPictureShown.answer(&ui, [](const void* u) { return screens(u).tools()._eyeView; });
        e.playScreenShown.answer(&ui, [](const void* u) { return screens(u).levelShown(); });
    }
    // A card's button handler: the button sound first, then the screen it opens.
    CardEvents& cards = Levels::events();
    cards.playPressed.subscribe(&ui, [](void* u, Levels* card) {
        ui::buttonSound();
        static_cast<Puzzles_UIManager*>(u)->StartGamePlay(card);
    });
    cards.lockedPressed.subscribe(&ui, [](void* u, Levels* card) {
        ui::buttonSound();
        static_cast<Puzzles_UIManager*>(u)->LockLevelClick(card);
    });
}

void stopListeningToBoard(Puzzles_UIManager& ui) {
    // The board may already be gone here, while the card events are reached without it and are
    // released either way.
    if (GameLevelManager* board = GameLevelManager::Instance) board->events.unsubscribe(&ui);
    Levels::events().playPressed.unsubscribe(&ui);
    Levels::events().lockedPressed.unsubscribe(&ui);
}

}  // namespace j36
