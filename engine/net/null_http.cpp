/*
 * Holds requests until poll() fails them in arrival order.
 */
#include "engine/net/http.h"

namespace eng {

void NullHttp::get(const std::string& url, Callback cb) { queue_.emplace_back(url, std::move(cb)); }

void NullHttp::poll() {
    // Detached first so a callback can call get() mid-loop; that request waits for the next poll.
    auto q = std::move(queue_);
    queue_.clear();
    for (auto& [url, cb] : q) {
        HttpResult r;
        r.error = "no network service for " + url;
        if (cb) cb(r);
    }
}

}  // namespace eng
