// Crash safety: the game (j36_crash_child: the real game on the real SQLite
// store, played by a bot) is killed with SIGKILL at seeded random moments —
// at a frame, in the middle of a commit, or while it is still starting — and
// its data folder is reopened after every kill. What the child reported as
// committed must be there, the stored values must agree with each other, and
// no level may lose placed pieces except by a retry.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/desktop/sqlite_store.h"
#include "game/data/project_id.h"
#include "game/ui/game_load_category_datas.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Values = std::map<std::string, std::string>;  // key -> "i<int>" or "s<text>"

constexpr int kChains = 4;
constexpr int kLivesPerChain = 55;
constexpr int kStartCoins = 3000;

struct Life {
    Values committed;                  // reported committed, latest value per key
    Values prospective;                // reported as about to commit, no C seen yet
    std::set<std::string> retried;     // progress keys the player reset in this life
    int frames = 0, commits = 0, buys = 0, doubles = 0;
    int videosPaid = 0;                // double-coin videos whose reward was earned (and committed)
    long winAmount = 0;                // what a win pays, as the child's game says
    bool killed = false;
    int status = 0;
};

/// Reads every stored value straight from the file (no game code between), and runs the integrity check.
bool readStore(const std::string& path, Values& out, std::string& err) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        err = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "?");
        sqlite3_close(db);
        return false;
    }
    bool ok = true;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK || sqlite3_step(st) != SQLITE_ROW ||
        std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) != "ok") {
        err = std::string("integrity check failed: ") + sqlite3_errmsg(db);
        ok = false;
    }
    sqlite3_finalize(st);
    st = nullptr;
    if (ok && sqlite3_prepare_v2(db, "SELECT key, ival, sval, kind FROM kv", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (sqlite3_column_int(st, 3) == 0) out[key] = "i" + std::to_string(sqlite3_column_int64(st, 1));
            else out[key] = std::string("s") + reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        }
    } else if (ok) {
        err = std::string("cannot read the values: ") + sqlite3_errmsg(db);
        ok = false;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
}

std::optional<long> intOf(const Values& v, const std::string& key) {
    auto it = v.find(key);
    if (it == v.end() || it->second.empty() || it->second[0] != 'i') return std::nullopt;
    return std::stol(it->second.substr(1));
}

/// Runs the child until the kill rule says so; fills `life` from what it reported.
void liveAndDie(const std::string& dir, std::uint64_t seed, std::mt19937_64& rng, Life& life, std::string& err) {
    int fds[2];
    if (pipe(fds) != 0) {
        err = "pipe failed";
        return;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    // The moment of death: while starting, between two writes of a commit (the child dies by
    // itself there), or after some frame.
    const int mode = std::uniform_int_distribution<int>(0, 9)(rng);
    const int atWrite = std::uniform_int_distribution<int>(1, 400)(rng);
    const int atFrame = std::uniform_int_distribution<int>(1, 3000)(rng);
    const int startupMicros = std::uniform_int_distribution<int>(0, 150000)(rng);
    const std::string seedText = std::to_string(seed);
    const std::string dieAt = std::to_string(mode >= 1 && mode <= 3 ? atWrite : 0);
    std::vector<char*> argv = {const_cast<char*>(J36_CRASH_CHILD), const_cast<char*>(dir.c_str()),
                               const_cast<char*>(seedText.c_str()), const_cast<char*>(dieAt.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, J36_CRASH_CHILD, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        err = "cannot start the child";
        return;
    }
    const auto t0 = std::chrono::steady_clock::now();
    std::string buf;
    bool eof = false;
    auto kill9 = [&] {
        if (!life.killed) kill(pid, SIGKILL);
        life.killed = true;
    };
    while (!eof) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (mode == 0 && elapsed * 1e6 >= startupMicros) kill9();
        if (elapsed > 60) {
            err = "the child ran a minute without reaching its kill point";
            kill9();
        }
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, mode == 0 ? 1 : 100) <= 0) continue;
        char chunk[8192];
        const ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n <= 0) {
            eof = true;
            break;
        }
        buf.append(chunk, std::size_t(n));
        std::size_t start = 0, nl;
        while ((nl = buf.find('\n', start)) != std::string::npos) {
            const std::string line = buf.substr(start, nl - start);
            start = nl + 1;
            // Lines that arrive after the kill decision were said before the death: they count too.
            if (line == "F") {
                // (A child that was to die at a write and has not yet is stopped late, at any rate.)
                if (++life.frames >= (mode >= 4 ? atFrame : 6000)) kill9();
            } else if (line == "C") {
                for (auto& [k, v] : life.prospective) life.committed[k] = v;
                life.prospective.clear();
                ++life.commits;
            } else if (line.rfind("P\t", 0) == 0) {
                const std::size_t a = line.find('\t', 2), b = line.find('\t', a + 1);
                life.prospective[line.substr(a + 1, b - a - 1)] = line.substr(2, 1) + line.substr(b + 1);
            } else if (line == "B") {
                ++life.buys;
            } else if (line == "D") {
                ++life.doubles;
            } else if (line == "E") {
                ++life.videosPaid;
                // Now and then the game dies with the paid video still on screen, before its close.
                if (mode >= 4 && std::uniform_int_distribution<int>(0, 2)(rng) == 0) kill9();
            } else if (line.rfind("A\t", 0) == 0) {
                life.winAmount = std::stol(line.substr(2));
            } else if (line.rfind("R\t", 0) == 0) {
                life.retried.insert(line.substr(2));
            }
        }
        buf.erase(0, start);
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    life.status = status;
    if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
        err = "the child died on its own (status " + std::to_string(status) + ") after " + std::to_string(life.frames) +
              " frames";
}

struct ChainResult {
    int kills = 0, frames = 0, commits = 0, wins = 0, retries = 0, buys = 0, doubles = 0, videosPaid = 0;
    int cutCommits = 0;  // kills that fell between a commit's first write report and its C
    std::vector<std::string> faults;
    std::vector<std::string> rewardsLost;  // see AWonRewardSurvivesAKill
};

bool complete(const std::string& progress) { return progress == "s" + std::string(36, '1'); }

void chain(int index, ChainResult& out) {
    const std::string dir = ::testing::TempDir() + "j36-crash-" + std::to_string(getpid()) + "-" + std::to_string(index);
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        auto s = eng::SqliteStore::open(dir + "/settings.db");
        s->setInt(j36::ProjectID::Coin, kStartCoins);
        s->flush();
    }
    std::mt19937_64 rng(0xc0ffee + std::uint64_t(index));
    Values before;
    std::string err;
    if (!readStore(dir + "/settings.db", before, err)) {
        out.faults.push_back(err);
        return;
    }
    const std::string progressPrefix = j36::ProjectID::LevelData;
    for (int lifeNo = 0; lifeNo < kLivesPerChain; ++lifeNo) {
        Life life;
        err.clear();
        liveAndDie(dir, std::uint64_t(index) * 100000 + std::uint64_t(lifeNo), rng, life, err);
        const std::string where = "chain " + std::to_string(index) + " life " + std::to_string(lifeNo) + ": ";
        if (!err.empty()) {
            out.faults.push_back(where + err);
            return;
        }
        ++out.kills;
        out.frames += life.frames;
        out.commits += life.commits;
        out.retries += int(life.retried.size());
        out.buys += life.buys;
        out.doubles += life.doubles;
        out.videosPaid += life.videosPaid;
        Values now;
        if (!readStore(dir + "/settings.db", now, err)) {
            out.faults.push_back(where + err);
            return;
        }
        auto fault = [&](const std::string& what) { out.faults.push_back(where + what); };
        // Every reported commit is there (or the write that followed it, if its commit was cut short).
        for (auto& [k, v] : life.committed) {
            auto it = now.find(k);
            auto pending = life.prospective.find(k);
            const bool laterWrite = pending != life.prospective.end() && it != now.end() && it->second == pending->second;
            if (it == now.end() || (it->second != v && !laterWrite))
                fault("committed " + k + " = " + v + " but stored " + (it == now.end() ? "nothing" : it->second));
        }
        // What was being committed at the kill is all there or all absent.
        int landed = 0, missed = 0;
        for (auto& [k, v] : life.prospective) {
            const std::string* was = nullptr;
            if (auto c = life.committed.find(k); c != life.committed.end()) was = &c->second;
            else if (auto b = before.find(k); b != before.end()) was = &b->second;
            if (was && *was == v) continue;  // a write of what was there already: nothing to see
            auto it = now.find(k);
            if (it != now.end() && it->second == v) ++landed;
            else ++missed;
        }
        if (!life.prospective.empty()) ++out.cutCommits;
        if (landed > 0 && missed > 0)
            fault("a commit cut by the kill landed in part: " + std::to_string(landed) + " of " +
                  std::to_string(landed + missed) + " writes");
        // The values agree with each other.
        const std::optional<long> coins = intOf(now, j36::ProjectID::Coin);
        if (coins && *coins < 0) fault("stored coins " + std::to_string(*coins));
        long owedBefore = intOf(before, j36::ProjectID::Coin).value_or(0), owedNow = coins.value_or(0);
        for (auto& [k, v] : now) {
            if (k.rfind(progressPrefix, 0) != 0) continue;
            const std::string name = k.substr(progressPrefix.size());
            const std::string lockKey = j36::ProjectID::Projectid + name;
            const std::optional<long> lock = intOf(now, lockKey);
            if (v.size() != 37 || v[0] != 's' || v.find_first_not_of("01", 1) != std::string::npos)
                fault("progress of " + name + " is " + v);
            if (complete(v) && lock != 2) fault(name + " is complete but its lock state is " + std::to_string(lock.value_or(-1)));
            if (lock == 2 && !complete(v)) fault(name + " has lock state 2 but progress " + v);
            if (lock == 0 && v.find('1') != std::string::npos) fault(name + " is locked but has placed pieces: " + v);
            // Placed pieces never go away, except by the player's retry.
            auto old = before.find(k);
            if (old != before.end() && !life.retried.count(k)) {
                for (std::size_t i = 1; i < old->second.size() && i < v.size(); ++i)
                    if (old->second[i] == '1' && v[i] != '1') {
                        fault(name + " lost placed piece " + std::to_string(i - 1) + ": " + old->second + " -> " + v);
                        break;
                    }
            }
            const bool wonNow = complete(v) && (old == before.end() || !complete(old->second));
            if (wonNow) {
                ++out.wins;
                owedBefore += life.winAmount;
            }
            const std::optional<long> lockBefore = intOf(before, lockKey);
            if (lockBefore == 0 && lock.value_or(0) != 0) owedBefore -= j36::kLevelPrice;
        }
        // A video that paid its reward owes the win's second half from that frame on.
        owedBefore += long(life.videosPaid) * life.winAmount;
        // A reward owed but not yet credited is stored beside the balance.
        for (auto& [k, v] : now)
            if (k == j36::ProjectID::PendingCoin && v[0] == 'i')
                owedNow += std::stol(v.substr(1));
        if (owedNow < owedBefore)
            out.rewardsLost.push_back(where + "coins " + std::to_string(owedNow) + " (with any pending reward), " +
                                      std::to_string(owedBefore) + " owed");
        before = std::move(now);
    }
    fs::remove_all(dir);
}

std::vector<ChainResult> runChains() {
    std::vector<ChainResult> results(kChains);
    std::vector<std::thread> threads;
    for (int i = 0; i < kChains; ++i) threads.emplace_back(chain, i, std::ref(results[std::size_t(i)]));
    for (auto& t : threads) t.join();
    return results;
}

const std::vector<ChainResult>& chains() {
    static const std::vector<ChainResult> r = runChains();
    return r;
}

}  // namespace

TEST(CrashSafety, EveryCommitSurvivesAKillAndTheStoreStaysWhole) {
    ChainResult all;
    for (const ChainResult& c : chains()) {
        all.kills += c.kills;
        all.frames += c.frames;
        all.commits += c.commits;
        all.wins += c.wins;
        all.retries += c.retries;
        all.cutCommits += c.cutCommits;
        all.buys += c.buys;
        all.doubles += c.doubles;
        all.videosPaid += c.videosPaid;
        for (const std::string& f : c.faults) ADD_FAILURE() << f;
    }
    std::printf("crash safety: %d kills (%d inside a commit), %d frames, %d reported commits, %d wins, %d retries, "
                "%d purchases, %d double-coin videos asked for, %d watched to their reward\n",
                all.kills, all.cutCommits, all.frames, all.commits, all.wins, all.retries, all.buys, all.doubles,
                all.videosPaid);
    EXPECT_EQ(all.kills, kChains * kLivesPerChain);
    // The bot must get somewhere between kills, or nothing was tested.
    EXPECT_GT(all.commits, 10 * all.kills);
    EXPECT_GT(all.wins, 0);
    EXPECT_GT(all.cutCommits, 0) << "no kill fell inside a commit";
    EXPECT_GT(all.buys, 0) << "the bot never bought a level";
    EXPECT_GT(all.doubles, 0) << "the bot never asked for double coins";
    EXPECT_GT(all.videosPaid, 0) << "no double-coin video was watched to its reward";
}

// A won level's coins are owed from the winning commit on (a pending reward
// beside the balance), and a double-coin video's second half from the commit
// of the frame its reward was earned: no kill, before or during the video or
// the coin flight, loses them.
TEST(CrashSafety, AWonRewardSurvivesAKill) {
    for (const ChainResult& c : chains())
        for (const std::string& f : c.rewardsLost) ADD_FAILURE() << f;
}
