#pragma once
// The settings store in the browser's localStorage: the same keys and values
// as the desktop's database, each key under a "jigsaw36/" prefix, integers
// and strings told apart by a one-letter tag ("i:12", "s:text").
//
// Every key is read once at start; reads come from memory. Writes wait in
// memory and go out together at the end of the frame (commitFrame); the page
// flushes on visibilitychange and pagehide, so closing the tab loses nothing
// that was committed.
//
// A frame's commit is all or nothing, as a database transaction is: the
// frame's writes go first into one journal value beside the keys (one
// setItem, which lands whole or not at all), then into their keys, then the
// journal is removed. A tab killed in between leaves the journal, and the
// next start applies it over the keys. When the browser refuses a write
// (storage full, storage off in a private window) the store stays as it was
// before that frame (or, when only the folding was refused, the journal
// holds the frame whole); one error line says so, the values stay in memory,
// and later frames try again: the game plays on. Main thread only.
#include <map>
#include <memory>
#include <string>

#include "engine/store/store.h"

namespace eng {

class WebStore : public Store {
public:
    /// Reads every stored key with the prefix.
    static std::unique_ptr<WebStore> open(std::string prefix = "jigsaw36/");

    std::int32_t getInt(const std::string& key, std::int32_t absent) const override;
    void setInt(const std::string& key, std::int32_t value) override;
    std::string getString(const std::string& key, const std::string& absent) const override;
    void setString(const std::string& key, const std::string& value) override;
    int commitFrame() override;
    std::vector<StoreEntry> entries() const override;

    /// Writes refused by the browser since start (0 when storage works).
    int refusedCommits() const { return refused_; }
    /// Another tab plays now: nothing more is written from this one.
    void setReadOnly() { readOnly_ = true; }

private:
    explicit WebStore(std::string prefix) : prefix_(std::move(prefix)) {}
    struct Value {
        bool isInt = false;
        std::int32_t i = 0;
        std::string s;
    };
    static std::string encode(const Value& v);
    static bool decode(const std::string& text, Value& v);

    std::string prefix_;
    std::map<std::string, Value> values_;
    std::string journalKey_;
    std::map<std::string, std::string> pending_;   ///< key -> encoded value
    std::map<std::string, std::string> unfolded_;  ///< committed in the journal, not yet in their keys
    int refused_ = 0;
    bool reported_ = false;
    bool readOnly_ = false;
    bool foldTried_ = false;
};

}  // namespace eng
