// The crash-safety child: the real game on the real SQLite store in a data
// folder, played by a bot (placing pieces, retrying, buying levels, winning,
// doubling the coins with a video) until it is killed.
//
//   j36_crash_child DATA_DIR SEED [DIE_AT_WRITE]
//
// With DIE_AT_WRITE = n > 0 the child kills itself (SIGKILL) just before the
// n-th write the store makes to its files: a death in the middle of a commit,
// between two of its writes, that a kill from outside almost never hits.
//
// It tells its parent on stdout, unbuffered, what it does to the store:
//   P<TAB>i|s<TAB>key<TAB>value   a write about to be committed
//   C                              the writes since the last C are committed
//   F                              a frame ended
//   R<TAB>key                      about to reset this progress key (the player retried)
//   B, D                           about to buy a level; about to ask for double coins
//   E                              the double-coin video's reward was earned, and the
//                                  frame that owes it is committed
//   A<TAB>n                        what a win pays
// A line is written whole with one write(), so the parent may trust every
// complete line it reads; whatever the kill cut off never arrives.
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "engine/ads/simulated_ads.h"
#include "engine/scene/node.h"
#include "engine/store/memory_store.h"
#include "engine/platform/desktop/sqlite_store.h"
#include "engine/ui/scroll_view.h"
#include "game/ads/ads_scene.h"
#include "game/ads/api_manager.h"
#include "game/board/game_level_manager.h"
#include "game/board/game_manager_s.h"
#include "game/board/game_player_movement.h"
#include "game/data/levels.h"
#include "game/data/project_id.h"
#include "game/ui/puzzles_ui_manager.h"
#include "harness/ads_on_http.h"
#include "support/fixture.h"
#include "support/helpers.h"

namespace {

using j36test::isBorder;

void say(const std::string& line) {
    std::string s = line + "\n";
    const char* p = s.data();
    std::size_t left = s.size();
    while (left > 0) {
        ssize_t n = ::write(1, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) std::_Exit(3);  // the parent is gone
        p += n;
        left -= std::size_t(n);
    }
}

/// The fixture's store, backed by the SQLite file: every read and write goes
/// to it, and each frame's commit is reported before and after it happens.
class ReportingStore : public eng::MemoryStore {
public:
    /// Asked after each whole commit: true once when a video's reward was earned in that frame.
    std::function<bool()> rewardEarned;
    explicit ReportingStore(std::unique_ptr<eng::SqliteStore> s) : s_(std::move(s)) {}
    std::int32_t getInt(const std::string& k, std::int32_t absent) const override { return s_->getInt(k, absent); }
    void setInt(const std::string& k, std::int32_t v) override {
        s_->setInt(k, v);
        pending_[k] = "i\t" + k + "\t" + std::to_string(v);
    }
    std::string getString(const std::string& k, const std::string& absent) const override {
        return s_->getString(k, absent);
    }
    void setString(const std::string& k, const std::string& v) override {
        s_->setString(k, v);
        pending_[k] = "s\t" + k + "\t" + v;
    }
    int commitFrame() override {
        for (auto& [k, line] : pending_) say("P\t" + line);
        const int n = s_->commitFrame();
        if (s_->pendingCount() == 0) {
            if (!pending_.empty()) say("C");
            pending_.clear();
            if (rewardEarned && rewardEarned()) say("E");
        }
        say("F");
        return n;
    }
    void flush() override { commitFrame(); }

private:
    std::unique_ptr<eng::SqliteStore> s_;
    std::map<std::string, std::string> pending_;
};

class Bot {
public:
    Bot(j36test::Fixture& fx, std::uint64_t seed) : fx_(fx), rng_(seed) {}

    void run() {
        for (;;) {
            if (adUp()) {
                closeAd();
            } else if (shown(fx_.ui().win()._winPanel)) {
                leaveWin();
            } else if (playing()) {
                playOne();
            } else {
                chooseLevel();
            }
        }
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    static bool shown(const eng::Node* n) { return n && n->activeInHierarchy(); }

    eng::ads::SimulatedAdNetwork* ads() const {
        if (!j36::AdServices::instance) return nullptr;
        return dynamic_cast<eng::ads::SimulatedAdNetwork*>(j36::AdServices::instance->adSdk.get());
    }
    bool adUp() const { return ads() && ads()->fullScreenView(); }

    void closeAd() {
        // Mostly watched to "Reward earned" (kills then fall between the reward and the close), now and then closed early.
        if (eng::Node* close = ads()->closeButton(); close && (ads()->rewardEarnedOnScreen() || pick(0, 30) == 0)) {
            fx_.tap(*close);
        } else {
            fx_.step(0.5);
        }
    }

    bool playing() const {
        j36::Puzzles_UIManager& u = fx_.ui();
        return shown(u.screens()._gamePlayPanel) && j36::GameLevelManager::Instance &&
               j36::GameLevelManager::Instance->_currentLevel && fx_.board()._player.size() == 36;
    }

    void leaveWin() {
        j36::Puzzles_UIManager& u = fx_.ui();
        const int r = pick(0, 2);
        if (r == 0 && ads() && ads()->loadsRequested() > 0) {
            say("D");
            u.Cliam2xCoinBtnClick();
        } else if (r == 1 && shown(u.win()._winNextBtn))
            u.NextBtnClick();
        else if (shown(u.win()._winHomeBtn))
            u.WinHomeBtnClick();
        else u.NextBtnClick();
        fx_.step(0.5);
        // A video or nothing at all (no fill): the panel's other buttons remain.
        for (int i = 0; i < 40 && shown(u.win()._winPanel) && !adUp(); ++i) fx_.step(0.1);
    }

    void playOne() {
        if (fx_.ui().win()._isgameWin) {
            fx_.step(0.25);  // the win sequence plays; its panel comes
            return;
        }
        if (fx_.placedCount() == 36) {
            // A finished level reopened: the player starts it again.
            retry();
            return;
        }
        if (pick(0, 400) == 0) {
            retry();
            return;
        }
        int best = -1;
        float bestDist = 1e9f;
        const float centre = fx_.trayWindow().centre().x;
        for (int k = 0; k < 36; ++k) {
            if (fx_.placed(k) || !canSnap(k)) continue;
            if (fx_.onBoard(k)) {
                best = k;
                break;
            }
            const float d = fx_.visibleInTray(k) ? 0.f : std::abs(fx_.pieceScreen(k).x - centre);
            if (d < bestDist) {
                bestDist = d;
                best = k;
            }
        }
        if (best < 0 || (fx_.inTray(best) && !fx_.scrollTrayTo(best))) {
            fx_.step(0.2);
            return;
        }
        fx_.dragPieceToTarget(best);
    }

    bool canSnap(int k) const {
        if (isBorder(k)) return true;
        for (auto* n : fx_.piece(k)._aroundPlayer)
            if (n->_isSet) return true;
        return false;
    }

    void retry() {
        j36::GameLevelManager& b = fx_.board();
        if (!b._currentLevel) return;
        say("R\t" + b._currentLevel->progressKey());
        b.RetryLevel();
        fx_.frame();
    }

    void chooseLevel() {
        const int n = fx_.levelCount();
        if (n == 0) {
            fx_.step(0.2);
            return;
        }
        j36::Puzzles_UIManager& u = fx_.ui();
        // Mostly the level with the most progress (a player finishing what they began), else any.
        int most = -1;
        std::size_t mostPlaced = 0;
        for (int i = 0; i < n; ++i) {
            j36::Levels& c = fx_.card(i);
            if (c.lockShown() || c.SetLevelLockUnlock() == 2) continue;
            const std::string s = c.LevelData();
            const std::size_t placed = std::size_t(std::count(s.begin(), s.end(), '1'));
            if (most < 0 || placed > mostPlaced) {
                most = i;
                mostPlaced = placed;
            }
        }
        for (int tries = 0; tries < 20; ++tries) {
            j36::Levels& card = fx_.card(most >= 0 && pick(0, 4) != 0 ? most : pick(0, n - 1));
            if (!card._currentData) continue;
            if (card.lockShown()) {
                if (u.Coin() < card._currentData->_levelPrice) continue;
                u.LockLevelClick(&card);
                fx_.frame();
                say("B");
                u.UnlockLevelBtnClick();
                fx_.step(2.2);
                if (card.lockShown()) continue;
            }
            fx_.startLevel(card);
            return;
        }
        fx_.step(0.2);
    }

    j36test::Fixture& fx_;
    std::mt19937_64 rng_;
};

// --- a file layer that dies at a chosen write --------------------------------------

sqlite3_vfs* g_realVfs = nullptr;
sqlite3_vfs g_dyingVfs;
long g_writes = 0, g_dieAtWrite = 0;

struct DyingFile {
    sqlite3_file base;
    sqlite3_file* real;
};
sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<DyingFile*>(f)->real; }

int dfClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int dfRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); }
int dfWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    if (++g_writes == g_dieAtWrite) raise(SIGKILL);
    return real(f)->pMethods->xWrite(real(f), b, n, o);
}
int dfTruncate(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
int dfSync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
int dfFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int dfLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int dfUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int dfCheckReserved(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int dfFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int dfSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int dfDevice(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int dfShmMap(sqlite3_file* f, int pg, int sz, int ext, void volatile** p) {
    return real(f)->pMethods->xShmMap(real(f), pg, sz, ext, p);
}
int dfShmLock(sqlite3_file* f, int off, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), off, n, flags); }
void dfShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int dfShmUnmap(sqlite3_file* f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); }
int dfFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return real(f)->pMethods->xFetch(real(f), o, n, p); }
int dfUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); }

const sqlite3_io_methods g_dyingIo = {3,          dfClose,       dfRead,         dfWrite,     dfTruncate,
                                      dfSync,     dfFileSize,    dfLock,         dfUnlock,    dfCheckReserved,
                                      dfFileControl, dfSectorSize, dfDevice,     dfShmMap,    dfShmLock,
                                      dfShmBarrier,  dfShmUnmap,   dfFetch,      dfUnfetch};

int dvOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* d = reinterpret_cast<DyingFile*>(f);
    d->real = reinterpret_cast<sqlite3_file*>(d + 1);
    const int rc = g_realVfs->xOpen(g_realVfs, name, d->real, flags, outFlags);
    // The real file's methods must be version 3 (WAL needs the shared-memory calls) to be wrapped.
    d->base.pMethods = d->real->pMethods ? &g_dyingIo : nullptr;
    return rc;
}
int dvDelete(sqlite3_vfs*, const char* name, int syncDir) { return g_realVfs->xDelete(g_realVfs, name, syncDir); }
int dvAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return g_realVfs->xAccess(g_realVfs, name, flags, out); }
int dvFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return g_realVfs->xFullPathname(g_realVfs, name, n, out);
}

void dieAtWrite(long n) {
    g_dieAtWrite = n;
    g_realVfs = sqlite3_vfs_find(nullptr);
    g_dyingVfs = *g_realVfs;
    g_dyingVfs.zName = "j36-dying";
    g_dyingVfs.szOsFile = int(sizeof(DyingFile)) + g_realVfs->szOsFile;
    g_dyingVfs.xOpen = dvOpen;
    g_dyingVfs.xDelete = dvDelete;
    g_dyingVfs.xAccess = dvAccess;
    g_dyingVfs.xFullPathname = dvFullPathname;
    g_dyingVfs.pNext = nullptr;
    sqlite3_vfs_register(&g_dyingVfs, 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: j36_crash_child DATA_DIR SEED [DIE_AT_WRITE]\n");
        return 2;
    }
    if (argc == 4 && std::atol(argv[3]) > 0) dieAtWrite(std::atol(argv[3]));
    const std::string dir = argv[1];
    const std::uint64_t seed = std::strtoull(argv[2], nullptr, 10);
    auto store = std::make_shared<ReportingStore>(eng::SqliteStore::open(dir + "/settings.db"));
    j36test::FixtureOptions o;
    o.seed = seed;
    o.store = store;
    j36test::Fixture fx(o);
    fx.engine().setHttp(j36harness::allAdsOnHttp());
    if (j36::ApiManager::instance) fx.engine().routines().start(j36::ApiManager::instance->GetDataFromAPI());
    say("A\t" + std::to_string(fx.ui().win()._winAmount));
    // The video on screen shows "Reward earned" from the frame its reward is paid (the only
    // video the bot asks for is double coins); that frame's commit owes the second half.
    store->rewardEarned = [seen = false]() mutable {
        auto* sim = j36::AdServices::instance
                        ? dynamic_cast<eng::ads::SimulatedAdNetwork*>(j36::AdServices::instance->adSdk.get())
                        : nullptr;
        const bool now = sim && sim->rewardEarnedOnScreen();
        const bool fresh = now && !seen;
        seen = now;
        return fresh;
    };
    Bot bot(fx, seed * 7919 + 1);
    bot.run();
}
