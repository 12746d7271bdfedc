// The SQLite settings store: reads after writes, one transaction per frame,
// durability across kill -9, bad files moved aside, failed commits kept.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/routine/routine.h"
#include "engine/platform/desktop/sqlite_store.h"
#include "support/helpers.h"

namespace {

namespace fs = std::filesystem;
using eng::SqliteStore;

// Read in binary so the bytes compare exactly. A missing file gives an empty string, not an error,
// so callers check existence themselves where the difference matters.
std::string readAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

// A missing file counts as 0 bytes. The checks that a -wal file is empty therefore hold whether
// SQLite truncated it or removed it.
std::uintmax_t sizeOf(const std::string& path) {
    std::error_code ec;
    auto n = fs::file_size(path, ec);
    return ec ? 0 : n;
}

// Each test gets its own folder and its own log capture. scratch is optional so that the folder
// object is built in SetUp and destroyed in TearDown, not with the fixture. path is only a name at
// this point: the file does not exist until a test opens a store or writes bytes there.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch.emplace("j36-store");
        dir = scratch->str();
        path = dir + "/settings.db";
        eng::log::setQuiet(true);
        eng::log::startCapture();
    }
    void TearDown() override {
        eng::log::stopCapture();
        eng::log::setQuiet(false);
        scratch.reset();
    }
    // Keeps only Error entries out of everything captured so far. The list is cumulative within a
    // test, so a later check that it still has one entry means that nothing since then has logged
    // an error.
    static std::vector<std::string> errors() {
        std::vector<std::string> out;
        for (auto& c : eng::log::captured())
            if (c.level == eng::log::Level::Error) out.push_back(c.text);
        return out;
    }
    std::optional<j36test::ScratchDir> scratch;
    std::string dir, path;
};

TEST_F(StoreTest, ReadsSeeWritesAtOnceAndKeysKeepTheirType) {
    auto s = SqliteStore::open(path);
    ASSERT_TRUE(s->durable());
    EXPECT_EQ(s->getInt("KWEL00734Coin", 0), 0);
    EXPECT_EQ(s->getInt("Sound", 1), 1);
    EXPECT_EQ(s->getString("KWEL00734LevelDataA", "000"), "000");

    s->setInt("KWEL00734Coin", 1500);
    s->setString("KWEL00734LevelDataA", "101");
    EXPECT_EQ(s->getInt("KWEL00734Coin", 0), 1500) << "before any commit";
    EXPECT_EQ(s->getString("KWEL00734LevelDataA", ""), "101");
    // A read of the wrong type gives the caller's default and converts nothing: 1500 does not come
    // back as "1500". This is checked before the commit, after it and after reopening, as the
    // value may come from a different place each time.
    EXPECT_EQ(s->getString("KWEL00734Coin", "absent"), "absent") << "an integer key read as a string";
    EXPECT_EQ(s->getInt("KWEL00734LevelDataA", -7), -7) << "a string key read as an integer";
    EXPECT_EQ(s->commitFrame(), 2);
    EXPECT_EQ(s->getString("KWEL00734Coin", "absent"), "absent");
    // Closes the first store before the second opens, so the values below can only come from the
    // file.
    s.reset();

    auto again = SqliteStore::open(path);
    EXPECT_EQ(again->getInt("KWEL00734Coin", 0), 1500);
    EXPECT_EQ(again->getString("KWEL00734Coin", "absent"), "absent") << "the type survives the file too";
    EXPECT_EQ(again->getInt("KWEL00734LevelDataA", -7), -7);
    EXPECT_TRUE(errors().empty());
}

TEST_F(StoreTest, ValuesSurviveReopeningExactly) {
    // The 32-bit limits, a negative number and the empty key. An empty key is an ordinary key here
    // and must come back like the others.
    const std::vector<std::pair<std::string, std::int32_t>> ints = {
        {"zero", 0}, {"minus one", -1}, {"max", INT32_MAX}, {"min", INT32_MIN}, {"", 5}};
    // The quoted key and value would break a statement built by pasting text together. The last
    // value is given its length, 3, because a plain literal would end at the zero byte and store
    // just "a".
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"empty", ""},
        {"progress", std::string(36, '1')},
        {"quote'); DROP TABLE kv; --", "x'); DELETE FROM kv; --"},
        {"unicode", "日本語 ✓"},
        {"nul", std::string("a\0b", 3)},
    };
    {
        auto s = SqliteStore::open(path);
        for (auto& [k, v] : ints) s->setInt(k, v);
        for (auto& [k, v] : strings) s->setString(k, v);
        EXPECT_EQ(s->commitFrame(), int(ints.size() + strings.size()));
    }
    auto s = SqliteStore::open(path);
    // The defaults 42 and "absent" are not among the stored values, so a lost key cannot pass for
    // a stored one. With a default of 0, losing "zero" would go unnoticed.
    for (auto& [k, v] : ints) EXPECT_EQ(s->getInt(k, 42), v) << k;
    for (auto& [k, v] : strings) EXPECT_EQ(s->getString(k, "absent"), v) << k;
    EXPECT_TRUE(errors().empty());
}

TEST_F(StoreTest, CommitWritesPendingKeysOnceInOneTransaction) {
    auto s = SqliteStore::open(path);
    s->setInt("a", 1);
    s->setInt("a", 2);  // the latest value of a key is what gets written
    s->setInt("b", 3);
    s->setString("c", "x");
    // Pending writes are counted by key, not by call: four calls on a, a, b and c leave three.
    EXPECT_EQ(s->pendingCount(), 3);
    EXPECT_EQ(s->commitFrame(), 3);
    EXPECT_EQ(s->transactions(), 1);
    EXPECT_EQ(s->commitFrame(), 0) << "nothing pending: no transaction";
    EXPECT_EQ(s->transactions(), 1);
    s->setInt("a", 2);  // writing back the stored value (done for many keys at every start) costs nothing
    s->setString("c", "x");
    EXPECT_EQ(s->commitFrame(), 0);
    EXPECT_EQ(s->transactions(), 1);
}

// Resumes at the end of a frame and writes then. The store pointer is not owned here, so the store
// must outlive the routine.
eng::Routine WriteAtEndOfFrame(eng::Store* store) {
    co_await eng::endOfFrame();
    store->setInt("late", 1);
}

TEST_F(StoreTest, TheEngineCommitsOncePerFrameWithWrites) {
    eng::Engine engine;
    auto owned = SqliteStore::open(path);
    // Taken before the move below: the engine owns the store from then on, and s stays usable for
    // as long as the engine keeps it.
    SqliteStore* s = owned.get();
    engine.setStore(std::move(owned));
    const double dt = 1.0 / 60;

    s->setInt("a", 1);
    s->setInt("b", 1);
    s->setString("c", "1");
    engine.frame(dt);
    EXPECT_EQ(s->transactions(), 1);
    EXPECT_EQ(s->pendingCount(), 0);
    engine.frame(dt);
    engine.frame(dt);
    EXPECT_EQ(s->transactions(), 1) << "quiet frames commit nothing";
    s->setInt("a", 2);
    engine.frame(dt);
    EXPECT_EQ(s->transactions(), 2);
    // Writes from step 8 still make it into the same frame's commit.
    engine.routines().start(WriteAtEndOfFrame(s));
    engine.frame(dt);
    EXPECT_EQ(s->transactions(), 3);
    // Nothing pending means that the late write went out with this frame. Had the commit run
    // before the routine resumed, "late" would still be waiting here.
    EXPECT_EQ(s->pendingCount(), 0);
}

TEST_F(StoreTest, FlushFoldsTheWalBackIntoTheFile) {
    auto s = SqliteStore::open(path);
    for (int i = 0; i < 20; ++i) {
        s->setInt("k", i);
        s->commitFrame();
    }
    EXPECT_GT(sizeOf(path + "-wal"), 0u) << "commits go to the WAL; no checkpoint inside them";
    EXPECT_EQ(s->checkpoints(), 0);
    s->setInt("k", 99);
    // flush() has two jobs: it commits the pending 99, then checkpoints. The zero pending count
    // below shows the first, the empty WAL the second.
    s->flush();
    EXPECT_EQ(s->pendingCount(), 0);
    EXPECT_EQ(sizeOf(path + "-wal"), 0u);
    EXPECT_EQ(s->checkpoints(), 1);
}

TEST_F(StoreTest, ALargeWalIsCheckpointedOnlyInAQuietFrame) {
    auto s = SqliteStore::open(path);
    // Each commit adds at least one page to the WAL, so this many commits surely pass the
    // threshold, with 100 to spare.
    const int commits = SqliteStore::kIdleCheckpointPages + 100;
    for (int i = 0; i < commits; ++i) {
        // The value must differ every time. A repeated value would leave nothing to commit, and
        // that frame would count as quiet and could checkpoint early.
        s->setInt("k", i);
        ASSERT_EQ(s->commitFrame(), 1);
    }
    EXPECT_EQ(s->checkpoints(), 0) << "never while frames keep writing";
    EXPECT_GT(sizeOf(path + "-wal"), std::uintmax_t(SqliteStore::kIdleCheckpointPages) * 4096);
    // The first frame with nothing to write is where the checkpoint happens. The next quiet frame
    // finds the WAL already folded back and does not repeat it.
    EXPECT_EQ(s->commitFrame(), 0);
    EXPECT_EQ(s->checkpoints(), 1);
    EXPECT_EQ(s->commitFrame(), 0);
    EXPECT_EQ(s->checkpoints(), 1) << "once";
}

TEST_F(StoreTest, AFailedCommitKeepsItsWritesAndLogsOnce) {
    auto s = SqliteStore::open(path);
    s->setInt("before", 1);
    ASSERT_EQ(s->commitFrame(), 1);

    // Another connection holding the write lock makes our commits fail.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once, without waiting for a first write. In WAL mode
    // readers are not blocked by it, so only the store's commits fail.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    s->setInt("a", 1);
    EXPECT_EQ(s->commitFrame(), 0) << "a failure is never reported as written";
    s->setString("b", "two");
    EXPECT_EQ(s->commitFrame(), 0);
    EXPECT_EQ(s->commitFrame(), 0);
    EXPECT_EQ(s->getInt("a", 0), 1) << "reads still see the writes";
    // Three failed commits have dropped nothing: "a" from before the first failure and "b" from
    // after it both wait for the next try.
    EXPECT_EQ(s->pendingCount(), 2);
    ASSERT_EQ(errors().size(), 1u) << "one line for a run of failures";
    EXPECT_NE(errors()[0].find("commit failed"), std::string::npos) << errors()[0];

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // With the lock released, one commit writes everything that piled up, here both keys, and the
    // count returned covers the earlier failed frames too.
    EXPECT_EQ(s->commitFrame(), 2);
    s.reset();
    auto again = SqliteStore::open(path);
    EXPECT_EQ(again->getInt("a", 0), 1);
    EXPECT_EQ(again->getString("b", ""), "two");
    EXPECT_EQ(errors().size(), 1u);
}

TEST_F(StoreTest, AnUnopenableLocationFallsBackToMemory) {
    // The parent folders do not exist and open() does not create them. It still returns a usable
    // store, so callers need no null check for this case, only durable() if they care.
    auto s = SqliteStore::open(dir + "/no/such/folder/settings.db");
    EXPECT_FALSE(s->durable());
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("memory"), std::string::npos) << errors()[0];
    s->setInt("a", 3);
    EXPECT_EQ(s->getInt("a", 0), 3);
    EXPECT_EQ(s->commitFrame(), 0) << "nothing was made durable";
    EXPECT_TRUE(s->movedAside().empty());
}

// --- bad files ---------------------------------------------------------------

struct BadFileCase {
    // Also used as the test's name suffix, so it may hold only letters, digits and underscores.
    const char* what;
    // Writes the bad file at path (and maybe its -wal).
    void (*make)(const std::string& path);
    // GoogleTest finds this by argument lookup and prints the case by name, where it would
    // otherwise dump the struct's raw bytes.
    friend void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.what; }
};

// About 10 KB of text, more than two 4096-byte pages, that does not begin with SQLite's file
// header. The junk -wal beside it checks that both files are moved together.
void makeGarbage(const std::string& path) {
    std::string junk;
    for (int i = 0; i < 300; ++i) junk += "this is not a settings database " + std::to_string(i) + "\n";
    writeAll(path, junk);
    writeAll(path + "-wal", "stale wal junk");
}

// Builds a well-formed database with plain SQLite calls, bypassing the store, so its tables are
// exactly what sql says.
void makeWithSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Both of these are healthy SQLite files, so a check of the file's integrity alone would accept
// them. They must be refused for their tables: one has a kv table with other columns, the other
// has no kv at all.
void makeWrongSchema(const std::string& path) { makeWithSql(path, "CREATE TABLE kv(a TEXT, b INTEGER)"); }
void makeOtherDatabase(const std::string& path) { makeWithSql(path, "CREATE TABLE scores(name TEXT, points INT)"); }

void makeDamaged(const std::string& path) {
    {
        auto s = SqliteStore::open(path);
        for (int i = 0; i < 400; ++i) s->setString("key" + std::to_string(i), std::string(100, 'x'));
        // Folds the WAL into the main file. Without it the keys could still sit in the -wal, and
        // the bytes read below would not hold the pages to damage.
        s->flush();
    }
    // Scribble over an interior page of the file.
    std::string bytes = readAll(path);
    ASSERT_GT(bytes.size(), 4 * 4096u);
    // Overwrites the third page, bytes 8208 to 12287, after its first 16 bytes. The first page,
    // with the file header and the table definitions, stays intact, so the damage shows only to a
    // check that looks further into the file.
    for (std::size_t i = 2 * 4096 + 16; i < 3 * 4096; ++i) bytes[i] = char(0xA5);
    writeAll(path, bytes);
}

class StoreBadFile : public StoreTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(StoreBadFile, IsMovedAsideNotWipedAndTheStoreStartsEmpty) {
    GetParam().make(path);
    fs::remove(path + "-shm");
    // Read before open(), which moves the file away and puts a new one at the same path.
    const std::string original = readAll(path);
    const bool hadWal = fs::exists(path + "-wal");
    const std::string originalWal = hadWal ? readAll(path + "-wal") : "";
    eng::log::startCapture();

    auto s = SqliteStore::open(path);
    ASSERT_TRUE(s->durable());
    const std::string aside = s->movedAside();
    ASSERT_FALSE(aside.empty());
    // rfind with position 0 can match only at the start, so this is a "starts with" test. What
    // follows the prefix is left open.
    EXPECT_EQ(aside.rfind(path + ".corrupt-", 0), 0u) << aside;
    EXPECT_EQ(readAll(aside), original) << "the bad file is kept byte for byte";
    if (hadWal) {
        EXPECT_EQ(readAll(aside + "-wal"), originalWal);
    }
    ASSERT_EQ(errors().size(), 1u);
    // The space after the path matters: the moved file's name begins with the same path, so
    // without it that name alone would satisfy this check.
    EXPECT_NE(errors()[0].find(path + " "), std::string::npos) << errors()[0];
    EXPECT_NE(errors()[0].find(aside), std::string::npos) << errors()[0];

    EXPECT_EQ(s->getInt("KWEL00734Coin", 0), 0);
    // The damaged file did hold key1, so getting the default shows that the new store starts empty
    // and salvages nothing.
    EXPECT_EQ(s->getString("key1", "default"), "default");
    s->setInt("KWEL00734Coin", 10);
    s->flush();
    s.reset();
    auto again = SqliteStore::open(path);
    EXPECT_TRUE(again->movedAside().empty()) << "the new file is healthy";
    EXPECT_EQ(again->getInt("KWEL00734Coin", 0), 10);
    EXPECT_EQ(errors().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, StoreBadFile,
                         ::testing::Values(BadFileCase{"garbage", &makeGarbage},
                                           BadFileCase{"wrong_schema", &makeWrongSchema},
                                           BadFileCase{"other_database", &makeOtherDatabase},
                                           BadFileCase{"damaged_page", &makeDamaged}),
                         [](const ::testing::TestParamInfo<BadFileCase>& p) { return std::string(p.param.what); });

TEST_F(StoreTest, AnEmptyFileIsAFreshStore) {
    // SQLite takes a zero-byte file for a new, empty database, so this one must not be treated as
    // a bad file and moved aside.
    writeAll(path, "");
    auto s = SqliteStore::open(path);
    EXPECT_TRUE(s->durable());
    EXPECT_TRUE(s->movedAside().empty());
    EXPECT_TRUE(errors().empty());
}

// --- kill -9 ---------------------------------------------------------------

// The child commits forever: every commit writes a new key and the counter,
// and only after commitFrame() returned does it report the number on the pipe.
[[noreturn]] void writerChild(const std::string& path, int reportFd) {
    eng::log::setQuiet(true);
    auto s = SqliteStore::open(path);
    // Carries on from the count the last killed child left in the file. The numbers keep rising
    // across rounds, so every commit has a new key and a new counter value.
    std::int32_t n = s->getInt("counter", 0);
    for (int i = 0; i < 1000000; ++i) {
        ++n;
        s->setInt("counter", n);
        s->setString("k" + std::to_string(n), "v" + std::to_string(n));
        // Two is the counter plus the new key. Leaving by _exit skips the destructors and exit
        // handlers copied from the parent by fork, and the separate codes tell the parent which
        // step failed.
        if (s->commitFrame() != 2) _exit(3);
        // Must come after the commit, or a number could be reported that was never stored. Pipe
        // writes this small are atomic, so a kill cannot leave half a number for the parent.
        if (write(reportFd, &n, sizeof n) != sizeof n) _exit(4);
        if (n % 64 == 0) s->flush();  // kills land inside checkpoints too
    }
    _exit(0);
}

TEST_F(StoreTest, EveryReportedCommitSurvivesKillDashNine) {
    // Fixes how many commits each round waits for. The exact moment of the kill still depends on
    // scheduling.
    const unsigned seed = 36;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::set<std::int32_t> reported;
    for (int round = 0; round < 6; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            // Does not return, so the child never runs the rest of this test or the tests after
            // it.
            writerChild(path, fds[1]);
        }
        // The parent must drop its own copy of the write end. While it stays open, the reads would
        // never see the end of the pipe and would hang once the child is dead.
        close(fds[1]);
        // Let it commit a random number of times, then kill it wherever it is.
        const int target = std::uniform_int_distribution<int>(5, 400)(rng);
        int got = 0;
        std::int32_t n;
        while (got < target && read(fds[0], &n, sizeof n) == sizeof n) {
            reported.insert(n);
            ++got;
        }
        // In about half the rounds the child runs on for up to 3 ms, so the kill also lands at
        // points not tied to a report just read.
        if (std::uniform_int_distribution<int>(0, 1)(rng)) usleep(std::uniform_int_distribution<int>(0, 3000)(rng));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << WEXITSTATUS(status);
        while (read(fds[0], &n, sizeof n) == sizeof n) reported.insert(n);  // reported before it died
        close(fds[0]);
        ASSERT_EQ(got, target) << "round " << round;
    }

    auto s = SqliteStore::open(path);
    EXPECT_TRUE(s->movedAside().empty());
    EXPECT_TRUE(errors().empty());
    ASSERT_FALSE(reported.empty());
    // Not an exact match: a child can be killed between its commit and its report. If 120 was
    // committed but 119 was the last number reported, the counter rightly says 120.
    EXPECT_GE(s->getInt("counter", 0), *reported.rbegin());
    int missing = 0;
    for (std::int32_t n : reported)
        if (s->getString("k" + std::to_string(n), "") != "v" + std::to_string(n)) ++missing;
    EXPECT_EQ(missing, 0) << "of " << reported.size() << " reported commits";
    EXPECT_EQ(*reported.begin(), 1);
}

}  // namespace
