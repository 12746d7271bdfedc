#pragma once
// The durable settings store: one SQLite file in the data folder.
//
//   engine.setStore(eng::SqliteStore::open(dataDir + "/settings.db"));
//
// Reads come from an in-memory copy, so they see every write at once and never
// touch the disk. Writes are remembered (latest value per key) and written by
// commitFrame() as one transaction; the engine calls it in frame step 9, so a
// frame with writes costs one small commit and a frame without costs nothing.
// A committed write survives the process being killed (WAL journal,
// synchronous=NORMAL). The WAL is folded back into the file only on flush()
// (quit, suspend) and, when it has grown large, in a frame with nothing to
// commit: never inside a commit, where it would be a visible hitch.
//
// Failures never lose values silently:
// - a file that is not a readable settings database (garbage, failing the
//   integrity check, another schema) is moved aside as
//   "<file>.corrupt-<YYYYmmdd-HHMMSS>" (with its -wal and -shm), one error
//   line names both paths, and the store starts empty (every read gives its
//   absent value);
// - a commit that fails logs one error line, reports 0 and keeps its writes
//   for the next commit; further failures in a row are not logged again;
// - when no file can be opened at all the store still works in memory (one
//   error line) and every commit reports 0.
// Keys and values are always bound as parameters. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "engine/store/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class SqliteStore : public Store {
public:
    /// Opens (or creates) the store at this file path; the folder must exist.
    /// Always returns a usable store; see the failure rules above.
    static std::unique_ptr<SqliteStore> open(const std::string& path);
    /// Flushes, then closes the file.
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    std::int32_t getInt(const std::string& key, std::int32_t absent) const override;
    void setInt(const std::string& key, std::int32_t value) override;
    /// A key holds one type: reading an integer key as a string gives `absent`, and the other way round.
    std::string getString(const std::string& key, const std::string& absent) const override;
    void setString(const std::string& key, const std::string& value) override;
    int commitFrame() override;
    /// Commits, then checkpoints the WAL into the database file (truncating it).
    void flush() override;
    std::vector<StoreEntry> entries() const override;

    /// True when backed by a file (false: memory only after an open failure).
    bool durable() const { return db_ != nullptr; }
    const std::string& path() const { return path_; }
    /// Where a bad file found at open was moved; empty when none was.
    const std::string& movedAside() const { return movedAside_; }
    /// Writes waiting for the next commit (distinct keys).
    int pendingCount() const { return int(pending_.size()); }
    /// Transactions this store has committed to the file (counted by SQLite's commit hook).
    int transactions() const { return transactions_; }
    /// WAL checkpoints run (by flush or the large-WAL housekeeping).
    int checkpoints() const { return checkpoints_; }

    /// WAL size (pages) above which an idle commitFrame checkpoints.
    static constexpr int kIdleCheckpointPages = 1000;

private:
    using Value = std::variant<std::int32_t, std::string>;
    SqliteStore() = default;
    enum class OpenFault { None, BadFile, Environment };
    /// BadFile: the file itself is unusable (moved aside); Environment: busy, I/O, no folder (left alone).
    OpenFault openFile(std::string* why);
    static OpenFault classify(int sqliteCode);
    void closeFile();
    bool prepare();
    static OpenFault inspect(sqlite3* db, std::string* why, bool* hasTable);
    bool load(sqlite3* db, std::string* why);
    void checkpoint(bool truncate);
    static int commitHook(void* self);
    static int walHook(void* self, sqlite3*, const char*, int pages);

    std::string path_, movedAside_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    std::map<std::string, Value> values_;
    std::map<std::string, Value> pending_;
    int transactions_ = 0;
    int checkpoints_ = 0;
    int walPages_ = 0;
    bool failing_ = false;  // the last commit failed (its error line is out)
};

}  // namespace eng
