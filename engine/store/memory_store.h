/*
 * Keeps integers and strings in one ordered map, so a write is visible to the next read at once.
 * Nothing reaches a disk: commitFrame only reports and clears the tally of set calls and counts
 * the frames that had some.
 */
#pragma once
// In-memory store for tests and as the engine's default.
#include <map>
#include <variant>

#include "engine/store/store.h"

namespace eng {

class MemoryStore : public Store {
public:
    std::int32_t getInt(const std::string& key, std::int32_t absent) const override {
        auto it = values_.find(key);
        // A key that holds a string also yields absent here: values are never converted between
        // the two types.
        if (it == values_.end()) return absent;
        if (auto* v = std::get_if<std::int32_t>(&it->second)) return *v;
        return absent;
    }
    // Replaces whatever the key held, even a string, so a key has one type at a time.
    void setInt(const std::string& key, std::int32_t value) override { values_[key] = value; ++pending_; }
    std::string getString(const std::string& key, const std::string& absent) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return absent;
        if (auto* v = std::get_if<std::string>(&it->second)) return *v;
        return absent;
    }
    void setString(const std::string& key, const std::string& value) override { values_[key] = value; ++pending_; }
    int commitFrame() override {
        int n = pending_;
        pending_ = 0;
        // Frames without writes are not counted: sets in two of five frames give commits() == 2.
        if (n) ++commits_;
        return n;
    }
    std::vector<StoreEntry> entries() const override {
        std::vector<StoreEntry> out;
        // Map iteration gives the key order that Store::entries promises.
        for (const auto& [k, v] : values_) {
            if (auto* i = std::get_if<std::int32_t>(&v)) out.push_back({k, true, *i, {}});
            else out.push_back({k, false, 0, std::get<std::string>(v)});
        }
        return out;
    }
    bool has(const std::string& key) const { return values_.count(key) != 0; }
    int commits() const { return commits_; }
    std::size_t size() const { return values_.size(); }

private:
    std::map<std::string, std::variant<std::int32_t, std::string>> values_;
    int pending_ = 0;
    int commits_ = 0;
};

}  // namespace eng
