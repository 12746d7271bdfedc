#pragma once
// Settings store: 32-bit integers and strings by text key.
// Reads see every write at once. Durable backends batch a frame's writes and
// commit them together at the end of the frame (commitFrame), and write
// everything out on flush (quit, app sent to the background).
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

/// One stored key and its value (a key holds an integer or a string).
struct StoreEntry {
    std::string key;
    bool isInt = false;
    std::int32_t number = 0;
    std::string text;
};

class Store {
public:
    virtual ~Store() = default;
    virtual std::int32_t getInt(const std::string& key, std::int32_t absent) const = 0;
    virtual void setInt(const std::string& key, std::int32_t value) = 0;
    virtual std::string getString(const std::string& key, const std::string& absent) const = 0;
    virtual void setString(const std::string& key, const std::string& value) = 0;
    /// Commits the writes made since the last commit as one transaction (frame step 9).
    /// Returns the number of keys written (0 when nothing was pending).
    virtual int commitFrame() { return 0; }
    /// Commits and makes everything durable (quit, suspend). Idle-time housekeeping may run here.
    virtual void flush() { commitFrame(); }
    /// Every key with its value as reads see it, in key order (a progress file
    /// is written from it).
    virtual std::vector<StoreEntry> entries() const = 0;
};

}  // namespace eng
