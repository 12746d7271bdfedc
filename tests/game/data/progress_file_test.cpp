// Progress to a file and back: what a save holds, what a load refuses (and
// then changes nothing), what it mends, and the settings' panel as a player
// uses it on the desktop (a path in the data folder) and where the platform
// has a file chooser (the browser's download and file input).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/app/file_exchange.h"
#include "engine/app/install_offer.h"
#include "engine/platform/desktop/renderer.h"
#include "engine/store/memory_store.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/board/board_records.h"
#include "game/data/board_state.h"
#include "game/data/progress_file.h"
#include "game/data/project_id.h"
#include "game/ui/continue_strip.h"
#include "game/ui/progress_panel.h"
#include "../ui/ui_helpers.h"

namespace {

namespace fs = std::filesystem;
using j36::ProjectID::Coin;
using j36::ProjectID::LevelData;
using j36::ProjectID::Projectid;

std::map<std::string, std::string> dump(const eng::Store& s) {
    std::map<std::string, std::string> out;
    for (const eng::StoreEntry& e : s.entries()) out[e.key] = e.isInt ? "i" + std::to_string(e.number) : "s" + e.text;
    return out;
}

std::string boardText() {
    j36::BoardState b;
    b.seconds = 12.5;
    b.drops = 2;
    b.loose.push_back({3, 0.5f, -1.f});
    return j36::encodeBoardState(b);
}

/// A store as a player's would be after some play.
void played(eng::Store& s) {
    s.setInt(Coin, 1250);
    s.setInt(j36::ProjectID::PendingCoin, 40);
    s.setInt(j36::ProjectID::Tutorial, 2);
    s.setString(LevelData + "Yellow Daisy", std::string(36, '1'));
    s.setInt(Projectid + "Yellow Daisy", 2);
    s.setString(LevelData + "Heron", "110000000000000000000000000000000000");
    s.setInt(Projectid + "Heron", 1);
    s.setString("board.Heron", boardText());
    s.setInt("best.Yellow Daisy", 1234);
    s.setString(j36::kLastPlayedKey, "Heron");
    s.setInt("Music", 2);
    s.setInt("RemoveAds", 1);
    s.setInt("consent.status", 3);      // this device's answer: stays here
    s.setString("window.somewhere", "x");  // not the game's progress
}

TEST(ProgressFile, SaveHoldsTheProgressAndLoadBringsItBackExactly) {
    eng::MemoryStore a;
    played(a);
    const std::string text = j36::saveProgress(a);
    const nlohmann::json doc = nlohmann::json::parse(text);
    EXPECT_EQ(doc["version"], j36::kProgressFileVersion);
    EXPECT_EQ(doc["values"][Coin], 1250);
    EXPECT_FALSE(doc["values"].contains("consent.status")) << "consent belongs to the device";
    EXPECT_FALSE(doc["values"].contains("window.somewhere"));

    eng::MemoryStore b;
    b.setInt("consent.status", 1);
    b.commitFrame();
    const int commits = b.commits();
    const j36::ProgressLoad r = j36::loadProgress(b, text);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.mended, 0);
    auto want = dump(a), got = dump(b);
    want.erase("window.somewhere");
    want["consent.status"] = "i1";
    EXPECT_EQ(got, want);
    EXPECT_EQ(b.commits(), commits) << "written as pending values, for the frame's one commit";
    EXPECT_EQ(b.commitFrame(), r.values + 0) << "one commit takes every value";
    // The game's own key builders agree with the file's families.
    for (const char* k : {"board.x", "best.x", "solve.x", "play.lastLevel", "Sound", "Music", "Haptic", "RemoveAds"})
        EXPECT_TRUE(j36::isProgressKey(k)) << k;
}

TEST(ProgressFile, AFileThatFailsAnyCheckChangesNothing) {
    eng::MemoryStore a;
    played(a);
    const std::string good = j36::saveProgress(a);
    auto edit = [&](auto fn) {
        nlohmann::json d = nlohmann::json::parse(good);
        fn(d);
        return d.dump();
    };
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"not JSON", "{\"game\": \"jigsaw36\", \"values\": {"},
        {"cut short", good.substr(0, good.size() / 2)},
        {"another program's", edit([](auto& d) { d["game"] = "other"; })},
        {"a newer version", edit([](auto& d) { d["version"] = j36::kProgressFileVersion + 1; })},
        {"no version", edit([](auto& d) { d.erase("version"); })},
        {"an unknown key", edit([](auto& d) { d["values"]["consent.status"] = 3; })},
        {"coins as text", edit([](auto& d) { d["values"][Coin] = "lots"; })},
        {"coins beyond 32 bits", edit([](auto& d) { d["values"][Coin] = 5000000000LL; })},
        {"progress as a number", edit([](auto& d) { d["values"][LevelData + "Heron"] = 7; })},
        {"a damaged board", edit([](auto& d) { d["values"]["board.Heron"] = "garbage"; })},
        {"a damaged solve", edit([](auto& d) { d["values"]["solve.Heron"] = "x"; })},
        {"remove-ads of 5", edit([](auto& d) { d["values"]["RemoveAds"] = 5; })},
        {"values not an object", edit([](auto& d) { d["values"] = nlohmann::json::array(); })},
    };
    for (const Case& c : cases) {
        eng::MemoryStore b;
        b.setInt(Coin, 7);
        b.setString("board.Heron", boardText());
        b.commitFrame();
        const auto before = dump(b);
        const j36::ProgressLoad r = j36::loadProgress(b, c.text);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_FALSE(r.error.empty()) << c.what;
        EXPECT_EQ(dump(b), before) << c.what;
        EXPECT_EQ(b.commitFrame(), 0) << c.what << ": nothing written";
    }
}

TEST(ProgressFile, LoadMendsWhatTheStoredValueCheckMendsAndBringsALevelOverWhole) {
    nlohmann::json d = {{"game", "jigsaw36"}, {"version", 1},
                        {"values",
                         {{Coin, -50},
                          {LevelData + "Heron", "11x1"},
                          {Projectid + "Heron", 7},
                          {LevelData + "Daisy", std::string(36, '1')},
                          {Projectid + "Daisy", 9},
                          {"Sound", 5}}}};
    eng::MemoryStore b;
    b.setString("board.Heron", boardText());  // this device's board of a level the file holds
    b.setInt("best.Heron", 900);
    b.setString("board.Other", boardText());  // a level the file does not hold
    const j36::ProgressLoad r = j36::loadProgress(b, d.dump());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.mended, 5);
    EXPECT_EQ(b.getInt(Coin, 1), 0);
    EXPECT_EQ(b.getString(LevelData + "Heron", ""), "1101" + std::string(32, '0'));
    EXPECT_EQ(b.getInt(Projectid + "Heron", 0), 1) << "a bad lock state of an unfinished level";
    EXPECT_EQ(b.getInt(Projectid + "Daisy", 0), 2) << "a bad lock state of a finished level";
    EXPECT_EQ(b.getInt("Sound", 0), 2);
    EXPECT_EQ(b.getString("board.Heron", "?"), "");
    EXPECT_EQ(b.getInt("best.Heron", 0), -1);
    EXPECT_EQ(b.getString("board.Other", ""), boardText());
}

// --- the settings' panel -------------------------------------------------------------------------

struct DataDir {
    fs::path path;
    DataDir() {
        const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
        path = fs::temp_directory_path() / (std::string("j36-progress-") + t->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~DataDir() { fs::remove_all(path); }
};

void openPanel(j36test::Fixture& fx) {
    fx.tap(fx.ui().screens()._homePanelBTN[2]->node());
    fx.tap(uitest::child(*fx.ui().screens()._settingPanel, "ProgressButton"));
    ASSERT_TRUE(uitest::shown(fx.find("ProgressPanel")));
}

eng::Node& inPanel(j36test::Fixture& fx, std::string_view path) { return uitest::child(fx.node("ProgressPanel"), path); }
std::string message(j36test::Fixture& fx) { return inPanel(fx, "Card/Message").get<eng::Text>()->text(); }

TEST(ProgressPanel, OnTheDesktopSavesToTheDataFolderAndLoadsATypedPathBack) {
    DataDir d;
    j36test::FixtureOptions o = uitest::opts(3);
    o.dataDir = d.path.string();
    j36test::Fixture fx(o);
    fx.store().setInt(Coin, 1250);
    openPanel(fx);
    EXPECT_TRUE(uitest::shown(&inPanel(fx, "Card/PathField")));
    if (std::getenv("J36_WRITE_SCREENS")) {
        eng::Renderer r(eng::RendererConfig{.headless = true, .windowWidth = 540, .windowHeight = 960});
        fx.engine().setDisplay(&r);
        fx.engine().markDirty();
        fx.frame();
        r.screenshot(J36_SOURCE_DIR "/docs/screens/progress.png");
        fx.engine().setDisplay(nullptr);
    }
    fx.tap(inPanel(fx, "Card/SaveProgressButton"));
    const fs::path file = d.path / j36::kProgressFileName;
    ASSERT_TRUE(fs::exists(file)) << message(fx);
    EXPECT_FALSE(fs::exists(file.string() + ".part"));

    // Spent meanwhile; the saved file brings the balance back, on screen too.
    fx.ui().setCoin(10);
    fx.tap(inPanel(fx, "Card/LoadProgressButton"));
    EXPECT_EQ(fx.store().getInt(Coin, 0), 1250) << message(fx);
    EXPECT_EQ(fx.ui().coins()._topBar1CoinTXT->text(), "1250");
    EXPECT_NE(message(fx).find("Progress loaded"), std::string::npos) << message(fx);

    // A typed path to a damaged file: refused, the balance untouched.
    const fs::path bad = d.path / "other.json";
    std::ofstream(bad) << "{\"game\": \"jigsaw36\", \"version\": 1, \"values\": {\"KWEL00734Coin\": \"x\"}}";
    auto* panel = j36::ProgressPanel::Instance;
    for (std::size_t i = 0; i < panel->typedPath().size(); ++i) fx.engine().input().pressBackspace();
    fx.frame();
    EXPECT_EQ(panel->typedPath(), "");
    fx.engine().input().typeText(bad.string());
    fx.frame();
    EXPECT_EQ(panel->filePath(), bad.string());
    fx.tap(inPanel(fx, "Card/LoadProgressButton"));
    EXPECT_EQ(fx.store().getInt(Coin, 0), 1250);
    EXPECT_NE(message(fx).find("Nothing changed"), std::string::npos) << message(fx);
    fx.engine().input().backKey();
    fx.frame();
    EXPECT_FALSE(uitest::shown(fx.find("ProgressPanel")));
}

/// A platform chooser that answers with a prepared file and keeps what was offered.
struct FakeChooser : eng::FileExchange {
    std::string offeredName, offered, answer;
    bool offer(const std::string& name, const std::string&, const std::string& bytes) override {
        offeredName = name;
        offered = bytes;
        return true;
    }
    void choose(const std::string&, bool, std::function<void(std::vector<std::string>)> done) override {
        done(answer.empty() ? std::vector<std::string>{} : std::vector<std::string>{answer});
    }
};

struct FakeInstall : eng::InstallOffer {
    bool on = false;
    int asked = 0;
    bool offered() const override { return on; }
    void ask() override {
        ++asked;
        on = false;
    }
};

TEST(ProgressPanel, WithAFileChooserSavesADownloadLoadsTheChosenFileAndOffersInstall) {
    DataDir d;
    FakeChooser chooser;
    FakeInstall install;
    eng::setFileExchange(&chooser);
    eng::setInstallOffer(&install);
    {
        j36test::Fixture fx(uitest::opts(3));
        fx.store().setInt(Coin, 777);
        openPanel(fx);
        EXPECT_FALSE(uitest::shown(&inPanel(fx, "Card/PathField"))) << "the chooser needs no path";
        fx.tap(inPanel(fx, "Card/SaveProgressButton"));
        EXPECT_EQ(chooser.offeredName, j36::kProgressFileName);
        ASSERT_NE(chooser.offered.find("\"KWEL00734Coin\": 777"), std::string::npos);

        chooser.answer = (d.path / "chosen.json").string();
        std::ofstream(chooser.answer) << chooser.offered;
        fx.ui().setCoin(5);
        fx.tap(inPanel(fx, "Card/LoadProgressButton"));
        EXPECT_EQ(fx.store().getInt(Coin, 0), 777);
        chooser.answer.clear();
        fx.tap(inPanel(fx, "Card/LoadProgressButton"));
        EXPECT_NE(message(fx).find("No file chosen"), std::string::npos);
        fx.tap(inPanel(fx, "Card/CloseButton"));

        eng::Node& btn = fx.node("InstallButton");
        EXPECT_FALSE(uitest::shown(&btn)) << "no offer, no button";
        install.on = true;
        fx.frame();
        ASSERT_TRUE(uitest::shown(&btn));
        fx.tap(btn);
        EXPECT_EQ(install.asked, 1);
        fx.frame();
        EXPECT_FALSE(uitest::shown(&btn)) << "the offer is used up";
    }
    eng::setFileExchange(nullptr);
    eng::setInstallOffer(nullptr);
}

}  // namespace

namespace {

// One half of the trip between the browser and the desktop (tests/web/phone.js
// drives it): a file the browser saved is loaded through the desktop's panel
// into the desktop's real store, the desktop plays on (50 coins more) and
// saves its own file for the browser to load back.
TEST(ProgressPanel, DesktopHalfOfTheTripFromTheBrowser) {
    const char* in = std::getenv("J36_PROGRESS_IN");
    const char* out = std::getenv("J36_PROGRESS_OUT");
    if (!in || !out) GTEST_SKIP() << "run by tests/web/phone.js";
    DataDir d;
    j36test::FixtureOptions o = uitest::opts(3);
    o.dataDir = d.path.string();
    o.sqlitePath = (d.path / "settings.db").string();
    j36test::Fixture fx(o);
    openPanel(fx);
    auto* panel = j36::ProgressPanel::Instance;
    for (std::size_t i = 0; i < panel->typedPath().size(); ++i) fx.engine().input().pressBackspace();
    fx.frame();
    fx.engine().input().typeText(in);
    fx.frame();
    fx.tap(inPanel(fx, "Card/LoadProgressButton"));
    ASSERT_NE(message(fx).find("Progress loaded"), std::string::npos) << message(fx);
    const int coins = fx.engine().store().getInt(Coin, -1);
    fx.ui().setCoin(coins + 50);
    fx.frame();
    for (std::size_t i = 0; i < panel->typedPath().size(); ++i) fx.engine().input().pressBackspace();
    fx.frame();
    fx.engine().input().typeText(out);
    fx.frame();
    fx.tap(inPanel(fx, "Card/SaveProgressButton"));
    ASSERT_TRUE(fs::exists(out)) << message(fx);
    std::printf("desktop coins %d\n", coins + 50);
}

}  // namespace
