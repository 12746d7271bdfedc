// Bad input given to the whole program: a broken, locked or read-only store,
// broken pictures, fonts and clips, a data folder it may not write, and bad
// settings servers. Every case runs the real game (headless, a few hundred
// frames) over a data folder holding a player's progress; each must log one
// clear line, start and close normally, and keep the progress.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/desktop/sqlite_store.h"
#include "game/data/project_id.h"
#include "support/http_test_server.h"

namespace {

namespace fs = std::filesystem;

// A level of the shipped catalogue, and the progress a player made on it.
const std::string kLevel = "Red Panda";
const std::string kProgress = "111111000000111111000000000000000000";
constexpr int kCoins = 4321;

// As root, permissions mean nothing: the game then runs as this user, so an
// unwritable folder or a read-only file is what it is for a player.
constexpr uid_t kNobody = 65534;
bool asRoot() { return geteuid() == 0; }

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void spit(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

struct GameRun {
    int exitCode = -1;
    std::string log;  // stderr
};

/// Starts the game in a child process (its stderr and stdout to `logPath`).
pid_t startGame(const std::vector<std::string>& args, const std::string& logPath, const std::string& home) {
    pid_t pid = fork();
    if (pid == 0) {
        int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd >= 0) {
            dup2(fd, 2);
            dup2(fd, 1);
        }
        if (asRoot() && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(120);
        // A window without a desktop, sound without a device, and a home of its own.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(J36_GAME_BINARY));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(J36_GAME_BINARY, argv.data());
        _exit(121);
    }
    return pid;
}

GameRun runGame(const std::vector<std::string>& args, const std::string& logPath, const std::string& home,
                int realSeconds = 0) {
    const pid_t pid = startGame(args, logPath, home);
    int status = 0;
    if (realSeconds > 0) {
        // Polled, so a game that ends early is not waited for.
        for (int waited = 0; waited < realSeconds * 20 && waitpid(pid, &status, WNOHANG) == 0; ++waited) usleep(50000);
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
        }
    } else {
        waitpid(pid, &status, 0);
    }
    GameRun r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.log = slurp(logPath);
    return r;
}

/// A private copy of the assets (hard links: cheap). A case never edits a linked file in place,
/// nor changes its owner or mode: it removes the link and writes its own file.
void copyAssets(const std::string& to) {
    fs::copy(J36_SOURCE_DIR "/assets", to, fs::copy_options::recursive | fs::copy_options::create_hard_links);
}

void chownTree(const std::string& path) {
    if (!asRoot()) return;
    for (const auto& e : fs::recursive_directory_iterator(path)) (void)!chown(e.path().c_str(), kNobody, kNobody);
    (void)!chown(path.c_str(), kNobody, kNobody);
}

void storeProgress(const std::string& dataDir) {
    auto s = eng::SqliteStore::open(dataDir + "/settings.db");
    s->setString(j36::ProjectID::LevelData + kLevel, kProgress);
    s->setInt(j36::ProjectID::Projectid + kLevel, 1);
    s->setInt(j36::ProjectID::Coin, kCoins);
    s->setInt(j36::ProjectID::Tutorial, 2);
    s->flush();
}

/// The player's progress, read straight from a store file ("" when it is not there).
std::string progressIn(const std::string& dbPath) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const std::string key = j36::ProjectID::LevelData + kLevel;
        if (sqlite3_prepare_v2(db, "SELECT sval FROM kv WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
                out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

struct Case {
    const char* name;
    /// Breaks something; may add arguments (a settings address). Runs before the game.
    std::function<void(const std::string& data, const std::string& assets, j36test::HttpTestServer& server,
                       std::vector<std::string>& args)>
        breakIt;
    /// The clear line the game must log about it (a regular expression).
    const char* expectLine;
    /// Where the player's progress must be found afterwards: "store" (still in the store file), "aside" (the
    /// bad file moved aside unchanged, for whoever wants to rescue it), "gone" (the file held none:
    /// the store starts empty and works).
    const char* progress = "store";
    /// Runs the game for this long in real time and then asks it to quit (SIGTERM, a window
    /// close to SDL), instead of for a number of frames; 0: the frames given.
    int realSeconds = 0;
};

std::string remoteArg(j36test::HttpTestServer& s, const std::string& path) { return s.url(path); }

const Case kCases[] = {
    {"garbage store",
     [](const std::string& d, auto&, auto&, auto&) { spit(d + "/settings.db", std::string(4096, 'x')); },
     R"(Settings store .*settings\.db is unreadable .*moved it to .*settings\.db\.corrupt-)", "aside"},
    {"truncated store",
     [](const std::string& d, auto&, auto&, auto&) {
         std::string bytes = slurp(d + "/settings.db");
         spit(d + "/settings.db", bytes.substr(0, bytes.size() / 2 + 100));
     },
     R"(Settings store .*settings\.db is unreadable)", "aside"},
    {"store without its table",
     [](const std::string& d, auto&, auto&, auto&) {
         sqlite3* db = nullptr;
         if (sqlite3_open((d + "/settings.db").c_str(), &db) == SQLITE_OK)
             sqlite3_exec(db, "DROP TABLE kv; VACUUM;", nullptr, nullptr, nullptr);
         sqlite3_close(db);
     },
     R"(Settings store .*settings\.db had no kv table \(its settings are gone\); made a new, empty one)", "gone"},
    {"store entry unreadable",
     [](const std::string& d, auto&, auto&, auto&) {
         // The coin balance stored as a kind the store never writes.
         sqlite3* db = nullptr;
         if (sqlite3_open((d + "/settings.db").c_str(), &db) == SQLITE_OK)
             sqlite3_exec(db, "UPDATE kv SET kind = 9 WHERE key = 'KWEL00734Coin';", nullptr, nullptr, nullptr);
         sqlite3_close(db);
     },
     R"(Settings store .*settings\.db: ignored 1 unreadable entry \(it reads as absent\): KWEL00734Coin)"},
    {"read-only store",
     [](const std::string& d, auto&, auto&, auto&) { chmod((d + "/settings.db").c_str(), 0444); },
     R"(Settings store commit failed .*readonly database.*kept)"},
    {"locked store",
     [](const std::string&, auto&, auto&, auto&) {},  // the lock is taken by the test (see below)
     R"(settings store .*settings\.db.*locked)"},
    {"unwritable data folder",
     [](const std::string& d, auto&, auto&, auto&) { chmod(d.c_str(), 0555); },
     R"(Cannot open log file .*data/jigsaw36\.log)"},
    {"missing picture",
     [](const std::string&, const std::string& a, auto&, auto&) { fs::remove(a + "/levels/animals/01-red-panda.jpg"); },
     R"(catalogue entry 1 \("Red Panda".* left out: picture not found)"},
    {"corrupt picture",
     [](const std::string&, const std::string& a, auto&, std::vector<std::string>& args) {
         args.push_back("--level");
         args.push_back("Cheetah");  // on the board at once: the whole picture is decoded
         const std::string p = a + "/levels/animals/02-cheetah.jpg";
         std::string bytes = slurp(p);
         fs::remove(p);
         for (std::size_t i = bytes.size() / 4; i < bytes.size(); i += 7) bytes[i] = char(bytes[i] ^ 0x5a);
         spit(p, bytes.substr(0, bytes.size() * 3 / 4));
     },
     R"(Level Cheetah: picture could not be read, using a plain one)"},
    {"truncated picture",
     [](const std::string&, const std::string& a, auto&, std::vector<std::string>& args) {
         args.push_back("--level");
         args.push_back("Giraffe");
         const std::string p = a + "/levels/animals/05-giraffe.jpg";
         const std::string bytes = slurp(p);
         fs::remove(p);
         spit(p, bytes.substr(0, bytes.size() / 2));
     },
     R"(Level Giraffe: picture)", "store"},
    {"huge picture",
     [](const std::string&, const std::string& a, auto&, auto&) {
         // A PNG whose header says 60000 x 60000: refused before anything is decoded.
         const std::string p = a + "/levels/animals/03-meerkats.jpg";
         fs::remove(p);
         std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\xea\x60\0\0\xea\x60\x08\x06\0\0\0\0\0\0\0", 33);
         spit(p, png + std::string(64, '\0'));
     },
     R"(catalogue entry 3 \("Meerkats".* left out: picture is 60000x60000: at most 8192 px)"},
    {"missing font",
     [](const std::string&, const std::string& a, auto&, auto&) { fs::remove(a + "/fonts/Quicksand-Bold.ttf"); },
     R"(Quicksand-Bold\.ttf)"},
    {"missing clip",
     [](const std::string&, const std::string& a, auto&, auto&) { fs::remove(a + "/sounds/piece_place_snap.ogg"); },
     R"(Could not load sound clip .*piece_place_snap\.ogg)"},
    {"settings server absent",
     [](const std::string&, auto&, auto&, std::vector<std::string>& args) {
         args.push_back("--remote-settings");
         args.push_back("http://127.0.0.1:" + std::to_string(j36test::HttpTestServer::closedPort()) + "/puzzle_link.json");
     },
     R"(Failed to fetch data from API)"},
    {"settings server wrong",
     [](const std::string&, auto&, j36test::HttpTestServer& s, std::vector<std::string>& args) {
         s.serve("/puzzle_link.json", 200, R"({"ads": "yes", "banner": [1]})");
         args.push_back("--remote-settings");
         args.push_back(remoteArg(s, "/puzzle_link.json"));
     },
     R"(Failed to read data from API: "ads" is not true or false)"},
    {"settings server huge",
     [](const std::string&, auto&, j36test::HttpTestServer& s, std::vector<std::string>& args) {
         s.serve("/puzzle_link.json", 200, "{\"ads\": true, \"pad\": \"" + std::string(3 << 20, 'a') + "\"}");
         args.push_back("--remote-settings");
         args.push_back(remoteArg(s, "/puzzle_link.json"));
     },
     R"(Failed to fetch data from API: body over \d+ bytes)"},
    {"settings address a pipe",
     [](const std::string& d, auto&, auto&, std::vector<std::string>& args) {
         // Nobody ever writes to it: opened like a file, it would hold the game on the splash for good.
         const std::string pipe = d + "/../settings-pipe.json";
         mkfifo(pipe.c_str(), 0644);
         args.push_back("--remote-settings");
         args.push_back("file://" + fs::weakly_canonical(pipe).string());
     },
     R"(Failed to fetch data from API: .*settings-pipe\.json is not a regular file)"},
    {"settings server slow",
     [](const std::string&, auto&, j36test::HttpTestServer& s, std::vector<std::string>& args) {
         s.setSilent(true);
         args.push_back("--remote-settings");
         args.push_back(remoteArg(s, "/puzzle_link.json"));
         // In real time (see realSeconds), long enough for the fetch to give up (its limit is 10 s),
         // and a game to play meanwhile.
         for (std::size_t i = 0; i + 1 < args.size(); ++i)
             if (args[i] == "--fixed-step") args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
         for (std::size_t i = 0; i + 1 < args.size(); ++i)
             if (args[i] == "--frames") args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
     },
     R"(Failed to fetch data from API: .*(timeout|timed out))", "store", 13},
};

}  // namespace

// One test a case, so they run side by side.
class BadInput : public ::testing::TestWithParam<std::size_t> {};

TEST_P(BadInput, LogsOneClearLineStartsAndKeepsTheProgress) {
    {
        const Case& c = kCases[GetParam()];
        SCOPED_TRACE(c.name);
        const std::string root = ::testing::TempDir() + "j36-bad-" + std::to_string(getpid()) + "-" + std::to_string(GetParam());
        fs::remove_all(root);
        const std::string data = root + "/data", assets = root + "/assets";
        fs::create_directories(data);
        copyAssets(assets);
        storeProgress(data);
        chownTree(data);  // the data folder only: the assets are links to the repository's files
        j36test::HttpTestServer server(60);
        // In a window (SDL's offscreen driver, dummy audio): fonts and clips load as for a player.
        std::vector<std::string> args = {"--frames", "300", "--fixed-step", "0.0166667", "--seed", "5",
                                         "--data-dir", data, "--assets", assets};
        c.breakIt(data, assets, server, args);
        const std::string brokenStore = slurp(data + "/settings.db");

        sqlite3* locker = nullptr;
        if (std::string(c.name) == "locked store") {
            // Another program holds the store: an exclusive lock for the whole run.
            ASSERT_EQ(sqlite3_open(( data + "/settings.db").c_str(), &locker), SQLITE_OK);
            sqlite3_exec(locker, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr);
        }
        const GameRun r = runGame(args, root + "/stderr.log", data, c.realSeconds);
        if (locker) {
            sqlite3_exec(locker, "ROLLBACK;", nullptr, nullptr, nullptr);
            sqlite3_close(locker);
        }
        chmod(data.c_str(), 0755);

        EXPECT_EQ(r.exitCode, 0) << r.log.substr(0, 3000);
        EXPECT_TRUE(std::regex_search(r.log, std::regex(R"(jigsaw36 closing after [0-9]+ frames)")))
            << "the game did not run through";
        std::smatch m;
        const bool logged = std::regex_search(r.log, m, std::regex(c.expectLine, std::regex::icase));
        if (logged) {
            // The whole line, for whoever reads the test's output.
            const std::size_t at = std::size_t(m.position(0));
            const std::size_t from = r.log.rfind('\n', at), to = r.log.find('\n', at);
            const std::size_t b = from == std::string::npos ? 0 : from + 1;
            std::printf("bad input \"%s\": %s\n", c.name, r.log.substr(b, to == std::string::npos ? to : to - b).c_str());
        }
        EXPECT_TRUE(logged) << "no line like /" << c.expectLine << "/ in:\n" << r.log.substr(0, 3000);
        const std::string how = c.progress;
        if (how == "store") {
            EXPECT_EQ(progressIn(data + "/settings.db"), kProgress);
        } else if (how == "gone") {
            // A first start's store: the level's progress written back as nothing placed, no coins.
            EXPECT_EQ(progressIn(data + "/settings.db"), std::string(36, '0'));
            auto s = eng::SqliteStore::open(data + "/settings.db");
            EXPECT_EQ(s->getInt(j36::ProjectID::Coin, -1), 0) << "the new store holds what the game wrote";
        } else {
            // The bad file is kept, byte for byte, for whoever wants to rescue it.
            bool found = false;
            for (const auto& e : fs::directory_iterator(data))
                if (e.path().filename().string().rfind("settings.db.corrupt-", 0) == 0 &&
                    e.path().filename().string().find("-wal") == std::string::npos &&
                    e.path().filename().string().find("-shm") == std::string::npos)
                    found = found || slurp(e.path().string()) == brokenStore;
            EXPECT_TRUE(found) << "the bad store was not kept as it was";
        }
        fs::remove_all(root);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInput, ::testing::Range<std::size_t>(0, std::size(kCases)),
                         [](const ::testing::TestParamInfo<std::size_t>& i) {
                             std::string n = kCases[i.param].name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// Two copies of the game on one data folder would each keep their own balance
// in memory and write over each other: the second says so and leaves.
TEST(TwoCopies, TheSecondOnOneDataFolderSaysSoAndLeavesUntilTheFirstIsGone) {
    const std::string root = ::testing::TempDir() + "j36-two-" + std::to_string(getpid());
    fs::remove_all(root);
    const std::string data = root + "/data";
    fs::create_directories(data);
    storeProgress(data);
    chownTree(data);
    const std::vector<std::string> common = {"--data-dir", data, "--assets", J36_SOURCE_DIR "/assets", "--seed", "5"};

    // The first copy plays on in real time (a window, no frame limit).
    const pid_t first = startGame(common, root + "/first.log", data);
    ASSERT_GT(first, 0);
    bool up = false;
    for (int i = 0; i < 200 && !up; ++i) {
        usleep(50000);
        up = slurp(root + "/first.log").find("Levels catalogued") != std::string::npos;
    }
    ASSERT_TRUE(up) << slurp(root + "/first.log");

    std::vector<std::string> second = common;
    for (const char* a : {"--headless", "--frames", "30"}) second.push_back(a);
    const GameRun refused = runGame(second, root + "/second.log", data);
    EXPECT_NE(refused.exitCode, 0);
    const std::string line = "jigsaw36 is already running with this data folder";
    EXPECT_NE(refused.log.find(line), std::string::npos) << refused.log;
    EXPECT_EQ(refused.log.find("starting"), std::string::npos) << "one line, nothing else: " << refused.log;
    const std::string fileLog = slurp(data + "/jigsaw36.log");
    EXPECT_NE(fileLog.find("[ERROR] " + line), std::string::npos) << "and in the log file";
    EXPECT_EQ(fileLog.find("starting"), fileLog.rfind("starting")) << "the second copy did not start";

    // However the first ends, the folder is free again.
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    const GameRun after = runGame(second, root + "/third.log", data);
    EXPECT_EQ(after.exitCode, 0) << after.log;
    EXPECT_NE(after.log.find("closing after"), std::string::npos) << after.log;
    EXPECT_EQ(progressIn(data + "/settings.db"), kProgress);
    fs::remove_all(root);
}
