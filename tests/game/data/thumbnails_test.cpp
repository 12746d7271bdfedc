// Card pictures: the shipped thumbnail when there is one, else a cached
// one, else one made from the picture and cached for the next start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/render/picture.h"
#include "game/data/catalogue.h"
#include "game/data/thumbnails.h"
#include "support/helpers.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder tree for each test, with separate levels and data folders. The order of the
// members matters: base is initialised from scratch, so scratch must be declared first.
struct Scratch {
    j36test::ScratchDir scratch{"j36-thumbs"};
    fs::path base = scratch.path();
    Scratch() {
        // No "thumbs" folder is made here, so a level has no shipped thumbnail unless the test
        // writes one.
        fs::create_directories(base / "levels" / "pics");
        fs::create_directories(base / "data");
    }
    std::string levels() const { return (base / "levels").string(); }
    std::string data() const { return (base / "data").string(); }
};

/// A picture of one colour; saved as PNG (the loader reads by content, so a
/// .jpg name does not matter).
void writeFlat(const fs::path& path, int w, int h, int r, int g, int b) {
    eng::Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.set(x, y, eng::Picture::pack(r, g, b, 255));
    // Creates missing folders on the way, which lets a test write straight into "thumbs/pics".
    fs::create_directories(path.parent_path());
    // ASSERT_TRUE returns from the function on failure, which is why writeFlat has to return void.
    ASSERT_TRUE(eng::savePicture(p, path.string()));
}

// The path is made canonical to agree with the canonical levels folder that the shipped path is
// compared with. The level name is the one the error line is searched for further down.
j36::LevelData levelWithPicture(const fs::path& picture) {
    j36::LevelData l;
    l._levelName = "Test Level";
    l.picturePath = fs::weakly_canonical(picture).string();
    return l;
}

int redAtCentre(const eng::Picture& p) { return eng::Picture::red(p.at(p.width() / 2, p.height() / 2)); }

// Counts regular files at any depth and leaves folders out. A folder that does not exist counts as
// 0 instead of throwing.
std::size_t filesIn(const fs::path& dir) {
    std::error_code ec;
    if (!fs::exists(dir, ec)) return 0;
    std::size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) ++n;
    return n;
}

}  // namespace

// The picture has red 200 and the shipped thumbnail red 10, so the red at the centre tells which
// one was loaded.
TEST(Thumbnails, ShippedThumbnailComesFirstAndNothingIsCached) {
    Scratch s;
    const fs::path pic = s.base / "levels" / "pics" / "wide.jpg";
    writeFlat(pic, 400, 300, 200, 0, 0);
    writeFlat(s.base / "levels" / "thumbs" / "pics" / "wide.jpg.jpg", 256, 256, 10, 20, 30);
    const j36::LevelData level = levelWithPicture(pic);
    // The shipped name keeps the picture's own extension and adds another: "pics/wide.jpg" becomes
    // "thumbs/pics/wide.jpg.jpg".
    EXPECT_EQ(j36::shippedThumbnailPath(level, s.levels()),
              (fs::canonical(s.base / "levels") / "thumbs" / "pics" / "wide.jpg.jpg").string());

    auto t = j36::loadThumbnail(level, s.levels(), s.data());
    ASSERT_TRUE(t);
    EXPECT_EQ(redAtCentre(*t), 10);
    EXPECT_EQ(filesIn(s.base / "data"), 0u);
}

TEST(Thumbnails, WithoutOneTheThumbnailIsMadeCachedAndRemadeWhenThePictureChanges) {
    Scratch s;
    const fs::path pic = s.base / "levels" / "pics" / "wide.jpg";
    // Wider than tall: the centre crop drops the blue side bands.
    eng::Picture src(600, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 600; ++x)
            src.set(x, y, x < 150 || x >= 450 ? eng::Picture::pack(0, 0, 255, 255) : eng::Picture::pack(0, 255, 0, 255));
    // The centre square of 600 x 300 runs from x = 150 to 449, which is exactly the green part.
    ASSERT_TRUE(eng::savePicture(src, pic.string()));
    const j36::LevelData level = levelWithPicture(pic);

    auto made = j36::loadThumbnail(level, s.levels(), s.data());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->width(), j36::kThumbnailSide);
    EXPECT_EQ(made->height(), j36::kThumbnailSide);
    // The leftmost column is where a crop that is too wide would show blue first. The margins here
    // and below leave room for small colour errors.
    EXPECT_LT(eng::Picture::blue(made->at(0, 128)), 8) << "side bands should be cropped away";
    EXPECT_GT(eng::Picture::green(made->at(128, 128)), 247);
    ASSERT_EQ(filesIn(s.base / "data"), 1u);

    // The next start reads the cached file: mark it to see that it is used.
    fs::path cached;
    // The cached file's name is not assumed; the count of one above makes whatever file is found
    // the right one.
    for (const auto& e : fs::recursive_directory_iterator(s.base / "data"))
        if (e.is_regular_file()) cached = e.path();
    // Grey 77 cannot come from the green picture, so seeing it again proves that the cache was
    // read.
    writeFlat(cached, 256, 256, 77, 77, 77);
    auto again = j36::loadThumbnail(level, s.levels(), s.data());
    ASSERT_TRUE(again);
    EXPECT_EQ(redAtCentre(*again), 77);

    // A replaced picture must not show its old thumbnail.
    writeFlat(pic, 300, 300, 250, 0, 0);
    // The two writes come so close together that their file times might not differ, so the time is
    // pushed on to make the change plain.
    fs::last_write_time(pic, fs::last_write_time(pic) + std::chrono::seconds(5));
    auto fresh = j36::loadThumbnail(level, s.levels(), s.data());
    ASSERT_TRUE(fresh);
    // Stale results would show as 77 from the marked cache file or as no red from the first
    // picture.
    EXPECT_GT(redAtCentre(*fresh), 240);

    // No data folder: made every time, nothing written.
    auto uncached = j36::loadThumbnail(level, s.levels(), "");
    ASSERT_TRUE(uncached);
    EXPECT_GT(redAtCentre(*uncached), 240);
}

TEST(Thumbnails, AnUndecodablePictureGivesNoneAndOneErrorLine) {
    Scratch s;
    const fs::path pic = s.base / "levels" / "pics" / "broken.jpg";
    {
        // The inner block closes the stream, so the bytes are on disk before the picture is
        // loaded.
        std::ofstream out(pic, std::ios::binary);
        // The bytes begin like a JPEG, so the file is recognisable by content but fails when it is
        // decoded.
        out << "\xff\xd8\xff\xe0 not really a jpeg";
    }
    const j36::LevelData level = levelWithPicture(pic);
    eng::log::setQuiet(true);
    eng::log::startCapture();
    auto t = j36::loadThumbnail(level, s.levels(), s.data());
    const auto lines = eng::log::stopCapture();
    eng::log::setQuiet(false);
    EXPECT_FALSE(t);
    // Only lines with this wording are counted; other messages about the failed decoding do not
    // matter.
    int noThumbnail = 0;
    for (const auto& l : lines)
        if (l.text.find("No thumbnail for level Test Level") != std::string::npos) ++noThumbnail;
    EXPECT_EQ(noThumbnail, 1);
    // A failure leaves nothing in the cache.
    EXPECT_EQ(filesIn(s.base / "data"), 0u);
}

TEST(Thumbnails, EveryShippedLevelHasItsShippedThumbnail) {
    const std::string levels = std::string(J36_SOURCE_DIR) + "/assets/levels";
    eng::log::setQuiet(true);
    j36::CatalogueResult cat = j36::loadCatalogue(levels);
    eng::log::setQuiet(false);
    // The exact number of levels in the assets folder; it has to change whenever a level is added
    // or taken away.
    ASSERT_EQ(cat.levels.size(), 80u);
    // Here the scratch folder only lends an empty data folder; the levels come from the source
    // tree.
    Scratch s;
    j36::loadThumbnails(cat.levels, levels, s.data());
    for (const j36::LevelData& l : cat.levels) {
        // The file itself is checked because a missing one would not show in the next check: the
        // thumbnail would simply be made from the picture.
        EXPECT_TRUE(fs::is_regular_file(j36::shippedThumbnailPath(l, levels))) << l._levelName;
        ASSERT_TRUE(l.thumbnail) << l._levelName;
        EXPECT_EQ(l.thumbnail->width(), j36::kThumbnailSide);
        EXPECT_EQ(l.thumbnail->height(), j36::kThumbnailSide);
    }
    EXPECT_EQ(filesIn(s.base / "data"), 0u) << "shipped thumbnails need no cache";
}
