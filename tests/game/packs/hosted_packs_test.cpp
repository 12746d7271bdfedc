// Packs from a host: the remote settings name a pack list; the "More
// puzzles" page lists its packs; a tap downloads one over real HTTP from a
// server on 127.0.0.1 (with its progress, called off on a second tap), every
// file checked against its size and SHA-256 and every picture against the
// catalogue's checks, before it becomes a pack in the data folder. It plays
// offline after a restart, updates when the list gives a new version (the
// progress of a kept level stays) and can be removed. Hostile lists and packs
// get one error line each and leave the data folder and the store as they were.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "../ui/ui_helpers.h"
#include "engine/core/log.h"
#include "engine/platform/desktop/curl_http.h"
#include "engine/render/picture.h"
#include "engine/ui/text.h"
#include "game/data/daily.h"
#include "game/data/pack_download.h"
#include "game/data/pack_list.h"
#include "game/data/packs.h"
#include "game/data/sha256.h"
#include "game/ui/card_view.h"
#include "game/ui/game_load_category_datas.h"
#include "game/ui/more_puzzles.h"
#include "game/ui/today_strip.h"
#include "later_assets.h"
#include "support/http_test_server.h"

namespace fs = std::filesystem;
using j36::MorePuzzles;
using j36test::Fixture;
using j36test::HttpTestServer;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// A picture nobody would call plain: bands and a checker, varied by seed.
std::string pictureBytes(int seed, int side = 320) {
    eng::Picture p(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int r = (x * 255 / side + seed * 40) & 255, g = (y * 255 / side) & 255;
            const int b = ((x / 40 + y / 40 + seed) % 2) ? 220 : 30;
            p.set(x, y, 0xFF000000u | std::uint32_t(b) << 16 | std::uint32_t(g) << 8 | std::uint32_t(r));
        }
    // A name of this process's own: the test binaries run side by side.
    const fs::path tmp = fs::temp_directory_path() /
                         ("j36-hosted-pic-" + std::to_string(::getpid()) + "-" + std::to_string(seed) + ".jpg");
    EXPECT_TRUE(eng::saveJpeg(p, tmp.string(), 90));
    std::string bytes = readAll(tmp);
    fs::remove(tmp);
    return bytes;
}

/// A pack as a host lays it out: its files, and its entry of the list.
struct SitePack {
    std::string id = "winter-light";
    int version = 1;
    std::string title = "Winter Light";
    std::string category = "Nature";
    std::vector<std::pair<std::string, std::string>> levels;  ///< name, picture file name
    std::map<std::string, std::string> files;                 ///< path -> bytes
    int picturesClaimed = -1;                                 ///< what the list says (-1: the truth)

    void addLevel(const std::string& name, int seed) {
        const std::string file = "nature/" + std::to_string(seed) + ".jpg";
        levels.emplace_back(name, file);
        files[file] = pictureBytes(seed);
    }
    void writeCatalogue() {
        nlohmann::json cat = nlohmann::json::array();
        for (auto& [name, file] : levels) cat.push_back({{"category", category}, {"name", name}, {"picture", file}});
        files["catalogue.json"] = cat.dump(2);
    }
    nlohmann::json entry() const {
        nlohmann::json fl = nlohmann::json::array();
        std::int64_t total = 0;
        for (auto& [path, bytes] : files) {
            fl.push_back({{"path", path}, {"bytes", bytes.size()}, {"sha256", j36::sha256Hex(bytes)}});
            total += std::int64_t(bytes.size());
        }
        return {{"id", id},       {"version", version},
                {"title", title}, {"category", category},
                {"pictures", picturesClaimed >= 0 ? picturesClaimed : int(levels.size())},
                {"bytes", total}, {"files", fl}};
    }
};

SitePack winterPack(int version = 1) {
    SitePack p;
    p.version = version;
    p.addLevel("Frost Lake", 1);
    p.addLevel("Snowy Pines", 2);
    p.addLevel("Ice Harbour", 3);
    p.writeCatalogue();
    return p;
}

/// The host: a settings document naming the list, the list, and the packs' files.
struct Site {
    HttpTestServer server{120};
    void publish(const std::vector<SitePack>& packs, nlohmann::json extra = nlohmann::json::object()) {
        nlohmann::json list = extra;
        list["packs"] = nlohmann::json::array();
        for (const SitePack& p : packs) {
            list["packs"].push_back(p.entry());
            for (auto& [path, bytes] : p.files) server.serve("/" + p.id + "/" + path, 200, bytes);
        }
        server.serve("/list.json", 200, list.dump());
        server.serve("/settings.json", 200, R"({"ads": false, "packs": "list.json"})");
    }
};

struct DataDir {
    fs::path path;
    DataDir() {
        const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
        path = fs::temp_directory_path() / (std::string("j36-hosted-") + t->test_suite_name() + "-" + t->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~DataDir() { fs::remove_all(path); }
    /// Every file under the data folder but the thumbnail cache, with its size.
    std::map<std::string, std::uintmax_t> listing() const {
        std::map<std::string, std::uintmax_t> out;
        for (auto& e : fs::recursive_directory_iterator(path)) {
            const std::string rel = fs::relative(e.path(), path).string();
            if (rel.rfind("thumbs", 0) == 0) continue;
            out[rel] = e.is_regular_file() ? e.file_size() : 0;
        }
        return out;
    }
};

j36test::FixtureOptions hostOptions(const DataDir& d, const Site& site) {
    j36test::FixtureOptions o = uitest::opts();
    o.dataDir = d.path.string();
    o.remoteSettingsUrl = site.server.url("/settings.json");
    o.http = [] { return std::make_unique<eng::CurlHttp>(); };
    return o;
}

/// Runs frames (with real time passing for the network) until `done`, at most `seconds`.
template <class F>
bool waitFor(Fixture& fx, F done, double seconds = 10) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        fx.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

/// The card of a level name in the browser (cards added while the game runs too), or null.
j36::Levels* named(const std::string& name) { return uitest::browser().cardNamed(name); }

MorePuzzles& page(Fixture&) { return *MorePuzzles::Instance; }

/// Opens the page from the side menu, as the player does.
void openPage(Fixture& fx) {
    fx.ui().menubtnclick();
    fx.step(0.5);
    fx.tap(uitest::child(fx.node("MenuPanel"), "Sheet/Body/MorePuzzlesItem"));
    fx.step(0.2);
    ASSERT_TRUE(uitest::shown(&fx.node("MorePuzzlesPage")));
}

eng::Node& rowButton(Fixture& fx, int row) {
    return uitest::child(fx.node("MorePuzzlesPage"), "Card/Rows/Row" + std::to_string(row) + "/Button");
}
std::string rowText(Fixture& fx, int row, const std::string& part) {
    eng::Node& r = uitest::child(fx.node("MorePuzzlesPage"), "Card/Rows/Row" + std::to_string(row));
    if (part == "Button") return uitest::text(uitest::child(r, "Button/Face/Label").get<eng::Text>());
    return uitest::text(uitest::child(r, part).get<eng::Text>());
}

std::vector<j36::Levels*> cardsOfPack(const std::string& id) {
    std::vector<j36::Levels*> out;
    for (j36::Levels* c : uitest::browser()._allLevel)
        if (c->_currentData && fs::path(c->_currentData->packDir).filename() == id) out.push_back(c);
    return out;
}

/// Taps a row's button and waits for the download to end; the progress values seen on the way.
std::vector<float> downloadRow(Fixture& fx, int row) {
    fx.tap(rowButton(fx, row));
    std::vector<float> seen;
    waitFor(fx, [&] {
        auto* d = page(fx).download();
        if (d && (seen.empty() || seen.back() != d->progress())) seen.push_back(d->progress());
        return d && d->state() != j36::PackDownload::State::Running;
    });
    fx.step(0.1);
    return seen;
}

TEST(SHA256, KnownDigests) {
    EXPECT_EQ(j36::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(j36::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(j36::sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    j36::Sha256 s;
    const std::string chunk(1000, 'a');
    for (int i = 0; i < 1000; ++i) s.update(chunk);
    EXPECT_EQ(s.hex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(PackAddresses, OnlyHttpsOrTheTestServerOrBesideThePage) {
    struct Case {
        const char* base;
        const char* ref;
        const char* want;
    } cases[] = {
        {"https://cdn.example/game/puzzle_link.json", "packs/list.json", "https://cdn.example/game/packs/list.json"},
        {"https://cdn.example", "list.json", "https://cdn.example/list.json"},
        {"https://a.example/s.json", "https://b.example/list.json", "https://b.example/list.json"},
        {"remote/puzzle_link.json", "packs.json", "remote/packs.json"},  // on the web: beside the page
        {"http://127.0.0.1:8000/s.json", "list.json", "http://127.0.0.1:8000/list.json"},
        {"https://a.example/s.json", "http://a.example/list.json", ""},
        {"https://a.example/s.json", "file:///etc/passwd", ""},
        {"https://a.example/s.json", "../list.json", ""},
        {"remote/puzzle_link.json", "%2e%2e/list.json", ""},
        {"https://a.example/s.json", "/list.json", ""},
        {"https://a.example/s.json", "//evil.example/list.json", ""},
        {"https://a.example/s.json", "https://user@evil.example/x", ""},
        {"file:///usr/share/jigsaw36/remote/puzzle_link.json", "list.json", ""},
        {"http://localhost:8000/s.json", "list.json", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(j36::resolvePackAddress(c.base, c.ref), c.want) << c.base << " + " << c.ref;
}

TEST(HostedPacks, ListedDownloadedPlayedOfflineUpdatedAndRemoved) {
    DataDir data;
    Site site;
    ASSERT_TRUE(site.server.ok());
    site.publish({winterPack()});
    Fixture fx(hostOptions(data, site));
    ASSERT_TRUE(waitFor(fx, [&] { return page(fx).listRead(); }));
    const int before = int(uitest::browser()._allLevel.size());

    openPage(fx);
    EXPECT_EQ(rowText(fx, 0, "Title"), "Winter Light");
    EXPECT_NE(rowText(fx, 0, "Detail").find("3 pictures"), std::string::npos);
    EXPECT_EQ(rowText(fx, 0, "Button"), "Get");

    const std::vector<float> seen = downloadRow(fx, 0);
    ASSERT_EQ(page(fx).download()->state(), j36::PackDownload::State::Done) << page(fx).download()->error();
    // The bar moved through the files (4: the catalogue and three pictures) up to full.
    EXPECT_GE(seen.size(), 3u);
    EXPECT_FLOAT_EQ(seen.back(), 1.f);
    EXPECT_EQ(rowText(fx, 0, "Button"), "Remove");
    EXPECT_EQ(int(uitest::browser()._allLevel.size()), before + 3);
    EXPECT_TRUE(fs::is_regular_file(data.path / "packs/winter-light/catalogue.json"));
    EXPECT_FALSE(fs::exists(data.path / "pack-downloads/winter-light"));

    // Played: a downloaded level loads onto the board with its picture, free.
    j36::Levels* frost = named("Frost Lake");
    ASSERT_NE(frost, nullptr);
    EXPECT_FALSE(frost->lockShown());
    fx.tap(uitest::child(fx.node("MorePuzzlesPage"), "Card/CloseButton"));
    fx.startLevel(*frost);
    fx.step(0.5);
    EXPECT_EQ(fx.board()._currentLevel, frost);
    fx.dragPieceToTarget(0);
    EXPECT_EQ(fx.store().getString(j36::ProjectID::LevelData + "Frost Lake", "")[0], '1');

    // Offline: no server at all; the pack loads from the data folder at the next start.
    site.server.stop();
    fx.restart();
    ASSERT_NE(named("Snowy Pines"), nullptr);
    ASSERT_NE(named("Frost Lake"), nullptr);
    fx.startLevel(*named("Frost Lake"));
    fx.step(0.5);
    EXPECT_TRUE(fx.placed(0));  // its progress came back with it
}

TEST(HostedPacks, UpdateKeepsProgressByNameAndRemoveTakesThePackAway) {
    DataDir data;
    Site site;
    site.publish({winterPack(1)});
    Fixture fx(hostOptions(data, site));
    ASSERT_TRUE(waitFor(fx, [&] { return page(fx).listRead(); }));
    openPage(fx);
    downloadRow(fx, 0);
    ASSERT_NE(named("Frost Lake"), nullptr);
    uitest::storeProgress(fx.store(), "Frost Lake", {5, 6, 7});

    // Version 2: one picture gone, one new, one changed.
    SitePack v2;
    v2.version = 2;
    v2.addLevel("Frost Lake", 11);
    v2.addLevel("Snowy Pines", 2);
    v2.addLevel("Northern Lights", 4);
    v2.writeCatalogue();
    site.publish({v2});
    fx.restart();
    ASSERT_TRUE(waitFor(fx, [&] { return page(fx).listRead(); }));
    ASSERT_NE(named("Ice Harbour"), nullptr);  // the old version plays until the update
    openPage(fx);
    EXPECT_EQ(rowText(fx, 0, "Button"), "Update");
    downloadRow(fx, 0);
    ASSERT_EQ(page(fx).download()->state(), j36::PackDownload::State::Done) << page(fx).download()->error();
    EXPECT_EQ(named("Ice Harbour"), nullptr);
    ASSERT_NE(named("Northern Lights"), nullptr);
    ASSERT_NE(named("Frost Lake"), nullptr);
    EXPECT_EQ(cardsOfPack("winter-light").size(), 3u);
    EXPECT_EQ(named("Frost Lake")->LevelData().substr(4, 4), "1000");
    EXPECT_EQ(readAll(data.path / "packs/winter-light/nature/11.jpg"), v2.files["nature/11.jpg"]);
    EXPECT_FALSE(fs::exists(data.path / "packs/winter-light/nature/3.jpg"));
    EXPECT_EQ(rowText(fx, 0, "Button"), "Remove");

    fx.tap(rowButton(fx, 0));
    fx.step(0.2);
    EXPECT_TRUE(cardsOfPack("winter-light").empty());
    EXPECT_EQ(named("Frost Lake"), nullptr);
    EXPECT_FALSE(fs::exists(data.path / "packs/winter-light"));
    EXPECT_EQ(rowText(fx, 0, "Button"), "Get");
    fx.restart();
    EXPECT_EQ(named("Frost Lake"), nullptr);
}

TEST(HostedPacks, ADownloadCanBeCalledOff) {
    DataDir data;
    Site site;
    SitePack p = winterPack();
    site.publish({p});
    // The last picture takes its time.
    site.server.serve("/winter-light/nature/3.jpg", HttpTestServer::Route{200, p.files["nature/3.jpg"], "image/jpeg", 3000, {}});
    Fixture fx(hostOptions(data, site));
    ASSERT_TRUE(waitFor(fx, [&] { return page(fx).listRead(); }));
    openPage(fx);
    const auto was = data.listing();
    fx.tap(rowButton(fx, 0));
    ASSERT_TRUE(waitFor(fx, [&] { return page(fx).download()->progress() > 0.2f; }));
    EXPECT_EQ(rowText(fx, 0, "Button"), "Cancel");
    EXPECT_TRUE(uitest::shown(&uitest::child(fx.node("MorePuzzlesPage"), "Card/Rows/Row0/Bar")));
    fx.tap(rowButton(fx, 0));
    EXPECT_EQ(page(fx).download()->state(), j36::PackDownload::State::Cancelled);
    waitFor(fx, [] { return false; }, 3.5);  // the slow file lands meanwhile and is dropped
    EXPECT_EQ(data.listing(), was);
    EXPECT_TRUE(cardsOfPack("winter-light").empty());
    EXPECT_EQ(rowText(fx, 0, "Button"), "Get");
}

// Where pictures are decoded as they arrive (the browser), every staged
// picture is made decodable through the engine's asset fetcher before its
// check, and the fetcher answers in a later frame: the pack is installed only
// once every picture has been checked, one picture asked for at a time, and
// one called off meanwhile leaves nothing behind.
TEST(HostedPacks, ThePicturesAreCheckedOnceEachCanBeDecodedOneAtATime) {
    DataDir data;
    Site site;
    site.publish({winterPack()});
    Fixture fx(hostOptions(data, site));
    const std::string dataDir = fs::weakly_canonical(data.path).string();
    auto later = std::make_unique<packtest::LaterAssets>(dataDir + "/pack-downloads/");
    packtest::LaterAssets& assets = *later;
    fx.engine().setAssets(std::move(later));
    ASSERT_TRUE(waitFor(fx, [&] { return page(fx).listRead(); }));
    openPage(fx);
    const auto was = data.listing();

    // Every file is in; the first picture's check waits for it.
    fx.tap(rowButton(fx, 0));
    ASSERT_TRUE(waitFor(fx, [&] { return !assets.held.empty(); }));
    fx.step(0.2);
    EXPECT_EQ(page(fx).download()->state(), j36::PackDownload::State::Running);
    EXPECT_FLOAT_EQ(page(fx).download()->progress(), 1.f);
    EXPECT_EQ(rowText(fx, 0, "Button"), "Cancel");
    EXPECT_FALSE(fs::exists(data.path / "packs/winter-light"));
    fx.tap(rowButton(fx, 0));
    EXPECT_EQ(page(fx).download()->state(), j36::PackDownload::State::Cancelled);
    assets.answerOne();
    fx.step(0.2);
    EXPECT_EQ(data.listing(), was);
    EXPECT_EQ(rowText(fx, 0, "Button"), "Get");

    assets.asked.clear();
    fx.tap(rowButton(fx, 0));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(waitFor(fx, [&] { return !assets.held.empty(); })) << "picture " << i + 1 << " is asked for";
        fx.step(0.1);
        ASSERT_EQ(page(fx).download()->state(), j36::PackDownload::State::Running) << page(fx).download()->error();
        EXPECT_FALSE(fs::exists(data.path / "packs/winter-light"));
        EXPECT_TRUE(cardsOfPack("winter-light").empty());
        assets.answerOne();
    }
    fx.step(0.1);
    ASSERT_EQ(page(fx).download()->state(), j36::PackDownload::State::Done) << page(fx).download()->error();
    EXPECT_EQ(cardsOfPack("winter-light").size(), 3u);
    EXPECT_FALSE(fs::exists(data.path / "pack-downloads"));
    EXPECT_EQ(assets.asked.size(), 3u);
    for (const std::string& p : assets.asked) EXPECT_NE(p.find("/pack-downloads/winter-light/nature/"), std::string::npos) << p;
    EXPECT_EQ(assets.mostHeld, 1u);

    // Its cards on their category's page ask for the pack's own thumbnails
    // and show them once they are there.
    auto laterCards = std::make_unique<packtest::LaterAssets>(dataDir + "/packs/");
    packtest::LaterAssets& cardAssets = *laterCards;
    fx.engine().setAssets(std::move(laterCards));
    fx.tap(uitest::child(fx.node("MorePuzzlesPage"), "Card/CloseButton"));
    j36::GameRawCategoryes* row = uitest::browser().rowFor(j36::CategoryName::Nature);
    ASSERT_NE(row, nullptr);
    row->GoInCatogoryPanel();
    fx.step(0.5);
    for (int i = 0; i < 3; ++i) {  // the pack's cards come after the game's own
        fx.drag({540, 1500}, {540, 500}, 12);
        fx.step(1.0);
    }
    j36::Levels* frost = named("Frost Lake");
    ASSERT_NE(frost, nullptr);
    const std::string thumb = dataDir + "/packs/winter-light/thumbs/nature/1.jpg.jpg";
    EXPECT_NE(std::find(cardAssets.asked.begin(), cardAssets.asked.end(), thumb), cardAssets.asked.end());
    EXPECT_FALSE(j36::cardHasPicture(*frost));
    while (cardAssets.answerOne()) {
    }
    fx.step(0.5);
    EXPECT_TRUE(j36::cardHasPicture(*frost));
}

TEST(HostedPacks, TheHostsDailyListNamesTodaysPictureOnceItsPackIsThere) {
    j36::dailyClockOverride() = [] { return j36::CivilDate{2027, 3, 1}; };
    DataDir data;
    Site site;
    site.publish({winterPack()}, {{"daily", {{{"date", "2027-03-01"}, {"level", "Snowy Pines"}},
                                             {{"date", "2027-03-20"}, {"level", "Snowy Pines"}}}}});
    Fixture fx(hostOptions(data, site));
    ASSERT_TRUE(waitFor(fx, [&] { return page(fx).listRead(); }));
    const std::string fallback = j36::TodayStrip::Instance->card()->_currentData->_levelName;
    EXPECT_NE(fallback, "Snowy Pines");  // not downloaded yet: the built-in choice
    openPage(fx);
    downloadRow(fx, 0);
    fx.frame();
    EXPECT_EQ(j36::TodayStrip::Instance->card()->_currentData->_levelName, "Snowy Pines");
    // The back key closes the page first, and leaves the home screen under it.
    fx.engine().onBack();
    fx.frame();
    EXPECT_FALSE(uitest::shown(&fx.node("MorePuzzlesPage")));
    EXPECT_TRUE(uitest::shown(fx.ui().screens()._homePanel));
    j36::dailyClockOverride() = nullptr;
}

TEST(HostedPacks, TheGamesOwnPacksDownloadFromTheirFolder) {
    // The folder the build lays out for a host, served as it is.
    DataDir data;
    Site site;
    const fs::path root = fs::path(J36_SOURCE_DIR) / "packs";
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            site.server.serve("/" + fs::relative(e.path(), root).generic_string(), 200, readAll(e.path()));
    site.server.serve("/settings.json", 200, R"({"ads": false, "packs": "list.json"})");
    Fixture fx(hostOptions(data, site));
    ASSERT_TRUE(waitFor(fx, [&] { return page(fx).listRead(); }));
    openPage(fx);
    ASSERT_EQ(page(fx).rows().size(), 2u);
    const int before = int(uitest::browser()._allLevel.size());
    for (int row = 0; row < 2; ++row) {
        EXPECT_GE(page(fx).rows()[std::size_t(row)].hosted->pictures, 12);
        downloadRow(fx, row);
        ASSERT_EQ(page(fx).download()->state(), j36::PackDownload::State::Done) << page(fx).download()->error();
    }
    EXPECT_GE(int(uitest::browser()._allLevel.size()), before + 24);
    EXPECT_NE(named("Forest Path"), nullptr);
    EXPECT_NE(named("Goldfish"), nullptr);
}

/// What a hostile host does to a good pack and its list.
struct Hostile {
    const char* name;
    void (*spoil)(Site& site, SitePack& pack);
    const char* line;  ///< what the one error line says
    friend void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }
};

const Hostile kHostile[] = {
    {"hash mismatch",
     [](Site& s, SitePack& p) {
         std::string bad = p.files["nature/2.jpg"];
         bad[bad.size() / 2] ^= 0x55;
         s.server.serve("/winter-light/nature/2.jpg", 200, bad);
     },
     "nature/2.jpg does not match its SHA-256"},
    {"partial download",
     [](Site& s, SitePack& p) {
         const std::string& f = p.files["nature/3.jpg"];
         s.server.serve("/winter-light/nature/3.jpg", 200, f.substr(0, f.size() / 3));
     },
     "nature/3.jpg is "},
    {"server cut mid-file",
     [](Site& s, SitePack& p) {
         HttpTestServer::Route r{200, p.files["nature/1.jpg"], "image/jpeg", 0, {}};
         r.cutAfterBytes = long(r.body.size() / 2);
         s.server.serve("/winter-light/nature/1.jpg", r);
     },
     "nature/1.jpg could not be downloaded"},
    {"a missing file",
     [](Site& s, SitePack&) { s.server.serve("/winter-light/nature/2.jpg", 404, "gone"); },
     "nature/2.jpg could not be downloaded (HTTP 404)"},
    {"a list of 10 MB",
     [](Site& s, SitePack&) { s.server.serve("/list.json", 200, "{\"packs\": [], \"pad\": \"" + std::string(10 << 20, 'x') + "\"}"); },
     "Failed to fetch the pack list: body over"},
    {"a list that is no JSON",
     [](Site& s, SitePack&) { s.server.serve("/list.json", 200, "<html>"); },
     "Pack list refused: the pack list is not valid JSON"},
    {"the list redirected off the allowed addresses",
     [](Site& s, SitePack&) {
         s.server.redirect("/list.json", "http://localhost:" + std::to_string(s.server.port()) + "/real-list.json");
     },
     "Pack list refused:"},
    {"a file redirected off the allowed addresses",
     [](Site& s, SitePack& p) {
         s.server.serve("/elsewhere/2.jpg", 200, p.files["nature/2.jpg"]);
         s.server.redirect("/winter-light/nature/2.jpg",
                           "http://localhost:" + std::to_string(s.server.port()) + "/elsewhere/2.jpg");
     },
     "nature/2.jpg was redirected to an address the game does not fetch from"},
    {"a pack naming a level that exists",
     [](Site& s, SitePack& p) {
         p.levels[1].first = j36::GameLoadCategoryDatas::Instance->_allLevel.front()->_currentData->_levelName;
         p.writeCatalogue();
         s.publish({p});
     },
     "which exists"},
    {"a picture that fails the checks",
     [](Site& s, SitePack& p) {
         p.files["nature/2.jpg"] = "GIF89a not really a picture";
         s.publish({p});
     },
     "it fails the picture checks"},
    {"fewer pictures than announced",
     [](Site& s, SitePack& p) {
         p.picturesClaimed = 4;
         s.publish({p});
     },
     "it holds 3 pictures, the list says 4"},
    {"a settings address of plain http",
     [](Site& s, SitePack&) { s.server.serve("/settings.json", 200, R"({"ads": false, "packs": "http://example.com/list.json"})"); },
     "Pack list refused:"},
};

class HostileHost : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileHost, OneLineAndNothingChanges) {
    const Hostile& h = GetParam();
    DataDir data;
    Site site;
    // The player already has a pack of their own and a downloaded one; both must stay as they are.
    SitePack older;
    older.id = "old-harbour";
    older.title = "Old Harbour";
    older.addLevel("Harbour Cranes", 7);
    older.writeCatalogue();
    SitePack pack = winterPack();
    site.publish({older, pack});
    {
        Fixture first(hostOptions(data, site));
        ASSERT_TRUE(waitFor(first, [&] { return page(first).listRead(); }));
        openPage(first);
        downloadRow(first, 0);
        ASSERT_NE(named("Harbour Cranes"), nullptr);
    }
    const auto files = data.listing();

    Fixture fx(hostOptions(data, site));
    h.spoil(site, pack);
    const std::size_t keys = fx.store().size();
    const int cards = int(uitest::browser()._allLevel.size());
    eng::log::startCapture();
    eng::log::setQuiet(true);
    fx.restart();
    waitFor(fx, [&] { return page(fx).listRead() || !page(fx).lastError().empty(); });
    if (page(fx).listRead()) {
        openPage(fx);
        int row = 0;
        while (row < int(page(fx).rows().size()) && page(fx).rows()[std::size_t(row)].id != "winter-light") ++row;
        ASSERT_LT(row, int(page(fx).rows().size()));
        downloadRow(fx, row);
    }
    fx.step(0.2);
    eng::log::setQuiet(false);
    std::vector<std::string> errors;
    for (const auto& c : eng::log::stopCapture())
        if (c.level == eng::log::Level::Error && c.text.find("Failed to fetch data from API") == std::string::npos &&
            c.text.rfind("Level catalogue entry", 0) != 0)  // the checks name the entry too
            errors.push_back(c.text);
    ASSERT_EQ(errors.size(), 1u) << h.name << ": " << (errors.empty() ? "" : errors.front());
    EXPECT_NE(errors.front().find(h.line), std::string::npos) << errors.front();
    EXPECT_EQ(page(fx).lastError(), errors.front());
    EXPECT_EQ(data.listing(), files) << h.name;
    EXPECT_EQ(fx.store().size(), keys) << h.name;
    EXPECT_EQ(int(uitest::browser()._allLevel.size()), cards);
    EXPECT_NE(named("Harbour Cranes"), nullptr);
    EXPECT_EQ(named("Snowy Pines"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileHost, ::testing::ValuesIn(kHostile),
                         [](const ::testing::TestParamInfo<Hostile>& i) {
                             std::string n;
                             for (char c : std::string(i.param.name)) n += std::isalnum((unsigned char)c) ? c : '_';
                             return n;
                         });

}  // namespace
