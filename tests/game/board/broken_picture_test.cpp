// A level whose picture does not decode completely plays on the plain
// placeholder, with the reason in one log line, instead of with part of the
// picture missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"
#include "engine/render/picture.h"
#include "game/data/levels.h"
#include "support/fixture.h"
#include "support/helpers.h"

namespace {

namespace fs = std::filesystem;
using j36test::Fixture;
using Bytes = std::vector<char>;

Bytes readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

/// Share of sampled pixels of the finished picture that have the
/// placeholder's colour relation (green = red - 20, blue = red + 30).
double placeholderShare(const eng::Sprite& s) {
    int hits = 0, n = 0;
    for (int y = 8; y < 64; y += 8)
        for (int x = 8; x < 64; x += 8) {
            const std::uint32_t p = s.picture->at(int(s.pixels.x + s.pixels.w * float(x) / 72.f),
                                                  int(s.pixels.y + s.pixels.h * float(y) / 72.f));
            const int r = eng::Picture::red(p), g = eng::Picture::green(p), b = eng::Picture::blue(p);
            hits += std::abs(g - (r - 20)) <= 2 && std::abs(b - (r + 30)) <= 2;
            ++n;
        }
    return double(hits) / n;
}

TEST(BrokenPicture, ALevelWithAPictureCutShortPlaysOnThePlaceholderWithOneLine) {
    Fixture fx;
    j36::Levels& card = fx.card(0);
    const std::string original = card._currentData->picturePath;
    const Bytes jpeg = readAll(original);
    ASSERT_GT(jpeg.size(), 1000u);
    const auto png = eng::encodePng(*eng::resizedPicture(*eng::loadPicture(original), 300, 300));
    const struct {
        const char* what;
        const char* file;
        Bytes bytes;
        bool broken;
    } cases[] = {
        {"the whole JPEG", "whole.jpg", jpeg, false},
        {"JPEG without its end marker", "no-end.jpg", Bytes(jpeg.begin(), jpeg.end() - 2), true},
        {"JPEG cut in half", "half.jpg", Bytes(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() / 2)), true},
        {"PNG cut short", "cut.png", Bytes(png.begin(), png.end() - 30), true},
    };
    const j36test::ScratchDir scratch("j36-broken");
    const fs::path& dir = scratch.path();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir / c.file;
        {
            std::ofstream out(path, std::ios::binary);
            out.write(c.bytes.data(), std::streamsize(c.bytes.size()));
        }
        // The picture changes under a card, as when a pack is edited while nothing of it is loaded.
        fx.startLevel(fx.card(1));
        card._currentData->picturePath = path.string();
        eng::log::setQuiet(true);
        eng::log::startCapture();
        fx.startLevel(card);
        auto lines = eng::log::stopCapture();
        eng::log::setQuiet(false);
        std::vector<std::string> errors;
        for (auto& l : lines)
            if (l.level == eng::log::Level::Error) errors.push_back(l.text);
        ASSERT_TRUE(card._currentData->_finalImage.valid());
        if (!c.broken) {
            EXPECT_TRUE(errors.empty()) << errors.front();
            EXPECT_LT(placeholderShare(card._currentData->_finalImage), 0.5);
            continue;
        }
        ASSERT_EQ(errors.size(), 2u) << "why the picture is refused, and that the plain one is used";
        EXPECT_NE(errors[0].find(path.string()), std::string::npos) << errors[0];
        EXPECT_NE(errors[1].find("using a plain one"), std::string::npos) << errors[1];
        EXPECT_GT(placeholderShare(card._currentData->_finalImage), 0.9);
        // And it plays (a border piece not placed by an earlier case).
        const int k = int(&c - cases) + 1;
        ASSERT_FALSE(fx.placed(k));
        ASSERT_TRUE(fx.scrollTrayTo(k));
        fx.dragPieceToTarget(k);
        EXPECT_TRUE(fx.placed(k));
    }
    card._currentData->picturePath = original;
}

}  // namespace
