// The remote settings document: fetched once at start from a 127.0.0.1
// server, read into the record, and what the game then does with it.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>

#include "ads_world.h"
#include "game/ui/puzzles_ui_manager.h"
#include "support/http_test_server.h"

using adstest::World;
using adstest::WorldOptions;
using eng::ads::ScriptedAdSdk;
using j36::AdsData;

namespace {

// Starts an HTTP server on this machine, gives it a settings document or a reason to fail, builds
// a World that reads from its address, and then checks the log, the adsData record and the calls
// the scripted SDK has recorded. The reply has to be set up before the World exists, because the
// fetch belongs to its start, and the tests call waitFetch before they judge the result. Engine
// time then moves only through step and frame, which let the controller act on the new values.
// RemoteFetch runs a table of documents and failures through one body, World2 pairs server and
// world for the tests of single switches, and LateSettings delays the reply until the splash has
// already decided.
constexpr const char* kAllOn =
    R"({"ads":true,"banner":true,"inter":true,"policy":"https://example.org/p","video":true,"level_complete":true})";

/// The five lines a readable document writes, in order.
std::vector<std::string> valueLines(const AdsData& d) {
    auto b = [](bool v) { return std::string(v ? "True" : "False"); };
    return {"Ads value: " + b(d.ads), "Banner value: " + b(d.banner), "Inter value: " + b(d.inter),
            "Policy: " + d.policy, "Video value: " + b(d.video)};
}

// Keeps the order of the log, not the order of the prefixes, so comparing the result with
// valueLines also checks the order in which the lines were written.
std::vector<std::string> linesStarting(const std::vector<std::string>& all, const std::vector<std::string>& prefixes) {
    std::vector<std::string> out;
    for (const auto& l : all)
        for (const auto& p : prefixes)
            if (l.rfind(p, 0) == 0) {
                // rfind with position 0 can match only at the very start, which makes it a prefix
                // test. Leaving the inner loop after the first match keeps a line that fits two
                // prefixes from being added twice.
                out.push_back(l);
                break;
            }
    return out;
}

// A missing button counts as not shown, so a true result proves that the node exists as well as
// that it is active.
bool adOnlyShown(World& w) {
    eng::Node* n = w.find("DoubleCoinsButton");  // the UI hands it to obgList
    return n && n->activeSelf();
}

// The rows fill this struct by position, so the order of the members is part of the table's
// format. The members with defaults stand last, and most rows stop after the error text.
struct FetchCase {
    const char* name;
    int status;
    std::string body;
    std::optional<AdsData> expect;  ///< the record afterwards; nullopt = kept the editor values, controller not started
    std::string error;              ///< the one error line (prefix when it ends in '*'); empty = none
    bool silent = false;
    // The address then points at a closed port. The test's own server still runs but is not asked.
    bool noServer = false;
    eng::HttpLimits limits{};
    // Keeps test names stable: without it the listing shows the case's raw bytes.
    friend void PrintTo(const FetchCase& c, std::ostream* os) { *os << c.name; }
};

// A row's expected record and its error line are independent: the row with a key given twice has
// both, a readable record and one line in the log.
std::vector<FetchCase> fetchCases() {
    eng::HttpLimits smallCap;
    // Lies below the 4024 bytes of overHttpCap, so the HTTP client gives up on the body before the
    // document reader can measure it.
    smallCap.maxBodyBytes = 2048;
    eng::HttpLimits quick;
    // Short limits keep the two rows that get no reply from holding up the run: the whole request
    // ends after 400 ms at the latest.
    quick.connectTimeoutMs = 300;
    quick.totalTimeoutMs = 400;
    // 22 bytes of opening, 20000 of policy and 2 of closing make 20024, more than the 16384 the
    // reader accepts. The row keeps the default HTTP limits, which have to let this body through
    // for the reader's own message to appear.
    const std::string big = std::string(R"({"ads":true,"policy":")") + std::string(20000, 'p') + "\"}";
    // 4024 bytes in total: over the 2048 of smallCap but under 16384, so the HTTP client's cap is
    // the one limit that can refuse it.
    const std::string overHttpCap = std::string(R"({"ads":true,"policy":")") + std::string(4000, 'p') + "\"}";
    // The braces follow the member order of AdsData: the ads, banner and inter switches, the
    // policy text, then the two remaining switches.
    AdsData all{true, true, true, "https://example.org/p", true, true};
    AdsData adsOff{false, true, true, "", true, true};
    // What a document with nothing but "ads":true must give: absent switches read as false and an
    // absent policy as empty text.
    AdsData onlyAds{true, false, false, "", false, false};
    return {
        {"good document", 200, kAllOn, all, ""},
        {"ads off, every other switch on", 200,
         R"({"ads":false,"banner":true,"inter":true,"video":true,"level_complete":true})", adsOff, ""},
        {"missing keys keep the defaults", 200, R"({"ads":true})", onlyAds, ""},
        {"other keys are ignored, null policy is absent", 200,
         R"({"ads":true,"colour":"red","nested":{"a":[1,2]},"policy":null})", onlyAds, ""},
        {"a number too large to read, in keys the game does not read", 200,
         R"({"ads":true,"huge":1e999,"nested":{"x":[-1E+999, 1e-999]},"policy":"1e999"})",
         AdsData{true, false, false, "1e999", false, false}, ""},
        {"a number too large to read, in a switch", 200, R"({"ads":1e999})", std::nullopt,
         R"(Failed to read data from API: "ads" is not true or false)"},
        {"a key given twice: the last counts, with one line", 200,
         R"({"ads":false,"banner":true,"ads":true,"x":{"ads":1,"ads":2}})", AdsData{true, true, false, "", false, false},
         R"(Remote settings: "ads" is given more than once; the last value is used)"},
        {"a switch of the wrong type", 200, R"({"ads":"true","banner":true})", std::nullopt,
         R"(Failed to read data from API: "ads" is not true or false)"},
        {"a number for a switch", 200, R"({"ads":true,"level_complete":1})", std::nullopt,
         R"(Failed to read data from API: "level_complete" is not true or false)"},
        {"a policy that is not text", 200, R"({"ads":true,"policy":5})", std::nullopt,
         R"(Failed to read data from API: "policy" is not a string)"},
        {"not JSON", 200, R"({ads: true)", std::nullopt, "Failed to read data from API: the document is not valid JSON"},
        {"JSON but not an object (a missing database path answers null)", 200, "null", std::nullopt,
         "Failed to read data from API: the document is not a JSON object"},
        {"status 404", 404, R"({"ads":true})", std::nullopt, "Failed to fetch data from API: HTTP 404"},
        {"status 500", 500, "oops", std::nullopt, "Failed to fetch data from API: HTTP 500"},
        {"a body over the document cap", 200, big, std::nullopt,
         "Failed to read data from API: the document is " + std::to_string(big.size()) + " bytes, more than 16384"},
        {"a body over the HTTP client's cap", 200, overHttpCap, std::nullopt,
         "Failed to fetch data from API: body over 2048 bytes", false, false, smallCap},
        {"a server that never answers", 200, "", std::nullopt, "Failed to fetch data from API: *", true, false, quick},
        {"no server at all", 200, "", std::nullopt, "Failed to fetch data from API: *", false, true, quick},
    };
}

class RemoteFetch : public ::testing::TestWithParam<FetchCase> {};

// Runs one row from request to result: set up the reply, build the world, wait for the fetch, then
// check the error lines, the record and what the SDK was asked to do. The failure rows pass
// through the same checks, which proves that a refused document changes nothing.
TEST_P(RemoteFetch, RecordLogAndControllerFollowTheDocument) {
    const FetchCase& c = GetParam();
    // Declared before the World, so it is destroyed after it and stays up as long as the game
    // could still be talking to it.
    j36test::HttpTestServer server;
    ASSERT_TRUE(server.ok());
    server.serve("/puzzle_link.json", c.status, c.body);
    server.setSilent(c.silent);
    WorldOptions o;
    // closedPort supplies a port on which nothing listens, so the connection itself fails. This
    // differs from the silent server, which is reached but gives no answer.
    o.url = c.noServer ? "http://127.0.0.1:" + std::to_string(j36test::HttpTestServer::closedPort()) + "/puzzle_link.json"
                       : server.url("/puzzle_link.json");
    o.limits = c.limits;
    World w(o);
    // The later checks mean nothing while the request is still open, so a fetch that does not
    // finish ends the test here.
    ASSERT_TRUE(w.waitFetch()) << c.name;
    w.step(0.5);  // the controller's initialisation completes and its first loads go out

    const std::vector<std::string> errors = w.errors();
    if (c.error.empty()) {
        EXPECT_TRUE(errors.empty()) << c.name << ": " << (errors.empty() ? "" : errors.front());
    } else {
        // Exactly one line: a failure reported twice, or a second complaint that follows from the
        // first, fails the row. The ASSERT also protects the errors[0] reads below.
        ASSERT_EQ(errors.size(), 1u) << c.name;
        if (c.error.back() == '*') {
            // Drops the star: "Failed to fetch data from API: *" becomes a prefix that ends in a
            // space. The text after it comes from the network layer and may differ between
            // machines, so it is only required to exist.
            const std::string prefix = c.error.substr(0, c.error.size() - 1);
            EXPECT_EQ(errors[0].rfind(prefix, 0), 0u) << errors[0];
            EXPECT_GT(errors[0].size(), prefix.size()) << "the request's own error text follows";
        } else {
            EXPECT_EQ(errors[0], c.error) << c.name;
        }
    }

    const std::vector<std::string> values =
        linesStarting(w.infos(), {"Ads value: ", "Banner value: ", "Inter value: ", "Policy: ", "Video value: "});
    // A record is expected even in a row that also expects an error line, so this choice rests on
    // expect and not on error.
    if (c.expect) {
        EXPECT_EQ(adstest::api().adsData, *c.expect) << c.name;
        EXPECT_EQ(values, valueLines(*c.expect)) << c.name;
        EXPECT_EQ(adstest::api().Isadd, c.expect->ads);
        EXPECT_EQ(adOnlyShown(w), c.expect->ads);
        // The controller starts only for a readable document with ads on.
        EXPECT_EQ(w.sdk->initializeCalls, c.expect->ads ? 1 : 0);
        // Loading follows the ads switch alone. The row with only "ads":true has inter off and
        // still expects one interstitial load.
        EXPECT_EQ(w.sdk->loadCount(ScriptedAdSdk::Kind::Rewarded), c.expect->ads ? 1 : 0);
        EXPECT_EQ(w.sdk->loadCount(ScriptedAdSdk::Kind::Interstitial), c.expect->ads ? 1 : 0);
    } else {
        // Compared with a default-built AdsData, so a document refused halfway, such as one with a
        // good "ads" and a numeric "level_complete", must not leave its first values behind.
        EXPECT_EQ(adstest::api().adsData, AdsData{}) << "the editor values stay";
        EXPECT_TRUE(values.empty()) << c.name;
        EXPECT_FALSE(adstest::api().Isadd);
        EXPECT_FALSE(adOnlyShown(w)) << "obgList keeps its editor state";
        EXPECT_EQ(w.sdk->initializeCalls, 0);
        EXPECT_TRUE(w.sdk->loads.empty());
    }
    // Nothing is retried: the document was asked for once.
    if (!c.noServer) {
        // Holds for the failures too: a 404, a 500 or a timeout must not lead to a second request.
        EXPECT_EQ(server.requestCount("/puzzle_link.json"), 1) << c.name;
    }
}

// Turns the row's name into a test name. GoogleTest accepts only letters, digits and underscores
// there and needs the names to be unique, so two rows must not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Documents, RemoteFetch, ::testing::ValuesIn(fetchCases()),
                         [](const ::testing::TestParamInfo<FetchCase>& i) {
                             std::string n;
                             // "status 404" becomes "status_404". The cast matters because isalnum
                             // is undefined for negative values, which a plain char can hold.
                             for (char ch : std::string(i.param.name)) n += std::isalnum((unsigned char)ch) ? ch : '_';
                             return n;
                         });

TEST(RemoteSettings, TheBundledDocumentIsTheDefaultAddress) {
    World w;  // no address given: the file:// document next to the assets
    ASSERT_TRUE(w.waitFetch());
    EXPECT_TRUE(w.errors().empty());
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into further macro arguments.
    EXPECT_EQ(adstest::api().adsData, (AdsData{true, true, true, "", true, false}));
    EXPECT_EQ(adstest::api().remoteSettingsUrl.rfind("file:///", 0), 0u);
    w.step(0.5);
    EXPECT_EQ(w.sdk->initializeCalls, 1);
}

// The JSON escapes in the policy decode to a real line break and a bell character. Written raw,
// the line break would start a new log line that looks like an error; the log must show both as
// visible escapes, while the record keeps the decoded text.
TEST(RemoteSettings, PolicyTextCannotForgeLogLines) {
    j36test::HttpTestServer server;
    server.serve("/p.json", 200, R"({"ads":false,"policy":"a\n[ERROR] forged\u0007"})");
    WorldOptions o;
    o.url = server.url("/p.json");
    World w(o);
    ASSERT_TRUE(w.waitFetch());
    // The doubled backslash in this literal stands for a backslash followed by n, so the match
    // requires the whole policy on one log line.
    EXPECT_EQ(w.countInfo("Policy: a\\n[ERROR] forged\\x07"), 1);
    EXPECT_EQ(adstest::api().adsData.policy, "a\n[ERROR] forged\a") << "the record keeps the text as sent";
}

// --- what the switches do ----------------------------------------------------------------------

struct World2 {
    // Comes before the world so that it is destroyed after it.
    j36test::HttpTestServer server;
    // Held by pointer because the World can be built only once the server has its document and the
    // address is known.
    std::unique_ptr<World> w;
    // delayMs holds the reply back in wall time, which is separate from the engine time that step
    // moves.
    explicit World2(const std::string& doc, int delayMs = 0) {
        server.serve("/puzzle_link.json", 200, doc, delayMs);
        WorldOptions o;
        o.url = server.url("/puzzle_link.json");
        w = std::make_unique<World>(o);
    }
};

TEST(RemoteSettings, AdsOffStartsNothingAndNoLaterRequestPassesTheGate) {
    // The other switches are on, so the ads switch alone can be what keeps the gates below closed.
    World2 s(R"({"ads":false,"banner":true,"inter":true,"video":true,"level_complete":true})");
    World& w = *s.w;
    ASSERT_TRUE(w.waitFetch());
    w.step(2);  // past the splash
    EXPECT_EQ(w.sdk->initializeCalls, 0);
    EXPECT_TRUE(w.sdk->loads.empty()) << "no advertisement is ever loaded in this run";
    // Asks directly, as later code in the game might, so the gate is tested and not just the
    // splash's own decision.
    adstest::ads().ShowTopBanner();
    EXPECT_TRUE(w.sdk->banners.empty()) << "the banner gate is closed";
    // The four are joined with "or", so a single open gate is enough to fail the check.
    EXPECT_FALSE(adstest::api().is_banner() || adstest::api().is_inter() || adstest::api().is_videoAd() ||
                 adstest::api().is_level_complete());
    // The more-coins "+" is hidden, and even pressed it would not open its panel.
    eng::Node* bar = w.find("TopBar1");
    ASSERT_NE(bar, nullptr);
    // Searched below TopBar1 and not in the whole scene, so a node named More elsewhere cannot be
    // picked up.
    eng::Node* more = bar->find("More");
    ASSERT_NE(more, nullptr);
    EXPECT_FALSE(more->activeSelf());
    // Calls the handler itself, since a hidden button could not be tapped. This shows that the
    // handler has its own check and does not rely on the button being hidden.
    j36::Puzzles_UIManager::Instance->MoreCoinBtnClick(true);
    eng::Node* panel = w.find("GetCoinPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->activeSelf());
}

TEST(RemoteSettings, BannerOffStartsTheControllerButNeverShowsTheBanner) {
    World2 s(R"({"ads":true,"banner":false,"inter":true,"video":true})");
    World& w = *s.w;
    ASSERT_TRUE(w.waitFetch());
    w.step(2);
    EXPECT_EQ(w.sdk->loadCount(ScriptedAdSdk::Kind::Rewarded), 1);
    EXPECT_EQ(w.sdk->loadCount(ScriptedAdSdk::Kind::Interstitial), 1);
    // The splash is over by now, so this second request shows that the switch holds for later
    // callers as well.
    adstest::ads().ShowTopBanner();
    EXPECT_TRUE(w.sdk->banners.empty());
    EXPECT_EQ(w.countInfo("Loading banner Ad !!"), 0);
}

TEST(RemoteSettings, TheSplashAsksForTheBannerOnTheValuesItHasAtOneSecond) {
    World2 s(kAllOn);  // arrives in the first frames
    ASSERT_TRUE(s.w->waitFetch());
    // Steps past the one-second mark at which the splash asks. Because waitFetch came first, the
    // document's values are already in the record by then.
    s.w->step(1.5);
    EXPECT_EQ(s.w->sdk->banners.size(), 1u) << "the document allowed it before the splash ended";
    EXPECT_EQ(s.w->countInfo("Loading banner Ad !!"), 1);
}

// A document that arrives after the splash still decides: the banner follows
// the settings whenever they come, both ways.
struct LateCase {
    const char* name;
    bool editorBanner;  ///< the values the splash decides on allow the banner
    std::string late;   ///< the document, answered 1.5 s (wall time) late
    bool bannerAfter;   ///< a banner is live (created, not destroyed) once it has arrived
    bool failFirst = false;  ///< the splash's banner fails to load (a reload waits) instead of showing
    friend void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }
};

class LateSettings : public ::testing::TestWithParam<LateCase> {};

// Works in three stages: the splash decides on the editor values, the banner is brought into the
// state the row wants, and then the document arrives. The end state is checked twice, the second
// time after five quiet seconds.
TEST_P(LateSettings, TheBannerFollowsThem) {
    const LateCase& c = GetParam();
    World2 s(c.late, 1500);
    World& w = *s.w;
    // Written before the first step of this test, so the splash finds the banner allowed. Without
    // it the record keeps its defaults and the splash creates no banner.
    if (c.editorBanner) adstest::api().adsData = AdsData{true, true, false, "", false, false};
    w.step(1.5);  // past the splash, engine time far ahead of the reply
    // Guards the premise. If the machine were so slow that the reply had already come, the splash
    // might have used the new values and the row would prove nothing.
    ASSERT_FALSE(adstest::api().fetchFinished());
    ASSERT_EQ(w.sdk->banners.size(), c.editorBanner ? 1u : 0u) << "the splash decided on the values it had";
    if (c.editorBanner && c.failFirst) {
        w.sdk->banners[0]->fail(eng::ads::AdError{eng::ads::AdError::NoFill, "No fill."});
        w.frame();
        // The failed load must have left a reload waiting, or the row could not show that the late
        // document cancels it.
        ASSERT_TRUE(adstest::ads().bannerRetryPending());
    } else if (c.editorBanner) {
        w.sdk->banners[0]->fill();
        w.frame();
        ASSERT_TRUE(w.sdk->banners[0]->onScreen());
    }
    ASSERT_TRUE(w.waitFetch());
    w.step(1);
    EXPECT_EQ(w.sdk->liveBanners(), c.bannerAfter ? 1 : 0);
    if (c.bannerAfter) {
        ASSERT_FALSE(w.sdk->banners.empty());
        // A banner created by the late document is still waiting for its load and is filled here.
        // In the row that keeps the banner on, the first banner was served before and needs
        // nothing.
        if (!w.sdk->banners.back()->served) {
            w.sdk->banners.back()->fill();
            w.frame();
        }
        EXPECT_TRUE(w.sdk->banners.back()->onScreen());
    } else {
        // Goes over the destroyed banners too, so one that was given up but left on screen would
        // be noticed.
        for (const auto& b : w.sdk->banners) EXPECT_FALSE(b->onScreen());
        EXPECT_FALSE(adstest::ads().bannerRetryPending());
    }
    // Nothing brings it back or takes it away later on its own.
    const std::size_t made = w.sdk->banners.size();
    w.step(5);
    EXPECT_EQ(w.sdk->banners.size(), made);
    EXPECT_EQ(w.sdk->liveBanners(), c.bannerAfter ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    RemoteSettings, LateSettings,
    ::testing::Values(LateCase{"late document turns the banner on", false, kAllOn, true},
                      LateCase{"late document turns advertising off", true,
                               R"({"ads":false,"banner":true,"inter":true,"video":true})", false},
                      LateCase{"late document turns only the banner off", true,
                               R"({"ads":true,"banner":false,"inter":true,"video":true})", false},
                      LateCase{"late document turns advertising off while a reload waits", true,
                               R"({"ads":false})", false, true},
                      LateCase{"late document keeps the banner on", true, kAllOn, true}),
    [](const ::testing::TestParamInfo<LateCase>& i) {
        std::string n;
        for (const char* p = i.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return n;
    });

}  // namespace
