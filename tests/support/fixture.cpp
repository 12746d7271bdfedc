/*
 * Runs the real game on an engine with recording audio and haptics, a store that can outlive it
 * and, if asked, scripted ads. build() puts the engine together and then the game on top;
 * restart() drops both and builds them again over the same stored values. Input goes in as pointer
 * events, each followed by a frame, and taps, drags and tray swipes are made of those. Pieces and
 * screens are looked up in the live scene at each call, while the level cards are cached until the
 * next restart.
 */
#include "support/fixture.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

#include "engine/ads/scripted_ads.h"
#include "engine/input/input.h"
#include "engine/scene/node.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "game/ads/ads_scene.h"
#include "game/board/game_level_manager.h"
#include "game/board/game_manager_s.h"
#include "game/board/game_player_movement.h"
#include "game/data/levels.h"
#include "game/data/project_id.h"
#include "game/ui/puzzles_ui_manager.h"

#include "engine/platform/desktop/sqlite_store.h"
#include "game/ui/game_load_category_datas.h"

namespace j36test {

namespace {

/// The engine owns its store; this one forwards to a store the fixture keeps
/// across restarts.
class SharedStore : public eng::Store {
public:
    explicit SharedStore(std::shared_ptr<eng::MemoryStore> s) : s_(std::move(s)) {}
    std::int32_t getInt(const std::string& k, std::int32_t absent) const override { return s_->getInt(k, absent); }
    void setInt(const std::string& k, std::int32_t v) override { s_->setInt(k, v); }
    std::string getString(const std::string& k, const std::string& absent) const override {
        return s_->getString(k, absent);
    }
    void setString(const std::string& k, const std::string& v) override { s_->setString(k, v); }
    int commitFrame() override { return s_->commitFrame(); }
    std::vector<eng::StoreEntry> entries() const override { return s_->entries(); }
    void flush() override { s_->flush(); }

private:
    // Shared with the fixture, so the values remain when the engine destroys this wrapper.
    std::shared_ptr<eng::MemoryStore> s_;
};

}  // namespace

// A store passed in the options is used as it is, so a test can prepare values or hand them from
// one fixture to another. The tutorial mark is written before build(), so the game finds it at its
// start.
Fixture::Fixture(FixtureOptions options) : options_(std::move(options)) {
    store_ = options_.store ? options_.store : std::make_shared<eng::MemoryStore>();
    if (options_.tutorialDone) store_->setInt(j36::ProjectID::Tutorial, 2);
    build();
}

// The game goes first because it was built over a reference to the engine; the fixture lets go of
// the ad objects after both.
Fixture::~Fixture() {
    game_.reset();
    engine_.reset();
    ads_.reset();
    consent_.reset();
}

// The cards point into the scene that dies with the engine, so they are dropped first and made
// again on the next request.
void Fixture::restart() {
    cards_.clear();
    game_.reset();
    engine_.reset();
    build();
}

void Fixture::build() {
    engine_ = std::make_unique<eng::Engine>();
    if (options_.sqlitePath.empty()) {
        engine_->setStore(std::make_unique<SharedStore>(store_));
    } else {
        engine_->setStore(eng::SqliteStore::open(options_.sqlitePath));
        // The constructor's tutorial mark went to the memory store, which a database run doesn't
        // use, so it is written again here. Only the first build does this: a restart must keep
        // what the game itself has stored since.
        if (!built_ && options_.tutorialDone) engine_->store().setInt(j36::ProjectID::Tutorial, 2);
    }
    built_ = true;
    auto audio = std::make_unique<eng::RecordingAudio>();
    auto haptics = std::make_unique<eng::RecordingHaptics>();
    // The engine takes ownership below; these plain pointers let tests read the recordings. They
    // last only as long as this engine, and each build sets them anew.
    audio_ = audio.get();
    haptics_ = haptics.get();
    engine_->setAudio(std::move(audio));
    engine_->setHaptics(std::move(haptics));
    j36::GameOptions go;
    go.assetDir = options_.assetDir.empty() ? std::string(J36_SOURCE_DIR "/assets") : options_.assetDir;
    go.seed = options_.seed;
    go.consent = options_.consent;
    go.dataDir = options_.dataDir;
    go.remoteSettingsUrl = options_.remoteSettingsUrl;
    // The option is a factory, called once per build, so a restarted game gets a new client.
    if (options_.http) engine_->setHttp(options_.http());
    if (options_.scriptedAds) {
        // New SDKs per build: a restart is a new process.
        ads_ = std::make_shared<eng::ads::ScriptedAdSdk>();
        consent_ = std::make_shared<eng::ads::ScriptedConsent>();
        // Set before the game is built, so that it starts with no consent needed; a test can
        // change it afterwards.
        consent_->status = eng::ads::ConsentStatus::NotRequired;
        j36::adSdkOverride() = {ads_, consent_};
    }
    game_ = std::make_unique<j36::Game>(*engine_, go);
    j36::adSdkOverride() = {};  // read while building only
    engine_->countStartup(options_.startupSeconds);
    frame();  // scene start
    if (options_.skipSplash) step(1.2);
}

// Fills the cache on first use, either from the browser's own cards or, in a scene without a
// browser, with cards built here. If the browser has none yet the cache stays empty, and the next
// call tries again.
void Fixture::makeCards() {
    if (!cards_.empty()) return;
    j36::GameLevelManager& b = board();
    if (j36::GameLoadCategoryDatas* browser = j36::GameLoadCategoryDatas::Instance) {
        // The browser builds its cards at the end of the splash; before that there are none.
        if (browser->_allLevel.empty()) return;
        // Its list is in home order; the fixture hands cards out in record order.
        cards_.assign(b._allLevelData.size(), nullptr);
        // Cards are matched to records by address. A record without a card keeps a null slot,
        // which card() refuses and cardNamed() skips.
        for (j36::Levels* c : browser->_allLevel)
            for (std::size_t i = 0; i < b._allLevelData.size(); ++i)
                if (c && c->_currentData == b._allLevelData[i]) cards_[i] = c;
        return;
    }
    eng::Node& holder = engine_->root().createChild("FixtureCards");  // no canvas: never drawn
    int perCategory[j36::kCategoryCount] = {};
    for (std::size_t i = 0; i < b._allLevelData.size(); ++i) {
        j36::LevelData& rec = *b._allLevelData[i];
        // The browser's price rule: the first five records of a category are free.
        int& p = perCategory[int(rec._categoryName)];
        // The count is read before it goes up: records 0 to 4 of a category are free and the
        // sixth, at count 5, costs 1000. This writes to the board's own records, not to copies.
        if (p < 5) rec._isFree = true;
        else rec._levelPrice = 1000;
        ++p;
        eng::Node& n = holder.createChild("Card");
        j36::Levels& card = n.add<j36::Levels>();
        card._imageOfLevel = &n.add<eng::Image>();
        card.LockImage = &n.createChild("Lock");
        card.ProgressBar = &n.createChild("Progress");
        card._progressFillBar = &card.ProgressBar->createChild("Fill").add<eng::Image>();
        card._progressAmount = &card.ProgressBar->createChild("Amount").add<eng::Text>();
        card.CompletedImage = &n.createChild("Completed");
        card._levelNameTXT = &n.createChild("Name").add<eng::Text>();
        // Hidden before the record is applied, so that anything the two calls below choose to show
        // stays shown.
        card.LockImage->setActive(false);
        card.ProgressBar->setActive(false);
        card.CompletedImage->setActive(false);
        card.SetLevelData(rec, int(i));
        card.SetLockUnlockBaseOnData();
        cards_.push_back(&card);
    }
}

// --- time ---------------------------------------------------------------------------------

void Fixture::frame(double dt) { engine_->frame(dt); }

void Fixture::step(double seconds) { engine_->run(seconds, 1.0 / 60.0); }

// --- pointer ------------------------------------------------------------------------------

void Fixture::press(eng::Vec2 p) {
    // The pointer is moved first, so it is already at p when it goes down. The frame that follows
    // lets the game handle this event before the next one arrives.
    engine_->input().pointerMove(p);
    engine_->input().pointerDown(p);
    frame();
}

void Fixture::move(eng::Vec2 p) {
    engine_->input().pointerMove(p);
    frame();
}

void Fixture::release(eng::Vec2 p) {
    engine_->input().pointerUp(p);
    frame();
}

void Fixture::drag(eng::Vec2 from, eng::Vec2 to, int steps) { dragAndHold(from, to, steps, 0); }

// With 12 steps and 6 hold frames this takes 20 frames: the press, 12 moves, 6 at rest and the
// release. The hold lets the pointer stand still before it lifts. With 0 steps the moves are
// skipped and the release alone jumps to the end point.
void Fixture::dragAndHold(eng::Vec2 from, eng::Vec2 to, int steps, int holdFrames) {
    press(from);
    for (int i = 1; i <= steps; ++i) move(eng::lerp(from, to, float(i) / float(steps)));
    for (int i = 0; i < holdFrames; ++i) move(to);
    release(to);
}

void Fixture::tap(eng::Vec2 p) {
    press(p);
    release(p);
}

void Fixture::tap(const eng::Node& n) {
    // The centre of the node's rectangle, which is where a finger would go.
    eng::Rect r = n.worldRect();
    tap(screenOf(eng::Vec3{r.x + r.w / 2, r.y + r.h / 2, 0}));
}

// Uses the node's position, which need not be the centre of its rectangle; tap(node) works from
// the rectangle instead.
eng::Vec2 Fixture::screenOf(const eng::Node& n) { return eng::Engine::worldToScreen(n.worldPosition()); }
eng::Vec2 Fixture::screenOf(eng::Vec3 w) { return eng::Engine::worldToScreen(w); }

// --- scene --------------------------------------------------------------------------------

eng::Node* Fixture::find(std::string_view name) const { return engine_->root().find(name); }

// For nodes a test can't do without: a missing name throws with that name, where find() returns
// null.
eng::Node& Fixture::node(std::string_view name) const {
    eng::Node* n = find(name);
    if (!n) throw std::runtime_error("no node named " + std::string(name));
    return *n;
}

// Needs a built board. The instance is read at every call, so no reference is kept here across a
// restart.
j36::GameLevelManager& Fixture::board() const {
    assert(j36::GameLevelManager::Instance && "the board is not built");
    return *j36::GameLevelManager::Instance;
}

j36::GameManagerS& Fixture::pointer() const {
    assert(j36::GameManagerS::Instance && "the board is not built");
    return *j36::GameManagerS::Instance;
}

j36::Puzzles_UIManager& Fixture::ui() const {
    assert(j36::Puzzles_UIManager::Instance && "the screens controller is not built");
    return *j36::Puzzles_UIManager::Instance;
}

// --- levels -------------------------------------------------------------------------------

int Fixture::levelCount() {
    // Gives 0 while the browser has not built its cards.
    makeCards();
    return int(cards_.size());
}

j36::Levels& Fixture::card(int i) {
    makeCards();
    if (i < 0 || i >= int(cards_.size()) || !cards_[std::size_t(i)]) throw std::out_of_range("no card for that record");
    return *cards_[std::size_t(i)];
}

j36::Levels* Fixture::cardNamed(const std::string& levelName) {
    makeCards();
    for (j36::Levels* c : cards_)
        if (c && c->_currentData && c->_currentData->_levelName == levelName) return c;
    return nullptr;
}

j36::Levels& Fixture::startLevel(int i) {
    j36::Levels& c = card(i);
    startLevel(c);
    return c;
}

void Fixture::startLevel(j36::Levels& c) {
    j36::Puzzles_UIManager& u = ui();
    // The load counter tells whether StartGamePlay loaded the level itself. If it hasn't moved by
    // the time the call returns, the fallback below loads it.
    const int before = board().loadCount();
    u.StartGamePlay(&c);
    if (board().loadCount() == before) {
        // No screen flow in this scene yet: open the play screen by hand.
        for (eng::Node* n :
             {u.screens()._topBar1, u.screens()._homePanel, u.screens()._settingPanel, u.screens()._categoriesPanel,
              u.screens()._specificCategoriesPanel, u.screens()._splashPanel})
            if (n) n->setActive(false);
        if (u.screens()._topBar2) u.screens()._topBar2->setActive(true);
        if (u.screens()._gamePlayPanel) u.screens()._gamePlayPanel->setActive(true);
        board().Loadlevel(&c);
    }
    frame();  // the tray lays its pieces out
}

// --- board --------------------------------------------------------------------------------

j36::gamePlayerMovement& Fixture::piece(int k) const { return *board()._player.at(std::size_t(k)); }

eng::Vec2 Fixture::pieceScreen(int k) const { return screenOf(piece(k).node()); }

eng::Vec2 Fixture::targetScreen(int k) const { return screenOf(*piece(k)._targettrans); }

// The parent node tells where a piece is: the scroll container means the tray, the board's parent
// means it was taken out. A piece on the board counts as loose only until _isSet is true.
bool Fixture::inTray(int k) const { return piece(k).node().parent() == pointer()._scrollBarContainer; }

bool Fixture::onBoard(int k) const {
    return piece(k).node().parent() == pointer()._setPlayerParent && !piece(k)._isSet;
}

bool Fixture::placed(int k) const { return piece(k)._isSet; }

int Fixture::placedCount() const {
    int n = 0;
    for (j36::gamePlayerMovement* p : board()._player) n += p->_isSet ? 1 : 0;
    return n;
}

// World y grows upwards and screen y downwards, so the rectangle's yMax becomes the top edge, y0.
Fixture::ScreenRect Fixture::trayWindow() const {
    eng::Rect r = board()._viewPort->worldRect();
    eng::Vec2 a = screenOf(eng::Vec3{r.x, r.yMax(), 0}), b = screenOf(eng::Vec3{r.xMax(), r.y, 0});
    return {a.x, a.y, b.x, b.y};
}

// Waits until the tray is neither dragged nor moving noticeably, so that positions read next hold
// still. The time limit is counted at a sixtieth of a second per frame; a limit of 2 would allow
// about 120 frames.
void Fixture::settleTray(double maxSeconds) {
    eng::ScrollView* s = pointer()._scrollRect;
    for (double t = 0; t < maxSeconds; t += 1.0 / 60.0) {
        if (!s->dragging() && s->velocity().length() < 0.5f) break;
        frame();
    }
}

void Fixture::dragPieceTo(int k, eng::Vec2 to, int steps) {
    const eng::Vec2 from = pieceScreen(k);
    press(from);
    eng::Vec2 start = from;
    // A piece in the tray is first pulled straight up, in three moves, to 40 above the scroll
    // view: with its top at 900, to 860. Sideways movement inside the tray is what swipeTray uses
    // to scroll, so the piece must be out before it heads for its goal.
    if (inTray(k)) {
        const float top = screenOf(eng::Vec3{0, pointer()._scrollRect->node().worldRect().yMax(), 0}).y;
        const eng::Vec2 out{from.x, top - 40};
        for (int i = 1; i <= 3; ++i) move(eng::lerp(from, out, float(i) / 3.f));
        start = out;
    }
    for (int i = 1; i <= steps; ++i) move(eng::lerp(start, to, float(i) / float(steps)));
    release(to);
}

void Fixture::dragPieceToTarget(int k, int steps) { dragPieceTo(k, targetScreen(k), steps); }

// The piece's centre must lie at least 60 inside the left and right edges, so that a press lands
// well within the window. In a window from 0 to 1000, x = 60 counts as visible and x = 940
// doesn't.
bool Fixture::visibleInTray(int k) const {
    if (!inTray(k)) return false;
    ScreenRect w = trayWindow();
    eng::Vec2 p = pieceScreen(k);
    return p.x >= w.x0 + 60 && p.x < w.x1 - 60 && w.contains(p);
}

// The swipe starts near the edge it moves away from, to leave room for its length: in a window
// from 0 to 1000, dx = -300 runs from 920 to 620. It returns once the tray has settled, so callers
// can measure again.
void Fixture::swipeTray(float dx) {
    ScreenRect w = trayWindow();
    // Along the lower edge of the window, below the pieces' centres.
    const eng::Vec2 from{dx < 0 ? w.x1 - 80 : w.x0 + 80, w.y1 - 20};
    dragAndHold(from, {from.x + dx, from.y}, 12, 6);
    ++swipes_;
    settleTray();
}

// Each try measures the piece again and swipes by its distance from the centre, so an inexact
// swipe is made up for by the next. The length is limited to the window's width less 200, which
// keeps the finger inside: at width 1000, a piece at 1700 asks for -1200, gets -800, and the swipe
// runs from 920 to 120. The window must be at least 200 wide for the limits to be in order. A
// piece that is not in the tray ends the search with false.
bool Fixture::scrollTrayTo(int k) {
    for (int tries = 0; tries < 40; ++tries) {
        if (!inTray(k)) return false;
        if (visibleInTray(k)) return true;
        ScreenRect w = trayWindow();
        const float dx = w.centre().x - pieceScreen(k).x;
        swipeTray(std::clamp(dx, -(w.x1 - w.x0 - 200), w.x1 - w.x0 - 200));
    }
    return visibleInTray(k);
}

}  // namespace j36test
