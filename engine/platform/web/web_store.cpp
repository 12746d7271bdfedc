#include "engine/platform/web/web_store.h"

#include <emscripten/emscripten.h>

#include <charconv>
#include <cstdlib>

#include "engine/core/log.h"

namespace eng {

namespace {

// Every key with the prefix, as "key\0value\0key\0value\0..." (the caller frees it).
EM_JS(char*, j36_store_read_all, (const char* prefixPtr, int* bytes), {
    const prefix = UTF8ToString(prefixPtr);
    let parts = [];
    try {
        for (let i = 0; i < localStorage.length; ++i) {
            const k = localStorage.key(i);
            if (k !== null && k.startsWith(prefix)) parts.push(k.substring(prefix.length), localStorage.getItem(k));
        }
    } catch (e) {
        parts = [];
    }
    let size = 1;
    for (const p of parts) size += lengthBytesUTF8(p) + 1;
    const out = _malloc(size);
    let at = out;
    for (const p of parts) {
        stringToUTF8(p, at, size - (at - out));
        at += lengthBytesUTF8(p) + 1;
    }
    HEAPU8[at] = 0;
    HEAP32[bytes >> 2] = at - out;
    return out;
});

// Writes "key\0value\0..." in one go; 0 when the browser refused (quota, storage off).
EM_JS(int, j36_store_write_all, (const char* prefixPtr, const char* data, int bytes), {
    const prefix = UTF8ToString(prefixPtr);
    const text = UTF8Decoder ? UTF8Decoder.decode(HEAPU8.subarray(data, data + bytes)) : UTF8ArrayToString(HEAPU8, data, bytes);
    const parts = text.split(String.fromCharCode(0));
    try {
        for (let i = 0; i + 1 < parts.length; i += 2) localStorage.setItem(prefix + parts[i], parts[i + 1]);
        return 1;
    } catch (e) {
        return 0;
    }
});

}  // namespace

std::unique_ptr<WebStore> WebStore::open(std::string prefix) {
    std::unique_ptr<WebStore> s(new WebStore(std::move(prefix)));
    int bytes = 0;
    char* all = j36_store_read_all(s->prefix_.c_str(), &bytes);
    int bad = 0;
    for (int at = 0; at < bytes;) {
        std::string key(all + at);
        at += int(key.size()) + 1;
        if (at > bytes) break;
        std::string text(all + at);
        at += int(text.size()) + 1;
        Value v;
        if (decode(text, v)) s->values_[key] = std::move(v);
        else ++bad;
    }
    std::free(all);
    if (bad) log::error("Settings store: " + std::to_string(bad) + " unreadable values ignored");
    return s;
}

std::string WebStore::encode(const Value& v) { return v.isInt ? "i:" + std::to_string(v.i) : "s:" + v.s; }

bool WebStore::decode(const std::string& text, Value& v) {
    if (text.size() < 2 || text[1] != ':') return false;
    if (text[0] == 's') {
        v.isInt = false;
        v.s = text.substr(2);
        return true;
    }
    if (text[0] != 'i') return false;
    const char* b = text.data() + 2;
    const char* e = text.data() + text.size();
    auto [p, ec] = std::from_chars(b, e, v.i);
    v.isInt = true;
    return ec == std::errc() && p == e && b != e;
}

std::vector<StoreEntry> WebStore::entries() const {
    std::vector<StoreEntry> out;
    out.reserve(values_.size());
    for (const auto& [k, v] : values_) out.push_back({k, v.isInt, v.isInt ? v.i : 0, v.isInt ? std::string() : v.s});
    return out;
}

std::int32_t WebStore::getInt(const std::string& key, std::int32_t absent) const {
    auto it = values_.find(key);
    return it != values_.end() && it->second.isInt ? it->second.i : absent;
}

std::string WebStore::getString(const std::string& key, const std::string& absent) const {
    auto it = values_.find(key);
    return it != values_.end() && !it->second.isInt ? it->second.s : absent;
}

void WebStore::setInt(const std::string& key, std::int32_t value) {
    Value v;
    v.isInt = true;
    v.i = value;
    pending_[key] = encode(v);
    values_[key] = std::move(v);
}

void WebStore::setString(const std::string& key, const std::string& value) {
    Value v;
    v.s = value;
    pending_[key] = encode(v);
    values_[key] = std::move(v);
}

int WebStore::commitFrame() {
    if (pending_.empty()) return 0;
    std::string data;
    for (const auto& [k, v] : pending_) {
        data += k;
        data += '\0';
        data += v;
        data += '\0';
    }
    if (!j36_store_write_all(prefix_.c_str(), data.data(), int(data.size()))) {
        ++refused_;
        if (!reported_) {
            reported_ = true;
            log::error("Settings store: the browser refused to save (storage full or turned off); progress is kept "
                       "only until the page closes");
        }
        return 0;  // kept pending: a later frame tries again
    }
    const int n = int(pending_.size());
    pending_.clear();
    return n;
}

}  // namespace eng
