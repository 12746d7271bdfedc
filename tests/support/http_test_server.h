#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests of anything that fetches.
//
//   j36test::HttpTestServer server;                 // listens at once on a free port
//   server.serve("/puzzle_link.json", 200, R"({"ads":true})");
//   server.serve("/missing", 404, "nope");
//   server.serve("/slow", 200, "{}", 1500);         // answers after 1.5 s
//   server.redirect("/old", "/puzzle_link.json");   // 302 with a Location header
//   server.setSilent(true);                         // accept, read, never answer
//   http.get(server.url("/puzzle_link.json"), ...);
//
// Every answer closes its connection. Paths are matched exactly, without the
// query string; an unknown path gets 404 "not found". Routes and modes may be
// changed while the server runs (they apply to requests that arrive later).
//
// Bounded in time: the server thread stops by itself after `lifetimeSeconds`
// (closing every connection), and the destructor stops it at once. Nothing
// but 127.0.0.1 is ever bound. Thread-safe: the test thread configures, the
// server thread answers.
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace j36test {

class HttpTestServer {
public:
    struct Route {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        int delayMs = 0;  ///< wait this long before answering (the server stays responsive meanwhile)
        std::vector<std::pair<std::string, std::string>> headers;  ///< extra response headers
        /// Sends only this many bytes of the body (the header still announces all of it), then
        /// closes: a server cut off in the middle of a file. Negative = the whole body.
        long cutAfterBytes = -1;
    };

    /// Binds 127.0.0.1 on a free port and starts serving. ok() says whether that worked.
    explicit HttpTestServer(double lifetimeSeconds = 30.0);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    bool ok() const;
    int port() const;
    /// "http://127.0.0.1:<port>" followed by path (which should start with '/').
    std::string url(const std::string& path) const;

    void serve(const std::string& path, int status, std::string body, int delayMs = 0);
    void serve(const std::string& path, Route route);
    /// Answers path with a redirect to location (absolute URL, or a path on this server).
    void redirect(const std::string& path, const std::string& location, int status = 302);
    /// Silent mode: connections are accepted and their requests read, but no
    /// byte is ever sent back; they stay open until the client gives up or the
    /// server stops. Applies to every path.
    void setSilent(bool silent);

    /// Paths of the requests received so far, in arrival order (silent ones too).
    std::vector<std::string> requests() const;
    int requestCount(const std::string& path) const;

    /// Stops serving and closes every connection; idempotent.
    void stop();

    /// A 127.0.0.1 port on which nothing listens (bound briefly, then closed),
    /// for "no server" tests.
    static int closedPort();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace j36test
