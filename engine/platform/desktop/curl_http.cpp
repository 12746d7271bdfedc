#include "engine/platform/desktop/curl_http.h"

#include <curl/curl.h>
#include <strings.h>

#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/log.h"

namespace eng {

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
    char errbuf[CURL_ERROR_SIZE] = {};
};

namespace {

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) log::error("HTTP: curl_global_init failed");
    });
}

}  // namespace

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

CurlHttp::CurlHttp(HttpLimits limits) : limits_(limits) {
    globalInit();
    multi_ = curl_multi_init();
    if (!multi_) log::error("HTTP: cannot create the transfer queue; every request will fail");
}

CurlHttp::~CurlHttp() {
    CURLM* m = static_cast<CURLM*>(multi_);
    for (auto& t : transfers_) {
        if (t->added) curl_multi_remove_handle(m, t->easy);
        if (t->easy) curl_easy_cleanup(t->easy);
    }
    transfers_.clear();
    if (m) curl_multi_cleanup(m);
}

void CurlHttp::get(const std::string& url, Callback cb) {
    auto t = std::make_unique<Transfer>();
    t->cb = std::move(cb);
    t->cap = limits_.maxBodyBytes;
    CURLM* m = static_cast<CURLM*>(multi_);
    t->easy = m ? curl_easy_init() : nullptr;
    if (!t->easy) {
        // Reported on the next poll, like every other outcome: callers never see a callback inside get().
        t->done = true;
        t->earlyError = "cannot start a request for " + url;
        transfers_.push_back(std::move(t));
        return;
    }
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, limits_.totalTimeoutMs);
    // Lets a server's announced length fail early; the write callback covers the rest.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits_.maxBodyBytes));
    curl_easy_setopt(e, CURLOPT_USERAGENT, "jigsaw36/" J36_VERSION);
    if (curl_multi_add_handle(m, e) != CURLM_OK) {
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
    if (m) {
        int running = 0;
        curl_multi_perform(m, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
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
        if (!t.earlyError.empty()) {
            r.error = t.earlyError;
        } else {
            long status = 0;
            curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
            const char* scheme = nullptr;
            curl_easy_getinfo(t.easy, CURLINFO_SCHEME, &scheme);
            r.status = status;
            const char* effective = nullptr;
            if (curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
                r.url = effective;
            if (t.code == CURLE_OK) {
                r.ok = true;
                if (scheme && strcasecmp(scheme, "file") == 0) r.status = 200;  // curl reports 0 for files
                r.body = std::move(t.body);
                if (r.status >= 400) r.error = "HTTP " + std::to_string(r.status);
            } else if (t.overCap || t.code == CURLE_FILESIZE_EXCEEDED) {
                r.error = "body over " + std::to_string(t.cap) + " bytes";
            } else {
                r.error = t.errbuf[0] ? std::string(t.errbuf) : std::string(curl_easy_strerror(t.code));
            }
        }
        if (t.added) curl_multi_remove_handle(m, t.easy);
        if (t.easy) curl_easy_cleanup(t.easy);
        finished.emplace_back(std::move(t.cb), std::move(r));
        it = transfers_.erase(it);
    }
    // Last, and nothing of *this is touched afterwards: a callback may start requests or even replace the client.
    for (auto& [cb, r] : finished)
        if (cb) cb(r);
}

}  // namespace eng
