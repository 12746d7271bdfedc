// A catalogue of thousands of levels must cost what a small one costs in
// every frame: the engine's start queue and update list, the lists' culling
// and the card pictures may not walk every card. The same game is built over
// a generated catalogue (the shipped pictures, used again and again) and over
// the shipped one, and the per-frame work is compared.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/app/engine.h"
#include "engine/render/picture.h"
#include "game/board/game_level_manager.h"
#include "game/ui/card_lists.h"
#include "ui_helpers.h"
#include "support/helpers.h"

namespace {

namespace fs = std::filesystem;
using j36test::Fixture;

/// An asset folder like the repository's whose catalogue lists `levels` levels.
std::string bigCatalogue(int levels) {
    const fs::path src = fs::path(J36_SOURCE_DIR) / "assets";
    const fs::path dir = j36test::scratchPath("scale_" + std::to_string(levels));
    fs::remove_all(dir);
    fs::create_directories(dir / "levels");
    for (const auto& e : fs::directory_iterator(src))
        if (e.path().filename() != "levels") fs::create_symlink(e.path(), dir / e.path().filename());
    // One picture per category, copied (the game refuses links out of its
    // levels folder); every generated level of a category uses it.
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(src / "levels")) {
        if (!e.is_directory()) continue;
        fs::path first;
        for (const auto& f : fs::directory_iterator(e.path()))
            if (f.is_regular_file() && (first.empty() || f.path() < first)) first = f.path();
        if (first.empty()) continue;
        fs::create_directories(dir / "levels" / e.path().filename());
        fs::copy_file(first, dir / "levels" / e.path().filename() / first.filename());
        entries.push_back(e.path().filename().string() + "/" + first.filename().string());
    }
    std::sort(entries.begin(), entries.end());
    // The folder's name is the category's, in lower case.
    auto category = [](const std::string& picture) {
        static const char* names[] = {"Animals", "Arts", "Birds", "Drawings", "Flowers",
                                      "Foods", "Nature", "Objects", "Tech", "TravelSpots"};
        const std::string folder = picture.substr(0, picture.find('/'));
        for (const char* n : names) {
            std::string lower = n;
            for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
            if (lower == folder || (folder == "travel" && lower == "travelspots")) return std::string(n);
        }
        return std::string("Nature");
    };
    std::ofstream out(dir / "levels" / "catalogue.json");
    out << "[\n";
    for (int i = 0; i < levels; ++i) {
        const std::string& pic = entries[std::size_t(i) % entries.size()];
        out << "  {\"category\": \"" << category(pic) << "\", \"name\": \"Level " << i + 1 << "\", \"picture\": \""
            << pic << "\"}" << (i + 1 < levels ? ",\n" : "\n");
    }
    out << "]\n";
    return dir.string();
}

struct Work {
    std::size_t startVisited = 0, updateVisited = 0, startQueue = 0;
    std::size_t cardsVisited = 0;  ///< by the lists' culling, in a frame
    std::size_t pictures = 0;      ///< cards holding a picture
};

/// The engine's per-frame walks on a still home screen and during a scroll.
Work measure(Fixture& fx) {
    j36::ThumbnailLoader* loader = fx.node("CategoryBrowser").get<j36::ThumbnailLoader>();
    EXPECT_TRUE(loader && !loader->cullers.empty());
    if (!loader) return {};
    fx.step(1.0);
    Work w;
    auto culled = [&] {
        for (j36::ListCuller* c : loader->cullers) w.cardsVisited = std::max(w.cardsVisited, c->lastVisited());
    };
    for (int i = 0; i < 30; ++i) {
        fx.frame();
        const auto& s = fx.engine().frameStats();
        w.startVisited = std::max(w.startVisited, s.startVisited);
        w.updateVisited = std::max(w.updateVisited, s.updateVisited);
        culled();
    }
    // Scrolling shows new cards: their components start, nothing else does.
    for (int k = 0; k < 3; ++k) {
        fx.press({540, 1500});
        for (int i = 1; i <= 10; ++i) {
            fx.move({540, 1500.f - float(i) * 100});
            culled();
        }
        fx.release({540, 500});
        for (int i = 0; i < 30; ++i) {
            fx.frame();
            const auto& s = fx.engine().frameStats();
            w.updateVisited = std::max(w.updateVisited, s.updateVisited);
            culled();
        }
    }
    w.pictures = loader->cached();
    w.startQueue = fx.engine().startQueueSize();
    return w;
}

TEST(Scale, PerFrameWorkDoesNotGrowWithTheCatalogue) {
    auto opts = uitest::opts(4);
    Fixture small(opts);
    const int smallLevels = int(j36::GameLevelManager::Instance->_allLevelData.size());
    const Work a = measure(small);

    auto bigOpts = uitest::opts(4);
    bigOpts.assetDir = bigCatalogue(3000);
    auto big = std::make_unique<Fixture>(bigOpts);
    const int bigLevels = int(j36::GameLevelManager::Instance->_allLevelData.size());
    ASSERT_EQ(bigLevels, 3000);
    ASSERT_GT(bigLevels, 10 * smallLevels);
    const Work b = measure(*big);

    EXPECT_EQ(b.updateVisited, a.updateVisited) << "components updated a frame";
    EXPECT_LE(b.startVisited, a.startVisited + 40) << "start queue entries looked at a frame";
    EXPECT_LE(b.startQueue, a.startQueue + 40) << "components left waiting to start";
    EXPECT_LE(b.cardsVisited, a.cardsVisited + 40) << "cards looked at by a scrolling frame's culling";
    EXPECT_LE(b.pictures, 24u) << "card pictures kept";
    EXPECT_GT(b.pictures, 4u);
    big.reset();  // tear-down of ~100,000 components
    fs::remove_all(bigOpts.assetDir);
}

}  // namespace
