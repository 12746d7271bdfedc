#include "engine/platform/web/web_store.h"

#include <emscripten/emscripten.h>

#include <charconv>
#include <cstdlib>

#include "engine/core/log.h"

namespace eng {

namespace {

// Every key with the prefix, as "key\0value\0key\0value\0..." (the caller
// frees it), then the writes of a frame commit that had not been folded into
// the keys yet (the journal), in the same form: they win over the keys.
// *bytes is the size of the whole, *journalAt where the journal's part
// starts; *badJournal is 1 when a journal was there but did not read.
EM_JS(char*, j36_store_read_all, (const char* prefixPtr, const char* journalPtr, int* bytes, int* journalAt, int* badJournal), {
    const prefix = UTF8ToString(prefixPtr);
    const journalKey = UTF8ToString(journalPtr);
    let parts = [];
    let journal = [];
    try {
        for (let i = 0; i < localStorage.length; ++i) {
            const k = localStorage.key(i);
            if (k !== null && k.startsWith(prefix)) parts.push(k.substring(prefix.length), localStorage.getItem(k));
        }
    } catch (e) {
        parts = [];
    }
    HEAP32[badJournal >> 2] = 0;
    try {
        const j = localStorage.getItem(journalKey);
        if (j !== null) {
            const entries = JSON.parse(j);
            if (Array.isArray(entries) && entries.length % 2 === 0 && entries.every((x) => typeof x === "string")) journal = entries;
            else HEAP32[badJournal >> 2] = 1;
        }
    } catch (e) {
        HEAP32[badJournal >> 2] = 1;
    }
    let size = 1;
    for (const p of parts.concat(journal)) size += lengthBytesUTF8(p) + 1;
    const out = _malloc(size);
    let at = out;
    for (const p of parts.concat(journal)) {
        stringToUTF8(p, at, size - (at - out));
        at += lengthBytesUTF8(p) + 1;
    }
    let head = 0;
    for (const p of parts) head += lengthBytesUTF8(p) + 1;
    HEAPU8[at] = 0;
    HEAP32[bytes >> 2] = at - out;
    HEAP32[journalAt >> 2] = head;
    return out;
});

// Commits "key\0value\0..." and answers how far it got: 0 nothing was
// written (the browser refused: quota, storage off); 1 the commit is in the
// journal, one value written by one setItem, but folding it into the keys
// was refused; 2 every key holds its value and the journal is gone. Without
// a journal (withJournal 0: one key, which one setItem writes whole) the
// answer is 0 or 2; withJournal 2 folds a journal that is already stored. A tab killed at any point leaves the keys as they were
// before the commit, or the journal whole beside them, which the next start
// applies.
EM_JS(int, j36_store_commit, (const char* prefixPtr, const char* journalPtr, const char* data, int bytes, int withJournal), {
    const prefix = UTF8ToString(prefixPtr);
    const journalKey = UTF8ToString(journalPtr);
    const text = UTF8Decoder ? UTF8Decoder.decode(HEAPU8.subarray(data, data + bytes)) : UTF8ArrayToString(HEAPU8, data, bytes);
    const parts = text.split(String.fromCharCode(0));
    parts.length -= parts.length % 2;
    if (withJournal === 1) {
        try {
            localStorage.setItem(journalKey, JSON.stringify(parts));
        } catch (e) {
            return 0;
        }
    }
    try {
        for (let i = 0; i < parts.length; i += 2) localStorage.setItem(prefix + parts[i], parts[i + 1]);
        if (withJournal) localStorage.removeItem(journalKey);
        return 2;
    } catch (e) {
        return withJournal ? 1 : 0;
    }
});

}  // namespace

std::unique_ptr<WebStore> WebStore::open(std::string prefix) {
    std::unique_ptr<WebStore> s(new WebStore(std::move(prefix)));
    // The journal sits beside the prefixed keys, never among them.
    s->journalKey_ = s->prefix_;
    if (!s->journalKey_.empty() && s->journalKey_.back() == '/') s->journalKey_.pop_back();
    s->journalKey_ += "#journal";
    int bytes = 0, journalAt = 0, badJournal = 0;
    char* all = j36_store_read_all(s->prefix_.c_str(), s->journalKey_.c_str(), &bytes, &journalAt, &badJournal);
    int bad = 0;
    for (int at = 0; at < bytes;) {
        const bool journal = at >= journalAt;
        std::string key(all + at);
        at += int(key.size()) + 1;
        if (at > bytes) break;
        std::string text(all + at);
        at += int(text.size()) + 1;
        Value v;
        if (!decode(text, v)) {
            ++bad;
            continue;
        }
        if (journal) s->unfolded_[key] = text;
        s->values_[key] = std::move(v);
    }
    std::free(all);
    if (bad) log::error("Settings store: " + std::to_string(bad) + " unreadable values ignored");
    if (badJournal) log::error("Settings store: an unreadable commit journal was left out");
    if (!s->unfolded_.empty()) {
        log::info("Settings store: the last commit was cut short; " + std::to_string(s->unfolded_.size()) +
                  " values applied from its journal");
    }
    return s;
}

std::string WebStore::encode(const Value& v) { return v.isInt ? "i:" + std::to_string(v.i) : "s:" + v.s; }

// Takes "s:" as an empty string, but refuses "i:" without digits, "i:12x" with text left over, and
// numbers outside 32 bits. On false v may be half filled, so the caller drops it.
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

// A value of the other type counts as absent.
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
    // Encoded before the move below empties v; a second set before the commit replaces the first,
    // so one write goes out per key.
    pending_[key] = encode(v);
    values_[key] = std::move(v);
}

int WebStore::commitFrame() {
    if (readOnly_) return 0;
    if (pending_.empty()) {
        // A journal left by a cut-short commit (or a refused folding) is folded
        // by the first commit, tried once without new writes.
        if (unfolded_.empty() || foldTried_) return 0;
        foldTried_ = true;
    }
    // What goes out: the writes still waiting in the journal, then this frame's (which win).
    std::map<std::string, std::string> out = unfolded_;
    for (const auto& [k, v] : pending_) out[k] = v;
    std::string data;
    for (const auto& [k, v] : out) {
        data += k;
        data += '\0';
        data += v;
        data += '\0';
    }
    // One key needs no journal: one setItem lands whole or not at all.
    const bool journal = out.size() > 1 || !unfolded_.empty();
    const int mode = pending_.empty() ? 2 : journal ? 1 : 0;
    const int got = j36_store_commit(prefix_.c_str(), journalKey_.c_str(), data.data(), int(data.size()), mode);
    if (got == 0) {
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
    if (got == 2) unfolded_.clear();
    else unfolded_ = std::move(out);  // committed in the journal; folded by a later commit or the next start
    return n;
}

}  // namespace eng
