#include "game/board/board_records.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/tween.h"
#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/scene/node.h"
#include "engine/store/store.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/board/game_level_manager.h"
#include "game/board/game_manager_s.h"
#include "game/board/game_player_movement.h"
#include "game/data/levels.h"
#include "game/data/piece_counts.h"

namespace j36 {

BoardRecords* BoardRecords::Instance = nullptr;

void BoardRecords::awake() { Instance = this; }

BoardRecords::~BoardRecords() {
    // Only the current holder clears the slot, so a component that has already replaced this one
    // stays reachable.
    if (Instance == this) Instance = nullptr;
}

namespace {

const std::string& nameOf(const Levels& l) {
    // Static, so that the reference returned for a level without data stays valid after the call.
    static const std::string none;
    return l._currentData ? l._currentData->_levelName : none;
}

eng::Node* boardNode() {
    GameManagerS* gm = GameManagerS::Instance;
    return gm ? gm->_setPlayerParent : nullptr;
}

int placedCount(const GameLevelManager& glm) {
    int n = 0;
    for (const gamePlayerMovement* p : glm._player)
        if (p->_isSet) ++n;
    return n;
}

/// Out of the tray onto the board at full size, the way a drag takes it.
void takeOutOfTray(gamePlayerMovement& p) {
    GameManagerS* gm = GameManagerS::Instance;
    eng::Node* board = boardNode();
    if (!gm || !board || p.node().parent() == board) return;
    // Read before the reparenting, which changes the sibling index. A piece already on the board
    // never gets here, so its remembered index is left alone.
    p.ChildIndex = p.node().siblingIndex();
    p.node().setParent(board, true);
    p.node().setLocalScale(1.f);
}

}  // namespace

// --- stored values ----------------------------------------------------------------------

std::string BoardRecords::boardKey(const Levels& l, int pieces) {
    return pieces == kGrid.pieces() ? "board." + nameOf(l) : countKey(pieces, "board", nameOf(l));
}
std::string BoardRecords::bestKey(const Levels& l, int pieces) {
    return pieces == kGrid.pieces() ? "best." + nameOf(l) : countKey(pieces, "best", nameOf(l));
}
std::string BoardRecords::solveKey(const Levels& l, int pieces) {
    return pieces == kGrid.pieces() ? "solve." + nameOf(l) : countKey(pieces, "solve", nameOf(l));
}

double BoardRecords::bestTime(const Levels& l, int pieces) {
    const std::int32_t tenths = l.engine().store().getInt(bestKey(l, pieces), -1);
    return tenths < 0 ? -1.0 : double(tenths) / 10.0;
}

std::optional<Solve> BoardRecords::solveOf(const Levels& l, int pieces) {
    const std::string text = l.engine().store().getString(solveKey(l, pieces), "");
    if (text.empty()) return std::nullopt;
    std::optional<Solve> s = decodeSolve(text, gridForPieces(pieces));
    if (!s) eng::log::error("Level " + nameOf(l) + ": its kept solve could not be read");
    return s;
}

// --- the board ----------------------------------------------------------------------------

void BoardRecords::freshState(Levels& l) {
    state_ = BoardState{};
    forgetLogText();
    GameLevelManager* glm = GameLevelManager::Instance;
    std::string placed = glm && glm->_currentLevel == &l ? glm->placedString() : l.LevelData();
    for (char& c : placed) c = c == '1' ? '1' : '0';
    state_.start = placed;
}

void BoardRecords::onLevelLoaded(Levels& l) {
    // Straight from one level to another: the time spent on the first is kept
    // (its pieces were kept at its last drop).
    GameLevelManager* glm = GameLevelManager::Instance;
    const int pieces = glm ? glm->pieceCount() : kGrid.pieces();
    if (level_ && (level_ != &l || pieces_ != pieces) && unsaved_ > 0 && !won_) write(*level_);
    level_ = &l;
    pieces_ = pieces;
    won_ = false;
    logFull_ = false;
    borderLogged_ = false;
    unsaved_ = 0;
    lastWin_ = WinRecord{};
    const std::string text = engine().store().getString(boardKey(l, pieces_), "");
    if (text.empty()) {
        freshState(l);
        return;
    }
    std::optional<BoardState> s = decodeBoardState(text, gridForPieces(pieces_));
    if (!s || !applyState(*s)) {
        eng::log::error("Level " + nameOf(l) + ": the kept board could not be used; its loose pieces stay in the tray");
        freshState(l);
        return;
    }
    state_ = std::move(*s);
    forgetLogText();
    logFull_ = int(state_.log.size()) >= kMaxLoggedDrops;
    // A load always ends the border-only view; a log that left it on says so.
    for (const Drop& d : state_.log)
        if (d.border) borderLogged_ = d.index == 1;
    onBorderView(false);
}

bool BoardRecords::applyState(const BoardState& s) {
    GameLevelManager* glm = GameLevelManager::Instance;
    eng::Node* board = boardNode();
    const int count = glm ? glm->pieceCount() : 0;
    if (!glm || !board || glm->_player.size() != std::size_t(count) || count != pieces_ || !level_ ||
        s.start.size() != std::size_t(count))
        return false;
    // Check everything before moving anything: a state that does not fit
    // leaves the freshly loaded board as it is.
    const std::string progress = glm->placedString();
    for (int k = 0; k < count; ++k)
        if (s.start[std::size_t(k)] == '1' && progress[std::size_t(k)] != '1') return false;
    bool onBoard[Grid::kMaxPieces] = {};
    for (int k = 0; k < count; ++k) onBoard[k] = glm->_player[std::size_t(k)]->_isSet;
    for (const LoosePiece& lp : s.loose) {
        if (glm->_player[std::size_t(lp.index)]->_isSet) return false;
        onBoard[lp.index] = true;
    }
    for (const auto& [a, b] : s.joins)
        if (!onBoard[a] || !onBoard[b]) return false;
    GameManagerS* gm = GameManagerS::Instance;
    for (const LoosePiece& lp : s.loose)
        if (!gm || !gm->_withinRect || !gm->_withinRect->containsWorldPoint(board->localToWorld({lp.x, lp.y})))
            return false;

    for (const LoosePiece& lp : s.loose) {
        gamePlayerMovement& p = *glm->_player[std::size_t(lp.index)];
        takeOutOfTray(p);
        p.node().setAsLastSibling();
        p.node().setLocalPosition({lp.x, lp.y, 0});
        if (p._collider) p._collider->setSize(p.node().size());
    }
    for (const auto& [a, b] : s.joins) {
        gamePlayerMovement* pa = glm->_player[std::size_t(a)];
        gamePlayerMovement* pb = glm->_player[std::size_t(b)];
        if (std::find(pa->_conttectedPlayer.begin(), pa->_conttectedPlayer.end(), pb) == pa->_conttectedPlayer.end()) {
            pa->_conttectedPlayer.push_back(pb);
            pb->_conttectedPlayer.push_back(pa);
        }
    }
    glm->SetSortingOrder();
    return true;
}

void BoardRecords::onRetry(Levels& l) {
    GameLevelManager* glm = GameLevelManager::Instance;
    engine().store().setString(boardKey(l, glm ? glm->pieceCount() : kGrid.pieces()), "");
    if (level_ == &l) {
        state_ = BoardState{};
        forgetLogText();
    }
}

void BoardRecords::logEntry(const Drop& d) {
    if (logFull_) return;
    if (int(state_.log.size()) >= kMaxLoggedDrops) {
        // A solve this long is not kept for replay; the board itself still is.
        logFull_ = true;
        state_.log.clear();
        forgetLogText();
        return;
    }
    state_.log.push_back(d);
}

void BoardRecords::onDrop(gamePlayerMovement& p) {
    if (replay_.active || !level_) return;
    Drop d;
    d.index = p.IndexOfPlayer;
    const eng::Vec3 at = p.node().localPosition();
    d.x = at.x;
    d.y = at.y;
    const float s = p.node().localScale().x;
    // Only a scale between 0 and 1 is kept: a piece let go at 0.5 records 0.5, while 0 or 1.2
    // records 1.
    d.scale = s > 0.f && s < 1.f ? s : 1.f;
    // Times are kept in tenths of a second: 12.34 becomes 12.3.
    d.time = std::round(state_.seconds * 10.0) / 10.0;
    // Counted apart from the log, so the count goes on after the log is full. Hints and returns to
    // the tray do not raise it.
    ++state_.drops;
    logEntry(d);
}

void BoardRecords::onHint(gamePlayerMovement& p) {
    if (replay_.active || !level_) return;
    Drop d;
    d.index = p.IndexOfPlayer;
    d.hint = true;
    d.time = std::round(state_.seconds * 10.0) / 10.0;
    logEntry(d);
}

void BoardRecords::onBackToTray(gamePlayerMovement& p) {
    if (replay_.active || !level_) return;
    // Logged as a drop outside the board's reach: the replay sends it back too.
    Drop d;
    d.index = p.IndexOfPlayer;
    d.tray = true;
    d.time = std::round(state_.seconds * 10.0) / 10.0;
    logEntry(d);
    snapshot();
    save();
}

void BoardRecords::onBorderView(bool on) {
    // Repeated calls with the same value add nothing; only a change is logged, with index 1 for on
    // and 0 for off instead of a piece number.
    if (replay_.active || !level_ || won_ || on == borderLogged_) return;
    borderLogged_ = on;
    Drop d;
    d.border = true;
    d.index = on ? 1 : 0;
    d.time = std::round(state_.seconds * 10.0) / 10.0;
    logEntry(d);
}

void BoardRecords::afterDrop() {
    if (replay_.active || !level_ || won_) return;
    snapshot();
    save();
}

void BoardRecords::snapshot() {
    GameLevelManager* glm = GameLevelManager::Instance;
    eng::Node* board = boardNode();
    if (!glm || !board) return;
    state_.loose.clear();
    state_.joins.clear();
    for (eng::Node* child : board->children()) {
        gamePlayerMovement* p = child->get<gamePlayerMovement>();
        // A piece flying back into the tray is stored where it is going.
        if (!p || p->_isSet || p->_goingToTray) continue;
        const eng::Vec3 at = child->localPosition();
        state_.loose.push_back({p->IndexOfPlayer, at.x, at.y});
    }
    for (const gamePlayerMovement* p : glm->_player)
        for (const gamePlayerMovement* q : p->_conttectedPlayer)
            if (p->IndexOfPlayer < q->IndexOfPlayer && gridNeighbours(p->IndexOfPlayer, q->IndexOfPlayer))
                state_.joins.push_back({p->IndexOfPlayer, q->IndexOfPlayer});
}

void BoardRecords::save() {
    GameLevelManager* glm = GameLevelManager::Instance;
    // Refuses when the manager has moved to another level, since the state still belongs to
    // level_, and after a win, since that would bring back the board text onWin cleared.
    if (!glm || !level_ || won_ || replay_.active || glm->_currentLevel != level_) return;
    write(*level_);
}

void BoardRecords::forgetLogText() {
    logText_.clear();
    logDrops_ = 0;
}

void BoardRecords::appendDropText(const Drop& d, std::string& out) {
    // A board of this one drop: its text ends in the drop's.
    dropBoard_.log.assign(1, d);
    encodeBoardState(dropBoard_, dropText_);
    out.append(dropText_, dropText_.rfind('|') + 1);
}

void BoardRecords::write(Levels& l) {
    state_.seconds = std::round(state_.seconds * 10.0) / 10.0;
    // Written every few seconds of play: the key and the text keep their room.
    if (pieces_ == kGrid.pieces()) {
        saveKey_.assign("board.");
        saveKey_ += nameOf(l);
    } else {
        saveKey_ = boardKey(l, pieces_);
    }
    // The log is the text's last field and only grows between its resets: its
    // text grows with it, a drop at a time, instead of being written afresh.
    if (logDrops_ > state_.log.size() || (logDrops_ > 0 && !(state_.log[logDrops_ - 1] == lastLogged_))) forgetLogText();
    for (; logDrops_ < state_.log.size(); ++logDrops_) {
        if (logDrops_ > 0) logText_ += ';';
        appendDropText(state_.log[logDrops_], logText_);
    }
    if (logDrops_ > 0) lastLogged_ = state_.log[logDrops_ - 1];
    std::vector<Drop> log;
    log.swap(state_.log);
    encodeBoardState(state_, saveText_);
    log.swap(state_.log);
    saveText_ += logText_;
    engine().store().setString(saveKey_, saveText_);
    unsaved_ = 0;
}

void BoardRecords::onWin() {
    if (replay_.active || !level_ || won_) return;
    won_ = true;
    Levels& l = *level_;
    const double t = std::round(state_.seconds * 10.0) / 10.0;
    WinRecord w;
    w.seconds = t;
    w.drops = state_.drops;
    w.previous = bestTime(l, pieces_);
    w.newBest = w.previous < 0 || t < w.previous;
    w.best = w.newBest ? t : w.previous;
    eng::Store& store = engine().store();
    if (w.newBest) store.setInt(bestKey(l, pieces_), std::int32_t(std::lround(t * 10.0)));
    if (!logFull_) {
        Solve s;
        s.seconds = t;
        s.drops = state_.drops;
        s.start = state_.start;
        s.log = state_.log;
        store.setString(solveKey(l, pieces_), encodeSolve(s));
    }
    store.setString(boardKey(l, pieces_), "");
    lastWin_ = w;
}

bool BoardRecords::counting() const {
    GameLevelManager* glm = GameLevelManager::Instance;
    if (!level_ || won_ || replay_.active || !glm || glm->_currentLevel != level_) return false;
    if (!glm->events.playScreenShown.ask(false)) return false;
    if (!engine().input().inFront()) return false;
    return placedCount(*glm) < glm->pieceCount();
}

void BoardRecords::update() {
    const bool on = counting();
    // The clock counts real time: the frames, and the time the app slept
    // between them while nothing moved (which moves the engine clock on
    // without a frame). The time since the last frame belongs to the state
    // that frame left; a frame that starts the count adds its own step.
    const double now = engine().clock().now();
    const double since = now - lastNow_;
    lastNow_ = now;
    if (on) {
        const double dt = wasCounting_ ? since : double(engine().clock().dt());
        state_.seconds += dt;
        unsaved_ += dt;
    } else if (wasCounting_) {
        // Left (back, the window behind another, the win): the time up to
        // this frame, the sleep before it included, still counts.
        const double dt = std::max(0.0, since - double(engine().clock().dt()));
        state_.seconds += dt;
        unsaved_ += dt;
    }
    // The time is written now and then, when the board is left, and when the
    // app goes to the background or is closed (the store commits it with this
    // frame, before the main loop ends).
    const bool leaving = wasCounting_ && !on;
    const bool closing = engine().input().suspendedThisFrame() || engine().quitRequested();
    if (unsaved_ > 0 && (unsaved_ >= kTimeSaveInterval || leaving || closing)) save();
    wasCounting_ = on;
}

// --- replay -----------------------------------------------------------------------------

bool BoardRecords::startReplay(Levels& l, std::function<void()> done) {
    GameLevelManager* glm = GameLevelManager::Instance;
    if (!glm || replay_.active) return false;
    std::optional<Solve> s = solveOf(l, glm->pieceCount());
    if (!s) return false;
    // Any time not yet written belongs to the board being left.
    if (unsaved_ > 0) save();
    replay_ = Replay{};
    replay_.active = true;
    replay_.level = &l;
    replay_.solve = std::move(*s);
    replay_.done = std::move(done);
    const double last = replay_.solve.log.empty() ? 0 : replay_.solve.log.back().time;
    replay_.scale = last > kReplaySeconds ? kReplaySeconds / last : 1.0;
    glm->LoadForReplay(&l, replay_.solve.start);
    if (_replayOverlay) _replayOverlay->setActive(true);
    showReplayProgress();
    replay_.previousBack = engine().onBack;
    engine().onBack = [] {
        if (BoardRecords::Instance) BoardRecords::Instance->skipReplay();
    };
    replay_.routine = engine().routines().start(runReplay());
    return true;
}

eng::Routine BoardRecords::runReplay() {
    const std::vector<Drop>& log = replay_.solve.log;
    // The shortest pause between drops: 0.12 s for up to 166 drops, less for longer logs, such as
    // 0.05 s for 400, so they still fit in about kReplaySeconds.
    const double minGap = std::min(0.12, kReplaySeconds / double(std::max<std::size_t>(1, log.size())));
    double prev = 0;
    co_await eng::seconds(0.4);
    while (replay_.active && replay_.next < int(log.size())) {
        const Drop d = log[std::size_t(replay_.next)];
        // Long thinking pauses are cut to 2 s: at a scale of 1/3, a pause of 9 s would be 3 s and
        // becomes 2 s.
        const double gap = std::clamp((d.time - prev) * replay_.scale, minGap, 2.0);
        prev = d.time;
        // The last part of the gap goes to the movement: a gap of 1 s waits 0.75 s and moves for
        // 0.25 s, and one of 0.3 s waits 0.12 s and moves for 0.18 s.
        const double move = std::min(0.25, gap * 0.6);
        co_await eng::seconds(gap - move);
        if (!replay_.active) co_return;
        replayDrop(d, true);
        co_await eng::seconds(move);
        if (!replay_.active) co_return;
        replayDrop(d, false);
        // Advanced only after the landing, so a skip in the middle of a move still lands that
        // drop.
        ++replay_.next;
        showReplayProgress();
    }
    co_await eng::seconds(0.6);
    if (!replay_.active) co_return;
    // The routine is about to end by itself, so its id is cleared and nobody tries to stop it.
    replay_.routine = 0;
    finishReplay();
}

/// animate: start moving the piece and its group towards the drop; otherwise
/// put them there and land it.
void BoardRecords::replayDrop(const Drop& d, bool animate) {
    GameLevelManager* glm = GameLevelManager::Instance;
    GameManagerS* gm = GameManagerS::Instance;
    if (!glm || !gm || glm->_player.size() != std::size_t(glm->pieceCount())) return;
    gamePlayerMovement& p = *glm->_player[std::size_t(d.index)];
    eng::Tweens& tw = engine().tweens();
    if (d.border) {
        if (!animate) glm->ShowOnlyBorderPlayer(d.index == 1);
        return;
    }
    if (d.hint) {
        if (!animate && !p._isSet) p.SetAutoPlayer(false);
        return;
    }
    if (p._isSet) return;
    eng::Node& me = p.node();
    if (d.tray) {
        if (animate || me.parent() == gm->_scrollBarContainer || !p._conttectedPlayer.empty()) return;
        tw.killTarget(me);
        me.setParent(gm->_scrollBarContainer, true);
        me.setSiblingIndex(0);
        me.setLocalScale(glm->trayScale());
        if (p._collider) p._collider->setSize(gamePlayerMovement::trayColliderSize(me.size()));
        glm->SetSortingOrder();
        return;
    }
    // The group as a press would find it, each member at its offset.
    p.currentGroup.clear();
    p.FindConnectedGroup(&p);
    const eng::Vec3 from = me.worldPosition();
    std::vector<std::pair<gamePlayerMovement*, eng::Vec2>> members;
    for (gamePlayerMovement* m : p.currentGroup) members.push_back({m, m->node().worldPosition().xy() - from.xy()});
    if (animate) {
        takeOutOfTray(p);
        if (d.scale < 1.f) me.setLocalScale(d.scale);
        for (auto& [m, off] : members)
            if (m != &p) m->node().setAsLastSibling();
        me.setAsLastSibling();
        glm->SetSortingOrder();
    }
    if (me.parent() != gm->_setPlayerParent) takeOutOfTray(p);
    const eng::Vec3 to = gm->_setPlayerParent->localToWorld({d.x, d.y});
    for (auto& [m, off] : members) {
        const eng::Vec3 at{to.x + off.x, to.y + off.y, 0};
        tw.killTarget(m->node());
        if (animate) tw.move(m->node(), at, 0.2f);
        else m->node().setWorldPosition(at);
    }
    if (animate) return;
    me.setLocalPosition({d.x, d.y, 0});
    me.setLocalScale(d.scale < 1.f ? d.scale : 1.f);
    p.Land();
    if (!p._isSet && d.scale < 1.f) tw.scale(me, {1, 1, 1}, 0.1f).setId(kGrowTweenId);
    else if (p._isSet) me.setLocalScale(1.f);
    glm->SetSortingOrder();
}

void BoardRecords::showReplayProgress() {
    if (!_replayCaption) return;
    _replayCaption->setText("Your solve  \xC2\xB7  " + std::to_string(replay_.next) + " / " +
                            std::to_string(replay_.solve.log.size()) + "  \xC2\xB7  tap to skip");
}

void BoardRecords::skipReplay() {
    if (!replay_.active) return;
    // Stopped first, so the routine cannot wake up later and land a drop a second time.
    if (replay_.routine) {
        engine().routines().stop(replay_.routine);
        replay_.routine = 0;
    }
    const std::vector<Drop>& log = replay_.solve.log;
    // The remaining drops land at once in their logged order: with 12 of 40 done, the other 28
    // follow in this call.
    while (replay_.next < int(log.size())) {
        replayDrop(log[std::size_t(replay_.next)], false);
        ++replay_.next;
    }
    finishReplay();
}

void BoardRecords::finishReplay() {
    GameLevelManager* glm = GameLevelManager::Instance;
    if (glm) {
        // A winning solve ends complete; should a drop have come out
        // differently, the level still ends the way a completed level loads.
        glm->ShowOnlyBorderPlayer(false);
        for (gamePlayerMovement* p : glm->_player)
            if (!p->_isSet) p->SetAutoPlayer(true);
        for (gamePlayerMovement* p : glm->_player) {
            // Move or growth tweens left from the last drops would otherwise go on changing the
            // piece after it is put on its target.
            engine().tweens().killTarget(p->node());
            p->node().setLocalScale(1.f);
            if (p->_targettrans) p->node().setWorldPosition(p->_targettrans->worldPosition());
        }
        glm->endReplay();
    }
    if (_replayOverlay) _replayOverlay->setActive(false);
    engine().onBack = replay_.previousBack;
    // Taken out before the state is cleared and called last, when active is already false, so the
    // callback may start another replay, which startReplay would otherwise refuse.
    std::function<void()> done = std::move(replay_.done);
    replay_.active = false;
    replay_.level = nullptr;
    if (done) done();
}

}  // namespace j36
