// The levels catalogue as the game reads it at start: bad entries are left
// out with one error line each that names them, the rest load in order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "game/data/catalogue.h"
#include "support/helpers.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The tests that build a catalogue take copies of these pictures through LevelsFolder; the header
// probe test opens them here directly and also climbs from here into the sibling "pictures"
// folder, so moving this path affects both.
const fs::path kFixtures = fs::path(J36_FIXTURE_DIR) / "catalogue";

/// A scratch levels folder with the fixture pictures under pics/, removed
/// afterwards.
struct LevelsFolder {
    j36test::ScratchDir scratch{"j36-catalogue"};
    // Members are initialised in the order they are declared, so scratch must stay above base:
    // base reads its path. The value of levels is set later, in the constructor body.
    fs::path base = scratch.path(), levels;
    LevelsFolder() {
        levels = base / "levels";
        fs::create_directories(levels / "pics");
        // Only the top level of the fixture folder is walked, and copy_file throws on anything but
        // a regular file, so a subfolder placed among the fixtures would stop the tests that use
        // this struct.
        for (const auto& f : fs::directory_iterator(kFixtures)) fs::copy_file(f.path(), levels / "pics" / f.path().filename());
        // A file outside the folder and a link inside that points at it.
        fs::copy_file(kFixtures / "wide.jpg", base / "outside.jpg");
        // The target is a copy of wide.jpg, a picture that loads when named from inside the
        // folder, so an entry using this link can only be refused for where it leads and not for
        // what it holds.
        fs::create_symlink(base / "outside.jpg", levels / "pics" / "escape.jpg");
    }
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before a following load reads it. Without a call to write the folder has no catalogue.json,
    // which the "missing" case relies on.
    void write(const std::string& text) const { std::ofstream(levels / "catalogue.json") << text; }
};

// Each inner pair starts with a string, so the JSON library builds an object and not an array of
// arrays. Rows that need a missing field or a wrong type can't use this helper and spell their
// object out.
json entry(const char* category, const char* name, const char* picture) {
    return {{"category", category}, {"name", name}, {"picture", picture}};
}

// Keeps what the loader returned beside what it logged, so that a test can hold the two against
// each other.
struct Loaded {
    j36::CatalogueResult result;
    std::vector<eng::log::Captured> logged;
};

// The capture starts right before loadCatalogue and stops right after it, so logged holds the
// lines of this one load and none from an earlier case.
Loaded load(const fs::path& levels) {
    eng::log::setQuiet(true);
    eng::log::startCapture();
    Loaded l;
    l.result = j36::loadCatalogue(levels.string());
    l.logged = eng::log::stopCapture();
    eng::log::setQuiet(false);
    return l;
}

}  // namespace

// The rows go into one catalogue and are loaded together, because duplicate names and clashing
// keys only show between entries. The check then walks the rows and the log side by side, and last
// compares the kept levels with the rows that have no reason.
TEST(Catalogue, BadEntriesAreLeftOutWithOneLineEachAndTheRestLoadInOrder) {
    struct Row {
        const char* what;
        json entry;
        const char* reason;  ///< part of the error line; nullptr: the entry loads
    };
    // Order matters here. Row i becomes entry i + 1, and some reasons quote such numbers: "level
    // 1" is the Red Panda row and "level 19" the Moon row. A row inserted above Moon shifts that
    // number, and the expected text must change with it.
    const Row rows[] = {
        {"a JPEG", entry("Animals", "Red Panda", "pics/wide.jpg"), nullptr},
        {"a PNG, enum name with two words", entry("TravelSpots", "Harbour", "pics/tall.png"), nullptr},
        {"not an object", json(42), "not a JSON object"},
        {"no name", {{"category", "Arts"}, {"picture", "pics/wide.jpg"}}, "no \"name\""},
        {"name of the wrong type", {{"category", "Arts"}, {"name", 7}, {"picture", "pics/wide.jpg"}},
         "\"name\" is not a string"},
        {"picture of the wrong type", {{"category", "Arts"}, {"name", "Sketch"}, {"picture", json::array()}},
         "\"picture\" is not a string"},
        {"unknown category", entry("Pets", "Dog", "pics/wide.jpg"), "unknown category \"Pets\""},
        {"empty name", entry("Arts", "", "pics/wide.jpg"), "empty name"},
        {"blank name", entry("Arts", "   ", "pics/wide.jpg"), "empty name"},
        {"name with a line break", entry("Arts", "Two\nLines", "pics/wide.jpg"), "control characters"},
        {"name with a C1 control", entry("Arts", "Next\xc2\x85Line", "pics/wide.jpg"), "control characters"},
        {"name with the last C1 control", entry("Arts", "App\xc2\x9f", "pics/wide.jpg"), "control characters"},
        {"name with a line separator", entry("Arts", "Line\xe2\x80\xa8Sep", "pics/wide.jpg"), "control characters"},
        {"name with a paragraph separator", entry("Arts", "Para\xe2\x80\xa9Sep", "pics/wide.jpg"),
         "control characters"},
        {"duplicate name", entry("Birds", "Red Panda", "pics/tall.png"), "duplicate name (level 1 \"Red Panda\""},
        {"name taking the tutorial key", entry("Arts", "Tutorial", "pics/wide.jpg"), "KWEL00734Tutorial"},
        {"name taking the coin key", entry("Arts", "Coin", "pics/wide.jpg"), "KWEL00734Coin"},
        // Comes first but gives way: its lock key is the later level's progress key.
        {"name taking another level's progress key", entry("Arts", "LevelDataMoon", "pics/wide.jpg"),
         "KWEL00734LevelDataMoon is already the progress of level 19 \"Moon\""},
        {"the level whose key was taken", entry("Nature", "Moon", "pics/wide.jpg"), nullptr},
        {"absolute picture path", entry("Arts", "Passwords", "/etc/passwd"), "must be relative"},
        {"picture path going up", entry("Arts", "Up There", "../outside.jpg"), "must not contain \"..\""},
        {"dot-dot inside the path", entry("Arts", "Round Trip", "pics/../pics/wide.jpg"), "must not contain \"..\""},
        {"link leading out of the folder", entry("Arts", "Escape", "pics/escape.jpg"), "leads out of the levels folder"},
        {"missing picture", entry("Arts", "Nothing", "pics/none.jpg"), "picture not found"},
        {"folder as picture", entry("Arts", "Folder", "pics"), "picture is not a file"},
        {"text named .png", entry("Arts", "Text", "pics/text.png"), "is not a PNG, JPEG, WebP or HEIC picture"},
        {"a GIF", entry("Arts", "Stamp GIF", "pics/stamp.gif"), "is a GIF picture, which cannot be used here"},
        {"JPEG without a frame header", entry("Arts", "Frameless", "pics/no-frame.jpg"), "without a frame header"},
        {"too small for 36 pieces", entry("Arts", "Stamp", "pics/small.png"), "300x200: 36 pieces need at least 240"},
        {"header claims a huge picture", entry("Arts", "Banner", "pics/oversized.png"), "9000x300: at most 8192"},
        {"name with letters beyond ASCII", entry("Foods", "Caf\xc3\xa9", "pics/tall.png"), nullptr},
        {"name with a no-break space (not a control)", entry("Foods", "Tea\xc2\xa0Time", "pics/tall.png"), nullptr},
        {"name taking the owed-reward key", entry("Arts", "PendingCoin", "pics/wide.jpg"), "KWEL00734PendingCoin"},
    };
    LevelsFolder folder;
    json doc = json::array();
    for (const Row& r : rows) doc.push_back(r.entry);
    // dump throws on text that is not valid UTF-8, so the odd names in the table are whole UTF-8
    // sequences. A line break is written as an escape, which keeps the file valid JSON and lets
    // the name reach the loader's own check.
    folder.write(doc.dump(2));

    const Loaded l = load(folder.levels);

    std::vector<std::string> keptNames;
    std::size_t line = 0;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(std::string("entry ") + std::to_string(i + 1) + ": " + r.what);
        // A row that should load uses up no log line. If the loader did complain about it, the
        // lines after it would no longer match their rows, or one would be left over for the count
        // below.
        if (!r.reason) {
            keptNames.push_back(r.entry["name"].get<std::string>());
            continue;
        }
        // Stops the test here, since the next step would index past the end of the log.
        ASSERT_LT(line, l.logged.size()) << "no error line";
        const eng::log::Captured& c = l.logged[line++];
        EXPECT_EQ(c.level, eng::log::Level::Error);
        // The space after the number is part of the search, so that "entry 1 " is not found in a
        // line about entry 12.
        EXPECT_NE(c.text.find("entry " + std::to_string(i + 1) + " "), std::string::npos) << c.text;
        EXPECT_NE(c.text.find(r.reason), std::string::npos) << c.text;
        // The row is const, and reading a missing key of a const JSON object with [] is undefined,
        // so the key's presence is checked before its type. The plain number 42 is ruled out
        // first.
        if (r.entry.is_object() && r.entry.contains("name") && r.entry["name"].is_string()) {
            const std::string name = r.entry["name"];
            // The quoted name is looked for only when mendControls leaves it unchanged; for other
            // names the line is not required to show the raw text.
            if (j36::mendControls(name) == name) {
                EXPECT_NE(c.text.find("\"" + name + "\""), std::string::npos) << c.text;
            }
        }
    }
    EXPECT_EQ(line, l.logged.size()) << "more error lines than bad entries";
    // Must be fatal, because the loop below uses the log's size to index the returned errors.
    ASSERT_EQ(l.result.errors.size(), l.logged.size());
    for (std::size_t i = 0; i < l.logged.size(); ++i) EXPECT_EQ(l.result.errors[i], l.logged[i].text);

    ASSERT_EQ(l.result.levels.size(), keptNames.size());
    // The expected paths are built on the resolved folder, as the strings are compared exactly and
    // a scratch folder reached through a link would otherwise differ.
    const fs::path pics = fs::canonical(folder.levels / "pics");
    // Runs parallel to keptNames: one pair for each row without a reason, in table order. A new
    // row that loads needs its pair here, or the loop below reads past the end.
    const std::pair<j36::CategoryName, const char*> expected[] = {{j36::CategoryName::Animals, "wide.jpg"},
                                                                  {j36::CategoryName::TravelSpots, "tall.png"},
                                                                  {j36::CategoryName::Nature, "wide.jpg"},
                                                                  {j36::CategoryName::Foods, "tall.png"},
                                                                  {j36::CategoryName::Foods, "tall.png"}};
    for (std::size_t i = 0; i < keptNames.size(); ++i) {
        const j36::LevelData& lv = l.result.levels[i];
        EXPECT_EQ(lv._levelName, keptNames[i]);
        EXPECT_EQ(lv._categoryName, expected[i].first) << lv._levelName;
        EXPECT_EQ(lv.picturePath, (pics / expected[i].second).string());
        EXPECT_TRUE(fs::path(lv.picturePath).is_absolute());
        // The rows give only a category, a name and a picture, so this and the next two checks pin
        // what a level gets when its entry says nothing about price or lock.
        EXPECT_FALSE(lv._isFree);
        EXPECT_FALSE(lv._isAd);
        EXPECT_EQ(lv._levelPrice, 0);
    }
}

TEST(Catalogue, AnUnusableFileGivesOneErrorAndNoLevels) {
    struct Row {
        const char* what;
        const char* text;  ///< nullptr: no file at all
        const char* reason;
    };
    const Row rows[] = {
        {"missing", nullptr, "not found"},
        {"not JSON", "[{\"category\": \"Animals\",", "is not valid JSON"},
        {"an object, not an array", "{\"category\": \"Animals\", \"name\": \"A\", \"picture\": \"pics/wide.jpg\"}",
         "is not a JSON array"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A new folder for each row, so that no catalogue.json left by another row can stand in
        // for the missing one.
        LevelsFolder folder;
        if (r.text) folder.write(r.text);
        const Loaded l = load(folder.levels);
        EXPECT_TRUE(l.result.levels.empty());
        ASSERT_EQ(l.logged.size(), 1u);
        EXPECT_EQ(l.logged[0].level, eng::log::Level::Error);
        EXPECT_NE(l.logged[0].text.find("catalogue.json"), std::string::npos) << l.logged[0].text;
        EXPECT_NE(l.logged[0].text.find(r.reason), std::string::npos) << l.logged[0].text;
    }
}

TEST(Catalogue, HeaderProbeReadsSizesWithoutDecoding) {
    struct Row {
        const char* file;
        j36::ImageHeader::Kind kind;
        int w, h;
    };
    const Row rows[] = {
        {"wide.jpg", j36::ImageHeader::Kind::Jpeg, 320, 240},
        {"tall.png", j36::ImageHeader::Kind::Png, 240, 260},
        {"oversized.png", j36::ImageHeader::Kind::Png, 9000, 300},
        {"text.png", j36::ImageHeader::Kind::None, 0, 0},
        {"no-frame.jpg", j36::ImageHeader::Kind::None, 0, 0},
        {"does-not-exist.png", j36::ImageHeader::Kind::None, 0, 0},
        {"stamp.gif", j36::ImageHeader::Kind::None, 0, 0},
        // WebP's three first chunks (lossless, lossy, extended with EXIF: the size as stored) and HEIC's boxes.
        {"../pictures/quad.webp", j36::ImageHeader::Kind::WebP, 48, 32},
        {"../pictures/quad_lossy.webp", j36::ImageHeader::Kind::WebP, 48, 32},
        {"../pictures/quad_exif6.webp", j36::ImageHeader::Kind::WebP, 32, 48},
        {"../pictures/turned-beach.webp", j36::ImageHeader::Kind::WebP, 320, 240},
        {"../pictures/quad.heic", j36::ImageHeader::Kind::Heic, 48, 32},
        {"../pictures/garden-path.heic", j36::ImageHeader::Kind::Heic, 320, 256},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        const j36::ImageHeader h = j36::probeImageHeader((kFixtures / r.file).string());
        EXPECT_EQ(h.kind, r.kind);
        EXPECT_EQ(h.width, r.w);
        EXPECT_EQ(h.height, r.h);
        // The two sides are compared as booleans: a recognised kind must come with no problem
        // text, and Kind::None must come with some. This covers the missing file and the GIF too.
        EXPECT_EQ(h.problem.empty(), r.kind != j36::ImageHeader::Kind::None) << h.problem;
    }
}

TEST(Catalogue, TheShippedLevelsAllLoad) {
    const Loaded l = load(fs::path(J36_SOURCE_DIR) / "assets" / "levels");
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(l.result.errors.empty()) << l.result.errors.front();
    // Fatal, because the loops below index by position without looking at the size.
    ASSERT_EQ(l.result.levels.size(), 80u);
    for (int c = 0; c < j36::kCategoryCount; ++c) {
        for (int i = 0; i < 8; ++i) {
            // Eight levels to a category: category 2, place 3 is index 2 * 8 + 3 = 19. A level
            // added or moved in the shipped catalogue breaks this layout even if it loads well.
            const j36::LevelData& lv = l.result.levels[std::size_t(c * 8 + i)];
            // Record order: the ten categories in enum order, eight each.
            EXPECT_EQ(int(lv._categoryName), c) << lv._levelName;
            // 19 characters ("Casa Mila Courtyard") still fit the card and, beside the
            // coin balance, the top bar at the narrowest layout (seen at 270 x 480).
            EXPECT_LE(lv._levelName.size(), 19u) << lv._levelName << " is too long for a card";
            EXPECT_TRUE(fs::is_regular_file(lv.picturePath)) << lv.picturePath;
        }
    }
}

TEST(Catalogue, EntriesPastTheCapAreLeftOutWithOneLine) {
    struct Row {
        int entries;
        const char* line;  ///< the one error line's tail, or nullptr: no line
    };
    // The row counts follow this constant, but the expected lines and "Level 10000" below are
    // spelled out, so a change of the cap means changing those texts as well.
    const int cap = j36::kMaxCatalogueEntries;
    const Row rows[] = {
        {cap, nullptr},
        {cap + 1, "entries 10001 to 10001 left out: a catalogue lists at most 10000 levels"},
        {cap + 2500, "entries 10001 to 12500 left out: a catalogue lists at most 10000 levels"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.entries);
        LevelsFolder folder;
        std::string text = "[";
        // The names are numbered to be unique, since a repeated name would be refused as a
        // duplicate and add error lines of its own. The comma goes before every entry but the
        // first, which keeps the array valid.
        for (int i = 0; i < r.entries; ++i)
            text += (i ? ",\n" : "") + entry("Animals", ("Level " + std::to_string(i + 1)).c_str(), "pics/wide.jpg").dump();
        folder.write(text + "]");
        const Loaded l = load(folder.levels);
        ASSERT_EQ(int(l.result.levels.size()), cap);
        EXPECT_EQ(l.result.levels.back()._levelName, "Level 10000") << "the first entries are the ones kept";
        if (!r.line) {
            EXPECT_TRUE(l.logged.empty());
            continue;
        }
        // One line must cover the whole range left out: with 2500 entries too many there is still
        // a single line, naming 10001 to 12500.
        ASSERT_EQ(l.logged.size(), 1u);
        EXPECT_EQ(l.logged[0].level, eng::log::Level::Error);
        EXPECT_NE(l.logged[0].text.find(r.line), std::string::npos) << l.logged[0].text;
    }
}
