// The curl HTTP client against a server on 127.0.0.1 and against local files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/desktop/curl_http.h"
#include "support/http_test_server.h"

namespace {

using eng::CurlHttp;
using eng::HttpLimits;
using eng::HttpResult;

// Polls like the frame loop does until the callback has run, at most `limit`.
std::optional<HttpResult> fetch(CurlHttp& http, const std::string& url,
                                std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    std::optional<HttpResult> got;
    http.get(url, [&](const HttpResult& r) { got = r; });
    // A request is only started here; its callback runs from poll(), even when it fails at once,
    // so callers never see a result before get() returns.
    EXPECT_FALSE(got) << "no callback inside get()";
    const auto end = std::chrono::steady_clock::now() + limit;
    // The loop ends on the first result or at the deadline. An empty optional therefore means the
    // callback never ran, which is why the tests assert on the result before reading through it.
    while (!got && std::chrono::steady_clock::now() < end) {
        http.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return got;
}

// The total time is in milliseconds and the cap in bytes, 262144 unless given. Connecting always
// gets 1000 ms, so a test with a longer total can still fail earlier on the connection.
HttpLimits limits(long totalMs, std::size_t cap = 256 * 1024) {
    HttpLimits l;
    l.connectTimeoutMs = 1000;
    l.totalTimeoutMs = totalMs;
    l.maxBodyBytes = cap;
    return l;
}

// googletest builds a new fixture for each test, so served paths and request counts start fresh.
// Clients are locals of the test body and are gone before the server is.
class HttpTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a server.
    void SetUp() override { ASSERT_TRUE(server.ok()); }
    j36test::HttpTestServer server{20.0};
};

// Two flags are told apart: ok says the transfer completed, success() also looks at the status. A
// 404 gives ok true, success() false, its body intact and the error "HTTP 404".
TEST_F(HttpTest, AnsweredRequestsGiveStatusBodyAndError) {
    server.serve("/puzzle_link.json", 200, R"({"ads":true,"banner":false})");
    server.serve("/missing", 404, "no such document");
    server.serve("/broken", 500, "oops");
    CurlHttp http(limits(3000));
    struct Case {
        const char* path;
        long status;
        bool success;
        const char* body;
        const char* error;
    } cases[] = {
        {"/puzzle_link.json", 200, true, R"({"ads":true,"banner":false})", ""},
        {"/missing", 404, false, "no such document", "HTTP 404"},
        {"/broken", 500, false, "oops", "HTTP 500"},
        {"/never-configured", 404, false, "not found", "HTTP 404"},
    };
    // One client serves every case in turn, so state left over from one answer, such as a body or
    // error text, would show up in the next.
    for (const Case& c : cases) {
        auto r = fetch(http, server.url(c.path));
        ASSERT_TRUE(r) << c.path;
        EXPECT_TRUE(r->ok) << c.path << ": a completed transfer, whatever its status";
        EXPECT_EQ(r->status, c.status) << c.path;
        EXPECT_EQ(r->success(), c.success) << c.path;
        EXPECT_EQ(r->body, c.body) << c.path;
        EXPECT_EQ(r->error, c.error) << c.path;
    }
    EXPECT_EQ(http.pending(), 0);
    // One fetch makes exactly one request, with no hidden retry.
    EXPECT_EQ(server.requestCount("/puzzle_link.json"), 1);
}

TEST_F(HttpTest, BodyCapIsEnforcedWhileReading) {
    // The cap is inclusive: with 1000 allowed, 1000 bytes pass and 1001 fail. The 200000-byte body
    // goes far past the cap rather than one byte over it.
    server.serve("/exact", 200, std::string(1000, 'a'));
    server.serve("/over", 200, std::string(1001, 'b'));
    server.serve("/huge", 200, std::string(200000, 'c'));
    CurlHttp http(limits(3000, 1000));
    auto exact = fetch(http, server.url("/exact"));
    ASSERT_TRUE(exact);
    EXPECT_TRUE(exact->success());
    EXPECT_EQ(exact->body.size(), 1000u);
    for (const char* p : {"/over", "/huge"}) {
        auto r = fetch(http, server.url(p));
        ASSERT_TRUE(r) << p;
        EXPECT_FALSE(r->ok) << p;
        // The message names the cap, not the size received, so both oversized bodies give the same
        // text.
        EXPECT_EQ(r->error, "body over 1000 bytes") << p;
        EXPECT_TRUE(r->body.empty()) << p << ": no partial body is handed out";
    }
}

TEST_F(HttpTest, ASilentServerEndsAtTheTotalTimeout) {
    server.setSilent(true);
    // The 300 ms limit is far below the 5000 ms that fetch() waits, so an empty result can only
    // mean that the client failed to end the request itself.
    CurlHttp http(limits(300));
    const auto t0 = std::chrono::steady_clock::now();
    auto r = fetch(http, server.url("/puzzle_link.json"));
    ASSERT_TRUE(r) << "the time-out must end the request";
    EXPECT_FALSE(r->ok);
    EXPECT_NE(r->error.find("timed out"), std::string::npos) << r->error;
    // The lower bound leaves 50 ms of slack under the 300 ms limit for timer rounding, yet still
    // rules out an immediate failure passing as a time-out.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
    EXPECT_EQ(server.requestCount("/puzzle_link.json"), 1) << "it was connected and sent";
}

TEST_F(HttpTest, NoServerOnThePortFailsWithCurlsReason) {
    CurlHttp http(limits(3000));
    auto r = fetch(http, "http://127.0.0.1:" + std::to_string(j36test::HttpTestServer::closedPort()) + "/x");
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_FALSE(r->success());
    // The wording comes from curl, so only its presence is checked. The status stays 0 because no
    // response ever arrived.
    EXPECT_FALSE(r->error.empty());
    EXPECT_EQ(r->status, 0);
}

TEST_F(HttpTest, RedirectsFollowUpToThreeOverHttpOnly) {
    server.serve("/target", 200, "landed");
    // Each path points to the one before it, so the number is the count of redirects: /r3 goes to
    // /r2, /r1 and /target, which is three hops, and /r4 needs four.
    server.redirect("/r1", "/target");
    server.redirect("/r2", "/r1");
    server.redirect("/r3", "/r2");
    server.redirect("/r4", "/r3");
    server.redirect("/to-file", "file:///etc/hostname");
    CurlHttp http(limits(3000));

    auto three = fetch(http, server.url("/r3"));
    ASSERT_TRUE(three);
    EXPECT_TRUE(three->success()) << three->error;
    EXPECT_EQ(three->body, "landed");

    auto four = fetch(http, server.url("/r4"));
    ASSERT_TRUE(four);
    // Going over the limit is a failed transfer, so ok itself is false; the last redirect is not
    // handed out as a completed answer with a 3xx status.
    EXPECT_FALSE(four->ok) << "a fourth redirect is refused";
    EXPECT_FALSE(four->error.empty());

    // File addresses work when the caller asks for one directly, as HttpFileTest shows, so this
    // refusal has to apply to redirect targets in particular.
    auto file = fetch(http, server.url("/to-file"));
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->ok) << "a server may not send us to a local file";
    EXPECT_TRUE(file->body.empty());
}

TEST_F(HttpTest, SeveralRequestsRunTogetherAndCallbacksMayStartMore) {
    // The 800 ms delay leaves time for two quick requests to finish first. A client running one
    // request at a time would put "slow" at the front.
    server.serve("/slow", 200, "slow", 800);
    server.serve("/fast", 200, "fast");
    CurlHttp http(limits(3000));
    std::vector<std::string> order;
    http.get(server.url("/slow"), [&](const HttpResult& r) { order.push_back(r.body); });
    http.get(server.url("/fast"), [&](const HttpResult& r) {
        order.push_back(r.body);
        // This get() runs while poll() is still delivering a result, so the client has to accept a
        // new request in the middle of its own delivery.
        http.get(server.url("/fast"), [&](const HttpResult& again) { order.push_back("again " + again.body); });
    });
    // Both requests count as pending as soon as get() returns, before any poll.
    EXPECT_EQ(http.pending(), 2);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (order.size() < 3 && std::chrono::steady_clock::now() < end) {
        http.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"fast", "again fast", "slow"}));
}

TEST_F(HttpTest, DestroyingTheClientDropsPendingRequestsSilently) {
    server.setSilent(true);
    // Declared outside the block, so the flag outlives the client and can still be checked after
    // the destructor has run.
    bool called = false;
    {
        CurlHttp http(limits(5000));
        http.get(server.url("/a"), [&](const HttpResult&) { called = true; });
        http.get(server.url("/b"), [&](const HttpResult&) { called = true; });
        // Twenty rounds take at least 40 ms, enough to get the transfers going but normally far
        // from the 5000 ms limit, so both are still open when the client goes.
        for (int i = 0; i < 20; ++i) {
            http.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(http.pending(), 2);
    }
    EXPECT_FALSE(called);
}

class HttpFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/j36-http-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& bytes) {
        std::string p = dir + "/" + name;
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before its path is returned. Binary mode keeps the size exact.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::string dir;
};

TEST_F(HttpFileTest, FileUrlsReadLocalDocuments) {
    const std::string doc = R"({"ads":false,"policy":"https://example.invalid/p"})";
    std::string p = write("settings.json", doc);
    // The document is 50 bytes and fits under the cap of 64; the later file of 65 is one byte
    // over.
    CurlHttp http(limits(3000, 64));
    auto r = fetch(http, "file://" + p);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->success());
    // A file has no HTTP status of its own; a complete read is reported as 200 so that success()
    // works for both kinds of address.
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, doc);
    EXPECT_TRUE(r->error.empty());

    auto missing = fetch(http, "file://" + dir + "/nope.json");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->ok);
    EXPECT_FALSE(missing->error.empty());

    // Files ignore curl's own size limit; ours still holds.
    std::string big = write("big.json", std::string(65, 'x'));
    auto over = fetch(http, "file://" + big);
    ASSERT_TRUE(over);
    EXPECT_FALSE(over->ok);
    EXPECT_EQ(over->error, "body over 64 bytes");
}

TEST_F(HttpFileTest, OtherSchemesAreRefused) {
    CurlHttp http(limits(3000));
    // The refusal also arrives through the callback, so callers need no separate path for a bad
    // address.
    auto r = fetch(http, "ftp://127.0.0.1/x");
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_FALSE(r->error.empty());
}

}  // namespace
