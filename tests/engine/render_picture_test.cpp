// Pictures: loading (good, missing, broken files), saving, box-filtered scaling.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/log.h"
#include "engine/render/picture.h"
#include "render_helpers.h"

using namespace eng;

namespace {

/// Errors logged while f runs.
template <class F>
std::vector<std::string> errorsDuring(F&& f) {
    // Capture starts before f runs and stops right after it, so only messages logged by f are
    // looked at. Quiet mode spans both and is set to false at the end, whatever it was before.
    log::setQuiet(true);
    log::startCapture();
    f();
    std::vector<std::string> out;
    // Only the Error level is kept, so warnings or notes logged by f do not upset the callers'
    // exact counts.
    for (auto& c : log::stopCapture())
        if (c.level == log::Level::Error) out.push_back(c.text);
    log::setQuiet(false);
    return out;
}

}  // namespace

TEST(RenderPicture, IdsAreUniqueAndEditsBumpTheVersion) {
    std::set<std::uint64_t> ids;
    // Each picture is a temporary that dies before the next one is made, so ids must stay unique
    // over time and not just among living pictures. One repeat would leave the set below 100.
    for (int i = 0; i < 100; ++i) ids.insert(Picture(1, 1).id());
    EXPECT_EQ(ids.size(), 100u);
    Picture p(3, 2);
    EXPECT_EQ(p.at(2, 1), 0u) << "a new picture is transparent black";
    // Read before both the edit and changed(); the check only asks that the version has grown
    // after the two together.
    auto v = p.version();
    p.set(2, 1, Picture::pack(1, 2, 3, 4));
    p.changed();
    EXPECT_GT(p.version(), v);
    EXPECT_EQ(Picture::red(p.at(2, 1)), 1);
    EXPECT_EQ(Picture::alpha(p.at(2, 1)), 4);
}

TEST(RenderPicture, SaveAndLoadKeepEveryChannel) {
    auto p = j36test::testPattern(70, 40);
    // At alpha 128, colour stored premultiplied and not converted back would load as about 5, 10,
    // 15 instead of 10, 20, 30.
    p->set(5, 5, Picture::pack(10, 20, 30, 128));  // straight alpha survives the round trip
    const std::string path = j36test::scratchPath("roundtrip.png");
    ASSERT_TRUE(savePicture(*p, path));
    auto q = loadPicture(path);
    // Removed before the assertion, which leaves the test when it fails and would otherwise strand
    // the file.
    std::filesystem::remove(path);
    ASSERT_TRUE(q);
    auto d = j36test::comparePictures(*p, *q, 0);
    EXPECT_TRUE(d.sameSize);
    EXPECT_EQ(d.maxChannel, 0);
    EXPECT_NE(q->id(), p->id());
}

TEST(RenderPicture, UnreadableFilesGiveNullAndOneErrorNamingThem) {
    const std::string broken = j36test::scratchPath("broken.png");
    {
        std::ofstream f(broken, std::ios::binary);
        // The text opens with the PNG signature, so the file looks like a PNG by its first bytes
        // and has to fail on what follows. Binary mode keeps the line-ending bytes as written on
        // every platform.
        f << "\x89PNG\r\n\x1a\n this is not really a picture";
    }
    const std::string empty = j36test::scratchPath("empty.jpg");
    { std::ofstream f(empty, std::ios::binary); }
    const std::string missing = j36test::scratchPath("does_not_exist.png");
    for (const std::string& path : {missing, broken, empty}) {
        std::shared_ptr<Picture> p;
        auto errors = errorsDuring([&] { p = loadPicture(path); });
        EXPECT_FALSE(p) << path;
        // Must be an ASSERT: the next line indexes errors[0], which needs at least one entry.
        ASSERT_EQ(errors.size(), 1u) << path;
        EXPECT_NE(errors[0].find(path), std::string::npos) << errors[0];
    }
    std::filesystem::remove(broken);
    std::filesystem::remove(empty);
}

TEST(RenderPicture, SaveToAnImpossiblePathFailsWithOneError) {
    Picture p(2, 2);
    // Starts as true so that the check below passes only if savePicture really returned false.
    bool ok = true;
    auto errors = errorsDuring([&] { ok = savePicture(p, "/nonexistent-folder/x/y.png"); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(errors.size(), 1u);
}

TEST(RenderPicture, BigPicturesAreScaledDownOnLoad) {
    // 3000 x 1200 in three vertical stripes of 1000 pixels; loaded with a cap of 1000.
    Picture big(3000, 1200);
    const std::uint32_t stripes[3] = {Picture::pack(255, 0, 0, 255), Picture::pack(0, 255, 0, 255),
                                      Picture::pack(0, 0, 255, 255)};
    for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 3000; ++x) big.set(x, y, stripes[x / 1000]);
    const std::string path = j36test::scratchPath("big.png");
    ASSERT_TRUE(savePicture(big, path));
    // A cap of 1000 on the longer side divides both sides by 3, giving 1000 x 400.
    auto p = loadPicture(path, 1000);
    // 1200 * 2048 / 3000 is 819.2, hence the expected height of 819.
    auto capped = loadPicture(path);  // the default cap of 2048 applies too
    std::filesystem::remove(path);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width(), 1000);
    EXPECT_EQ(p->height(), 400);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->width(), 2048);
    EXPECT_EQ(capped->height(), 819);
    // Samples columns 160, 493 and 826, whose source columns start at 480, 1479 and 2478. These
    // lie well inside their stripes, so nothing mixes and the match can be exact.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p->at(k * 333 + 160, 200), stripes[k]) << "stripe " << k;
    // Destination column 333 covers source columns 999..1001: one red, two green.
    std::uint32_t edge = p->at(333, 200);
    // One red column in three gives 255 / 3 = 85, two green ones give 170.
    EXPECT_NEAR(Picture::red(edge), 85, 1);
    EXPECT_NEAR(Picture::green(edge), 170, 1);
    EXPECT_EQ(Picture::alpha(edge), 255);
}

TEST(RenderPicture, BoxFilterAveragesAndIgnoresColourOfTransparentPixels) {
    struct Case {
        const char* what;
        std::uint32_t a, b, c, d;  // 2 x 2 source
        int r, g, bl, al;          // 1 x 1 result
    } cases[] = {
        {"four colours average", Picture::pack(255, 0, 0, 255), Picture::pack(0, 255, 0, 255),
         Picture::pack(0, 0, 255, 255), Picture::pack(255, 255, 255, 255), 128, 128, 128, 255},
        {"transparent black does not darken", Picture::pack(200, 100, 50, 255), Picture::pack(0, 0, 0, 0),
         Picture::pack(200, 100, 50, 255), Picture::pack(0, 0, 0, 0), 200, 100, 50, 128},
        {"colour weighted by alpha", Picture::pack(255, 0, 0, 255), Picture::pack(0, 0, 255, 85),
         Picture::pack(255, 0, 0, 255), Picture::pack(0, 0, 255, 85), 191, 0, 64, 170},
        {"all transparent stays transparent", 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Picture src(2, 2);
        // a and b form the top row, c and d the bottom one.
        src.set(0, 0, c.a), src.set(1, 0, c.b), src.set(0, 1, c.c), src.set(1, 1, c.d);
        auto out = scaledPicture(src, 1, 1);
        ASSERT_EQ(out->width(), 1);
        std::uint32_t p = out->at(0, 0);
        // Colour is weighted by alpha, while alpha is a plain average. In the third case red is 2
        // * 255 * 255 / 680 = 191.25, blue is 2 * 255 * 85 / 680 = 63.75 and alpha is 680 / 4 =
        // 170. The tolerance of 1 leaves the rounding of halves such as 127.5 open.
        EXPECT_NEAR(Picture::red(p), c.r, 1) << c.what;
        EXPECT_NEAR(Picture::green(p), c.g, 1) << c.what;
        EXPECT_NEAR(Picture::blue(p), c.bl, 1) << c.what;
        EXPECT_NEAR(Picture::alpha(p), c.al, 1) << c.what;
    }
}

TEST(RenderPicture, ScaledPictureKeepsAspectWithinTheBox) {
    Picture src(400, 100);
    struct Case {
        int maxW, maxH, w, h;
    } cases[] = {{100, 100, 100, 25}, {800, 100, 400, 100}, {40, 1000, 40, 10}, {1, 1, 1, 1}};
    for (const Case& c : cases) {
        // The tighter side sets the scale: 40 x 1000 gives 0.1, so 40 x 10. The 800 x 100 box
        // leaves the size alone, and in the 1 x 1 box the height of 0.25 is held at one pixel.
        auto out = scaledPicture(src, c.maxW, c.maxH);
        EXPECT_EQ(out->width(), c.w) << c.maxW << "x" << c.maxH;
        EXPECT_EQ(out->height(), c.h) << c.maxW << "x" << c.maxH;
    }
}

// A level's big pictures are made as the last level's go: a freed buffer of
// the same size is handed to the next picture, and what waits stays bounded.
TEST(PixelBuffers, AFreedBigBufferServesTheNextPictureOfItsSizeAndTheKeptOnesStayBounded) {
    // The picture dies when the lambda returns, which releases its buffer. The address is kept as
    // an integer because it is only compared, never followed.
    const std::uintptr_t first = [] {
        Picture p(1024, 1024, Picture::Unset{});
        return reinterpret_cast<std::uintptr_t>(p.pixels());
    }();
    const std::size_t keptAfterOne = pixelbuffers::keptBytes();
    // At least 4,194,304 bytes; not an exact match, since earlier pictures may have left buffers
    // too.
    EXPECT_GE(keptAfterOne, std::size_t(1024) * 1024 * 4);
    {
        Picture same(1024, 1024);  // cleared, even on a used buffer
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(same.pixels()), first);
        // First and last pixel, to show that clearing reaches both ends of the reused buffer.
        EXPECT_EQ(same.at(0, 0), 0u);
        EXPECT_EQ(same.at(1023, 1023), 0u);
        Picture other(1000, 1024, Picture::Unset{});  // another size: a buffer of its own
        EXPECT_NE(reinterpret_cast<std::uintptr_t>(other.pixels()), first);
    }
    // Many sizes in turn never keep more than the cap; small pictures are not kept.
    for (int i = 0; i < 12; ++i) Picture p(900 + i, 1024, Picture::Unset{});
    EXPECT_LE(pixelbuffers::keptBytes(), pixelbuffers::kRecycledBytes);
    // Taken after the loop, so only the small picture of 262,144 bytes can change the figure.
    const std::size_t before = pixelbuffers::keptBytes();
    { Picture small(256, 256); }
    EXPECT_EQ(pixelbuffers::keptBytes(), before);
}
