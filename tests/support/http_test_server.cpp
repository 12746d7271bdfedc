/*
 * Answers HTTP requests from one background thread that runs a poll loop and owns the listening
 * socket and the connections. The public methods don't touch those sockets: they change or read
 * the routes, the request log and the silent flag under a mutex, which the thread takes while it
 * decides an answer. A connection collects bytes until its headers are complete, gets its whole
 * response built at once, sends it when its delay is over, and closes after the client does.
 * Stopping goes through a flag and a pipe that wakes the poll, followed by a join.
 */
#include "support/http_test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace j36test {

namespace {

using SteadyClock = std::chrono::steady_clock;

const char* reasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

// Returns a listening socket, or -1 with portOut untouched. Binding port 0 lets the kernel pick a
// free port, so the number has to be read back with getsockname.
int listenLoopback(int* portOut) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    *portOut = ntohs(addr.sin_port);
    return fd;
}

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

// The mutex guards routes, requests and silent. The port, the pipe and the deadline are set before
// the thread starts, so the thread reads them without the lock.
struct HttpTestServer::State {
    mutable std::mutex mutex;
    std::map<std::string, Route> routes;
    std::vector<std::string> requests;
    bool silent = false;

    int listenFd = -1;
    int port = 0;
    int wakePipe[2] = {-1, -1};
    // Atomic because stop() sets it on the test's thread while run() reads it without the mutex.
    std::atomic<bool> stopping{false};
    std::thread thread;
    SteadyClock::time_point deadline;

    struct Conn {
        int fd;
        std::string in;
        std::string out;
        std::size_t sent = 0;
        bool answered = false;  // request parsed and answer decided
        // Copied from the server's flag when the request arrives, so turning silent mode off later
        // does not wake a connection that is already being ignored.
        bool silent = false;
        bool finished = false;  // answer sent, write side shut; waiting for the client to close
        SteadyClock::time_point sendAt;
    };

    void run();
    void decide(Conn& c);
};

// Does nothing until the blank line that ends the headers has arrived, so it can be called after
// every read. After that it runs no more for this connection, since answered is set.
void HttpTestServer::State::decide(Conn& c) {
    auto end = c.in.find("\r\n\r\n");
    if (end == std::string::npos) return;
    c.answered = true;
    // Request line: METHOD SP TARGET SP VERSION
    std::string line = c.in.substr(0, c.in.find("\r\n"));
    std::string path = "/";
    auto sp1 = line.find(' ');
    if (sp1 != std::string::npos) {
        auto sp2 = line.find(' ', sp1 + 1);
        // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so this takes 6 characters from
        // index 4, "/a?x=1", and the query cut below leaves "/a".
        path = line.substr(sp1 + 1, sp2 == std::string::npos ? std::string::npos : sp2 - sp1 - 1);
    }
    if (auto q = path.find('?'); q != std::string::npos) path.resize(q);

    Route r{404, "not found", "text/plain", 0, {}};
    {
        std::lock_guard lock(mutex);
        // Logged before the silent check and the route lookup, so ignored and unknown paths are
        // counted too.
        requests.push_back(path);
        if (silent) {
            c.silent = true;
            return;
        }
        if (auto it = routes.find(path); it != routes.end()) r = it->second;
    }
    c.out = "HTTP/1.1 " + std::to_string(r.status) + " " + reasonPhrase(r.status) + "\r\n" +
            "Content-Type: " + r.contentType + "\r\n" + "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    for (auto& [name, value] : r.headers) c.out += name + ": " + value + "\r\n";
    c.out += "Connection: close\r\n\r\n";
    // Content-Length above was taken from the full body: with 10 bytes and cutAfterBytes 4, the
    // client is told 10 and receives 4.
    c.out += r.cutAfterBytes < 0 ? r.body : r.body.substr(0, std::size_t(r.cutAfterBytes));
    c.sendAt = SteadyClock::now() + std::chrono::milliseconds(r.delayMs);
}

void HttpTestServer::State::run() {
    std::vector<Conn> conns;
    char buf[4096];
    while (!stopping.load() && SteadyClock::now() < deadline) {
        std::vector<pollfd> fds;
        fds.push_back({listenFd, POLLIN, 0});
        fds.push_back({wakePipe[0], POLLIN, 0});
        auto now = SteadyClock::now();
        for (auto& c : conns) {
            short ev = POLLIN;
            // POLLOUT is asked for only once the answer is due. An idle socket is nearly always
            // writable, so asking earlier would make poll return at once, round after round, for
            // the whole delay.
            if (c.answered && !c.silent && !c.finished && now >= c.sendAt) ev |= POLLOUT;
            fds.push_back({c.fd, ev, 0});
        }
        // Short waits keep delayed answers and the deadline on time without spinning.
        ::poll(fds.data(), nfds_t(fds.size()), 20);

        if (fds[1].revents & POLLIN) break;

        const std::size_t polled = conns.size();  // a connection accepted below is polled next round
        for (std::size_t i = 0; i < polled; ++i) {
            Conn& c = conns[i];
            // Entries 0 and 1 are the listener and the wake pipe, so connection i sits at i + 2.
            // This holds only while conns keeps its order, which is why erasing and accepting wait
            // until after the loop.
            const pollfd& p = fds[i + 2];
            bool close = false;
            if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
                ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
                if (n > 0) {
                    // Bytes that arrive after the request was decided are read and dropped. Left
                    // unread, they would keep poll returning immediately.
                    if (!c.answered) {
                        c.in.append(buf, std::size_t(n));
                        decide(c);
                    }
                } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                    close = true;  // the client gave up or went away
                }
            }
            if (!close && (p.revents & POLLOUT)) {
                ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
                // A send may take only part of the answer. The sent offset lets the next round
                // continue from there.
                if (n > 0) c.sent += std::size_t(n);
                else if (errno != EAGAIN && errno != EWOULDBLOCK) close = true;
                if (c.sent == c.out.size()) {
                    // Half-close so the client reads everything before we drop the socket.
                    ::shutdown(c.fd, SHUT_WR);
                    c.finished = true;
                }
            }
            if (close) {
                ::close(c.fd);
                c.fd = -1;
            }
        }
        std::erase_if(conns, [](const Conn& c) { return c.fd < 0; });
        if (fds[0].revents & POLLIN) {
            // Takes one connection per round; others waiting keep the listener readable, so the
            // next poll returns at once.
            int cfd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (cfd >= 0) conns.push_back({cfd, {}, {}, 0, false, false, false, {}});
        }
    }
    for (auto& c : conns) ::close(c.fd);
    ::close(listenFd);
    listenFd = -1;
}

HttpTestServer::HttpTestServer(double lifetimeSeconds) : state_(std::make_shared<State>()) {
    State& s = *state_;
    s.listenFd = listenLoopback(&s.port);
    if (s.listenFd < 0) return;
    // A client can vanish between poll and accept; on a blocking listener, accept would then hang
    // the whole loop.
    setNonBlocking(s.listenFd);
    if (::pipe2(s.wakePipe, O_CLOEXEC) != 0) {
        ::close(s.listenFd);
        s.listenFd = -1;
        s.port = 0;
        return;
    }
    s.deadline = SteadyClock::now() + std::chrono::milliseconds(long(lifetimeSeconds * 1000));
    // The thread holds its own reference to the state, so the state outlives its last use in
    // run().
    s.thread = std::thread([st = state_] { st->run(); });
}

HttpTestServer::~HttpTestServer() {
    // Must come before the pipe is closed, because the thread polls the read end until it is
    // joined.
    stop();
    if (state_->wakePipe[0] >= 0) ::close(state_->wakePipe[0]);
    if (state_->wakePipe[1] >= 0) ::close(state_->wakePipe[1]);
}

// Tells whether start-up worked, not whether the thread still runs: the port stays set after
// stop() or the deadline.
bool HttpTestServer::ok() const { return state_->port != 0; }
int HttpTestServer::port() const { return state_->port; }

std::string HttpTestServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(state_->port) + path;
}

void HttpTestServer::serve(const std::string& path, int status, std::string body, int delayMs) {
    serve(path, Route{status, std::move(body), "application/json", delayMs, {}});
}

void HttpTestServer::redirect(const std::string& path, const std::string& location, int status) {
    serve(path, Route{status, "", "text/plain", 0, {{"Location", location}}});
}

void HttpTestServer::serve(const std::string& path, Route route) {
    std::lock_guard lock(state_->mutex);
    state_->routes[path] = std::move(route);
}

void HttpTestServer::setSilent(bool silent) {
    std::lock_guard lock(state_->mutex);
    state_->silent = silent;
}

std::vector<std::string> HttpTestServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

int HttpTestServer::requestCount(const std::string& path) const {
    std::lock_guard lock(state_->mutex);
    int n = 0;
    for (auto& p : state_->requests) n += p == path;
    return n;
}

void HttpTestServer::stop() {
    State& s = *state_;
    // Not joinable means the start failed or an earlier stop() already joined. A thread that ended
    // at its deadline is still joinable and is joined here.
    if (!s.thread.joinable()) return;
    s.stopping = true;
    char b = 1;
    // Wakes poll right away instead of after its 20 ms timeout.
    [[maybe_unused]] auto w = ::write(s.wakePipe[1], &b, 1);
    s.thread.join();
}

int HttpTestServer::closedPort() {
    int port = 0;
    int fd = listenLoopback(&port);
    if (fd < 0) return 1;  // port 1 on loopback: nothing listens there on these machines
    ::close(fd);
    return port;
}

}  // namespace j36test
