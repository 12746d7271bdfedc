// Where the program looks for its assets: the installed layout next to the
// executable wins, anything else falls back to the build's asset folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/icon.h"
#include "app/paths.h"
#include "support/helpers.h"

namespace fs = std::filesystem;

namespace {

struct TempDir {
    j36test::ScratchDir scratch{"j36-paths"};
    fs::path path = scratch.path();
};

void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "[]";
}

}  // namespace

TEST(AssetDir, InstalledLayoutBesideTheExecutableWins) {
    struct Case {
        const char* bin;
        const char* share;
    } cases[] = {
        {"prefix/bin", "prefix/share/jigsaw36"},
        {"usr/games", "usr/share/games/jigsaw36"},  // a system package puts games there
    };
    for (const Case& c : cases) {
        TempDir t;
        touch(t.path / c.share / "levels/catalogue.json");
        fs::create_directories(t.path / c.bin);
        const std::string found = j36app::findAssetDir((t.path / c.bin).string(), "/build/assets");
        EXPECT_EQ(fs::path(found), fs::canonical(t.path / c.share)) << c.bin;
    }
}

TEST(AssetDir, FallsBackToTheBuildFolder) {
    TempDir t;
    fs::create_directories(t.path / "bin");
    // A share folder without a catalogue is somebody else's (or a broken install).
    fs::create_directories(t.path / "share/jigsaw36/levels");
    struct Case {
        std::string exeDir;
    } cases[] = {{""}, {(t.path / "bin").string()}, {(t.path / "nowhere/bin").string()}};
    for (const Case& c : cases) EXPECT_EQ(j36app::findAssetDir(c.exeDir, "/build/assets"), "/build/assets") << c.exeDir;
}

TEST(AppIcon, PieceOnVioletWithTransparentCorners) {
    for (int side : {16, 48, 256}) {
        auto icon = j36app::drawAppIcon(side);
        ASSERT_EQ(icon->width(), side);
        EXPECT_EQ(eng::Picture::alpha(icon->at(0, 0)), 0) << side;  // rounded corner
        const std::uint32_t centre = icon->at(side / 2 + side / 16, side / 2 - side / 16);  // inside the piece body
        EXPECT_EQ(eng::Picture::red(centre), 255) << side;
        const std::uint32_t edge = icon->at(side * 58 / 64, side * 8 / 64);  // top-right background
        EXPECT_EQ(eng::Picture::alpha(edge), 255) << side;
        EXPECT_EQ(eng::Picture::blue(edge), 231) << side;
    }
}
