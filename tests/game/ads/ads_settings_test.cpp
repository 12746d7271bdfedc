// The "ads" section of game.json: read tolerantly, next to whatever other
// sections the file holds; and the shipped file itself.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "game/ads/ads_settings.h"

namespace {

// Feeds JSON text to the ads settings reader and checks both the resulting values and the error
// lines, then checks the shipped file and the address built for the bundled document. Read pairs
// the settings with the errors logged while they were read. The read function fills it by
// capturing the log around a single call, so each test sees only the complaints about its own
// text.
struct Read {
    j36::AdsSettings s;
    std::vector<std::string> errors;
};

Read read(const std::string& text) {
    eng::log::setQuiet(true);
    eng::log::startCapture();
    // Must run between startCapture and stopCapture, or its complaints would be missed. Lines
    // below error level are dropped afterwards.
    Read r{j36::readAdsSettings(text, "game.json"), {}};
    for (const auto& c : eng::log::stopCapture())
        if (c.level == eng::log::Level::Error) r.errors.push_back(c.text);
    eng::log::setQuiet(false);
    return r;
}

TEST(AdsSettings, ReadsItsSectionBesideOthersAndKeepsDefaultsForWhatIsWrong) {
    Read r = read(R"({
        "ui": {"winAmount": 50, "anything": [1, 2]},
        "ads": {
            "remoteSettingsUrl": "https://settings.example/puzzle_link.json",
            "initial": {"ads": true, "banner": "yes", "isadd": true},
            "ids": {"banner": "b-unit", "interstitial": 7, "keyword": "kw"},
            "network": {"fill": 1.5, "loadSeconds": 0.25},
            "consent": {"status": "not-required"},
            "adOnlyObjects": ["A", 3]
        }})");
    EXPECT_EQ(r.s.remoteSettingsUrl, "https://settings.example/puzzle_link.json");
    EXPECT_TRUE(r.s.initial.ads);
    // "yes" is a string, not a boolean, so this flag alone falls back to false while "ads" beside
    // it keeps its true.
    EXPECT_FALSE(r.s.initial.banner);
    EXPECT_TRUE(r.s.initialIsadd);
    EXPECT_EQ(r.s.bannerId, "b-unit");
    EXPECT_EQ(r.s.interId, "");
    EXPECT_EQ(r.s.keyword, "kw");
    // 1.5 lies outside 0 to 1, so the default of 1.0 is used, as the message below says;
    // loadSeconds in the same object is still read.
    EXPECT_EQ(r.s.network.fill, 1.0);
    EXPECT_EQ(r.s.network.loadSeconds, 0.25);
    EXPECT_EQ(r.s.consent.status, "not-required");
    // One wrong element rejects the whole list: the 3 discards "A" as well.
    EXPECT_TRUE(r.s.adOnlyObjects.empty());
    // Comparing whole vectors also fixes the order of the messages, which differs from the order
    // of the keys in the text.
    EXPECT_EQ(r.errors, (std::vector<std::string>{
                            "game.json: ads.initial.banner should be true or false; using the default",
                            "game.json: ads.adOnlyObjects should be a list of strings; using the default",
                            "game.json: ads.ids.interstitial should be a string; using the default",
                            "game.json: ads.network.fill should be a number from 0 to 1; using the default",
                        }));
}

TEST(AdsSettings, AMissingSectionIsQuietAndAnUnreadableFileIsOneLine) {
    struct Case {
        const char* text;
        std::size_t errors;
    };
    // An absent section is normal and logs nothing. Broken JSON, a root that is not an object and
    // a section that is not an object cost one line each.
    for (Case c : {Case{R"({"ui": {}})", 0}, Case{"{}", 0}, Case{"not json", 1}, Case{"[1]", 1},
                   Case{R"({"ads": 5})", 1}}) {
        Read r = read(c.text);
        EXPECT_EQ(r.errors.size(), c.errors) << c.text;
        EXPECT_EQ(r.s.bannerId, "") << "no identifier is built in";
        EXPECT_FALSE(r.s.initial.ads);
    }
}

TEST(AdsSettings, TheShippedFileNamesEveryIdentifierAndTheBundledDocumentIsTheDefault) {
    eng::log::startCapture();
    j36::AdsSettings s = j36::loadAdsSettings(J36_SOURCE_DIR "/assets");
    auto lines = eng::log::stopCapture();
    // Not filtered by level, so even an informational line would fail this.
    EXPECT_TRUE(lines.empty());
    for (const std::string* id : {&s.appId, &s.bannerId, &s.interId, &s.rewardedId, &s.keyword})
        EXPECT_FALSE(id->empty());
    EXPECT_EQ(s.remoteSettingsUrl, "");
}

TEST(AdsSettings, TheBundledAddressIsAnAbsoluteEncodedFileUrl) {
    EXPECT_EQ(j36::bundledSettingsUrl("/opt/my games/j36"), "file:///opt/my%20games/j36/remote/puzzle_link.json");
    // The percent sign becomes %25 and the hash %23, while the slashes stay as separators.
    EXPECT_EQ(j36::bundledSettingsUrl("/a/%b#"), "file:///a/%25b%23/remote/puzzle_link.json");
    // A relative directory is made absolute. The leading part depends on where the test runs, so
    // only the scheme and the tail are checked.
    const std::string rel = j36::bundledSettingsUrl("assets");
    EXPECT_EQ(rel.rfind("file:///", 0), 0u);
    EXPECT_NE(rel.find("/assets/remote/puzzle_link.json"), std::string::npos);
}

}  // namespace
