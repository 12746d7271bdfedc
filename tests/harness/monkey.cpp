/*
 * Plays the game with a stream of seeded input events and checks, after each frame, that coins,
 * stored progress and piece positions still obey the rules. The generator draws a few events from
 * what is on screen, and these are queued and played one at a time before it draws again. One
 * in-memory store outlives the game sessions, so a restart event rebuilds the game on the same
 * saved values. The first broken rule ends the run and is kept in the result with its event
 * number. Events have a one-line text form, so a recorded run can be replayed without the
 * generator.
 */
#include "harness/monkey.h"

#include "harness/ads_on_http.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "engine/ads/simulated_ads.h"
#include "engine/ads/simulated_consent.h"
#include "engine/net/http.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/ui_router.h"
#include "game/ads/ads_scene.h"
#include "game/ads/api_manager.h"
#include "game/board/game_level_manager.h"
#include "game/board/game_manager_s.h"
#include "game/board/game_player_movement.h"
#include "game/data/levels.h"
#include "game/data/project_id.h"
#include "game/scene/scene_context.h"
#include "game/ui/puzzles_ui_manager.h"
#include "support/fixture.h"

namespace j36harness {

// Gives the text form that parseEvent reads back: a letter, then two coordinates for pointer
// events or a frame count for a wait. A quick tap in the middle of the canvas becomes "q 540 960",
// a wait of thirty frames "w 30", a restart just "x".
std::string formatEvent(const MonkeyEvent& e) {
    char buf[64];
    switch (e.kind) {
        case 'p':
        case 'm':
        case 'r':
        case 'q':
            // Nine digits bring a float back exactly: a recording replays the very run.
            std::snprintf(buf, sizeof buf, "%c %.9g %.9g", e.kind, double(e.x), double(e.y));
            return buf;
        case 'w':
            return "w " + std::to_string(e.n);
        default:
            return std::string(1, e.kind);
    }
}

// The inverse of formatEvent. It returns false for a blank line, an unknown letter or missing
// numbers. By then `out` may already be overwritten, so a caller must look at the result before
// using it. Text after the expected fields is ignored.
bool parseEvent(const std::string& line, MonkeyEvent& out) {
    std::istringstream in(line);
    char k = 0;
    if (!(in >> k)) return false;
    out = MonkeyEvent{};
    out.kind = k;
    switch (k) {
        case 'p':
        case 'm':
        case 'r':
        case 'q':
            return bool(in >> out.x >> out.y);
        case 'w':
            // The generator's own waits stay within 1 to 700 frames; the wider limit bounds what a
            // hand-edited recording can ask of a single event.
            return bool(in >> out.n) && out.n >= 1 && out.n <= 100000;
        case 'b':
        case 'x':
            return true;
        default:
            return false;
    }
}

namespace {

using j36test::Fixture;

constexpr float kCanvasW = 1080, kCanvasH = 1920;


// One run of the game: generator, player and rule checker together. A session is one Fixture and
// ends with an 'x' event; the store, the coin totals, the level locks and the result carry over to
// the next, while build() starts the per-session memory afresh.
class Monkey {
public:
    // The store must hold its coins before build(), which hands it to the game and takes the
    // balance as the starting point for the coin check. A J36_MONKEY_TRACE that is not a number
    // reads as 0 and traces from the first event.
    Monkey(std::uint64_t seed, bool backBelongsToAds)
        : seed_(seed), rng_(seed ^ 0x6d6f6e6b6579ULL), backBelongsToAds_(backBelongsToAds) {
        if (const char* t = std::getenv("J36_MONKEY_TRACE")) traceFrom_ = std::atol(t);
        store_ = std::make_shared<eng::MemoryStore>();
        // Some coins, so buying is reachable early.
        store_->setInt(j36::ProjectID::Coin, 2500);
        build();
    }

    MonkeyResult& result() { return result_; }
    bool failed() const { return !result_.failure.empty(); }

    /// Plays one event (its frames), checking after every frame.
    void play(const MonkeyEvent& e) {
        eng::Input& in = fx_->engine().input();
        switch (e.kind) {
            case 'p':
                in.pointerMove({e.x, e.y});
                in.pointerDown({e.x, e.y});
                frame(true);
                break;
            case 'm':
                in.pointerMove({e.x, e.y});
                frame(false);
                break;
            case 'r':
                in.pointerUp({e.x, e.y});
                frame(false);
                break;
            case 'q':
                // Move, press and release are all queued before a single frame runs, so the game
                // meets a whole tap within one frame. A 'p' followed by an 'r' spreads the same
                // tap over two.
                in.pointerMove({e.x, e.y});
                in.pointerDown({e.x, e.y});
                in.pointerUp({e.x, e.y});
                frame(true);
                if (!failed()) frame(false);
                break;
            case 'b': {
                const bool adUp = fullScreenAdUp();
                // Taken before the key is sent, since the comparison after the frame needs the
                // screens as they stood when the ad was up. screensShown() does not list the ad,
                // so an ad that closes itself on the back key does not count as a change.
                const std::string before = screensShown();
                in.backKey();
                frame(false);
                // While a full-screen advertisement is up the back key is the ad's: the screens beneath stay.
                if (backBelongsToAds_ && adUp && screensShown() != before)
                    fail("the back key went through a full-screen ad: " + before + " -> " + screensShown());
                break;
            }
            case 'w':
                for (int i = 0; i < e.n && !failed(); ++i) frame(false);
                break;
            case 'x':
                // A player closing and opening the game: the pointer is let go with the process.
                if (fx_->engine().input().pointer().held) {
                    in.pointerUp(fx_->engine().input().pointer().position);
                    frame(false);
                }
                // The old game must be gone before build() makes the next; otherwise the new
                // fixture would be constructed while the old one still lived, both behind the same
                // static instance pointers. `in` belongs to the old engine and must not be used
                // below this line.
                fx_.reset();
                build();
                ++result_.restarts;
                break;
            default:
                break;
        }
        // Counted after the event has played, so a failure during it records a zero-based number:
        // one in the fifth event gives failedAt 4. The trace prints the same number, as events -
        // 1.
        ++result_.events;
        if (traceFrom_ >= 0 && result_.events > traceFrom_ && fx_)
            std::printf(
                "event %ld %-22s screens %-24s pop-up %-14s dimmer %d%s\n", result_.events - 1, formatEvent(e).c_str(),
                screensShown().c_str(), popUpShown().c_str(),
                fx_->ui().screens()._blackBgPanel && fx_->ui().screens()._blackBgPanel->activeInHierarchy() ? 1 : 0,
                e.kind == 'p' || e.kind == 'q' ? ("  pressed " + describe(fx_->engine().ui().pressTarget())).c_str()
                                               : "");
    }

    /// The next few events of a generated run, drawn from what is on screen now.
    std::vector<MonkeyEvent> next() {
        std::vector<MonkeyEvent> ev;
        const bool playing = boardLoaded() && fx_->ui().screens()._gamePlayPanel &&
                             fx_->ui().screens()._gamePlayPanel->activeInHierarchy();
        // While a level is on the board most actions play it, so runs reach wins and the win panel.
        int roll = pick(0, 999);
        // Two times in three this moves the roll into 140 to 419, the band that plays a piece. The
        // remaining third keeps its full range, so back keys, restarts and stray taps still happen
        // in the middle of a level.
        if (playing && pick(0, 2) != 0) roll = 140 + pick(0, 279);
        // The bands, out of a thousand: 2 restart, 58 back key, 80 wait, 280 piece, 280 button,
        // 100 random tap, 130 drag, 70 hold. With no level in play the piece band falls through to
        // the button branch, which then takes 560.
        if (roll < 2) {
            ev.push_back({'x'});
        } else if (roll < 60) {
            ev.push_back({'b'});
        } else if (roll < 140) {
            // One wait in four is long, 60 to 700 frames, so timed follow-ups can run out; the
            // others last 30 frames at most.
            ev.push_back({'w', 0, 0, pick(1, 4) == 1 ? pick(60, 700) : pick(1, 30)});
        } else if (roll < 420 && playing) {
            // Within the band of 280 rolls the first 240 aim at the target, so about six pieces in
            // seven are dropped where they belong and the rest anywhere.
            placePiece(ev, roll < 380);
        } else if (roll < 700) {
            // A tap on something that can be tapped: a button (cards, menus, pop-ups, ads, the consent form).
            std::vector<eng::Node*> buttons;
            // A button is collected even when something covers it or it is scrolled out of view.
            // The tap then lands on whatever is at that point, after clamping to the canvas, which
            // is a case worth playing too.
            collectButtons(fx_->engine().root(), buttons);
            if (buttons.empty()) {
                randomTap(ev);
            } else {
                eng::Node* b = buttons[std::size_t(pick(0, int(buttons.size()) - 1))];
                eng::Rect r = b->worldRect();
                eng::Vec2 s = Fixture::screenOf(eng::Vec3{r.x + r.w / 2, r.y + r.h / 2, 0});
                tapAt(ev, clampToCanvas(s), pick(0, 9) == 0 ? 'q' : 'p');
            }
        } else if (roll < 800) {
            randomTap(ev);
        } else if (roll < 930) {
            // A drag between two points anywhere: scrolls, flings, pieces dragged off, buttons dragged off.
            const eng::Vec2 a = randomPoint(), b = randomPoint();
            const int steps = pick(1, 12);
            ev.push_back({'p', a.x, a.y});
            for (int i = 1; i <= steps; ++i) {
                eng::Vec2 m = eng::lerp(a, b, float(i) / float(steps));
                ev.push_back({'m', m.x, m.y});
            }
            if (pick(0, 2) == 0) ev.push_back({'w', 0, 0, pick(1, 20)});
            ev.push_back({'r', b.x, b.y});
        } else {
            // A hold: a press that stays put for a while (long presses, holds on a pop-up's button).
            const eng::Vec2 a = randomPoint();
            ev.push_back({'p', a.x, a.y});
            // Each of these is an event of its own and plays one frame, so a hold can use up to 92
            // of the run's events.
            for (int i = pick(2, 90); i > 0; --i) ev.push_back({'m', a.x, a.y});
            ev.push_back({'r', a.x, a.y});
        }
        return ev;
    }

private:
    void build() {
        // Raised first, so sessions count from 1 and the first one starts with consent obtained.
        // The game's seed follows the count: with seed 109 the third session plays on 112, and a
        // replay that restarts at the same events gets the same seeds.
        ++sessions_;
        j36test::FixtureOptions o;
        o.seed = seed_ + std::uint64_t(sessions_);
        o.store = store_;
        // Every other session leaves consent to the stored answer (the form shows until it is given).
        o.consent = sessions_ % 2 ? "obtained" : "";
        fx_ = std::make_unique<Fixture>(o);
        // The HTTP layer is replaced before the routine starts, so the routine's requests find the
        // harness's ads from the beginning.
        fx_->engine().setHttp(j36harness::allAdsOnHttp());
        if (j36::ApiManager::instance) fx_->engine().routines().start(j36::ApiManager::instance->GetDataFromAPI());
        // Read again because the coin check compares frame with frame, and a change made while one
        // game closed and the next opened belongs to no frame. budget_ and credited_ are left
        // alone: they cover the whole run, as the stored coins do.
        prevCoins_ = store_->getInt(j36::ProjectID::Coin, 0);
        wasWin_ = false;
        rewardShown_ = false;
        // Makes the next check take the opened level as new, so pieces restored from the store are
        // not counted as placements.
        levelOnBoard_ = nullptr;
        snapshotLocks();
    }

    // Both ends are included. Each call advances the one generator, so adding, removing or
    // reordering a draw changes the rest of the run for a given seed. The standard leaves the
    // distribution's algorithm open, so another standard library may give other events; a
    // recording does not depend on it.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    eng::Vec2 randomPoint() {
        // Points are pixel centres, 0.5 to 1079.5 across and 0.5 to 1919.5 down, so none lies on
        // the canvas edge. The braces also fix the order of the draws, x before y, which function
        // arguments would not.
        return {float(pick(0, int(kCanvasW) - 1)) + 0.5f, float(pick(0, int(kCanvasH) - 1)) + 0.5f};
    }
    static eng::Vec2 clampToCanvas(eng::Vec2 p) {
        return {std::clamp(p.x, 0.5f, kCanvasW - 0.5f), std::clamp(p.y, 0.5f, kCanvasH - 0.5f)};
    }

    void tapAt(std::vector<MonkeyEvent>& ev, eng::Vec2 s, char kind) {
        if (kind == 'q') {
            ev.push_back({'q', s.x, s.y});
            return;
        }
        ev.push_back({'p', s.x, s.y});
        ev.push_back({'r', s.x, s.y});
    }
    void randomTap(std::vector<MonkeyEvent>& ev) { tapAt(ev, randomPoint(), pick(0, 4) == 0 ? 'q' : 'p'); }

    static void collectButtons(eng::Node& n, std::vector<eng::Node*>& out) {
        // The walk starts at the root and drops an inactive node with its whole subtree, so
        // testing the node's own flag is enough to know that its ancestors are active.
        if (!n.activeSelf()) return;
        if (eng::Button* b = n.get<eng::Button>(); b && b->interactable()) out.push_back(&n);
        for (eng::Node* c : n.children()) collectButtons(*c, out);
    }

    bool boardLoaded() const {
        // The checks index pieces 0 to 35 without asking again, so a board that does not hold
        // exactly 36 counts as not loaded.
        return j36::GameLevelManager::Instance && j36::GameLevelManager::Instance->_currentLevel &&
               j36::GameLevelManager::Instance->_player.size() == 36;
    }

    /// Drags a piece the way a player aims: onto its target (or, sometimes, to a random spot).
    void placePiece(std::vector<MonkeyEvent>& ev, bool toTarget) {
        // Holds the pieces a player could grab now: not yet placed, and either loose on the board
        // or in the visible part of the tray.
        std::vector<int> candidates;
        for (int k = 0; k < 36; ++k)
            if (!fx_->placed(k) && (fx_->onBoard(k) || fx_->visibleInTray(k))) candidates.push_back(k);
        if (candidates.empty()) {
            // Nothing in view: swipe the tray.
            Fixture::ScreenRect w = fx_->trayWindow();
            // The swipe starts 80 inside the edge it moves away from, which leaves room for its
            // 500: to the right from x0 + 80, to the left from x1 - 80.
            const float dx = pick(0, 1) ? 500.f : -500.f;
            const eng::Vec2 from{dx < 0 ? w.x1 - 80 : w.x0 + 80, w.y1 - 20};
            ev.push_back({'p', from.x, from.y});
            for (int i = 1; i <= 12; ++i) ev.push_back({'m', from.x + dx * float(i) / 12.f, from.y});
            // The pointer stays at its end point for six frames, so it is at rest when it is let
            // go.
            for (int i = 0; i < 6; ++i) ev.push_back({'m', from.x + dx, from.y});
            ev.push_back({'r', from.x + dx, from.y});
            ev.push_back({'w', 0, 0, 30});
            return;
        }
        const int k = candidates[std::size_t(pick(0, int(candidates.size()) - 1))];
        const eng::Vec2 from = fx_->pieceScreen(k);
        const eng::Vec2 to = toTarget ? fx_->targetScreen(k) : randomPoint();
        ev.push_back({'p', from.x, from.y});
        eng::Vec2 start = from;
        if (fx_->inTray(k)) {
            const float top =
                Fixture::screenOf(eng::Vec3{0, fx_->pointer()._scrollRect->node().worldRect().yMax(), 0}).y;
            // A tray piece is first pulled straight up to 40 above the tray's top edge and only
            // then carried sideways, so the drag leaves the scroll area before it heads for its
            // goal. With the edge at screen y 1500, the first leg ends at 1460.
            start = {from.x, top - 40};
            for (int i = 1; i <= 3; ++i) {
                eng::Vec2 m = eng::lerp(from, start, float(i) / 3.f);
                ev.push_back({'m', m.x, m.y});
            }
        }
        // The last step has a fraction of exactly 1, so the drag ends on `to` before the release.
        // Both ends come from the layout at the time of drawing; queued events are not corrected
        // if the board moves meanwhile.
        const int steps = pick(2, 10);
        for (int i = 1; i <= steps; ++i) {
            eng::Vec2 m = eng::lerp(start, to, float(i) / float(steps));
            ev.push_back({'m', m.x, m.y});
        }
        ev.push_back({'r', to.x, to.y});
    }

    // --- invariants ------------------------------------------------------------------

    static std::string describe(const eng::Node* n) {
        if (!n) return "nothing";
        std::string path;
        for (; n; n = n->parent()) path = "/" + n->name() + path;
        return path;
    }

    void fail(const std::string& what) {
        // Only the first failure is kept. Later rules in the same frame often break as a
        // consequence and would hide the cause.
        if (result_.failure.empty()) {
            result_.failure = what;
            result_.failedAt = result_.events;
        }
    }

    void snapshotLocks() {
        // Stored lock states by level name, with 0 for a level that has no entry. check() compares
        // against these to see which levels opened in a frame.
        locks_.clear();
        if (!j36::GameLevelManager::Instance) return;
        for (j36::LevelData* rec : j36::GameLevelManager::Instance->_allLevelData)
            locks_[rec->_levelName] = store_->getInt(j36::ProjectID::Projectid + rec->_levelName, 0);
    }

    /// The pop-up a player sees covering the board (a press there is theirs, not a piece's), or "".
    std::string popUpShown() const {
        // The first match gives the name, so a panel shown over the dimmer may be reported as
        // "dimmer". The press check relies only on whether the name is empty; the name itself
        // serves the message.
        const j36::Puzzles_UIManager& u = fx_->ui();
        const std::pair<const char*, eng::Node*> popUps[] = {
            {"win panel", u.win()._winPanel},       {"dimmer", u.screens()._blackBgPanel},
            {"get coin", u.coins()._getCoinPanel},  {"get puzzle", u.getPuzzle()._getPuzzlePanel},
            {"credits", u.about()._creditsPanel},   {"input blocker", u.screens()._intrectablePanel},
            {"settings", u.screens()._settingPanel}};
        for (auto& [name, n] : popUps)
            if (n && n->activeInHierarchy()) return name;
        if (j36::AdServices::instance) {
            // The cast gives null when the services run on something other than the simulated
            // network, and the question is then skipped. The other ad and consent lookups here
            // work the same way.
            if (auto* sim = dynamic_cast<eng::ads::SimulatedAdNetwork*>(j36::AdServices::instance->adSdk.get()))
                if (sim->fullScreenView()) return "full-screen ad";
            if (auto* c = dynamic_cast<eng::ads::SimulatedConsent*>(j36::AdServices::instance->consentSdk.get()))
                if (c->formView()) return "consent form";
        }
        return "";
    }

    bool fullScreenAdUp() const {
        if (!j36::AdServices::instance) return false;
        auto* sim = dynamic_cast<eng::ads::SimulatedAdNetwork*>(j36::AdServices::instance->adSdk.get());
        return sim && sim->fullScreenView();
    }

    /// The screens and pop-ups shown now, by name.
    std::string screensShown() const {
        const j36::Puzzles_UIManager& u = fx_->ui();
        // Names are joined in the table's fixed order, as in "home+settings", so two results can
        // be compared as plain strings.
        std::string out;
        const std::pair<const char*, eng::Node*> panels[] = {{"home", u.screens()._homePanel},
                                                             {"categories", u.screens()._categoriesPanel},
                                                             {"category", u.screens()._specificCategoriesPanel},
                                                             {"play", u.screens()._gamePlayPanel},
                                                             {"win", u.win()._winPanel},
                                                             {"get coin", u.coins()._getCoinPanel},
                                                             {"get puzzle", u.getPuzzle()._getPuzzlePanel},
                                                             {"settings", u.screens()._settingPanel},
                                                             {"credits", u.about()._creditsPanel}};
        for (auto& [name, n] : panels)
            if (n && n->activeInHierarchy()) out += std::string(out.empty() ? "" : "+") + name;
        return out;
    }

    void noteScreens() {
        const j36::Puzzles_UIManager& u = fx_->ui();
        const std::pair<const char*, eng::Node*> panels[] = {
            {"splash", u.screens()._splashPanel},         {"home", u.screens()._homePanel},
            {"categories", u.screens()._categoriesPanel}, {"category", u.screens()._specificCategoriesPanel},
            {"play", u.screens()._gamePlayPanel},         {"win", u.win()._winPanel},
            {"get coin", u.coins()._getCoinPanel},        {"get puzzle", u.getPuzzle()._getPuzzlePanel},
            {"settings", u.screens()._settingPanel},      {"credits", u.about()._creditsPanel}};
        for (auto& [name, n] : panels)
            if (n && n->activeInHierarchy()) seen_.insert(name);
        if (j36::AdServices::instance) {
            if (auto* sim = dynamic_cast<eng::ads::SimulatedAdNetwork*>(j36::AdServices::instance->adSdk.get())) {
                if (sim->fullScreenView()) seen_.insert("full-screen ad");
                if (sim->bannersOnScreen() > 0) seen_.insert("banner");
            }
            if (auto* c = dynamic_cast<eng::ads::SimulatedConsent*>(j36::AdServices::instance->consentSdk.get()))
                if (c->formView()) seen_.insert("consent form");
        }
    }

    void frame(bool pressFrame) {
        // Asked before the frame runs, because the press may close the very pop-up it lands on,
        // and afterwards nothing would show that the board was covered.
        const std::string coveredAtPress = pressFrame ? popUpShown() : std::string();
        // A piece already in hand before the press was not picked by it, so the press rule must
        // leave it out.
        const bool heldBefore = fx_->pointer()._movement != nullptr;
        fx_->frame();
        ++result_.frames;
        // Sampled on every sixteenth frame to save work; a screen shown for less than that can be
        // absent from the result's list.
        if ((result_.frames & 15) == 0) noteScreens();
        check(coveredAtPress, heldBefore);
    }

    void check(const std::string& coveredAtPress, bool heldBefore) {
        j36::Puzzles_UIManager& u = fx_->ui();
        const eng::PointerState& ptr = fx_->engine().input().pointer();

        // Coins: never negative; down only by a level's price as it opens; up only by what was earned.
        const std::int32_t coins = store_->getInt(j36::ProjectID::Coin, 0);
        if (coins < 0) fail("the coin balance went negative: " + std::to_string(coins));
        // Acts only on the frame where the flag turns on, since it stays on for as long as the win
        // lasts and would otherwise raise the budget on each frame.
        if (u.win()._isgameWin && !wasWin_) {
            ++result_.wins;
            budget_ += 2L * u.win()._winAmount;  // a win pays once, doubled at most
        }
        wasWin_ = u.win()._isgameWin;
        bool rewardNow = false;
        if (j36::AdServices::instance)
            if (auto* sim = dynamic_cast<eng::ads::SimulatedAdNetwork*>(j36::AdServices::instance->adSdk.get()))
                rewardNow = sim->fullScreenView() != nullptr;
        if (rewardNow && !rewardShown_) {
            // A full-screen advertisement pays at most once: free coins, or a win's second half.
            ++result_.adsShown;
            // The budget is an upper bound, not an exact sum: any full-screen ad raises it, paid
            // or not. With a win amount of 100 and free coins of 50, a win followed by an ad
            // allows 200 + 100. This must come before the credit check below, so that a reward
            // paid in this same frame is covered.
            budget_ += std::max(u.coins()._freeCoinAmount, u.win()._winAmount);
        }
        rewardShown_ = rewardNow;
        long opened = 0;
        if (j36::GameLevelManager::Instance) {
            for (j36::LevelData* rec : j36::GameLevelManager::Instance->_allLevelData) {
                // A reference into the map, so the assignment at the end of the loop body stores
                // the state for the next frame.
                std::int32_t& was = locks_[rec->_levelName];
                const std::int32_t now = store_->getInt(j36::ProjectID::Projectid + rec->_levelName, 0);
                // Only a step from locked to open on a level that is not free has a price. A level
                // going from 1 to 2 adds nothing.
                if (was == 0 && now == 1 && !rec->_isFree) opened += rec->_levelPrice;
                was = now;
            }
        }
        const long delta = long(coins) - long(prevCoins_);
        if (delta < 0) {
            // The drop must match exactly and in the same frame: 2500 to 2000 passes only if
            // levels costing 500 in total opened in this frame.
            if (-delta != opened)
                fail("coins went down by " + std::to_string(-delta) + " while levels worth " + std::to_string(opened) +
                     " opened");
            else
                ++result_.purchases;
        } else if (delta > 0) {
            credited_ += delta;
            // Both are running totals over all sessions, so a reward paid twice shows once the
            // surplus exceeds the slack left in the budget.
            if (credited_ > budget_)
                fail("coins credited " + std::to_string(credited_) + " exceed what was earned " +
                     std::to_string(budget_) + " (a follow-up ran twice?)");
        }
        prevCoins_ = coins;

        // The coin rules above hold on every screen; what follows reads the pieces and needs a
        // full board.
        if (!boardLoaded()) return;
        j36::GameLevelManager& b = fx_->board();
        ++result_.checks;

        // A press on a pop-up never picks a piece.
        if (!coveredAtPress.empty() && !heldBefore && fx_->pointer()._movement)
            fail("a press on the " + coveredAtPress + " picked a piece at (" +
                 std::to_string(fx_->engine().input().pointer().position.x) + ", " +
                 std::to_string(fx_->engine().input().pointer().position.y) + "); the press went to " +
                 describe(fx_->engine().ui().pressTarget()) + " at sorting order " +
                 std::to_string(fx_->engine().ui().pressSortingOrder()));

        // Every piece in exactly one of tray, board, placed.
        int placedNow = 0;
        for (int k = 0; k < 36; ++k) {
            // The three answers are added up as 0 or 1: a sum of 0 means the piece is lost, 2 or 3
            // that several places claim it.
            const int where = int(fx_->inTray(k)) + int(fx_->onBoard(k)) + int(fx_->placed(k));
            if (where != 1)
                fail("piece " + std::to_string(k) + " is in " + std::to_string(where) + " of tray, board, placed");
            placedNow += fx_->placed(k) ? 1 : 0;
        }
        // The load count is needed beside the pointer because reopening the same level can leave
        // the pointer unchanged while the pieces start over.
        if (b._currentLevel != levelOnBoard_ || b.loadCount() != loadsSeen_) {
            // A new level (or the same one again): placements count from what it opened with.
            levelOnBoard_ = b._currentLevel;
            loadsSeen_ = b.loadCount();
            placedSeen_ = placedNow;
            settledFrames_ = 0;
        } else if (placedNow > placedSeen_) {
            result_.placements += placedNow - placedSeen_;
            placedSeen_ = placedNow;
        }

        // Stored progress matches the placed pieces (a replay of a won level
        // rebuilds the board piece by piece and only looks: the store stays won).
        if (b._currentLevel && !b.replaying()) {
            // Compared after each frame, so a placement must reach the store within the frame that
            // makes it. A level with nothing stored yet is compared with the default progress.
            const std::string progress = store_->getString(b._currentLevel->progressKey(), j36::ProjectID::DefaultLevelData);
            for (int k = 0; k < 36; ++k) {
                const bool storedPlaced = k < int(progress.size()) && progress[std::size_t(k)] == '1';
                if (storedPlaced != fx_->placed(k))
                    fail("stored progress \"" + progress + "\" disagrees with piece " + std::to_string(k) +
                         (fx_->placed(k) ? " placed" : " not placed"));
            }
        }

        // Once the pointer has been up a while and nothing moves: loose pieces inside the
        // canvas, placed ones on their targets. Only while the board is on screen and no solve
        // replays: a level left in the middle of a snap is laid out afresh when it opens again.
        // A replay of a solve flies pieces in from the tray, wherever it is scrolled: those are
        // no player's drops.
        if (ptr.held || !u.screens()._gamePlayPanel || !u.screens()._gamePlayPanel->activeInHierarchy() ||
            b.replaying()) {
            settledFrames_ = 0;
            return;
        }
        // Needs 90 frames in a row with the pointer up, the play screen shown and no replay; any
        // other frame sets the count back to 0. From the ninetieth on, the positions are checked
        // on each frame.
        if (++settledFrames_ < 90) return;
        for (int k = 0; k < 36; ++k) {
            const eng::Vec2 s = fx_->pieceScreen(k);
            if (fx_->onBoard(k) && (s.x < 0 || s.x > kCanvasW || s.y < 0 || s.y > kCanvasH))
                fail("piece " + std::to_string(k) + " was left outside the canvas at (" + std::to_string(s.x) + ", " +
                     std::to_string(s.y) + ")");
            if (fx_->placed(k)) {
                const eng::Vec2 t = fx_->targetScreen(k);
                // One unit of slack on each axis allows for rounding in the conversion to screen
                // coordinates.
                if (std::abs(s.x - t.x) > 1.f || std::abs(s.y - t.y) > 1.f)
                    fail("placed piece " + std::to_string(k) + " lies off its target by (" + std::to_string(s.x - t.x) +
                         ", " + std::to_string(s.y - t.y) + ")");
            }
        }
    }

public:
    std::vector<std::string> screensSeen() const { return {seen_.begin(), seen_.end()}; }

private:
    std::uint64_t seed_;
    std::mt19937_64 rng_;
    bool backBelongsToAds_ = false;
    long traceFrom_ = -1;  // J36_MONKEY_TRACE=N: one line per event from event N on
    // Shared with each fixture and kept here, so what one session saved is there when the next
    // opens.
    std::shared_ptr<eng::MemoryStore> store_;
    std::unique_ptr<Fixture> fx_;
    int sessions_ = 0;
    MonkeyResult result_;
    std::set<std::string> seen_;
    std::map<std::string, std::int32_t> locks_;
    std::int32_t prevCoins_ = 0;
    // Coins the run may have earned at most, and coins actually added to the balance.
    long budget_ = 0, credited_ = 0;
    bool wasWin_ = false, rewardShown_ = false;
    const j36::Levels* levelOnBoard_ = nullptr;
    int loadsSeen_ = -1, placedSeen_ = 0, settledFrames_ = 0;
};

}  // namespace

MonkeyResult runMonkey(const MonkeyOptions& options) {
    std::ofstream rec;
    if (!options.recordPath.empty()) {
        // Truncated, so an older recording under the same path does not remain behind the new one.
        rec.open(options.recordPath, std::ios::trunc);
        rec << "seed " << options.seed << "\n";
    }
    Monkey m(options.seed, options.backBelongsToAds);
    std::vector<MonkeyEvent> queue;
    std::size_t at = 0;
    // The event limit can cut a batch short. A new batch is drawn only when the last one has been
    // played out, because its choices depend on the screen that batch led to.
    while (m.result().events < options.events && !m.failed()) {
        if (at >= queue.size()) {
            queue = m.next();
            at = 0;
        }
        const MonkeyEvent e = queue[at++];
        // Written before it is played, so the recording includes the event that breaks a rule.
        if (rec.is_open()) rec << formatEvent(e) << "\n";
        m.play(e);
        // The first test also keeps a zero interval away from the remainder.
        if (options.progressEvery > 0 && m.result().events % options.progressEvery == 0) {
            std::printf("monkey: %ld events, %ld frames, %d wins\n", m.result().events, m.result().frames,
                        m.result().wins);
            std::fflush(stdout);
        }
    }
    // A run cut in the middle of a drag ends with the pointer let go.
    MonkeyResult r = m.result();
    r.screens = m.screensSeen();
    return r;
}

MonkeyResult replayMonkey(const std::string& text, bool backBelongsToAds) {
    std::istringstream in(text);
    std::string line;
    std::uint64_t seed = 1;
    // The first line is consumed whether or not it matches, and without a seed in it the replay
    // runs on seed 1. The seed still matters here, although no events are drawn, because each
    // session's game seed derives from it.
    if (std::getline(in, line)) std::sscanf(line.c_str(), "seed %lu", reinterpret_cast<unsigned long*>(&seed));
    Monkey m(seed, backBelongsToAds);
    while (std::getline(in, line) && !m.failed()) {
        MonkeyEvent e;
        // Lines that do not parse are skipped and not counted. In a recording without such lines,
        // a failedAt of 4 is the sixth line of the text, after the seed line and four earlier
        // events.
        if (!parseEvent(line, e)) continue;
        m.play(e);
    }
    MonkeyResult r = m.result();
    r.screens = m.screensSeen();
    return r;
}

}  // namespace j36harness
