#include "game/board/game_player_movement.h"

#include <algorithm>

#include "engine/anim/tween.h"
#include "engine/app/engine.h"
#include "engine/fx/effects.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/scene/canvas.h"
#include "engine/scene/node.h"
#include "engine/ui/scroll_view.h"
#include "game/board/board_calls.h"
#include "game/board/board_records.h"
#include "game/board/game_level_manager.h"
#include "game/board/game_manager_s.h"
#include "game/data/levels.h"

namespace j36 {

namespace {

eng::Vec3 pointerWorld(eng::Engine& e) { return eng::Engine::screenToWorld(e.input().pointer().position); }

/// A tray piece's scale at the board's count (a half on 6 x 6).
float trayPieceScale() { return GameLevelManager::Instance ? GameLevelManager::Instance->trayScale() : 0.5f; }

void setTrayScrolling(bool on) {
    GameManagerS* gm = GameManagerS::Instance;
    if (gm && gm->_scrollRect && gm->_scrollRect->horizontal() != on) gm->_scrollRect->setHorizontal(on);
}

/// An inner piece dropped on its own spot before a neighbour is placed does
/// not snap; a little bounce and a note tell the player it is the right spot
/// and why it stays loose. Only the scale moves: the piece keeps its place
/// and its joins.
void settleOnOwnTarget(eng::Engine& e, eng::Node& piece) {
    // The bounce carries the growth's identifier: a quick drop may land while
    // the piece still grows, and whatever stops the growth (the piece put back
    // into the tray at half size) must stop the bounce too.
    eng::Tweens& tw = e.tweens();
    tw.killId(kGrowTweenId);
    tw.scale(piece, {1.1f, 1.1f, 1}, 0.06f).setEase(eng::Ease::OutQuad).setId(kGrowTweenId).onComplete([&tw, &piece] {
        tw.scale(piece, {1, 1, 1}, 0.1f).setEase(eng::Ease::OutBack).setId(kGrowTweenId);
    });
    if (GameLevelManager::Instance) GameLevelManager::Instance->events.note.emit(kSettleNote, kSettleNoteY);
}

}  // namespace

int gamePlayerMovement::drawOrder() const { return _canvas ? _canvas->sortingOrder() : 0; }

void gamePlayerMovement::setDrawOrder(int order) {
    if (_canvas) _canvas->setSortingOrder(order);
}

eng::Vec2 gamePlayerMovement::trayColliderSize(eng::Vec2 s) {
    // Tray pieces are small: a press beside one should still take it. The
    // margin is the same on the screen at every count (a half-size piece's).
    const float m = 0.5f / trayPieceScale();
    return s.x > s.y ? eng::Vec2{s.x + 60.f * m, s.y + 110.f * m} : eng::Vec2{s.x + 120.f * m, s.y + 60.f * m};
}

void gamePlayerMovement::resetPress() {
    engine().tweens().killTarget(node());
    _isdown = _dragStart = _pickFromScroll = isInRectUp = _goingToTray = false;
    currentGroup.clear();
    connectedOffsets.clear();
    initialPositions.clear();
}

// Tests the pivot only, so a piece may hang over the edge and still be inside. Without a manager
// or a board rectangle the answer is outside, which sends a drop back.
bool gamePlayerMovement::insideBoard() const {
    GameManagerS* gm = GameManagerS::Instance;
    return gm && gm->_withinRect && gm->_withinRect->containsWorldPoint(node().worldPosition());
}

// --- press, move, release ------------------------------------------------------------

void gamePlayerMovement::MouseDown() {
    if (_isSet) return;
    GameManagerS* gm = GameManagerS::Instance;
    connectedOffsets.clear();
    initialPositions.clear();
    _isdown = true;
    _mousePos = pointerWorld(engine());
    const eng::Vec3 me = node().worldPosition();
    // Keeps the grabbed point under the pointer. A piece at (2, 1) pressed at (1.5, 1.2) gives
    // (0.5, -0.2), so a pointer at (3, 3) later puts it at (3.5, 2.8).
    _initialOffset = me.xy() - _mousePos.xy();
    _scrollrectpos = gm && gm->_scrollBarContainer ? gm->_scrollBarContainer->worldPosition().xy() : eng::Vec2{};
    currentGroup.clear();
    // Must run before the offsets are taken, since the loop below goes over the group it fills.
    // The piece itself is in that group, with offset zero.
    FindConnectedGroup(this);
    for (gamePlayerMovement* m : currentGroup) connectedOffsets.set(m, m->node().worldPosition().xy() - me.xy());
    scratch_.clear();
    // These positions are what ResetAllConnectedPlayers restores if the drop falls outside the
    // board.
    StoreInitialPositions(this, scratch_);
}

void gamePlayerMovement::MouseDrag() {
    if (_isSet || !_isdown) return;
    GameManagerS* gm = GameManagerS::Instance;
    if (!gm) return;
    eng::Node& me = node();
    if (gm->_scrollBarContainer) {
        eng::Vec3 content = gm->_scrollBarContainer->worldPosition();
        // A tray that has moved this far means the player is scrolling, not picking. The press
        // stays dropped until the next MouseDown; _dragStart is left alone, so a drag already
        // under way still ends in MouseUp.
        if (eng::distance(content, eng::Vec3{_scrollrectpos.x, _scrollrectpos.y, 0}) > kScrollCancelDistance) {
            _isdown = false;
            return;
        }
    }
    const eng::Vec3 p = pointerWorld(engine());
    const eng::Node* tray = gm->_scrollRect ? &gm->_scrollRect->node() : nullptr;
    const bool overTray = tray && tray->containsWorldPoint(p);

    // The frame that starts a drag only prepares it; from the next call on, the piece follows the
    // pointer here.
    if (_dragStart) {
        eng::Vec2 to{p.x + _initialOffset.x, p.y + _initialOffset.y};
        me.setWorldPosition({to.x, to.y, 0});
        scratch_.clear();
        MoveConnectedPlayers(to, scratch_);
        // Only a piece without joins can go back this way; a joined group dragged over the tray
        // stays on the board.
        if (overTray && _conttectedPlayer.empty()) returnToTrayDuringDrag();
        return;
    }
    GameLevelManager* board = GameLevelManager::Instance;
    // The parent tells where the piece is picked from. A tray piece starts its drag only once the
    // pointer leaves the tray, so movement within the tray remains free for scrolling.
    if (me.parent() == gm->_scrollBarContainer) {
        if (!overTray) {
            StartDraging(true);
            // Read before setParent, because leaving the tray content changes the sibling index.
            // MouseUp uses it to return the piece to the same slot.
            ChildIndex = me.siblingIndex();
            engine().tweens().scale(me, {1, 1, 1}, 0.2f).setId(kGrowTweenId);
            me.setParent(gm->_setPlayerParent, true);
            if (board) board->SetSortingOrder();
            setTrayScrolling(false);
        }
    } else {
        StartDraging(false);
        scratch_.clear();
        CollectAllConnectedPlayers(this, scratch_);
        // The rest of the group moves to the end first and the held piece after it, so the held
        // piece finishes as the last sibling. The sorting must follow both steps.
        for (gamePlayerMovement* m : scratch_)
            if (m != this) m->node().setAsLastSibling();
        me.setAsLastSibling();
        if (board) board->SetSortingOrder();
    }
    // Rewritten on each frame until the drag starts, so it ends up holding the place from which
    // the piece was dragged.
    _startPos = me.worldPosition().xy();
}

void gamePlayerMovement::StartDraging(bool istrue) {
    _dragStart = true;
    _pickFromScroll = istrue;
    playDragStartSound();
    if (GameLevelManager::Instance) GameLevelManager::Instance->TutorialDragStarted();
}

void gamePlayerMovement::returnToTrayDuringDrag() {
    GameManagerS* gm = GameManagerS::Instance;
    engine().tweens().killId(kGrowTweenId);
    _isdown = false;
    _dragStart = false;
    isInRectUp = true;
    node().setParent(gm->_scrollBarContainer, true);
    SetChildAsVisible();
    // A piece that lay loose on the board is back in the tray: the kept board must say so.
    if (!_pickFromScroll && BoardRecords::Instance) BoardRecords::Instance->onBackToTray(*this);
    if (GameLevelManager::Instance) GameLevelManager::Instance->SetSortingOrder();
    node().setLocalScale(trayPieceScale());
    if (_collider) _collider->setSize(trayColliderSize(node().size()));
}

// Returns an index, not a count: the first tray child whose pivot lies in the viewport, or -1 when
// there is none or the tray is not there.
int gamePlayerMovement::GetVisibleChildCount() const {
    GameManagerS* gm = GameManagerS::Instance;
    if (!gm || !gm->_scrollBarContainer || !gm->_scrollRect) return -1;
    const eng::Node* view = gm->_scrollRect->viewport();
    const auto& kids = gm->_scrollBarContainer->children();
    for (std::size_t i = 0; i < kids.size(); ++i)
        if (view->containsWorldPoint(kids[i]->worldPosition())) return int(i);
    return -1;
}

void gamePlayerMovement::SetChildAsVisible() {
    int i = GetVisibleChildCount();
    // Puts the piece just behind the first visible one, where the player can see it: index 4 gives
    // slot 5, and -1 gives slot 0.
    node().setSiblingIndex(i == -1 ? 0 : i + 1);
}

void gamePlayerMovement::MouseUp() {
    GameLevelManager* board = GameLevelManager::Instance;
    // Whichever way the release ends, a tutorial still running shows its hand again.
    struct TutorialBack {
        GameLevelManager* b;
        ~TutorialBack() {
            if (b) b->TutorialDragEnded();
        }
    } tutorialBack{board};
    if (isInRectUp) {
        setTrayScrolling(true);
        isInRectUp = false;
    }
    eng::Node& me = node();
    const eng::Vec2 s = me.size();
    if (_isSet || !_dragStart) return;
    _dragStart = false;
    setTrayScrolling(true);

    if (CheckAndResetOutOfBounds()) {
        engine().tweens().move(me, {_startPos.x, _startPos.y, 0}, 0.1f);
        if (_collider) _collider->setSize(s);
        if (_pickFromScroll) {
            engine().tweens().killId(kGrowTweenId);
            // A board stored meanwhile (another drop) has this piece in the tray, where it is going.
            _goingToTray = true;
            const float ts = trayPieceScale();
            engine().tweens().scale(me, {ts, ts, ts}, 0.1f).onComplete([this] {
                _goingToTray = false;
                // The piece may have been placed (hint) or the level reloaded
                // in the meantime; only a piece still loose goes back.
                GameManagerS* g = GameManagerS::Instance;
                if (_isSet || !g || node().parent() != g->_setPlayerParent) return;
                node().setParent(g->_scrollBarContainer, true);
                node().setSiblingIndex(ChildIndex);
                if (GameLevelManager::Instance) GameLevelManager::Instance->SetSortingOrder();
            });
        }
    } else {
        // Logged before it lands: the landing may win the level, and the
        // winning solve must hold its last drop.
        BoardRecords* records = BoardRecords::Instance;
        if (records) records->onDrop(*this);
        Land();
        if (records) records->afterDrop();
    }
    if (board) board->SetSortingOrder();
}

void gamePlayerMovement::Land() {
    GameLevelManager* board = GameLevelManager::Instance;
    eng::Node& me = node();
    _isSet = true;  // provisional: the win check of a snap counts this piece
    bool a = false;
    for (gamePlayerMovement* n : _aroundPlayer)
        if (n->_isSet) a = true;
    if (_collider) _collider->setSize(me.size());
    if (board) board->CheckDragPlayerOverlaping();
    PlayerSet group;
    CollectAllConnectedPlayers(this, group);
    SetConnectedPlayer(group.items());
    if (board) board->CheckDragPlayerOverlaping();
    const bool onTarget = _targettrans && _targettrans->containsWorldPoint(me.worldPosition());
    const bool replay = board && board->replaying();
    if (onTarget && (a || _isBorderPlayer)) {
        if (board && !replay) board->StopTutorial();  // the first real snap ends the tutorial
        // The draw order follows once the whole group lies on its targets: it
        // depends only on the board's child order and on which pieces are
        // placed, which come out the same as when sorting after every piece.
        placeOnTarget(false);
        playMoveSound();
        PlayerSet placed;
        CollectAllConnectedPlayers(this, placed);
        for (gamePlayerMovement* m : placed) {
            if (m == this) continue;
            if (!m->_isSet && m->_shine) m->_shine->play();
            m->_isSet = true;
            m->placeOnTarget(false);
        }
        if (board) board->SetSortingOrder();
        if (_shine) _shine->play();
        if (board) board->events.piecePlaced.emit(me.worldPosition());
    } else {
        _isSet = false;
        if (onTarget && !replay) settleOnOwnTarget(engine(), me);
    }
}

void gamePlayerMovement::placeOnTarget(bool isstarting) {
    GameLevelManager* board = GameLevelManager::Instance;
    eng::Node& me = node();
    me.setAsFirstSibling();
    if (_targettrans) me.setWorldPosition(_targettrans->worldPosition());
    if (board) {
        // A replay rebuilds a board the store already holds as won: it only looks.
        board->CheckWinCondition(isstarting || board->replaying());
        if (board->_currentLevel && !board->replaying()) board->markPlaced(IndexOfPlayer);
    }
}

void gamePlayerMovement::SetPlayer(bool isstarting) {
    placeOnTarget(isstarting);
    if (GameLevelManager::Instance) GameLevelManager::Instance->SetSortingOrder();
}

void gamePlayerMovement::SetAutoPlayer(bool isstaring) {
    GameManagerS* gm = GameManagerS::Instance;
    // A piece sent back from a drop may still be moving and shrinking; those
    // tweens would carry it off its target.
    engine().tweens().killTarget(node());
    _isSet = true;
    // Started after killTarget, which would otherwise stop this tween as well.
    engine().tweens().scale(node(), {1, 1, 1}, 0.02f);
    if (gm && gm->_setPlayerParent && node().parent() != gm->_setPlayerParent) node().setParent(gm->_setPlayerParent, true);
    SetPlayer(isstaring);
}

// --- groups --------------------------------------------------------------------------

void gamePlayerMovement::FindConnectedGroup(gamePlayerMovement* player) {
    // Walks the joins breadth first, by index because push_back may move the queue's storage. A
    // piece can be queued twice: with 0, 1, 6 and 7 joined in a square, both 1 and 6 queue 7, and
    // the second entry is skipped. Adds to currentGroup without clearing it.
    PlayerSet seen;
    std::vector<gamePlayerMovement*> queue{player};
    for (std::size_t head = 0; head < queue.size(); ++head) {
        gamePlayerMovement* p = queue[head];
        if (seen.contains(p)) continue;
        seen.add(p);
        currentGroup.add(p);
        for (gamePlayerMovement* q : p->_conttectedPlayer)
            if (!seen.contains(q)) queue.push_back(q);
    }
}

// The visited set ends the walk where joins form a ring. It must arrive empty, or pieces already
// in it are passed over along with their joins.
void gamePlayerMovement::StoreInitialPositions(gamePlayerMovement* player, PlayerSet& visited) {
    if (!visited.add(player)) return;
    initialPositions.set(player, player->node().worldPosition());
    for (gamePlayerMovement* q : player->_conttectedPlayer) StoreInitialPositions(q, visited);
}

// Places pieces from the offsets taken at the press, not from their last positions, so rounding
// errors do not add up over a long drag.
void gamePlayerMovement::MoveConnectedPlayers(eng::Vec2 parentPosition, PlayerSet&) {
    for (gamePlayerMovement* m : currentGroup)
        if (const eng::Vec2* off = connectedOffsets.find(m))
            m->node().setWorldPosition({parentPosition.x + off->x, parentPosition.y + off->y, 0});
}

// The set is both the guard against rings and the result: it ends up holding the start piece
// first, then the pieces reachable from it.
void gamePlayerMovement::CollectAllConnectedPlayers(gamePlayerMovement* startPlayer, PlayerSet& visited) {
    if (!visited.add(startPlayer)) return;
    for (gamePlayerMovement* q : startPlayer->_conttectedPlayer) CollectAllConnectedPlayers(q, visited);
}

// Aligns the group to its member with the lowest index, which need not be the dropped one. The
// list is a copy, so sorting leaves the caller's set alone.
void gamePlayerMovement::SetConnectedPlayer(std::vector<gamePlayerMovement*> list) {
    std::sort(list.begin(), list.end(),
              [](const gamePlayerMovement* a, const gamePlayerMovement* b) { return a->IndexOfPlayer < b->IndexOfPlayer; });
    if (list.size() < 2) return;
    gamePlayerMovement* first = list[0];
    for (std::size_t i = 1; i < list.size(); ++i) {
        gamePlayerMovement* item = list[i];
        item->node().setSiblingIndex(first->node().siblingIndex() + int(i));
        if (!first->_targettrans || !item->_targettrans) continue;
        // Gives the pieces the same spacing as their targets. With the first piece at (3, 2) and
        // targets at (0, 0) and (1.6, 0), the other piece goes to (4.6, 2).
        item->node().setWorldPosition(first->node().worldPosition() -
                                      (first->_targettrans->worldPosition() - item->_targettrans->worldPosition()));
    }
}

// True means the drop was refused and the positions are already restored. One member outside is
// enough to send the whole group back.
bool gamePlayerMovement::CheckAndResetOutOfBounds() {
    scratch_.clear();
    if (insideBoard() && !CheckConnectedPlayersOutOfBounds(this, scratch_)) return false;
    ResetAllConnectedPlayers();
    return true;
}

bool gamePlayerMovement::CheckConnectedPlayersOutOfBounds(gamePlayerMovement* player, PlayerSet& visited) {
    // A piece met before adds nothing new, so false here means only that this branch found no
    // piece outside.
    if (!visited.add(player)) return false;
    if (!player->insideBoard()) return true;
    for (gamePlayerMovement* q : player->_conttectedPlayer)
        if (CheckConnectedPlayersOutOfBounds(q, visited)) return true;
    return false;
}

void gamePlayerMovement::ResetAllConnectedPlayers() {
    PlayerSet group;
    CollectAllConnectedPlayers(this, group);
    for (gamePlayerMovement* m : group)
        if (const eng::Vec3* at = initialPositions.find(m)) m->node().setWorldPosition(*at);
}

}  // namespace j36
