#include "engine/platform/web/web_http.h"

#include <emscripten/fetch.h>

#include <cstring>
#include <string>
#include <utility>

namespace eng {

namespace {

bool allowedUrl(const std::string& url) {
    if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) return true;
    // Relative to the page: no scheme before the first '/', '?' or '#'.
    const std::size_t colon = url.find(':');
    return !url.empty() && (colon == std::string::npos || url.find_first_of("/?#") < colon);
}

WebHttp::Transfer* transferOf(emscripten_fetch_t* f) { return static_cast<WebHttp::Transfer*>(f->userData); }

void finish(emscripten_fetch_t* f, std::size_t cap) {
    WebHttp::Transfer* t = transferOf(f);
    if (t && t->owner) {
        HttpResult& r = t->result;
        r.status = f->status;
        if (f->status == 0) {
            r.ok = false;
            // The browser tells a script no more than this (network error, time-out, refused by CORS).
            r.error = "network error or time-out";
        } else if (std::size_t(f->numBytes) > cap) {
            r.ok = false;
            r.error = "body over " + std::to_string(cap) + " bytes";
        } else {
            r.ok = true;
            r.body.assign(f->data, std::size_t(f->numBytes));
            if (r.status >= 400) r.error = "HTTP " + std::to_string(r.status);
        }
        t->done = true;
    }
    emscripten_fetch_close(f);
}

struct FetchData {
    std::shared_ptr<WebHttp::Transfer> transfer;
    std::size_t cap;
};

void onDone(emscripten_fetch_t* f) {
    auto* d = static_cast<FetchData*>(f->userData);
    f->userData = d->transfer.get();
    finish(f, d->cap);
    delete d;
}

void onProgress(emscripten_fetch_t* f) {
    // A body over the cap stops as soon as the bytes say so.
    auto* d = static_cast<FetchData*>(f->userData);
    if (f->totalBytes > d->cap || f->dataOffset + f->numBytes > d->cap) {
        if (d->transfer->owner) {
            d->transfer->result.ok = false;
            d->transfer->result.status = f->status;
            d->transfer->result.error = "body over " + std::to_string(d->cap) + " bytes";
            d->transfer->done = true;
        }
        d->transfer->owner = nullptr;  // the result stands: the rest of the body is ignored
    }
}

}  // namespace

WebHttp::WebHttp(HttpLimits limits) : limits_(limits) {}

WebHttp::~WebHttp() {
    // Transfers may finish after the client is gone: they find no owner and only clean up.
    for (auto& t : transfers_) t->owner = nullptr;
}

int WebHttp::pending() const { return int(transfers_.size()); }

void WebHttp::get(const std::string& url, Callback cb) {
    auto t = std::make_shared<Transfer>();
    t->owner = this;
    t->cb = std::move(cb);
    transfers_.push_back(t);
    if (!allowedUrl(url)) {
        t->result.error = "unsupported address " + url;
        t->done = true;  // reported on the next poll, like every other outcome
        return;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = unsigned(limits_.totalTimeoutMs > 0 ? limits_.totalTimeoutMs : 0);
    attr.onsuccess = onDone;
    attr.onerror = onDone;
    attr.onprogress = onProgress;
    attr.userData = new FetchData{t, limits_.maxBodyBytes};
    emscripten_fetch(&attr, url.c_str());
}

void WebHttp::poll() {
    std::vector<std::shared_ptr<Transfer>> finished;
    for (auto it = transfers_.begin(); it != transfers_.end();) {
        if ((*it)->done) {
            finished.push_back(*it);
            it = transfers_.erase(it);
        } else {
            ++it;
        }
    }
    // Callbacks run after the bookkeeping: one may start new requests.
    for (auto& t : finished) {
        t->owner = nullptr;
        if (t->cb) t->cb(t->result);
    }
}

}  // namespace eng
