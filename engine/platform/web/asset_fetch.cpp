#include "engine/platform/web/asset_fetch.h"

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/web/picture_browser.h"

namespace eng {

namespace {

namespace fs = std::filesystem;

/// The download is over (and, for a picture, its decode): the completions
/// run from the next poll(), and the page may run that frame at once.
void settle(WebAssetFetch::Download* d, bool ok) {
    d->ok = ok;
    d->finished = true;
    // The hook may run a frame, whose poll() frees d: nothing of d after this.
    WebAssetFetch* owner = d->owner;
    const std::string path = d->path;
    if (owner->onArrival) owner->onArrival(path);
}

/// A picture's bytes go to the browser's decoder before anyone is told.
void decodeThenSettle(WebAssetFetch::Download* d, const std::uint8_t* bytes, std::size_t size) {
    webpicture::decode(d->path, bytes, size, [d](bool ok) { settle(d, ok); });
}

/// A download's bytes (HTTP status, 0 for a network error) become the file;
/// false with an error line when they cannot.
bool keep(const std::string& path, int status, const char* data, std::size_t size) {
    if (status < 200 || status >= 300) {
        log::error("Cannot download " + path + (status ? ": HTTP " + std::to_string(status) : ": network error"));
        return false;
    }
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    // Written next to its name and moved into place: a reader never sees half a file.
    const std::string tmp = path + ".part";
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(data, std::streamsize(size));
    out.close();
    if (out) fs::rename(tmp, path, ec);
    if (out && !ec) return true;
    log::error("Cannot store the downloaded " + path);
    return false;
}

void onFetched(emscripten_fetch_t* f) {
    auto* d = static_cast<WebAssetFetch::Download*>(f->userData);
    d->ok = keep(d->path, f->status, f->data, std::size_t(f->numBytes));
    if (d->ok && webpicture::isPicture(d->path)) {
        // The bytes are copied on their way to the decoder, before they are freed.
        decodeThenSettle(d, reinterpret_cast<const std::uint8_t*>(f->data), std::size_t(f->numBytes));
        emscripten_fetch_close(f);
        return;
    }
    const bool ok = d->ok;
    emscripten_fetch_close(f);
    settle(d, ok);
}

}  // namespace

WebAssetFetch::WebAssetFetch(const std::string& listPath) {
    std::ifstream in(listPath);
    std::string path;
    int made = 0;
    while (std::getline(in, path)) {
        if (path.empty() || path[0] != '/') continue;
        // The page brings the file's first bytes (its header); the rest comes with fetch().
        remote_.insert(path);
        ++made;
    }
    log::info("Assets fetched when needed: " + std::to_string(made));
}

bool WebAssetFetch::ready(const std::string& path) const {
    if (remote_.count(path)) return false;
    // A picture is ready once the browser has decoded it.
    if (webpicture::isPicture(path)) return webpicture::held(path);
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

void WebAssetFetch::fetch(const std::string& path, Done done) {
    requested_[path] = emscripten_get_now();
    if (ready(path)) {
        if (done) done(true);
        return;
    }
    if (auto it = downloads_.find(path); it != downloads_.end()) {
        it->second->waiting.push_back(std::move(done));
        return;
    }
    start(path, std::move(done));
}

void WebAssetFetch::prefetch(const std::string& path) {
    if (!ready(path) && !downloads_.count(path)) start(path, {});
}

void WebAssetFetch::start(const std::string& path, Done done) {
    auto* d = new Download;  // freed by poll() once finished
    d->owner = this;
    d->path = path;
    d->waiting.push_back(std::move(done));
    downloads_.emplace(path, d);
    std::error_code ec;
    if (!remote_.count(path) && webpicture::isPicture(path) && fs::is_regular_file(path, ec)) {
        // Here whole already (its pixels were handed out before): decoded again from the file.
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        decodeThenSettle(d, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        return;
    }
    std::string url = path;
    while (!url.empty() && url.front() == '/') url.erase(0, 1);
    // A picture is downloaded by the decoder's worker, which decodes it as soon as it lands.
    if (webpicture::isPicture(path) &&
        webpicture::fetchAndDecode(
            path, url, [path](int status, const std::uint8_t* b, std::size_t n) { return keep(path, status, reinterpret_cast<const char*>(b), n); },
            [d](bool ok) { settle(d, ok); }))
        return;
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = 30000;
    attr.onsuccess = onFetched;
    attr.onerror = onFetched;
    attr.userData = d;
    emscripten_fetch(&attr, url.c_str());
}

double WebAssetFetch::requestedAt(const std::string& path) const {
    auto it = requested_.find(path);
    return it == requested_.end() ? -1 : it->second;
}

// Finished entries leave downloads_ before any completion runs, so a completion that calls fetch()
// again for a failed file starts a new download instead of joining the one about to be deleted.
void WebAssetFetch::poll() {
    std::vector<Download*> finished;
    for (auto it = downloads_.begin(); it != downloads_.end();) {
        if (it->second->finished) {
            finished.push_back(it->second);
            it = downloads_.erase(it);
        } else {
            ++it;
        }
    }
    // After the bookkeeping: a completion may ask for more files.
    for (Download* d : finished) {
        // Done before the completions so that ready() is already true inside them. After a failure
        // the path stays listed, and the next fetch() tries again.
        if (d->ok) remote_.erase(d->path);
        for (Done& cb : d->waiting)
            if (cb) cb(d->ok);
        delete d;
    }
}

}  // namespace eng
