#pragma once
// HTTP GET with a callback on the main thread.
// get() never blocks; poll() is called once per frame by the engine and runs
// the callbacks of finished transfers. http(s):// and file:// are accepted.
// A file:// address is read only when it names a regular file (never a pipe
// or a device, which could hold the caller up for good). A redirect from a
// public address to an internal one (loopback, link-local such as a cloud's
// metadata service, private) is refused; a request that began at an internal
// address may be sent on anywhere.
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace eng {

struct HttpResult {
    bool ok = false;        ///< transfer completed (any status); false on network error, time-out, cap
    long status = 0;        ///< HTTP status (200 for a readable file://)
    std::string body;
    std::string error;      ///< human-readable reason when !ok, or "HTTP <status>" for status >= 400
    std::string url;        ///< the address that answered, after any redirects (empty when not known)
    bool success() const { return ok && status >= 200 && status < 300; }
};

struct HttpLimits {
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 10000;
    std::size_t maxBodyBytes = 256 * 1024;
    /// Which connected addresses count as on this machine or its network
    /// (loopback, link-local, private), for the redirect rule; empty: the
    /// platform's own reading of the address. Given the address as text and the port.
    std::function<bool(const std::string& ip, int port)> isInternal;
};

class Http {
public:
    using Callback = std::function<void(const HttpResult&)>;
    virtual ~Http() = default;
    virtual void get(const std::string& url, Callback cb) = 0;
    virtual void poll() {}
    virtual int pending() const { return 0; }
};

/// Answers every request with a failure on the next poll (the engine's default).
class NullHttp : public Http {
public:
    void get(const std::string& url, Callback cb) override;
    void poll() override;
    int pending() const override { return int(queue_.size()); }

private:
    std::vector<std::pair<std::string, Callback>> queue_;
};

}  // namespace eng
