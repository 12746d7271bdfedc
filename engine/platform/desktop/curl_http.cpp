#include "engine/platform/desktop/curl_http.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/desktop/shared_library.h"

namespace eng {

namespace {

// The functions of libcurl this client calls: the library (with TLS, name
// services and their own libraries) is opened on a worker when the first
// client is made, not when the program starts.
#define J36_CURL_FUNCTIONS(F)                     \
    F(globalInit, curl_global_init)               \
    F(urlNew, curl_url)                           \
    F(urlSet, curl_url_set)                       \
    F(urlGet, curl_url_get)                       \
    F(urlCleanup, curl_url_cleanup)               \
    F(free, curl_free)                            \
    F(multiInit, curl_multi_init)                 \
    F(multiAddHandle, curl_multi_add_handle)      \
    F(multiRemoveHandle, curl_multi_remove_handle) \
    F(multiPerform, curl_multi_perform)           \
    F(multiInfoRead, curl_multi_info_read)        \
    F(multiCleanup, curl_multi_cleanup)           \
    F(easyInit, curl_easy_init)                   \
    F(easySetopt, curl_easy_setopt)               \
    F(easyGetinfo, curl_easy_getinfo)             \
    F(easyStrerror, curl_easy_strerror)           \
    F(easyCleanup, curl_easy_cleanup)

struct CurlApi {
    J36_CURL_FUNCTIONS(J36_LIBRARY_FIELD)
};
#define J36_CURL_SYMBOL(member, symbol) J36_LIBRARY_SYMBOL(CurlApi, member, symbol)

/// libcurl, opened and set up once for the whole process; nullptr (after one
/// log line) when it is not installed: every request then fails, as offline.
const CurlApi* openCurl() {
    static const CurlApi* api = [] () -> const CurlApi* {
        static CurlApi table;
        std::string why;
        if (!openLibrary(J36_CURL_SONAME, {J36_CURL_FUNCTIONS(J36_CURL_SYMBOL)}, &table, sizeof table, why)) {
            log::error("HTTP is off, the game plays offline: " + why);
            return nullptr;
        }
        if (table.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) log::error("HTTP: curl_global_init failed");
        return &table;
    }();
    return api;
}

/// The opening, started on a worker by the first client and shared by every later one.
std::shared_future<const CurlApi*> curlOpening() {
    static const std::shared_future<const CurlApi*> opening = std::async(std::launch::async, openCurl).share();
    return opening;
}

/// The redirect rule's state for one transfer: whether the first answer has
/// come (connections after it are redirects), whether the request began at an
/// internal address, and the address refused, if one was.
struct RedirectGuard {
    std::function<bool(const std::string&, int)> isInternal;
    bool answered = false;
    bool startedInternal = false;
    std::string refused;
};

}  // namespace

struct CurlHttp::Transfer {
    CURL* easy = nullptr;
    Callback cb;
    std::string body;
    std::size_t cap = 0;
    bool overCap = false;
    bool done = false;
    bool added = false;  // on the multi handle
    CURLcode code = CURLE_OK;
    std::string earlyError;  // set when the transfer could not even be started
    std::optional<HttpResult> local;  // a file:// document, read when it was asked for
    RedirectGuard guard;
    char errbuf[CURL_ERROR_SIZE] = {};
};

namespace {

bool internalV4(std::uint32_t a) {  // host byte order
    const auto in = [a](std::uint32_t net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); };
    return in(0x00000000, 8)      // "this network"
           || in(0x0a000000, 8)   // 10/8
           || in(0x64400000, 10)  // 100.64/10, the carrier's shared space
           || in(0x7f000000, 8)   // loopback
           || in(0xa9fe0000, 16)  // link-local (cloud metadata services live here)
           || in(0xac100000, 12)  // 172.16/12
           || in(0xc0a80000, 16)  // 192.168/16
           || a == 0xffffffffu;
}

bool internalV6(const unsigned char* b) {
    static const unsigned char kZero[16] = {};
    if (std::memcmp(b, kZero, 15) == 0 && (b[15] == 0 || b[15] == 1)) return true;  // :: and ::1
    if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) return true;                        // fe80::/10 link-local
    if (b[0] == 0xfe && (b[1] & 0xc0) == 0xc0) return true;                        // fec0::/10 old site-local
    if ((b[0] & 0xfe) == 0xfc) return true;                                        // fc00::/7 unique local
    static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(b, kMapped, 12) == 0)  // ::ffff:a.b.c.d
        return internalV4((std::uint32_t(b[12]) << 24) | (std::uint32_t(b[13]) << 16) | (std::uint32_t(b[14]) << 8) | b[15]);
    return false;
}

/// The address as text and its port; false for a family that is not IP.
bool addressText(const sockaddr* sa, std::string& ip, int& port) {
    char buf[INET6_ADDRSTRLEN] = {};
    if (sa->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(sa);
        inet_ntop(AF_INET, &v4->sin_addr, buf, sizeof buf);
        port = ntohs(v4->sin_port);
    } else if (sa->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(sa);
        inet_ntop(AF_INET6, &v6->sin6_addr, buf, sizeof buf);
        port = ntohs(v6->sin6_port);
    } else {
        return false;
    }
    ip = buf;
    return true;
}

/// Every connection a transfer opens passes here first: a redirect from a
/// public start to an internal address gets no socket at all.
curl_socket_t openSocket(void* user, curlsocktype, curl_sockaddr* address) {
    auto* g = static_cast<RedirectGuard*>(user);
    std::string ip;
    int port = 0;
    bool internal = true;  // what cannot be read is not trusted to be public
    if (addressText(&address->addr, ip, port)) internal = g->isInternal ? g->isInternal(ip, port) : isInternalAddress(ip);
    if (!g->answered) {
        g->startedInternal = g->startedInternal || internal;
    } else if (internal && !g->startedInternal) {
        g->refused = ip.empty() ? std::string("an unknown address") : ip;
        return CURL_SOCKET_BAD;
    }
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

std::size_t onHeader(char*, std::size_t size, std::size_t count, void* user) {
    static_cast<RedirectGuard*>(user)->answered = true;
    return size * count;
}

/// A file:// address taken apart by curl's own parser: its host and its decoded path.
bool fileAddressByCurl(const CurlApi* curl, const std::string& url, std::string& host, std::string& file) {
    CURLU* u = curl->urlNew();
    char* h = nullptr;
    char* path = nullptr;
    const bool parsed = u && curl->urlSet(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
                        curl->urlGet(u, CURLUPART_PATH, &path, CURLU_URLDECODE) == CURLUE_OK;
    if (parsed) curl->urlGet(u, CURLUPART_HOST, &h, 0);
    file = parsed && path ? path : "";
    host = h ? h : "";
    curl->free(h);
    curl->free(path);
    curl->urlCleanup(u);
    return parsed;
}

/// The same without libcurl (the game's own documents are still read):
/// file://[host]/path, the query and fragment dropped, %XX decoded.
bool fileAddressByHand(const std::string& url, std::string& host, std::string& file) {
    if (url.size() < 7 || strncasecmp(url.c_str(), "file://", 7) != 0) return false;
    const std::size_t slash = url.find('/', 7);
    if (slash == std::string::npos) return false;
    host = url.substr(7, slash - 7);
    const std::string path = url.substr(slash, url.find_first_of("?#", slash) - slash);
    const auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    file.clear();
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 2 < path.size() && hex(path[i + 1]) >= 0 && hex(path[i + 2]) >= 0) {
            file += char(hex(path[i + 1]) * 16 + hex(path[i + 2]));
            i += 2;
        } else {
            file += path[i];
        }
    }
    return true;
}

/// file:// read here rather than by curl: only a regular file, opened so that
/// a pipe or a device cannot hold the main thread, and at most `cap` bytes.
HttpResult readLocalDocument(const CurlApi* curl, const std::string& url, std::size_t cap) {
    HttpResult r;
    std::string host, file;
    const bool parsed = curl ? fileAddressByCurl(curl, url, host, file) : fileAddressByHand(url, host, file);
    const bool localHost = host.empty() || strcasecmp(host.c_str(), "localhost") == 0;
    if (!parsed || file.empty() || file.find('\0') != std::string::npos) {
        r.error = "not a readable file address";
        return r;
    }
    if (!localHost) {
        r.error = "a file address must name this machine";
        return r;
    }
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        r.error = "cannot open " + file + ": " + std::strerror(errno);
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        r.error = file + " is not a regular file";
        return r;
    }
    std::string body;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            r.error = "cannot read " + file + ": " + std::strerror(errno);
            ::close(fd);
            return r;
        }
        if (n == 0) break;
        if (body.size() + std::size_t(n) > cap) {
            ::close(fd);
            r.error = "body over " + std::to_string(cap) + " bytes";
            return r;
        }
        body.append(buf, std::size_t(n));
    }
    ::close(fd);
    r.ok = true;
    r.status = 200;
    r.body = std::move(body);
    return r;
}

}  // namespace

bool isInternalAddress(const std::string& ip) {
    in_addr v4{};
    if (inet_pton(AF_INET, ip.c_str(), &v4) == 1) return internalV4(ntohl(v4.s_addr));
    in6_addr v6{};
    if (inet_pton(AF_INET6, ip.c_str(), &v6) == 1) return internalV6(v6.s6_addr);
    return false;
}

// curl calls this from inside curl_multi_perform() for each chunk. With a cap of 100 and 90 bytes
// held, a chunk of 10 still fits, while 11 aborts and none of that chunk is kept. overCap lets
// poll() tell this abort from other write errors.
std::size_t CurlHttp::onWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // file:// ignores CURLOPT_MAXFILESIZE, and a server may send no length: the cap lives here.
    if (t->body.size() + n > t->cap) {
        t->overCap = true;
        return 0;  // anything short of n aborts the transfer
    }
    t->body.append(data, n);
    return n;
}

namespace {

/// The table once the worker has opened the library (waiting for it, if it has not yet).
const CurlApi* curl() { return curlOpening().get(); }

}  // namespace

CurlHttp::CurlHttp(HttpLimits limits) : limits_(limits) {
    curlOpening();  // the library opens meanwhile; the first request waits for it only if it comes first
}

void* CurlHttp::queue() {
    if (!multiTried_) {
        multiTried_ = true;
        if (const CurlApi* c = curl()) {
            multi_ = c->multiInit();
            if (!multi_) log::error("HTTP: cannot create the transfer queue; every request will fail");
        }
    }
    return multi_;
}

CurlHttp::~CurlHttp() {
    if (!multiTried_ && transfers_.empty()) return;  // never used: nothing of the library's to let go
    const CurlApi* c = curl();
    if (!c) return;
    CURLM* m = static_cast<CURLM*>(multi_);
    for (auto& t : transfers_) {
        if (t->added) c->multiRemoveHandle(m, t->easy);
        if (t->easy) c->easyCleanup(t->easy);
    }
    transfers_.clear();
    if (m) c->multiCleanup(m);
}

void CurlHttp::get(const std::string& url, Callback cb) {
    auto t = std::make_unique<Transfer>();
    t->cb = std::move(cb);
    t->cap = limits_.maxBodyBytes;
    if (url.size() >= 5 && strncasecmp(url.c_str(), "file:", 5) == 0) {
        t->done = true;  // answered on the next poll, like every other request
        t->local = readLocalDocument(curl(), url, t->cap);
        transfers_.push_back(std::move(t));
        return;
    }
    t->guard.isInternal = limits_.isInternal;
    CURLM* m = static_cast<CURLM*>(queue());
    const CurlApi* c = curl();
    t->easy = m ? c->easyInit() : nullptr;
    if (!t->easy) {
        // Reported on the next poll, like every other outcome: callers never see a callback inside get().
        t->done = true;
        t->earlyError = "cannot start a request for " + url;
        transfers_.push_back(std::move(t));
        return;
    }
    CURL* e = t->easy;
    c->easySetopt(e, CURLOPT_URL, url.c_str());
    c->easySetopt(e, CURLOPT_PRIVATE, t.get());
    c->easySetopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
    c->easySetopt(e, CURLOPT_WRITEFUNCTION, &onWrite);
    c->easySetopt(e, CURLOPT_WRITEDATA, t.get());
    c->easySetopt(e, CURLOPT_NOSIGNAL, 1L);
    c->easySetopt(e, CURLOPT_HTTPGET, 1L);
    c->easySetopt(e, CURLOPT_PROTOCOLS_STR, "http,https");  // files are read above
    c->easySetopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    c->easySetopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    c->easySetopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    c->easySetopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    c->easySetopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    c->easySetopt(e, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectTimeoutMs);
    c->easySetopt(e, CURLOPT_TIMEOUT_MS, limits_.totalTimeoutMs);
    // Lets a server's announced length fail early; the write callback covers the rest.
    c->easySetopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits_.maxBodyBytes));
    c->easySetopt(e, CURLOPT_USERAGENT, "jigsaw36/" J36_VERSION);
    c->easySetopt(e, CURLOPT_HEADERFUNCTION, &onHeader);
    c->easySetopt(e, CURLOPT_HEADERDATA, &t->guard);
    c->easySetopt(e, CURLOPT_OPENSOCKETFUNCTION, &openSocket);
    c->easySetopt(e, CURLOPT_OPENSOCKETDATA, &t->guard);
    if (c->multiAddHandle(m, e) != CURLM_OK) {
        t->done = true;
        t->earlyError = "cannot queue a request for " + url;
    } else {
        t->added = true;
    }
    transfers_.push_back(std::move(t));
}

void CurlHttp::poll() {
    if (transfers_.empty()) return;
    CURLM* m = static_cast<CURLM*>(multi_);
    const CurlApi* c = m ? curl() : nullptr;
    if (m) {
        int running = 0;
        c->multiPerform(m, &running);
        int left = 0;
        while (CURLMsg* msg = c->multiInfoRead(m, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            c->easyGetinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
            if (!t) continue;
            t->code = msg->data.result;
            t->done = true;
        }
    }

    std::vector<std::pair<Callback, HttpResult>> finished;
    for (auto it = transfers_.begin(); it != transfers_.end();) {
        Transfer& t = **it;
        if (!t.done) {
            ++it;
            continue;
        }
        HttpResult r;
        if (t.local) {
            r = std::move(*t.local);
        } else if (!t.earlyError.empty()) {
            r.error = t.earlyError;
        } else if (!t.guard.refused.empty()) {
            r.error = "redirect to " + t.guard.refused + " refused: an address on this machine or a private network";
        } else {
            long status = 0;
            c->easyGetinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
            r.status = status;
            const char* effective = nullptr;
            if (c->easyGetinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
                r.url = effective;
            if (t.code == CURLE_OK) {
                r.ok = true;
                r.body = std::move(t.body);
                if (r.status >= 400) r.error = "HTTP " + std::to_string(r.status);
            } else if (t.overCap || t.code == CURLE_FILESIZE_EXCEEDED) {
                r.error = "body over " + std::to_string(t.cap) + " bytes";
            } else {
                r.error = t.errbuf[0] ? std::string(t.errbuf) : std::string(c->easyStrerror(t.code));
            }
        }
        if (t.added) c->multiRemoveHandle(m, t.easy);
        if (t.easy) c->easyCleanup(t.easy);
        finished.emplace_back(std::move(t.cb), std::move(r));
        it = transfers_.erase(it);
    }
    // Last, and nothing of *this is touched afterwards: a callback may start requests or even replace the client.
    for (auto& [cb, r] : finished)
        if (cb) cb(r);
}

}  // namespace eng
