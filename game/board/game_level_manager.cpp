#include "game/board/game_level_manager.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <thread>

#include "engine/anim/tween.h"
#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/render/picture.h"
#include "engine/scene/node.h"
#include "engine/store/store.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_view.h"
#include "game/board/board_records.h"
#include "game/board/cutter.h"
#include "game/board/game_manager_s.h"
#include "game/board/game_player_movement.h"
#include "game/data/levels.h"
#include "game/data/piece_counts.h"
#include "game/data/project_id.h"
#include "game/data/stored_values.h"

namespace j36 {

GameLevelManager* GameLevelManager::Instance = nullptr;

void GameLevelManager::awake() { Instance = this; }

// Clears the pointer only if it still refers to this object, so a manager that has registered
// since then stays reachable.
GameLevelManager::~GameLevelManager() {
    if (Instance == this) Instance = nullptr;
}

namespace {

// Does nothing before the board scene exists, and calls the setter only when the value changes.
void setTrayScrolling(bool on) {
    GameManagerS* gm = GameManagerS::Instance;
    if (gm && gm->_scrollRect && gm->_scrollRect->horizontal() != on) gm->_scrollRect->setHorizontal(on);
}

/// A stand-in for a picture that cannot be read: the level stays playable.
std::shared_ptr<eng::Picture> placeholderPicture() {
    auto p = std::make_shared<eng::Picture>(kBoardPixels, kBoardPixels);
    for (int y = 0; y < kBoardPixels; ++y)
        for (int x = 0; x < kBoardPixels; ++x) {
            // Cells alternate like a chessboard: pixel (170, 10) is in column 1, row 0, sum 1, and
            // gets the lighter shade; (170, 170) has sum 2 and gets the darker one.
            int cell = (x / kCellPixels + y / kCellPixels) % 2;
            int shade = 150 + cell * 40 + (x + y) * 40 / (2 * kBoardPixels);
            p->set(x, y, eng::Picture::pack(shade, shade - 20, shade + 30, 255));
        }
    p->changed();
    return p;
}

}  // namespace

// --- set-up -----------------------------------------------------------------------

std::shared_ptr<eng::Picture> GameLevelManager::readPicture(const LevelData& rec) {
    std::shared_ptr<eng::Picture> pic = rec.picturePath.empty() ? nullptr : eng::loadPicture(rec.picturePath);
    if (!pic) {
        eng::log::error("Level " + rec._levelName + ": picture could not be read, using a plain one");
        pic = placeholderPicture();
    }
    return pic;
}

bool GameLevelManager::ensurePieces(LevelData& rec, PieceSet* made) {
    if (loadedRecord_ && loadedRecord_ != &rec) {
        // Only the level on the board keeps its decoded pictures.
        loadedRecord_->_finalImage = eng::Sprite{};
        loadedRecord_->_allLevelSprite.clear();
        loadedRecord_->_allLevelSprite.shrink_to_fit();
    }
    loadedRecord_ = &rec;
    std::unique_ptr<Prepared> prepared = std::move(prepared_);  // used now or dropped
    if (rec._allLevelSprite.size() == std::size_t(grid_.pieces()) && rec._finalImage.valid()) return true;
    PieceSet ready;
    if (made) ready = std::move(*made);
    else if (prepared && prepared->record == &rec && prepared->pieces == grid_.pieces()) ready = prepared->set.get();
    const bool fits = ready.valid() && ready.pieces.size() == std::size_t(grid_.pieces());
    PieceSet set = fits ? std::move(ready) : cutPieces(*readPicture(rec), shapeSeedFor(rec._levelName), grid_);
    if (!set.valid()) {
        eng::log::error("Level " + rec._levelName + ": the picture could not be cut");
        return false;
    }
    atlas_ = set.atlas;
    rec._finalImage = set.finalImage;
    rec._allLevelSprite.assign(set.pieces.begin(), set.pieces.end());
    return true;
}

void GameLevelManager::prepare(Levels* next) {
    // Nobody watching (the bot, a headless run): no win plays out in real
    // time, so there is nothing to hide the cut behind.
    if (spreadCuts_ || !engine().watched() || !next || !next->_currentData || std::thread::hardware_concurrency() < 2)
        return;
    const LevelData& rec = *next->_currentData;
    const int pieces = grid_.pieces();
    if (prepared_ && prepared_->record == &rec && prepared_->pieces == pieces) return;
    const bool cut = rec._allLevelSprite.size() == std::size_t(pieces) && rec._finalImage.valid();
    if (cut || rec.picturePath.empty() || !engine().assets().ready(rec.picturePath)) return;
    prepared_.reset();
    auto p = std::make_unique<Prepared>();
    p->record = &rec;
    p->pieces = pieces;
    // The worker touches nothing of the board: its own copies in, a piece set out.
    p->set = std::async(std::launch::async, [path = rec.picturePath, seed = shapeSeedFor(rec._levelName), grid = grid_] {
        std::string why;
        const std::shared_ptr<eng::Picture> pic = eng::loadPicture(path, 2048, &why);
        return pic ? cutPieces(*pic, seed, grid) : PieceSet{};  // unreadable: the load says so itself
    });
    prepared_ = std::move(p);
}

bool GameLevelManager::prepared(const Levels* l) const {
    return prepared_ && l && prepared_->record == l->_currentData && prepared_->pieces == grid_.pieces();
}

bool GameLevelManager::cutting(const Levels* l) const { return spreadCut_ && l && spreadCut_->level == l; }

void GameLevelManager::pictureArrived(Levels* l, int pieces, std::uint64_t ticket, bool inFrame) {
    const LevelData& rec = *l->_currentData;
    const bool cut = rec._allLevelSprite.size() == std::size_t(pieces) && rec._finalImage.valid();
    if (!spreadCuts_ || cut) {
        loadNow(l, pieces);
        return;
    }
    // A frame reads the picture and sets the cut up, then runs its bands and
    // pieces, as many a frame as its time budget allows; the level loads in
    // the frame of the last of them. That is this frame when the picture was
    // there at the ask, else the next one: a picture that lands in the
    // browser's own event is not cut there. A later load drops this one (its ticket).
    spreadCut_ = std::make_unique<SpreadCut>();
    spreadCut_->level = l;
    spreadCut_->pieces = pieces;
    spreadCut_->ticket = ticket;
    engine().routines().start(cutAcrossFrames(alive_, ticket, !inFrame));
}

eng::Routine GameLevelManager::cutAcrossFrames(std::weak_ptr<int> alive, std::uint64_t ticket, bool waitFirst) {
    for (;;) {
        if (waitFirst) co_await eng::seconds(0);
        waitFirst = true;
        if (alive.expired() || !spreadCut_ || spreadCut_->ticket != ticket) co_return;
        if (ticket != loadTicket_) {
            spreadCut_.reset();  // another level was asked for meanwhile
            co_return;
        }
        SpreadCut& job = *spreadCut_;
        const auto t0 = std::chrono::steady_clock::now();
        auto spentMs = [t0] {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        };
        if (!job.cutter) {
            const LevelData& rec = *job.level->_currentData;
            job.cutter = std::make_unique<PieceCutter>(readPicture(rec), shapeSeedFor(rec._levelName),
                                                       gridForPieces(job.pieces));
        }
        // At least one step a frame; a cut that fits the budget comes onto the
        // board in the very frame it began.
        bool done = job.cutter->done();
        while (!done) {
            done = job.cutter->step(1);
            if (spentMs() >= cutBudgetMs_) break;
        }
        if (done) break;
    }
    std::unique_ptr<SpreadCut> job = std::move(spreadCut_);
    PieceSet set = job->cutter->take();
    job->cutter.reset();
    loadNow(job->level, job->pieces, &set);
}

void GameLevelManager::Loadlevel(Levels* l) { LoadlevelAt(l, kGrid.pieces()); }

void GameLevelManager::LoadlevelAt(Levels* l, int pieces) {
    [[maybe_unused]] GameManagerS* gm = GameManagerS::Instance;
    assert(gm && gm->_scrollBarContainer && _targetParent && "the board scene is not built");
    assert(_player.size() == std::size_t(grid_.pieces()) && _targetParent->childCount() >= std::size_t(grid_.pieces()));
    assert(isPieceCount(pieces));
    if (!l || !l->_currentData) return;
    if (!isPieceCount(pieces)) pieces = kGrid.pieces();
    const LevelData& rec = *l->_currentData;
    const std::uint64_t ticket = ++loadTicket_;
    const bool cut = rec._allLevelSprite.size() == std::size_t(pieces) && rec._finalImage.valid();
    if (cut || rec.picturePath.empty()) {
        loadNow(l, pieces);
        return;
    }
    // The picture may still be on its way (the browser fetches it when the
    // level opens); where it is a local file this completes at once.
    std::weak_ptr<int> alive = alive_;
    const bool there = engine().assets().ready(rec.picturePath);
    engine().assets().fetch(rec.picturePath, [this, l, pieces, ticket, alive, there](bool) {
        if (!alive.expired() && ticket == loadTicket_) pictureArrived(l, pieces, ticket, there);
    });
}

void GameLevelManager::useGrid(Grid g) {
    GameManagerS* gm = GameManagerS::Instance;
    if (g.pieces() != grid_.pieces() || _pool.size() < std::size_t(g.pieces()) ||
        _player.size() != std::size_t(g.pieces())) {
        if (growBoard) growBoard(g);
        // Pieces past the grid wait hidden; the grid's own come back to the tray.
        for (std::size_t i = 0; i < _pool.size(); ++i) {
            gamePlayerMovement* p = _pool[i];
            p->resetPress();
            if (i >= std::size_t(g.pieces())) {
                if (_spareParent && p->node().parent() != _spareParent) p->node().setParent(_spareParent, false);
            } else if (gm && p->node().parent() == _spareParent) {
                p->node().setParent(gm->_scrollBarContainer, false);
            }
        }
        _player.assign(_pool.begin(), _pool.begin() + std::min<std::ptrdiff_t>(std::ptrdiff_t(_pool.size()), g.pieces()));
    }
    grid_ = g;
}

float GameLevelManager::cellSide() const { return float(kBoardPixels / grid_.side()); }

float GameLevelManager::trayScale() const { return 80.f / cellSide(); }

float GameLevelManager::joinDistance() const {
    return kJoinDistance * cellSide() / float(kCellPixels) * _boardZoom;
}

std::string GameLevelManager::placedString() const {
    if (!_currentLevel || !_currentLevel->_currentData) return std::string(std::size_t(grid_.pieces()), '0');
    if (grid_.pieces() == kGrid.pieces()) return _currentLevel->LevelData();
    return countProgress(engine().store(), grid_.pieces(), _currentLevel->_currentData->_levelName);
}

std::vector<int> GameLevelManager::placedIndexes() const {
    if (grid_.pieces() == kGrid.pieces()) return _currentLevel ? _currentLevel->FindSetIndex() : std::vector<int>{};
    std::vector<int> out;
    const std::string s = placedString();
    for (std::size_t k = 0; k < s.size(); ++k)
        if (s[k] == '1') out.push_back(int(k));
    return out;
}

void GameLevelManager::markPlaced(int k) {
    if (!_currentLevel || !_currentLevel->_currentData || !grid_.contains(k)) return;
    if (grid_.pieces() == kGrid.pieces()) {
        _currentLevel->SaveBlockData(k);
        return;
    }
    std::string s = placedString();
    if (s[std::size_t(k)] == '1') return;
    s[std::size_t(k)] = '1';
    setCountProgress(engine().store(), grid_.pieces(), _currentLevel->_currentData->_levelName, s);
}

void GameLevelManager::loadNow(Levels* l, int pieces, PieceSet* made) {
    GameManagerS* gm = GameManagerS::Instance;
    if (!gm) return;
    useGrid(gridForPieces(pieces));
    if (!ensurePieces(*l->_currentData, made)) return;

    // A load can come while a piece is held or still flying back (a retry
    // fading in under a drag): forget the press, or the old drag would go on
    // with the new level's pieces.
    gm->_movement = nullptr;
    for (gamePlayerMovement* p : _player) p->resetPress();
    setTrayScrolling(true);

    _currentLevel = l;
    ++loads_;
    const std::vector<eng::Sprite>& S = l->_currentData->_allLevelSprite;
    eng::Node* content = gm->_scrollBarContainer;
    for (std::size_t k = 0; k < S.size() && k < _player.size(); ++k) {
        gamePlayerMovement* p = _player[k];
        eng::Node& n = p->node();
        p->IndexOfPlayer = int(k);
        n.setActive(true);
        p->_conttectedPlayer.clear();
        p->_isSet = false;
        p->_isBorderPlayer = false;
        n.setLocalScale(trayScale());
        if (n.parent() != content) n.setParent(content, true);
        p->_targettrans = _targetParent->child(k);
        if (p->_currentImage) p->_currentImage->setSprite(S[k]);
        n.setPivot(S[k].pivot);
        n.setSize(S[k].nativeSize());
        if (p->_shadow) {
            // The shadow hangs under the cell (the pivot), not under the tabs.
            const eng::Vec2 offset = p->_shadow->anchoredPosition();
            p->_shadow->setAnchor(S[k].pivot);
            p->_shadow->setAnchoredPosition(offset);
            p->_shadow->setLocalScale(cellSide() / float(kCellPixels));
        }
        if (p->_collider) p->_collider->setSize(gamePlayerMovement::trayColliderSize(n.size()));
    }
    SetSortingOrder();

    // Tray order: a random key per child, stable sort. On the tutorial load the
    // first child stays first, since the hand demonstrates it.
    {
        std::vector<eng::Node*> kids(content->children().begin(), content->children().end());
        const bool keepFirst = Tutorial() == 0;
        std::vector<std::pair<float, eng::Node*>> keyed;
        for (std::size_t i = keepFirst ? 1 : 0; i < kids.size(); ++i) keyed.push_back({engine().rng().value01(), kids[i]});
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<eng::Node*> order;
        if (keepFirst && !kids.empty()) order.push_back(kids[0]);
        for (auto& e : keyed) order.push_back(e.second);
        for (std::size_t i = 0; i < order.size(); ++i) order[i]->setSiblingIndex(int(i));
    }
    edgesFirst_ = false;
    trayOrder_.assign(content->children().begin(), content->children().end());

    const int count = int(_player.size());
    for (int k = 0; k < count; ++k) {
        gamePlayerMovement* p = _player[std::size_t(k)];
        p->_isBorderPlayer = grid_.isBorder(k);
        p->_aroundPlayer.clear();
        for (int n : grid_.neighbours(k)) p->_aroundPlayer.push_back(_player[std::size_t(n)]);
    }

    events.levelLoaded.emit();

    std::vector<int> placed;
    if (replayPlaced_) {
        for (std::size_t k = 0; k < replayPlaced_->size(); ++k)
            if ((*replayPlaced_)[k] == '1') placed.push_back(int(k));
    } else {
        placed = placedIndexes();
    }
    if (!placed.empty())
        for (gamePlayerMovement* p : _player)
            if (std::find(placed.begin(), placed.end(), p->IndexOfPlayer) != placed.end()) p->SetAutoPlayer(true);
    // The loose pieces and joins the player left, on top of the placed ones.
    if (!replaying_ && BoardRecords::Instance) BoardRecords::Instance->onLevelLoaded(*l);

    content->setAnchoredPosition({0, 0});
    if (gm->_scrollRect) gm->_scrollRect->stop();

    tutorialAside_ = false;
    // The tutorial belongs to the 36-piece board.
    if (!replaying_ && Tutorial() == 0 && grid_.pieces() == kGrid.pieces()) {
        Tutorial(1);
        tutorialRoutine_ = engine().routines().start(StartTutorial());
        if (_tutorialObject) _tutorialObject->setActive(true);
        setTrayScrolling(false);
    }
}

void GameLevelManager::EdgesFirst(bool on) {
    GameManagerS* gm = GameManagerS::Instance;
    if (!gm || !gm->_scrollBarContainer) return;
    edgesFirst_ = on;
    eng::Node* content = gm->_scrollBarContainer;
    // The load's order of the pieces still in the tray, then (on) border pieces first.
    eng::Node* order[Grid::kMaxPieces];
    int n = 0;
    for (eng::Node* node : trayOrder_)
        if (node->parent() == content && n < Grid::kMaxPieces) order[n++] = node;
    for (eng::Node* node : content->children())
        if (std::find(order, order + n, node) == order + n && n < Grid::kMaxPieces) order[n++] = node;
    if (on)
        std::stable_partition(order, order + n, [](eng::Node* node) {
            const gamePlayerMovement* p = node->get<gamePlayerMovement>();
            return p && p->_isBorderPlayer;
        });
    for (int i = 0; i < n; ++i) order[i]->setSiblingIndex(i);
    content->setAnchoredPosition({0, 0});
    if (gm->_scrollRect) gm->_scrollRect->stop();
}

void GameLevelManager::SetSortingOrder() {
    GameManagerS* gm = GameManagerS::Instance;
    if (!gm || !gm->_setPlayerParent) return;
    eng::Node* board = gm->_setPlayerParent;
    gamePlayerMovement* placed[Grid::kMaxPieces];
    gamePlayerMovement* loose[Grid::kMaxPieces];
    int np = 0, nl = 0;
    for (eng::Node* child : board->children()) {
        gamePlayerMovement* p = child->get<gamePlayerMovement>();
        if (!p || np + nl >= Grid::kMaxPieces) continue;
        if (p->_isSet) placed[np++] = p;
        else loose[nl++] = p;
    }
    for (int i = 0; i < nl; ++i) loose[i]->node().setAsLastSibling();
    // A board of more pieces than the orders below the game's UI hold shares
    // one order, above the tray's: the child order then draws them the same.
    const bool shared = grid_.pieces() > kGrid.pieces();
    for (int i = 0; i < np; ++i) placed[i]->setDrawOrder(shared ? 2 : placed[i]->node().siblingIndex() + 1);
    for (int i = 0; i < nl; ++i) loose[i]->setDrawOrder(shared ? 2 : loose[i]->node().siblingIndex() + 1);
    for (gamePlayerMovement* p : _player) {
        const bool onBoard = p->node().parent() == board;
        if (!onBoard) p->setDrawOrder(1);
        // Only loose pieces cast a shadow: placed ones lie flat in the picture.
        if (p->_shadow) p->_shadow->setActive(onBoard && !p->_isSet);
    }
}

void GameLevelManager::RetryLevel() {
    if (!_currentLevel) return;
    if (BoardRecords::Instance) BoardRecords::Instance->onRetry(*_currentLevel);
    if (grid_.pieces() != kGrid.pieces()) {
        // Another count starts again on its own; the 36-piece level is untouched.
        if (_currentLevel->_currentData)
            setCountProgress(engine().store(), grid_.pieces(), _currentLevel->_currentData->_levelName, "");
        LoadlevelAt(_currentLevel, grid_.pieces());
        return;
    }
    _currentLevel->LevelData(ProjectID::DefaultLevelData);
    _currentLevel->SetLevelLockUnlock(1);
    Loadlevel(_currentLevel);
}

void GameLevelManager::LoadForReplay(Levels* l, const std::string& placed) {
    replaying_ = true;
    replayPlaced_ = &placed;
    LoadlevelAt(l, grid_.pieces());
    replayPlaced_ = nullptr;
}

// --- board checks -----------------------------------------------------------------

void GameLevelManager::CheckWinCondition(bool isstarting) {
    bool all = true, border = true;
    for (const gamePlayerMovement* p : _player) {
        if (!p->_isSet) {
            all = false;
            if (p->_isBorderPlayer) border = false;
        }
    }
    if (border) events.borderComplete.emit();
    if (all) {
        if (isstarting) events.shownComplete.emit();
        else events.won.emit();
    }
}

void GameLevelManager::ShowOnlyBorderPlayer(bool ShowOnlyBorder) {
    // Hidden pieces take no joins: a replay must hide them at the same drops.
    if (!replaying_ && BoardRecords::Instance) BoardRecords::Instance->onBorderView(ShowOnlyBorder);
    for (gamePlayerMovement* p : _player) {
        // Only an inner piece that is neither placed nor joined to another gets hidden, so joined
        // groups stay whole on screen.
        const bool show = !ShowOnlyBorder || p->_isBorderPlayer || !p->_conttectedPlayer.empty() || p->_isSet;
        p->node().setActive(show);
    }
}

bool GameLevelManager::IsCheck(const eng::Node* Target) const {
    if (!Target || !_viewPort) return false;
    return Target->activeSelf() && _viewPort->containsWorldPoint(Target->worldPosition());
}

// Sibling order stands for left to right in the tray, so the lowest index among the visible pieces
// wins. The fallback gives each unplaced piece a random key and takes the smallest. The recorder
// hears of the hint before the piece is placed and of the drop afterwards.
void GameLevelManager::CheckForWichIsShowingInContainerPlayer() {
    std::vector<gamePlayerMovement*> candidates;
    for (gamePlayerMovement* p : _player)
        if (IsCheck(&p->node())) candidates.push_back(p);
    gamePlayerMovement* hint = nullptr;
    if (!candidates.empty()) {
        std::stable_sort(candidates.begin(), candidates.end(), [](gamePlayerMovement* a, gamePlayerMovement* b) {
            return a->node().siblingIndex() < b->node().siblingIndex();
        });
        hint = candidates.front();
    } else {
        std::vector<std::pair<std::uint32_t, gamePlayerMovement*>> keyed;
        for (gamePlayerMovement* p : _player)
            if (!p->_isSet) keyed.push_back({engine().rng().next(), p});
        if (keyed.empty()) return;
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        hint = keyed.front().second;
    }
    if (BoardRecords::Instance) BoardRecords::Instance->onHint(*hint);
    hint->SetAutoPlayer(false);
    if (BoardRecords::Instance) BoardRecords::Instance->afterDrop();
}

namespace {

struct Box3 {
    eng::Vec3 lo, hi;
};

// Smallest axis-aligned box around the node's corners, grown from the first one; a rotated node
// gets a box larger than itself.
Box3 worldBox(const eng::Node& n) {
    auto c = n.worldCorners();
    Box3 b{c[0], c[0]};
    for (const eng::Vec3& v : c) {
        b.lo = {std::min(b.lo.x, v.x), std::min(b.lo.y, v.y), std::min(b.lo.z, v.z)};
        b.hi = {std::max(b.hi.x, v.x), std::max(b.hi.y, v.y), std::max(b.hi.z, v.z)};
    }
    return b;
}

// The comparisons include equality, so boxes spanning x 0 to 1 and 1 to 2 overlap if y and z do
// too. Depth counts: flat nodes at different z do not overlap.
bool overlaps(const Box3& a, const Box3& b) {
    return a.lo.x <= b.hi.x && b.lo.x <= a.hi.x && a.lo.y <= b.hi.y && b.lo.y <= a.hi.y && a.lo.z <= b.hi.z &&
           b.lo.z <= a.hi.z;
}

}  // namespace

bool GameLevelManager::AreRectsOverlapping(const eng::Node& rect1, const eng::Node& rect2) {
    return overlaps(worldBox(rect1), worldBox(rect2));
}

void GameLevelManager::CheckDragPlayerOverlaping() {
    GameManagerS* gm = GameManagerS::Instance;
    if (!gm || !gm->_setPlayerParent) return;
    struct Entry {
        gamePlayerMovement* p;
        bool shown;
        Box3 box;
        eng::Vec3 pos, target;
    };
    Entry list[Grid::kMaxPieces];
    int n = 0;
    for (eng::Node* child : gm->_setPlayerParent->children()) {
        gamePlayerMovement* p = child->get<gamePlayerMovement>();
        if (!p || n >= Grid::kMaxPieces) continue;
        // Each piece's box and positions once per check, not once per pair.
        list[n++] = {p, child->activeSelf(), worldBox(*child), child->worldPosition(),
                     p->_targettrans ? p->_targettrans->worldPosition() : eng::Vec3{}};
    }
    std::stable_sort(list, list + n, [](const Entry& a, const Entry& b) { return a.p->IndexOfPlayer < b.p->IndexOfPlayer; });
    // Only grid neighbours join: each piece looks at its (at most four) neighbours
    // on the board, not at every other piece. They are taken in the list's order,
    // so the joins are made in the same order as a walk over every pair would.
    int at[Grid::kMaxPieces];
    std::fill(at, at + Grid::kMaxPieces, -1);
    for (int i = 0; i < n; ++i) {
        const int k = list[i].p->IndexOfPlayer;
        if (k >= 0 && k < Grid::kMaxPieces && at[k] < 0) at[k] = i;
    }
    for (int i = 0; i < n; ++i) {
        Entry& A = list[i];
        if (!A.shown) continue;
        int near[4];
        int m = 0;
        for (gamePlayerMovement* q : A.p->_aroundPlayer) {
            const int k = q->IndexOfPlayer;
            const int j = k >= 0 && k < Grid::kMaxPieces ? at[k] : -1;
            if (j >= 0 && j != i && list[j].p == q && m < 4 && std::find(near, near + m, j) == near + m) near[m++] = j;
        }
        for (int a = 1; a < m; ++a)  // at most four: a plain insertion
            for (int b = a; b > 0 && near[b - 1] > near[b]; --b) std::swap(near[b - 1], near[b]);
        for (int c = 0; c < m; ++c) {
            Entry& B = list[near[c]];
            if (!B.shown || !overlaps(A.box, B.box)) continue;
            auto& joined = A.p->_conttectedPlayer;
            if (std::find(joined.begin(), joined.end(), B.p) != joined.end()) continue;
            const eng::Vec3 place = B.pos + (A.target - B.target);
            if (eng::distance(A.pos, place) < joinDistance()) {
                joined.push_back(B.p);
                B.p->_conttectedPlayer.push_back(A.p);
            }
        }
    }
}

// --- tutorial -----------------------------------------------------------------------

std::int32_t GameLevelManager::Tutorial() const {
    return readStoredInt(engine().store(), StoredKind::Tutorial, ProjectID::Tutorial, 0);
}

// Stages 0 and 1 are only stored. Stage 2 has to end both halves of the hand's cycle: the tween
// that moves it and the routine that may be waiting for the frame's end.
void GameLevelManager::Tutorial(std::int32_t v) {
    engine().store().setInt(ProjectID::Tutorial, v);
    if (v != 2) return;
    engine().tweens().killId(kHandTweenId);
    if (tutorialRoutine_) {
        engine().routines().stop(tutorialRoutine_);
        tutorialRoutine_ = 0;
    }
    tutorialAside_ = false;
    if (_tutorialObject) _tutorialObject->setActive(false);
    setTrayScrolling(true);
}

// Runs one pass and ends; the tween's completion starts the next as a new routine and stores its
// id, so Tutorial(2) can stop it. Positions are read again on each pass.
eng::Routine GameLevelManager::StartTutorial() {
    co_await eng::endOfFrame();
    // Dismissed while this cycle waited: no new hand movement.
    if (Tutorial() != 1 || !_hand || _player.empty() || !_player[0]->_targettrans) co_return;
    gamePlayerMovement* first = _player[0];
    _hand->setWorldPosition(first->node().worldPosition());
    engine()
        .tweens()
        .move(*_hand, first->_targettrans->worldPosition(), 1.5f)
        .setDelay(0.5f)
        .setId(kHandTweenId)
        .onComplete([this] { tutorialRoutine_ = engine().routines().start(StartTutorial()); });
}

// At stage 0 or 2 this does nothing, so a tutorial that has not started yet is not marked
// finished.
void GameLevelManager::StopTutorial() {
    if (Tutorial() == 1) Tutorial(2);
}

void GameLevelManager::TutorialDragStarted() {
    // Only an overlay shown in this run steps aside; a stage 1 left from an
    // earlier run shows nothing (see Loadlevel).
    if (Tutorial() != 1 || !_tutorialObject || !_tutorialObject->activeSelf()) return;
    _tutorialObject->setActive(false);
    // Set only when this call hid the overlay, so TutorialDragEnded brings back nothing else. The
    // hand's tween keeps running meanwhile.
    tutorialAside_ = true;
}

void GameLevelManager::TutorialDragEnded() {
    if (!tutorialAside_) return;
    tutorialAside_ = false;
    // The stage may have changed during the drag; a finished tutorial must not reappear.
    if (Tutorial() != 1) return;
    if (_tutorialObject) _tutorialObject->setActive(true);
    setTrayScrolling(false);
}

}  // namespace j36
