// The curl HTTP client against a server on 127.0.0.1 and against local files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/desktop/curl_http.h"
#include "support/http_test_server.h"
#include "support/helpers.h"

namespace {

using eng::CurlHttp;
using eng::HttpLimits;
using eng::HttpResult;

// Polls like the frame loop does until the callback has run, at most `limit`.
std::optional<HttpResult> fetch(CurlHttp& http, const std::string& url,
                                std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    // Stays empty when the limit passes without a callback, which callers can tell apart from a
    // request that ended with ok false.
    std::optional<HttpResult> got;
    http.get(url, [&](const HttpResult& r) { got = r; });
    // Callers may rely on get() returning first: results arrive from poll(), even for requests
    // that fail at once.
    EXPECT_FALSE(got) << "no callback inside get()";
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!got && std::chrono::steady_clock::now() < end) {
        http.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return got;
}

// Connecting may take a second, but the total covers the whole request, so a smaller total such as
// 300 ms ends it first. The default cap is 256 KiB.
HttpLimits limits(long totalMs, std::size_t cap = 256 * 1024) {
    HttpLimits l;
    l.connectTimeoutMs = 1000;
    l.totalTimeoutMs = totalMs;
    l.maxBodyBytes = cap;
    return l;
}

// Each test makes its own client as a local, so clients are gone before the server, a fixture
// member, is destroyed.
class HttpTest : public ::testing::Test {
protected:
    // A fatal failure here makes googletest skip the test body, so no test runs without a
    // listening server.
    void SetUp() override { ASSERT_TRUE(server.ok()); }
    j36test::HttpTestServer server{20.0};
};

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
    // The rows separate two answers: ok says the transfer completed, success() also needs a good
    // status. A 404 is therefore ok without being a success, and keeps its body beside the error
    // text.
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
    // One fetch is one request; nothing is asked twice.
    EXPECT_EQ(server.requestCount("/puzzle_link.json"), 1);
}

TEST_F(HttpTest, BodyCapIsEnforcedWhileReading) {
    // 1000 bytes is exactly the cap and must pass, 1001 is the first size refused, and 200000 is
    // far beyond it.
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
        // The server answered 200, yet going over the cap counts as a failed transfer, so ok is
        // false and not just success().
        EXPECT_FALSE(r->ok) << p;
        EXPECT_EQ(r->error, "body over 1000 bytes") << p;
        EXPECT_TRUE(r->body.empty()) << p << ": no partial body is handed out";
    }
}

TEST_F(HttpTest, ASilentServerEndsAtTheTotalTimeout) {
    server.setSilent(true);
    // 300 ms is well under fetch's own five seconds, so a missing result means the client never
    // timed out.
    CurlHttp http(limits(300));
    const auto t0 = std::chrono::steady_clock::now();
    auto r = fetch(http, server.url("/puzzle_link.json"));
    ASSERT_TRUE(r) << "the time-out must end the request";
    EXPECT_FALSE(r->ok);
    EXPECT_NE(r->error.find("timed out"), std::string::npos) << r->error;
    // The lower bound shows that the request really waited instead of failing early; 50 ms are
    // left for timer slack.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
    EXPECT_EQ(server.requestCount("/puzzle_link.json"), 1) << "it was connected and sent";
}

TEST_F(HttpTest, NoServerOnThePortFailsWithCurlsReason) {
    CurlHttp http(limits(3000));
    // Nothing listens on this port, so the connection is refused.
    auto r = fetch(http, "http://127.0.0.1:" + std::to_string(j36test::HttpTestServer::closedPort()) + "/x");
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_FALSE(r->success());
    EXPECT_FALSE(r->error.empty());
    // No HTTP answer came, so there is no status to report.
    EXPECT_EQ(r->status, 0);
}

TEST_F(HttpTest, RedirectsFollowUpToThreeOverHttpOnly) {
    server.serve("/target", 200, "landed");
    // Each name leads to the one before it: /r3 takes three redirects to reach /target, /r4 takes
    // four.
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
    EXPECT_FALSE(four->ok) << "a fourth redirect is refused";
    EXPECT_FALSE(four->error.empty());

    auto file = fetch(http, server.url("/to-file"));
    ASSERT_TRUE(file);
    // The same client does read file URLs when asked directly, so this refusal has to apply to
    // redirects in particular.
    EXPECT_FALSE(file->ok) << "a server may not send us to a local file";
    EXPECT_TRUE(file->body.empty());
}

TEST_F(HttpTest, ARedirectFromAPublicStartToAnInternalAddressIsRefused) {
    // Both servers are on this machine; here the first stands for a public
    // host, and only the other (or loopback reached by name or literal) is internal.
    j36test::HttpTestServer inside(20.0);
    ASSERT_TRUE(inside.ok());
    inside.serve("/latest/meta-data", 200, "secret");
    inside.redirect("/hop", "/latest/meta-data");
    HttpLimits l = limits(3000);
    const int publicPort = server.port();
    // Treats the first server's port as public although it is on loopback, and leaves every other
    // address to the real check. The port is captured by value, so the function does not depend on
    // this scope.
    l.isInternal = [publicPort](const std::string& ip, int port) {
        return port == publicPort ? false : eng::isInternalAddress(ip);
    };
    server.serve("/doc", 200, "public");
    server.redirect("/here", "/doc");
    const std::string in = "127.0.0.1:" + std::to_string(inside.port());
    server.redirect("/to-literal", "http://" + in + "/latest/meta-data");
    // A name instead of an address: the check must look at what it resolves to, since the text of
    // the URL shows no internal address.
    server.redirect("/to-name", "http://localhost:" + std::to_string(inside.port()) + "/latest/meta-data");
    server.redirect("/to-mapped", "http://[::ffff:" + in.substr(0, in.find(':')) + "]:" +
                                      std::to_string(inside.port()) + "/latest/meta-data");
    CurlHttp http(l);
    for (const char* path : {"/to-literal", "/to-name", "/to-mapped"}) {
        auto r = fetch(http, server.url(path));
        ASSERT_TRUE(r) << path;
        EXPECT_FALSE(r->ok) << path;
        // rfind with position 0 tests for a prefix; the reason tells this refusal apart from an
        // ordinary connection failure.
        EXPECT_EQ(r->error.rfind("redirect to ", 0), 0u) << path << ": " << r->error;
        EXPECT_TRUE(r->body.empty()) << path;
    }
    // The refusal must come before the request is sent; dropping the answer afterwards would leave
    // a count here.
    EXPECT_EQ(inside.requestCount("/latest/meta-data"), 0) << "no request reached the inside";

    // On the same public server, and from an internal start onwards, redirects go on as before.
    auto same = fetch(http, server.url("/here"));
    ASSERT_TRUE(same);
    EXPECT_EQ(same->body, "public") << same->error;
    // The start itself is internal, so a redirect to an internal address is allowed: the rule
    // guards the step from public to internal.
    auto fromInside = fetch(http, inside.url("/hop"));
    ASSERT_TRUE(fromInside);
    EXPECT_EQ(fromInside->body, "secret") << fromInside->error;
    inside.redirect("/out", server.url("/doc"));
    auto outwards = fetch(http, inside.url("/out"));
    ASSERT_TRUE(outwards);
    EXPECT_EQ(outwards->body, "public") << outwards->error;
}

TEST(HttpAddresses, InternalAddressesAreKnownAsSuch) {
    struct Case {
        const char* ip;
        bool internal;
    } cases[] = {
        {"169.254.169.254", true}, {"127.0.0.1", true},   {"127.255.0.9", true},  {"10.1.2.3", true},
        {"172.16.0.1", true},      {"172.31.255.255", true}, {"192.168.1.1", true}, {"100.64.0.1", true},
        {"0.0.0.0", true},         {"::1", true},         {"::", true},           {"fe80::1", true},
        {"fd00:ec2::254", true},   {"::ffff:169.254.169.254", true}, {"::ffff:10.0.0.1", true},
        {"172.32.0.1", false},     {"172.15.255.255", false}, {"8.8.8.8", false},  {"93.184.216.34", false},
        {"100.128.0.1", false},    {"2001:db8::1", false}, {"::ffff:8.8.8.8", false}, {"not an address", false},
    };
    for (const Case& c : cases) EXPECT_EQ(eng::isInternalAddress(c.ip), c.internal) << c.ip;
}

TEST_F(HttpTest, SeveralRequestsRunTogetherAndCallbacksMayStartMore) {
    // Held back so that both fast answers, the second requested only after the first arrives, come
    // in before it.
    server.serve("/slow", 200, "slow", 800);
    server.serve("/fast", 200, "fast");
    CurlHttp http(limits(3000));
    std::vector<std::string> order;
    http.get(server.url("/slow"), [&](const HttpResult& r) { order.push_back(r.body); });
    // This callback starts a request on the client that is just calling it, so poll() must cope
    // with its set of requests growing meanwhile.
    http.get(server.url("/fast"), [&](const HttpResult& r) {
        order.push_back(r.body);
        http.get(server.url("/fast"), [&](const HttpResult& again) { order.push_back("again " + again.body); });
    });
    // Both count as pending from get() on, before any poll.
    EXPECT_EQ(http.pending(), 2);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The time limit turns a lost callback into a failed comparison below instead of an endless
    // loop.
    while (order.size() < 3 && std::chrono::steady_clock::now() < end) {
        http.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"fast", "again fast", "slow"}));
}

TEST_F(HttpTest, DestroyingTheClientDropsPendingRequestsSilently) {
    server.setSilent(true);
    bool called = false;
    {
        // The inner scope ends the client while called lives on, so a callback made during
        // destruction could still be seen.
        CurlHttp http(limits(5000));
        http.get(server.url("/a"), [&](const HttpResult&) { called = true; });
        http.get(server.url("/b"), [&](const HttpResult&) { called = true; });
        // At least 40 ms of polling gets the requests under way, so the destructor meets active
        // transfers and not just queued ones.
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
    // The optional lets the directory be created here and removed in TearDown; dir keeps its path
    // as a plain string for building URLs.
    void SetUp() override {
        scratch.emplace("j36-http");
        dir = scratch->str();
    }
    void TearDown() override { scratch.reset(); }
    std::string write(const std::string& name, const std::string& bytes) {
        std::string p = dir + "/" + name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::optional<j36test::ScratchDir> scratch;
    std::string dir;
};

TEST_F(HttpFileTest, FileUrlsReadLocalDocuments) {
    const std::string doc = R"({"ads":false,"policy":"https://example.invalid/p"})";
    std::string p = write("settings.json", doc);
    // The document is 50 bytes and fits the 64-byte cap; the 65-byte file further down is one byte
    // over.
    CurlHttp http(limits(3000, 64));
    auto r = fetch(http, "file://" + p);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->success());
    // A file that was read reports 200, so callers can use success() for files and servers alike.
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

TEST_F(HttpFileTest, OnlyRegularFilesAreReadAndNothingHoldsTheCaller) {
    const std::string fifo = dir + "/pipe.json";
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // here does.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The pipe and the folder are named like documents, so the refusal must come from the kind of
    // file and not from its extension.
    std::filesystem::create_directory(dir + "/folder.json");
    const std::string doc = write("real.json", R"({"ads":true})");
    std::filesystem::create_symlink(doc, dir + "/link.json");
    struct Case {
        std::string url;
        bool readable;
    } cases[] = {
        {"file://" + fifo, false},                    // a pipe nobody writes: would wait for ever
        {"file://" + dir + "/folder.json", false},    // a folder
        {"file:///dev/zero", false},                  // a device: endless
        {"file://" + dir + "/link.json", true},       // a link to a regular file is that file
        {"file://localhost" + doc, true},
        {"file://elsewhere.example" + doc, false},    // another machine's file
        {"file://" + dir + "/real%00.json", false},   // a NUL in the name
        {"FILE://" + doc, true},
    };
    for (const Case& c : cases) {
        // On a thread with a watchdog: a read that blocks is a failure, not a hung test.
        std::atomic<bool> finished{false};
        std::optional<HttpResult> r;
        std::thread reader([&] {
            // The client is made, used and destroyed on this one thread, so the test shares no
            // client between threads.
            CurlHttp http(limits(3000, 1024));
            r = fetch(http, c.url);
            finished = true;
        });
        // Waits up to 250 x 20 ms = 5 s, and stops as soon as the reader is done.
        for (int i = 0; i < 250 && !finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(finished) << c.url << " held the caller";
        if (!finished) {
            // A non-blocking open for writing succeeds only if something has the pipe open for
            // reading, and otherwise returns -1 at once. Opening and closing it gives a stuck
            // reader the end of the file.
            const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // lets a reader stuck on the pipe go
            if (w >= 0) ::close(w);
        }
        // The thread refers to r, c and finished, so it must end before they go. The join also
        // makes its write to r visible to the checks below.
        reader.join();
        ASSERT_TRUE(r) << c.url;
        EXPECT_EQ(r->success(), c.readable) << c.url << ": " << r->error;
        if (c.readable) {
            EXPECT_EQ(r->body, R"({"ads":true})") << c.url;
        } else {
            // A refused file must give a reason and no bytes, so a caller cannot take it for an
            // empty document.
            EXPECT_FALSE(r->error.empty()) << c.url;
            EXPECT_TRUE(r->body.empty()) << c.url;
        }
    }
}

TEST_F(HttpFileTest, OtherSchemesAreRefused) {
    CurlHttp http(limits(3000));
    // A scheme the client does not accept still reports through the callback, as fetch expects, so
    // callers handle it like any other failure.
    auto r = fetch(http, "ftp://127.0.0.1/x");
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_FALSE(r->error.empty());
}

}  // namespace
