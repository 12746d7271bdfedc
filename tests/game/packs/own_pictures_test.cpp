// The player's own pictures: dropped on the window, checked, asked a
// category, added as free levels of the pack in the data folder, loaded
// again at the next start, and removed again from their card.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/platform/desktop/sdl_input.h"
#include "engine/render/picture.h"
#include "engine/platform/desktop/renderer.h"
#include "engine/scene/node.h"
#include "engine/ui/text.h"
#include "game/board/game_level_manager.h"
#include "game/data/catalogue.h"
#include "game/data/levels.h"
#include "game/data/packs.h"
#include "game/data/project_id.h"
#include "game/data/thumbnails.h"
#include "game/ui/game_load_category_datas.h"
#include "game/ui/picture_import.h"
#include "game/ui/puzzles_ui_manager.h"
#include "later_assets.h"
#include "support/fixture.h"
#include "support/helpers.h"

namespace fs = std::filesystem;
using j36test::Fixture;
using j36test::FixtureOptions;

namespace {

const fs::path kPictures = fs::path(J36_FIXTURE_DIR) / "import";
/// Phone pictures in the formats beside PNG and JPEG (turned-beach.webp, garden-path.heic).
const fs::path kPhonePictures = fs::path(J36_FIXTURE_DIR) / "pictures";

struct DataDir {
    j36test::ScratchDir scratch{"j36-packs"};
    fs::path path = scratch.path();
    fs::path pack() const { return path / "packs" / j36::kOwnPack; }
};

// Declare the DataDir before the Fixture in a test. Locals are destroyed in reverse order, so the
// folder then outlives the game that writes to it.
FixtureOptions withData(const DataDir& d) {
    FixtureOptions o;
    o.dataDir = d.path.string();
    return o;
}

nlohmann::json readJson(const fs::path& p) {
    // parse throws on a missing or broken file, which fails the test that asked for it.
    std::ifstream in(p);
    return nlohmann::json::parse(in);
}

// Only for paths that exist and carry a Text, as neither is checked here. Use shown() first where
// a node may be missing.
std::string text(Fixture& fx, std::string_view path) { return fx.node(path).get<eng::Text>()->text(); }

// A missing node counts as not shown. The whole chain of parents has to be active, so a visible
// child of a closed panel does not count.
bool shown(Fixture& fx, std::string_view path) {
    eng::Node* n = fx.find(path);
    return n && n->activeInHierarchy();
}

/// The own-picture cards of a category, in list order.
std::vector<j36::Levels*> ownCards(j36::CategoryName c) {
    // A non-empty packDir is what tells a pack level from a built-in one. The list is empty if the
    // category has no row or no such cards.
    std::vector<j36::Levels*> out;
    if (auto* row = j36::GameLoadCategoryDatas::Instance->rowFor(c))
        for (j36::Levels* card : row->_currentInraw)
            if (!card->_currentData->packDir.empty()) out.push_back(card);
    return out;
}

/// Drops the three fixture pictures and answers the question with Flowers.
void dropThreeIntoFlowers(Fixture& fx) {
    // Two of the three pass, so callers expect two new cards: "rotated landscape" first and
    // "transparent ball" second. The stamp is refused for its size.
    fx.engine().input().dropFiles({(kPictures / "rotated-landscape.jpg").string(),
                                   (kPictures / "transparent-ball.png").string(),
                                   (kPictures / "tiny-stamp.png").string()});
    fx.step(0.25);  // one picture is checked a frame
    // On failure this leaves only the helper and the test goes on, so callers check the number of
    // cards themselves.
    ASSERT_TRUE(shown(fx, "PopupCanvas/PictureImport/ImportPanel"));
    fx.tap(fx.node("PopupCanvas/PictureImport/ImportPanel/Card/Categories/CategoryFlowers"));
    fx.step(0.5);
}

/// Swipes a list up until its end is in view.
void scrollToEnd(Fixture& fx) {
    // Three swipes of 1000 units each, with a second after each for the list to come to rest
    // before the next touch.
    for (int i = 0; i < 3; ++i) {
        fx.drag({540, 1500}, {540, 500}, 12);
        fx.step(1.0);
    }
}

}  // namespace

TEST(OwnPictures, DropThreeGivesTwoPlayableLevelsAndOneClearRefusal) {
    DataDir data;
    const auto assetCatalogue = fs::path(J36_SOURCE_DIR) / "assets/levels/catalogue.json";
    const auto assetStamp = fs::last_write_time(assetCatalogue);
    Fixture fx(withData(data));
    const std::size_t before = fx.board()._allLevelData.size();

    fx.engine().input().dropFiles({(kPictures / "rotated-landscape.jpg").string(),
                                   (kPictures / "transparent-ball.png").string(),
                                   (kPictures / "tiny-stamp.png").string()});
    fx.step(0.25);  // one picture is checked a frame
    // The question, once, for the two that passed; the refusal says which and why.
    ASSERT_TRUE(shown(fx, "PopupCanvas/PictureImport/ImportPanel"));
    EXPECT_EQ(text(fx, "PopupCanvas/PictureImport/ImportPanel/Card/Title"), "Add 2 pictures");
    const std::string msg = text(fx, "PopupCanvas/PictureImport/ImportPanel/Card/Message");
    EXPECT_NE(msg.find("Not added: tiny-stamp.png: too small (200x150)"), std::string::npos) << msg;
    EXPECT_EQ(msg.find("rotated-landscape"), std::string::npos) << msg;
    EXPECT_TRUE(shown(fx, "PopupCanvas/PictureImport/ImportPanel/Card/Categories"));

    fx.tap(fx.node("PopupCanvas/PictureImport/ImportPanel/Card/Categories/CategoryFlowers"));
    fx.step(0.5);
    EXPECT_FALSE(shown(fx, "PopupCanvas/PictureImport/ImportPanel"));
    // The player lands on the category's page, which holds the new cards.
    EXPECT_TRUE(fx.ui().screens()._specificCategoriesPanel->activeInHierarchy());
    std::vector<j36::Levels*> own = ownCards(j36::CategoryName::Flowers);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(fx.board()._allLevelData.size(), before + 2);
    for (j36::Levels* card : own) {
        EXPECT_TRUE(card->node().isChildOf(fx.ui().screens()._specificCategoriesPanel))
            << card->_currentData->_levelName;
        EXPECT_TRUE(card->_currentData->_isFree);
        EXPECT_EQ(card->SetLevelLockUnlock(), 1) << "own pictures are open, whatever their position";
    }
    EXPECT_EQ(own[0]->_currentData->_levelName, "rotated landscape");
    EXPECT_EQ(own[1]->_currentData->_levelName, "transparent ball");

    // In the data folder's pack, never in the game's assets.
    const nlohmann::json cat = readJson(data.pack() / "catalogue.json");
    ASSERT_EQ(cat.size(), 2u);
    for (const auto& e : cat) {
        EXPECT_EQ(e["category"], "Flowers");
        EXPECT_TRUE(fs::is_regular_file(data.pack() / e["picture"].get<std::string>()));
        EXPECT_TRUE(fs::is_regular_file(data.pack() / "thumbs" / (e["picture"].get<std::string>() + ".jpg")));
    }
    EXPECT_EQ(fs::last_write_time(assetCatalogue), assetStamp);

    // Playable: a tap on the new card opens it (the other one is opened
    // directly); the board loads the cropped square picture; a piece snaps home.
    scrollToEnd(fx);
    fx.tap(own[0]->node());
    fx.step(1.0);
    ASSERT_TRUE(fx.ui().screens()._gamePlayPanel->activeInHierarchy());
    ASSERT_EQ(fx.board()._currentLevel, own[0]);
    for (j36::Levels* card : own) {
        if (fx.board()._currentLevel != card) fx.startLevel(*card);
        const eng::Sprite& fin = fx.board()._currentLevel->_currentData->_finalImage;
        ASSERT_TRUE(fin.valid());
        EXPECT_EQ(fin.pixels.w, fin.pixels.h);
        fx.settleTray();
        ASSERT_TRUE(fx.scrollTrayTo(0));
        fx.dragPieceToTarget(0);
        EXPECT_TRUE(fx.placed(0)) << card->_currentData->_levelName;
        EXPECT_EQ(fx.store().getString(j36::ProjectID::LevelData + card->_currentData->_levelName, "")[0], '1');
    }
    // The EXIF tag of the landscape says "turn a quarter clockwise": its red
    // left half is the top of the puzzle, its blue right half the bottom.
    auto turned = eng::loadPicture((data.pack() / cat[0]["picture"].get<std::string>()).string());
    ASSERT_TRUE(turned);
    ASSERT_EQ(turned->width(), 400);
    ASSERT_EQ(turned->height(), 400);
    for (auto [x, y, redder] : {std::tuple{200, 40, true}, {200, 360, false}, {40, 100, true}, {360, 300, false}}) {
        const std::uint32_t p = turned->at(x, y);
        EXPECT_EQ(eng::Picture::red(p) > eng::Picture::blue(p), redder) << x << "," << y;
    }
    // The transparent surroundings of the ball were flattened onto white.
    auto ball = eng::loadPicture((data.pack() / cat[1]["picture"].get<std::string>()).string());
    ASSERT_TRUE(ball);
    const std::uint32_t corner = ball->at(2, 2);
    EXPECT_EQ(eng::Picture::alpha(corner), 255);
    EXPECT_GT(eng::Picture::red(corner), 245);
    EXPECT_GT(eng::Picture::blue(corner), 245);
}

TEST(OwnPictures, WebpAndHeicFromAPhoneBecomeLevelsAndAGifIsRefused) {
    DataDir data;
    // A 1 x 1 GIF: a picture, but of a kind the game does not read.
    const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00!\xf9\x04\x00\x00\x00\x00\x00,"
                          "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                          43);
    std::ofstream(data.path / "wave.gif", std::ios::binary) << gif;
    Fixture fx(withData(data));
    const std::size_t before = fx.board()._allLevelData.size();

    fx.engine().input().dropFiles({(kPhonePictures / "turned-beach.webp").string(), (kPhonePictures / "garden-path.heic").string(),
                                   (data.path / "wave.gif").string()});
    fx.step(0.25);  // one picture is checked a frame
    ASSERT_TRUE(shown(fx, "PopupCanvas/PictureImport/ImportPanel"));
    EXPECT_EQ(text(fx, "PopupCanvas/PictureImport/ImportPanel/Card/Title"), "Add 2 pictures");
    const std::string msg = text(fx, "PopupCanvas/PictureImport/ImportPanel/Card/Message");
    EXPECT_NE(msg.find("Not added: wave.gif: is a GIF picture, which cannot be used here (PNG, JPEG, WebP or HEIC can)"),
              std::string::npos)
        << msg;
    EXPECT_EQ(msg.find("turned-beach"), std::string::npos) << msg;
    EXPECT_EQ(msg.find("garden-path"), std::string::npos) << msg;
    fx.tap(fx.node("PopupCanvas/PictureImport/ImportPanel/Card/Categories/CategoryNature"));
    fx.step(0.5);

    std::vector<j36::Levels*> own = ownCards(j36::CategoryName::Nature);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(fx.board()._allLevelData.size(), before + 2);
    EXPECT_EQ(own[0]->_currentData->_levelName, "turned beach");
    EXPECT_EQ(own[1]->_currentData->_levelName, "garden path");
    // Written into the pack as every added picture is: a square JPEG with its thumbnail.
    const nlohmann::json cat = readJson(data.pack() / "catalogue.json");
    ASSERT_EQ(cat.size(), 2u);
    for (const auto& e : cat) {
        const std::string rel = e["picture"].get<std::string>();
        EXPECT_EQ(fs::path(rel).extension(), ".jpg") << rel;
        EXPECT_EQ(j36::probeImageHeader((data.pack() / rel).string()).kind, j36::ImageHeader::Kind::Jpeg) << rel;
        EXPECT_TRUE(fs::is_regular_file(data.pack() / "thumbs" / (rel + ".jpg"))) << rel;
    }
    // The WebP's EXIF tag says "turn a quarter clockwise": its red left half
    // is the top of the puzzle. The HEIC is green over orange as stored.
    struct Look {
        int index;
        int side;
        std::tuple<int, int, int, int, int> probes[2];  // x, y and the colour near there
    } looks[] = {
        {0, 240, {{120, 30, 200, 60, 40}, {120, 210, 40, 70, 200}}},
        {1, 256, {{128, 30, 50, 170, 60}, {128, 226, 230, 140, 30}}},
    };
    for (const Look& l : looks) {
        auto pic = eng::loadPicture((data.pack() / cat[std::size_t(l.index)]["picture"].get<std::string>()).string());
        ASSERT_TRUE(pic) << l.index;
        ASSERT_EQ(pic->width(), l.side);
        ASSERT_EQ(pic->height(), l.side);
        for (auto [x, y, r, g, b] : l.probes) {
            // Stripes shade the colours by 30 either way; dots are white.
            const std::uint32_t p = eng::Picture::pack(r, g, b, 255);
            int best = 1000;
            for (int dy = -6; dy <= 6; ++dy)
                for (int dx = -6; dx <= 6; ++dx) {
                    const std::uint32_t q = pic->at(x + dx, y + dy);
                    best = std::min(best, std::abs(eng::Picture::red(q) - eng::Picture::red(p)) +
                                              std::abs(eng::Picture::green(q) - eng::Picture::green(p)) +
                                              std::abs(eng::Picture::blue(q) - eng::Picture::blue(p)));
                }
            EXPECT_LT(best, 100) << "picture " << l.index << " at " << x << "," << y;
        }
    }
    // Playable like any other: a piece of the HEIC's level snaps home.
    fx.startLevel(*own[1]);
    ASSERT_TRUE(fx.board()._currentLevel->_currentData->_finalImage.valid());
    fx.settleTray();
    ASSERT_TRUE(fx.scrollTrayTo(0));
    fx.dragPieceToTarget(0);
    EXPECT_TRUE(fx.placed(0));
}

TEST(OwnPictures, APackMayListWebpAndHeicPicturesAsTheyAre) {
    DataDir data;
    const fs::path pack = data.path / "packs" / "from-the-phone";
    fs::create_directories(pack / "pics");
    fs::copy_file(kPhonePictures / "turned-beach.webp", pack / "pics/beach.webp");
    fs::copy_file(kPhonePictures / "garden-path.heic", pack / "pics/path.heic");
    std::ofstream(pack / "catalogue.json") << R"([{"category":"Nature","name":"Beach","picture":"pics/beach.webp"},
                                                 {"category":"Nature","name":"Path","picture":"pics/path.heic"}])";
    eng::log::setQuiet(true);
    EXPECT_EQ(j36::checkLevelPack(pack.string()), std::vector<std::string>{}) << "every picture decodes completely";
    eng::log::setQuiet(false);
    const j36::PackLoad r = j36::loadPacks(data.path.string(), {});
    ASSERT_EQ(r.levels.size(), 2u);
    EXPECT_TRUE(r.errors.empty());
    Fixture fx(withData(data));
    std::vector<j36::Levels*> own = ownCards(j36::CategoryName::Nature);
    ASSERT_EQ(own.size(), 2u);
    fx.startLevel(*own[0]);
    const eng::Sprite& fin = fx.board()._currentLevel->_currentData->_finalImage;
    ASSERT_TRUE(fin.valid());
    EXPECT_EQ(fin.pixels.w, fin.pixels.h);
}

// Where pictures are decoded as they arrive (the browser), each offered
// picture is first made decodable through the engine's asset fetcher, which
// answers in a later frame: it is checked, and later written, only then, and
// one picture at a time is asked for.
TEST(OwnPictures, EachPictureIsCheckedAndAddedOnceItCanBeDecoded) {
    DataDir data;
    Fixture fx(withData(data));
    auto later = std::make_unique<packtest::LaterAssets>(kPictures.string());
    packtest::LaterAssets& assets = *later;
    fx.engine().setAssets(std::move(later));
    const std::string panel = "PopupCanvas/PictureImport/ImportPanel/Card/";
    const std::vector<std::string> three = {(kPictures / "rotated-landscape.jpg").string(),
                                            (kPictures / "transparent-ball.png").string(),
                                            (kPictures / "tiny-stamp.png").string()};

    // Called off while a picture is on its way: its late answer changes nothing.
    fx.engine().input().dropFiles(three);
    fx.step(0.25);
    ASSERT_EQ(assets.held.size(), 1u);
    fx.tap(fx.node(panel + "CancelButton"));
    fx.frame();
    ASSERT_TRUE(assets.answerOne());
    fx.step(0.25);
    EXPECT_FALSE(shown(fx, "PopupCanvas/PictureImport/ImportPanel"));
    EXPECT_EQ(assets.asked.size(), 1u);

    assets.asked.clear();
    fx.engine().input().dropFiles(three);
    for (int i = 0; i < 3; ++i) {
        fx.step(0.25);
        EXPECT_EQ(text(fx, panel + "Title"), "Checking your pictures");
        EXPECT_EQ(text(fx, panel + "Message"), "Checking " + std::to_string(i + 1) + " of 3...");
        ASSERT_TRUE(assets.answerOne()) << "picture " << i + 1 << " is asked for";
    }
    fx.step(0.25);
    EXPECT_EQ(text(fx, panel + "Title"), "Add 2 pictures");
    EXPECT_NE(text(fx, panel + "Message").find("Not added: tiny-stamp.png: too small"), std::string::npos);
    EXPECT_EQ(assets.asked, three);

    // Written one picture at a time, each once it can be decoded again (its
    // pixels went with its check); the catalogue once all are in.
    fx.tap(fx.node(panel + "Categories/CategoryFlowers"));
    for (int i = 0; i < 2; ++i) {
        fx.step(0.25);
        EXPECT_EQ(text(fx, panel + "Title"), "Adding your pictures");
        EXPECT_FALSE(fs::exists(data.pack() / "catalogue.json"));
        ASSERT_EQ(assets.held.size(), 1u);
        EXPECT_EQ(assets.held.front().first, three[std::size_t(i)]);
        assets.answerOne();
    }
    fx.step(0.25);
    EXPECT_FALSE(shown(fx, "PopupCanvas/PictureImport/ImportPanel"));
    EXPECT_EQ(ownCards(j36::CategoryName::Flowers).size(), 2u);
    EXPECT_EQ(readJson(data.pack() / "catalogue.json").size(), 2u);
    EXPECT_EQ(assets.mostHeld, 1u);
}

TEST(OwnPictures, PacksLoadAtStartFreeAndKeepTheirProgress) {
    DataDir data;
    auto store = std::make_shared<eng::MemoryStore>();
    FixtureOptions o = withData(data);
    o.store = store;
    Fixture fx(o);
    dropThreeIntoFlowers(fx);
    ASSERT_EQ(ownCards(j36::CategoryName::Flowers).size(), 2u);
    j36::Levels& first = *ownCards(j36::CategoryName::Flowers)[0];
    // The default progress with only piece 0 placed. Passing a string to LevelData stores it, and
    // calling it without one reads it back.
    std::string progress = j36::ProjectID::DefaultLevelData;
    progress[0] = '1';
    first.LevelData(progress);

    // The new cards are built from the pack on disk, and the progress is found again through the
    // level's name, so the name must come back unchanged.
    fx.restart();
    std::vector<j36::Levels*> own = ownCards(j36::CategoryName::Flowers);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0]->_currentData->_levelName, "rotated landscape");
    EXPECT_EQ(own[0]->LevelData(), progress);
    for (j36::Levels* c : own) {
        EXPECT_EQ(c->SetLevelLockUnlock(), 1);
        EXPECT_EQ(c->_currentData->_levelPrice, 0);
        // Cards load their pictures only near the screen; the pack's own shipped
        // thumbnail is what they load, never a picture made again from the photo.
        EXPECT_TRUE(fs::exists(j36::shippedThumbnailPath(*c->_currentData, c->_currentData->packDir)))
            << "the pack's own thumbnail";
    }
    // The built-in price rule is untouched: a category's sixth built-in level still costs coins.
    auto* row = j36::GameLoadCategoryDatas::Instance->rowFor(j36::CategoryName::Flowers);
    // ++builtIn runs only for cards with an empty packDir, so own pictures in the same row do not
    // shift the count that decides which level is the sixth.
    int builtIn = 0;
    for (j36::Levels* c : row->_currentInraw)
        if (c->_currentData->packDir.empty() && ++builtIn == 6) {
            EXPECT_EQ(c->_currentData->_levelPrice, 1000);
        }
}

TEST(OwnPictures, RemovingACardAsksFirstThenTakesItOutOfThePack) {
    DataDir data;
    Fixture fx(withData(data));
    dropThreeIntoFlowers(fx);
    std::vector<j36::Levels*> own = ownCards(j36::CategoryName::Flowers);
    ASSERT_EQ(own.size(), 2u);
    // This reference is used again after the removal, so the card has to stay alive until the
    // restart and merely be inactive.
    j36::Levels& ball = *own[1];
    // Copied out now, because the path is needed after the level has left the pack.
    const std::string picture = ball._currentData->picturePath;
    ASSERT_TRUE(fs::exists(picture));

    // Keep comes first: asking alone must change nothing, so two cards are left. Remove on the
    // same card then leaves one.
    struct Step {
        const char* answer;
        std::size_t left;
    } steps[] = {{"KeepButton", 2}, {"RemoveButton", 1}};
    scrollToEnd(fx);
    for (const Step& s : steps) {
        eng::Node* remove = ball.node().find("RemoveButton");
        ASSERT_NE(remove, nullptr);
        ASSERT_TRUE(remove->activeInHierarchy());
        fx.tap(*remove);
        ASSERT_TRUE(shown(fx, "PopupCanvas/PictureImport/RemovePanel")) << s.answer;
        // The question names the level in quotes, so the player sees which card is meant.
        EXPECT_NE(text(fx, "PopupCanvas/PictureImport/RemovePanel/Card/Message").find("\"transparent ball\""), std::string::npos);
        fx.tap(fx.node(std::string("PopupCanvas/PictureImport/RemovePanel/Card/") + s.answer));
        fx.frame();
        EXPECT_FALSE(shown(fx, "PopupCanvas/PictureImport/RemovePanel"));
        EXPECT_EQ(ownCards(j36::CategoryName::Flowers).size(), s.left) << s.answer;
        // The catalogue on disk follows at once, with no wait for the game to close.
        EXPECT_EQ(readJson(data.pack() / "catalogue.json").size(), s.left) << s.answer;
    }
    // The picture file goes too, not just its entry in the catalogue.
    EXPECT_FALSE(fs::exists(picture));
    EXPECT_FALSE(ball.node().activeInHierarchy());
    fx.restart();
    ASSERT_EQ(ownCards(j36::CategoryName::Flowers).size(), 1u);
    EXPECT_EQ(ownCards(j36::CategoryName::Flowers)[0]->_currentData->_levelName, "rotated landscape");
}

TEST(OwnPictures, NothingUsableIsSaidPlainlyAndAddsNothing) {
    DataDir data;
    // A flat picture passes with a warning; a text file and a missing one do not.
    eng::Picture flat(300, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) flat.set(x, y, eng::Picture::pack(90, 140, 200, 255));
    ASSERT_TRUE(eng::savePicture(flat, (data.path / "flat.png").string()));
    std::ofstream(data.path / "notes.png") << "not a picture";

    struct Case {
        std::vector<std::string> files;
        std::string title;
        std::vector<std::string> says;
    } cases[] = {
        {{(data.path / "notes.png").string(), (data.path / "gone.jpg").string()},
         "Pictures not added",
         {"Not added: notes.png: is not a PNG, JPEG, WebP or HEIC picture", "Not added: gone.jpg: not found"}},
        {{(data.path / "flat.png").string()}, "Add 1 picture", {"Note: flat.png: very plain"}},
        {{data.path.string()}, "Add 1 picture", {"Not added: notes.png", "Note: flat.png: very plain"}},
    };
    Fixture fx(withData(data));
    for (const Case& c : cases) {
        fx.engine().input().dropFiles(c.files);
        fx.step(0.25);  // one picture is checked a frame
        ASSERT_TRUE(shown(fx, "PopupCanvas/PictureImport/ImportPanel")) << c.title;
        EXPECT_EQ(text(fx, "PopupCanvas/PictureImport/ImportPanel/Card/Title"), c.title);
        const std::string msg = text(fx, "PopupCanvas/PictureImport/ImportPanel/Card/Message");
        for (const std::string& s : c.says) EXPECT_NE(msg.find(s), std::string::npos) << msg;
        const bool question = c.title != "Pictures not added";
        EXPECT_EQ(shown(fx, "PopupCanvas/PictureImport/ImportPanel/Card/Categories"), question);
        fx.tap(fx.node(question ? "PopupCanvas/PictureImport/ImportPanel/Card/CancelButton" : "PopupCanvas/PictureImport/ImportPanel/Card/OkButton"));
        fx.frame();
        EXPECT_FALSE(shown(fx, "PopupCanvas/PictureImport/ImportPanel"));
    }
    EXPECT_FALSE(fs::exists(data.pack() / "catalogue.json"));
    EXPECT_EQ(ownCards(j36::CategoryName::Animals).size(), 0u);
}

TEST(OwnPictures, BrokenPacksAreReportedAndLeftOut) {
    DataDir data;
    const fs::path packs = data.path / "packs";
    const fs::path good = kPictures / "transparent-ball.png";
    // Makes a pack with one good and one too small picture. An empty catalogue text means no
    // catalogue file is written, which is a case of its own.
    auto pack = [&](const std::string& name, const std::string& catalogue) {
        fs::create_directories(packs / name / "pics");
        fs::copy_file(good, packs / name / "pics/ball.png");
        fs::copy_file(kPictures / "tiny-stamp.png", packs / name / "pics/tiny.png");
        if (!catalogue.empty()) std::ofstream(packs / name / "catalogue.json") << catalogue;
    };
    pack("a-fine", R"([{"category":"Birds","name":"Ball","picture":"pics/ball.png"}])");
    pack("b-no-catalogue", "");
    pack("c-clashes", R"([{"category":"Birds","name":"Ball","picture":"pics/ball.png"},
                          {"category":"Birds","name":"Small","picture":"pics/tiny.png"},
                          {"category":"Birds","name":"Out","picture":"../a-fine/pics/ball.png"}])");
    pack("d-broken", "{not json");

    j36::LevelData builtIn;
    builtIn._levelName = "Red Panda";
    // The built-in levels are passed in for their names, which pack levels may not repeat.
    const j36::PackLoad r = j36::loadPacks(data.path.string(), {builtIn});
    ASSERT_EQ(r.levels.size(), 1u);
    EXPECT_EQ(r.levels[0]._levelName, "Ball");
    EXPECT_TRUE(r.levels[0]._isFree);
    EXPECT_EQ(r.levels[0].packDir, fs::canonical(packs / "a-fine").string());
    // The order counts, as the errors are compared by index: packs by name, then the faults within
    // one. In c-clashes the size and path faults come before the name clash, although Ball is the
    // first entry of its catalogue.
    const std::vector<std::string> expected = {
        "Level pack b-no-catalogue left out: it has no catalogue.json",
        "left out: picture is 200x150",
        "left out: picture path must not contain \"..\"",
        "Level pack c-clashes level \"Ball\" left out: another level already has that name",
        "is not valid JSON",
    };
    ASSERT_EQ(r.errors.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(r.errors[i].find(expected[i]), std::string::npos) << r.errors[i];

    // A pack level may not take a built-in level's name (their progress would be shared).
    fs::remove_all(packs);
    // The earlier packs are gone by now, as a-fine alone would make the list of levels non-empty.
    pack("e", R"([{"category":"Birds","name":"Red Panda","picture":"pics/ball.png"}])");
    EXPECT_TRUE(j36::loadPacks(data.path.string(), {builtIn}).levels.empty());
}

// What the player sees: the question over the home list, then the category
// page with the new cards and their remove buttons (written to the test's screenshot folder to look at).
TEST(OwnPictures, QuestionAndNewCardsAreDrawn) {
    DataDir data;
    eng::Renderer renderer(eng::RendererConfig{.headless = true, .windowWidth = 540, .windowHeight = 960});
    ASSERT_TRUE(renderer.valid());
    Fixture fx(withData(data));
    fx.engine().setDisplay(&renderer);
    fx.tap(fx.node("MenuButton"));
    fx.step(0.5);
    EXPECT_TRUE(renderer.screenshot(j36test::screenDir() + "/own-pictures-menu.png"));
    fx.tap(fx.node("AddPicturesItem"));
    fx.step(0.5);
    EXPECT_TRUE(renderer.screenshot(j36test::screenDir() + "/own-pictures-path.png"));
    fx.tap(fx.node("PopupCanvas/PictureImport/ImportPanel/Card/OkButton"));
    fx.step(0.3);
    fx.engine().input().dropFiles({(kPictures / "rotated-landscape.jpg").string(),
                                   (kPictures / "transparent-ball.png").string(),
                                   (kPictures / "tiny-stamp.png").string()});
    fx.step(0.3);
    EXPECT_TRUE(renderer.screenshot(j36test::screenDir() + "/own-pictures-question.png"));
    if (j36test::writeScreens()) {
        EXPECT_TRUE(renderer.screenshot(std::string(J36_SOURCE_DIR) + "/docs/screens/own-pictures-question.png"));
    }
    fx.tap(fx.node("PopupCanvas/PictureImport/ImportPanel/Card/Categories/CategoryFlowers"));
    fx.step(0.5);
    scrollToEnd(fx);
    EXPECT_TRUE(renderer.screenshot(j36test::screenDir() + "/own-pictures-cards.png"));
    if (j36test::writeScreens()) {
        EXPECT_TRUE(renderer.screenshot(std::string(J36_SOURCE_DIR) + "/docs/screens/own-pictures.png"));
    }
    fx.tap(*ownCards(j36::CategoryName::Flowers)[1]->node().find("RemoveButton"));
    fx.step(0.3);
    EXPECT_TRUE(renderer.screenshot(j36test::screenDir() + "/own-pictures-remove.png"));
    fx.engine().setDisplay(nullptr);
}

// The side menu's way in: a typed (or pasted) path of a folder, then Enter.
TEST(OwnPictures, SideMenuTakesATypedFolderPath) {
    DataDir data;
    Fixture fx(withData(data));
    auto openFromMenu = [&fx] {
        fx.tap(fx.node("MenuButton"));
        fx.step(0.5);
        fx.tap(fx.node("AddPicturesItem"));
        fx.step(0.5);
    };
    // Escape closes the panel first, before it would go back a screen.
    openFromMenu();
    ASSERT_TRUE(shown(fx, "PopupCanvas/PictureImport/ImportPanel"));
    SDL_Event esc{};
    esc.type = SDL_KEYDOWN;
    esc.key.keysym.sym = SDLK_ESCAPE;
    eng::sdl::handleEvent(fx.engine().input(), esc);
    fx.frame();
    EXPECT_FALSE(shown(fx, "PopupCanvas/PictureImport/ImportPanel"));
    EXPECT_TRUE(fx.ui().screens()._homePanel->activeInHierarchy());

    openFromMenu();
    ASSERT_TRUE(shown(fx, "PopupCanvas/PictureImport/ImportPanel/Card/PathField"));
    EXPECT_EQ(text(fx, "PopupCanvas/PictureImport/ImportPanel/Card/Title"), "Add your pictures");
    // A paste with a typo, mended with Backspace ("é" is two bytes, one character).
    fx.engine().input().typeText("\"file://" + kPictures.string() + "é");
    fx.frame();
    fx.engine().input().pressBackspace();
    fx.engine().input().typeText("\"");
    fx.frame();
    const std::string typed = "\"file://" + kPictures.string() + "\"";
    EXPECT_EQ(fx.find("PictureImport")->get<j36::PictureImport>()->typedPath(), typed);
    // The field shows the end of a long path, where the caret is.
    const std::string field = text(fx, "PopupCanvas/PictureImport/ImportPanel/Card/PathField/Path");
    EXPECT_EQ(field.rfind("\u2026", 0), 0u) << field;
    EXPECT_TRUE(field.ends_with("/import\"|")) << field;
    fx.engine().input().pressEnter();
    fx.step(0.25);
    EXPECT_EQ(text(fx, "PopupCanvas/PictureImport/ImportPanel/Card/Title"), "Add 2 pictures");
    EXPECT_FALSE(shown(fx, "PopupCanvas/PictureImport/ImportPanel/Card/PathField"));
    fx.tap(fx.node("PopupCanvas/PictureImport/ImportPanel/Card/Categories/CategoryTech"));
    fx.step(0.5);
    EXPECT_EQ(ownCards(j36::CategoryName::Tech).size(), 2u);
}

TEST(OwnPictures, TypedPathsMeanFiles) {
    const char* was = std::getenv("HOME");
    // Copied, because the pointer from getenv may no longer be valid once setenv has changed the
    // variable.
    const std::string home = was ? was : "";
    setenv("HOME", "/home/player", 1);
    struct Case {
        std::string typed, file;
    } cases[] = {
        {"/pics/a.jpg", "/pics/a.jpg"},
        {"  '/pics/my dog.jpg'  ", "/pics/my dog.jpg"},
        {"\"/pics/a.png\"", "/pics/a.png"},
        {"file:///pics/my%20dog.jpg", "/pics/my dog.jpg"},
        {"file://localhost/pics/a.jpg", "/pics/a.jpg"},
        {"file:///pics/100%", "/pics/100%"},
        {"~/Pictures", "/home/player/Pictures"},
        {"~other/x", "~other/x"},
        {"   ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(j36::typedPathToFile(c.typed), c.file) << c.typed;
    // The environment belongs to the whole process, so HOME is put back for later tests, or unset
    // if it was not there before.
    if (was) setenv("HOME", home.c_str(), 1);
    else unsetenv("HOME");
}

// A drop in the middle of a puzzle adds the pictures but leaves the player on the board.
TEST(OwnPictures, DropDuringPlayKeepsThePuzzle) {
    DataDir data;
    Fixture fx(withData(data));
    fx.startLevel(0);
    fx.settleTray();
    ASSERT_TRUE(fx.ui().screens()._gamePlayPanel->activeInHierarchy());
    dropThreeIntoFlowers(fx);
    EXPECT_EQ(ownCards(j36::CategoryName::Flowers).size(), 2u);
    EXPECT_TRUE(fx.ui().screens()._gamePlayPanel->activeInHierarchy());
    EXPECT_FALSE(fx.ui().screens()._specificCategoriesPanel->activeInHierarchy());
    ASSERT_TRUE(fx.scrollTrayTo(0));
    fx.dragPieceToTarget(0);
    EXPECT_TRUE(fx.placed(0)) << "the board still takes pieces";
}

// A big folder is checked one picture a frame with its progress on screen,
// can be called off, and its refusals are summed up rather than all listed.
TEST(OwnPictures, BigFolderShowsProgressAndCanBeCalledOff) {
    DataDir data;
    const fs::path folder = data.path / "holiday";
    fs::create_directories(folder);
    // Eight broken files and one good one make nine. The "zz-" puts the good one last by name.
    for (int i = 0; i < 8; ++i) std::ofstream(folder / ("broken-" + std::to_string(i) + ".jpg")) << "not a picture";
    fs::copy_file(kPictures / "transparent-ball.png", folder / "zz-ball.png");
    Fixture fx(withData(data));
    const std::string panel = "PopupCanvas/PictureImport/ImportPanel/Card/";

    fx.engine().input().dropFiles({folder.string()});
    fx.frame();
    EXPECT_EQ(text(fx, panel + "Title"), "Checking your pictures");
    // One frame has checked the first file, so the counter already names the second.
    EXPECT_EQ(text(fx, panel + "Message"), "Checking 2 of 9...");
    EXPECT_TRUE(shown(fx, panel + "CancelButton"));
    EXPECT_FALSE(shown(fx, panel + "Categories"));
    // Long enough for the eight files that are left, at one a frame.
    fx.step(0.25);
    EXPECT_EQ(text(fx, panel + "Title"), "Add 1 picture");
    const std::string msg = text(fx, panel + "Message");
    std::size_t listed = 0;
    // Searching on from at + 1 steps past the match just found, so each refusal is counted once.
    // Of the eight, five are listed and the rest become "... and 3 more".
    for (std::size_t at = msg.find("Not added: "); at != std::string::npos; at = msg.find("Not added: ", at + 1)) ++listed;
    EXPECT_EQ(listed, 5u) << msg;
    EXPECT_NE(msg.find("... and 3 more"), std::string::npos) << msg;

    // Called off half way: nothing is added, and the checking stops.
    fx.engine().input().dropFiles({folder.string()});
    fx.frame();
    fx.frame();
    // The question from the first drop was never answered, so the missing catalogue checked below
    // covers both drops.
    fx.tap(fx.node(panel + "CancelButton"));
    // Had the checking gone on, this would be time enough for it to finish and bring the panel
    // back.
    fx.step(0.25);
    EXPECT_FALSE(shown(fx, "PopupCanvas/PictureImport/ImportPanel"));
    EXPECT_FALSE(fs::exists(data.pack() / "catalogue.json"));
    EXPECT_TRUE(ownCards(j36::CategoryName::Animals).empty());
}

// A file name may hold what a level name may not (C1 controls, the line and
// paragraph separators): the name made from it has spaces there, so the card
// draws no boxes and the pack's catalogue still loads at the next start.
TEST(OwnPictures, ControlCharactersInFileNamesBecomeSpaces) {
    DataDir data;
    const fs::path in = data.path / "in";
    fs::create_directories(in);
    const std::string names[] = {"Beach\xc2\x85" "Day.jpg", "Sun\xe2\x80\xa8" "set.jpg", "Old\xe2\x80\xa9Town.jpg"};
    for (const std::string& n : names) fs::copy_file(kPictures / "rotated-landscape.jpg", in / n);
    Fixture fx(withData(data));
    fx.engine().input().dropFiles({(in / names[0]).string(), (in / names[1]).string(), (in / names[2]).string()});
    fx.step(0.25);
    ASSERT_TRUE(shown(fx, "PopupCanvas/PictureImport/ImportPanel"));
    fx.tap(fx.node("PopupCanvas/PictureImport/ImportPanel/Card/Categories/CategoryFlowers"));
    fx.step(0.5);
    auto namesOf = [] {
        std::vector<std::string> out;
        for (j36::Levels* card : ownCards(j36::CategoryName::Flowers)) out.push_back(card->_currentData->_levelName);
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<std::string> want = {"Beach Day", "Old Town", "Sun set"};
    EXPECT_EQ(namesOf(), want);
    fx.restart();
    EXPECT_EQ(namesOf(), want) << "the pack loads again, every level in it";
}

// Together the built-in levels and the player's packs hold at most
// kMaxLevels levels: a pack past that keeps what fits, and one line says how
// many were left out.
TEST(OwnPictures, PacksPastTheLevelCapAreCutWithOneLine) {
    DataDir data;
    const fs::path pack = data.path / "packs" / "big";
    fs::create_directories(pack);
    fs::copy_file(kPictures / "rotated-landscape.jpg", pack / "p.jpg");
    int builtIn = 0;
    {
        Fixture probe;
        builtIn = int(probe.board()._allLevelData.size());
    }
    const int room = j36::kMaxLevels - builtIn;
    nlohmann::json cat = nlohmann::json::array();
    for (int i = 0; i < room + 7; ++i) cat.push_back({{"category", "Nature"}, {"name", "Big " + std::to_string(i)}, {"picture", "p.jpg"}});
    std::ofstream(pack / "catalogue.json") << cat.dump();
    eng::log::setQuiet(true);
    eng::log::startCapture();
    Fixture fx(withData(data));
    const auto lines = eng::log::stopCapture();
    eng::log::setQuiet(false);
    EXPECT_EQ(int(fx.board()._allLevelData.size()), j36::kMaxLevels);
    int said = 0;
    for (const auto& l : lines)
        if (l.text.find("Level pack big: 7 levels left out: the game holds at most 10000 levels") != std::string::npos) ++said;
    EXPECT_EQ(said, 1);
}
