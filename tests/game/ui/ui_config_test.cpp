// The screens' editor values from the "ui" section of game.json.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "game/ui/ui_config.h"

namespace {

using j36::parseUiConfig;
using j36::UiConfig;

// Checks how UI settings text becomes a config and a list of errors, with defaults standing in for
// values that are absent or rejected. The first two tests pass JSON text straight to the parser,
// and the last goes through the file loader. Log capture is shared state, so it is started just
// before the call it watches and stopped right after.
TEST(UiConfig, ReadsEveryValue) {
    auto r = parseUiConfig(R"({"ads": {"x": 1}, "ui": {"winAmount": 40, "freeCoinAmount": 300,
        "pressColor": "#102030", "normalColor": "#FFFFFF80", "coinImages": 6, "notEnoughMessages": 2}})",
                           "game.json");
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(r.config.winAmount, 40);
    EXPECT_EQ(r.config.freeCoinAmount, 300);
    EXPECT_EQ(r.config.pressColor, eng::Color::rgb8(0x10, 0x20, 0x30));
    // Eight hex digits put alpha last, so the trailing 80 becomes alpha 0x80.
    EXPECT_EQ(r.config.normalColor, eng::Color::rgb8(255, 255, 255, 0x80));
    EXPECT_EQ(r.config.coinImages, 6);
    EXPECT_EQ(r.config.notEnoughMessages, 2);
}

TEST(UiConfig, BadValuesLogOneLineEachAndFallBack) {
    // Comparing with a default-built config keeps these checks valid when a default changes.
    const UiConfig d;
    struct Case {
        const char* what;
        const char* json;
        // Counts returned errors and log lines alike: "wrong types" gives 3, for a string amount,
        // a numeric colour and the fractional 2.5, while absent keys give 0.
        int errors;
    } cases[] = {
        {"no ui section", R"({"ads": {}})", 0},
        {"empty section", R"({"ui": {}})", 0},
        {"not an object", R"([1, 2])", 1},
        {"broken JSON", R"({"ui": )", 1},
        {"ui is a number", R"({"ui": 3})", 1},
        {"wrong types", R"({"ui": {"winAmount": "lots", "pressColor": 7, "coinImages": 2.5}})", 3},
        {"out of range", R"({"ui": {"winAmount": -1, "freeCoinAmount": 100001, "notEnoughMessages": 0}})", 3},
        {"bad colours", R"({"ui": {"pressColor": "#12345", "normalColor": "red"}})", 2},
    };
    eng::log::setQuiet(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::log::startCapture();
        auto r = parseUiConfig(c.json, "game.json");
        auto lines = eng::log::stopCapture();
        EXPECT_EQ(int(r.errors.size()), c.errors);
        // Quiet mode must still let lines reach the capture, or failing cases would count 0 here.
        EXPECT_EQ(int(lines.size()), c.errors);
        EXPECT_EQ(r.config.winAmount, d.winAmount);
        EXPECT_EQ(r.config.freeCoinAmount, d.freeCoinAmount);
        EXPECT_EQ(r.config.pressColor, d.pressColor);
        EXPECT_EQ(r.config.coinImages, d.coinImages);
        EXPECT_EQ(r.config.notEnoughMessages, d.notEnoughMessages);
    }
    eng::log::setQuiet(false);
}

TEST(UiConfig, AMissingFileGivesTheDefaultsQuietly) {
    eng::log::startCapture();
    auto r = j36::loadUiConfig("/nonexistent/game.json");
    // Unlike broken JSON, an absent file must log nothing.
    EXPECT_TRUE(eng::log::stopCapture().empty());
    EXPECT_EQ(r.config.winAmount, UiConfig{}.winAmount);
}

}  // namespace
