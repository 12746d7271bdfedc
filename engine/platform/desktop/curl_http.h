#pragma once
// HTTP client on libcurl's multi interface.
//
//   engine.setHttp(std::make_unique<eng::CurlHttp>());
//   engine.http().get(url, [](const eng::HttpResult& r) { ... });
//
// get() only queues the transfer; poll() (once a frame, from the engine) moves
// every transfer on by one non-blocking step and runs the callbacks of the
// finished ones, on the main thread, after the transfer is removed (a callback
// may start new requests). Accepted: http://, https:// and file:// (a
// regular file answers status 200; it is read by this client, not by curl,
// so that a pipe or a device is refused instead of blocking the frame loop).
// Redirects are followed up to 3 times, to http:// and https:// only: a
// server must not point us at a local file; nor, when the request began at a
// public address, at an internal one (every connection is checked before it
// is opened, so a name that resolves inside is caught as well).
// Certificates are checked. Limits: connect time-out, total time-out (a
// server that accepts and never answers ends here), and a body cap enforced
// while the bytes arrive (error "body over <N> bytes"). Failures give ok=false
// with curl's own error text; a status >= 400 is a completed transfer with
// error "HTTP <status>". Destroying the client cancels pending transfers
// without calling their callbacks. Main thread only.
//
// libcurl itself is opened on a worker when the first client is made (see
// shared_library.h); without it every request fails, as when offline.
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "engine/net/http.h"

namespace eng {

/// Loopback, link-local, private and "this network" addresses, IPv4 or IPv6
/// (mapped IPv4 included), given as text; false for anything else.
bool isInternalAddress(const std::string& ip);

class CurlHttp : public Http {
public:
    explicit CurlHttp(HttpLimits limits = {});
    ~CurlHttp() override;
    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    void get(const std::string& url, Callback cb) override;
    void poll() override;
    int pending() const override { return int(transfers_.size()); }
    const HttpLimits& limits() const { return limits_; }

    static constexpr long kMaxRedirects = 3;

private:
    struct Transfer;
    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* transfer);
    /// The transfer queue, made at the first request; nullptr when it cannot be.
    void* queue();
    HttpLimits limits_;
    void* multi_ = nullptr;  // CURLM*
    bool multiTried_ = false;
    std::list<std::unique_ptr<Transfer>> transfers_;
};

}  // namespace eng
