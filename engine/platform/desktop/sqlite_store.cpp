/*
 * Keeps integer and string settings in a map and mirrors changes to a SQLite table. open() calls
 * openFile(), which checks and loads an existing file over a read-only connection before opening
 * it for writing; a bad file is renamed and openFile() runs again to make a new one. The setters
 * change values_, which serves the reads, and note the change in pending_, which commitFrame()
 * empties into the table. A null db_ marks a store without a file: commitFrame() and checkpoint()
 * then return at once.
 */
#include "engine/platform/desktop/sqlite_store.h"

#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/core/log.h"

namespace eng {

namespace {

namespace fs = std::filesystem;

// These numbers are stored in the kind column, so changing them would make load() misread or
// ignore rows in existing files.
constexpr int kKindInt = 0;
constexpr int kKindString = 1;

// Local time to the second. Two calls within one second give the same text, which is why open()
// can add a number to the name.
std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

bool exists(const std::string& p) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link counts as present. A path that
    // cannot be examined counts as absent.
    return fs::exists(fs::symlink_status(p, ec));
}

// Runs one statement without results; false with *err set on failure.
bool exec(sqlite3* db, const char* sql, std::string* err, int* rcOut = nullptr) {
    char* msg = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    if (rcOut) *rcOut = rc;
    if (rc == SQLITE_OK) return true;
    // SQLite allocates msg, so its text is copied before sqlite3_free releases it; sqlite3_errstr
    // covers a failure that left no message.
    if (err) *err = msg ? msg : sqlite3_errstr(rc);
    sqlite3_free(msg);
    return false;
}

// First column of the first row of a query as text ("" when no row).
bool queryText(sqlite3* db, const char* sql, std::string* out, std::string* err, int* rcOut) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            *out = t ? reinterpret_cast<const char*>(t) : "";
            // A row and no row both become SQLITE_OK, so callers have one success code to test.
            // Further rows are not read: an integrity check with several complaints yields the
            // first.
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            out->clear();
            rc = SQLITE_OK;
        }
    }
    // The message is taken before the statement is finalized, as later calls on the connection may
    // replace it.
    if (rc != SQLITE_OK) *err = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    *rcOut = rc;
    return rc == SQLITE_OK;
}

}  // namespace

SqliteStore::OpenFault SqliteStore::classify(int rc) {
    // The low byte of an extended result code is its primary code: SQLITE_CORRUPT_VTAB is 267, and
    // 267 & 0xff is 11, SQLITE_CORRUPT.
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
            return OpenFault::BadFile;
        default:
            return OpenFault::Environment;  // busy, locked, I/O, out of memory: not the file's fault
    }
}

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path) {
    std::unique_ptr<SqliteStore> s(new SqliteStore());
    s->path_ = path;
    std::string why;
    const OpenFault fault = s->openFile(&why);
    if (fault == OpenFault::None) return s;
    // openFile() can fail with db_ already open. Closing it sets db_ back to null, which makes the
    // store memory only, and lets go of the file before the rename below.
    s->closeFile();

    if (fault == OpenFault::BadFile && exists(path)) {
        // Never wipe a player's progress: keep the bad file for whoever wants to rescue it.
        std::string aside = path + ".corrupt-" + timestamp();
        // Numbering starts at 2 because the plain name was the first choice; the last name tried
        // ends in -99.
        for (int n = 2; exists(aside) && n < 100; ++n) aside = path + ".corrupt-" + timestamp() + "-" + std::to_string(n);
        std::error_code ec;
        fs::rename(path, aside, ec);
        if (ec) {
            log::error("Settings store " + path + " is unreadable (" + why + ") and could not be moved to " + aside +
                       " (" + ec.message() + "); keeping settings in memory only");
            return s;
        }
        // SQLite finds these companions by the database's name. Moving them along keeps them
        // paired with the old file and keeps a leftover journal from being taken for the new
        // one's.
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            std::error_code ec2;
            if (exists(path + suffix)) fs::rename(path + suffix, aside + suffix, ec2);
        }
        s->movedAside_ = aside;
        std::string again;
        if (s->openFile(&again) != OpenFault::None) {
            s->closeFile();
            log::error("Settings store " + path + " is unreadable (" + why + "); moved it to " + aside +
                       ", but a new store could not be created (" + again + "); keeping settings in memory only");
            return s;
        }
        log::error("Settings store " + path + " is unreadable (" + why + "); moved it to " + aside +
                   " and started with default settings");
        return s;
    }
    // Settings that load() had already read before the failure stay in values_ and can still be
    // read in this run.
    log::error("Cannot open settings store " + path + " (" + why + "); keeping settings in memory only");
    return s;
}

SqliteStore::~SqliteStore() {
    // flush() needs the connection and the prepared statements that closeFile() releases, so it
    // must come first.
    flush();
    closeFile();
}

// Decides whether a database is usable as the settings store. It passes with *hasTable true when
// kv has the expected layout, and with *hasTable false when the schema is empty; a failed
// integrity check, other tables or other columns give BadFile, and SQLite errors go through
// classify().
SqliteStore::OpenFault SqliteStore::inspect(sqlite3* db, std::string* why, bool* hasTable) {
    auto fail = [&](OpenFault f, const std::string& reason) {
        *why = reason;
        return f;
    };
    int rc = SQLITE_OK;
    std::string err, text;
    if (!queryText(db, "PRAGMA integrity_check", &text, &err, &rc)) return fail(classify(rc), err);
    if (text != "ok") return fail(OpenFault::BadFile, "integrity check: " + text);
    // Our one table exactly, or an empty database to create it in.
    sqlite3_stmt* st = nullptr;
    // For a table that does not exist this query returns no rows rather than an error, so empty
    // cols means there is no kv. pk is the column's place in the primary key, counted from 1, or 0
    // when it is not part of it.
    rc = sqlite3_prepare_v2(db, "SELECT name, pk FROM pragma_table_info('kv') ORDER BY cid", -1, &st, nullptr);
    if (rc != SQLITE_OK) return fail(classify(rc), sqlite3_errmsg(db));
    std::vector<std::string> cols;
    bool keyIsPk = false;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        cols.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        if (cols.back() == "key" && sqlite3_column_int(st, 1) == 1) keyIsPk = true;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return fail(classify(rc), sqlite3_errmsg(db));
    *hasTable = !cols.empty();
    if (cols.empty()) {
        // sqlite_schema also lists indexes, views and triggers, so a count of 0 means a truly
        // empty database.
        if (!queryText(db, "SELECT count(*) FROM sqlite_schema", &text, &err, &rc)) return fail(classify(rc), err);
        if (text != "0") return fail(OpenFault::BadFile, "not a settings database (no kv table)");
    } else if (cols != std::vector<std::string>{"key", "ival", "sval", "kind"} || !keyIsPk) {
        return fail(OpenFault::BadFile, "unexpected kv table layout");
    }
    return OpenFault::None;
}

SqliteStore::OpenFault SqliteStore::openFile(std::string* why) {
    auto fail = [&](OpenFault f, const std::string& reason) {
        *why = reason;
        return f;
    };
    bool hasTable = false;
    std::error_code ec;
    // SQLite treats a zero-length file as an empty database, so it needs no inspection. If
    // file_size fails it returns the largest value, not 0, and the file is inspected.
    const bool fresh = !exists(path_) || fs::file_size(path_, ec) == 0;
    if (!fresh) {
        // Look (read-only) before touching: a read-write open would already
        // change a bad file (journal mode, WAL replay or removal) before we
        // could move it aside intact.
        sqlite3* ro = nullptr;
        int rc = sqlite3_open_v2(path_.c_str(), &ro, SQLITE_OPEN_READONLY, nullptr);
        OpenFault fault = OpenFault::None;
        if (rc != SQLITE_OK) {
            // An existing file we may not read is as lost to us as a corrupt one.
            fault = fail(rc == SQLITE_CANTOPEN ? OpenFault::BadFile : classify(rc),
                         ro ? sqlite3_errmsg(ro) : sqlite3_errstr(rc));
        } else {
            // The settings are loaded over this same read-only connection, so a file that breaks
            // off while being read is still unchanged when it is reported as bad.
            fault = inspect(ro, why, &hasTable);
            if (fault == OpenFault::None && hasTable && !load(ro, why)) fault = OpenFault::BadFile;
        }
        // A failed open usually still hands back a handle, so it is closed on both paths.
        sqlite3_close_v2(ro);
        if (fault != OpenFault::None) return fault;
    }

    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail(classify(rc), db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    std::string err, text;
    if (!queryText(db_, "PRAGMA journal_mode=WAL", &text, &err, &rc)) return fail(classify(rc), err);
    if (text != "wal") return fail(OpenFault::Environment, "no WAL journal (" + text + ")");
    // Checkpoints are ours to schedule (flush, idle): an automatic one inside a commit is a frame hitch.
    if (!exec(db_, "PRAGMA synchronous=NORMAL", &err, &rc) || !exec(db_, "PRAGMA wal_autocheckpoint=0", &err, &rc))
        return fail(classify(rc), err);
    // Column names and their order must match the list in inspect(), or the next start would
    // reject the file.
    if (!hasTable &&
        !exec(db_, "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, ival INTEGER, sval TEXT, kind INTEGER)", &err,
              &rc))
        return fail(classify(rc), err);
    // A file that was there, sound but without its table (dropped by hand or
    // by another program): whatever it held is gone, and the player is told.
    if (!hasTable && !fresh)
        log::error("Settings store " + path_ + " had no kv table (its settings are gone); made a new, empty one");
    // Comes after the table is made, because the upsert cannot be compiled while kv does not
    // exist.
    if (!prepare()) return fail(OpenFault::Environment, sqlite3_errmsg(db_));
    // Registered after CREATE TABLE, so transactions_ leaves that commit out. Both hooks keep this
    // pointer, so the store must stay at one address while db_ is open.
    sqlite3_commit_hook(db_, &SqliteStore::commitHook, this);
    // Replaces the automatic-checkpoint hook (off anyway); we only want the WAL's size.
    sqlite3_wal_hook(db_, &SqliteStore::walHook, this);
    return OpenFault::None;
}

// Rows are gathered in a local map and moved into values_ only after the last one, so a failed
// read leaves values_ as it was. Ignored rows are not deleted: they stay in the table until their
// key is written again.
bool SqliteStore::load(sqlite3* db, std::string* err) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, ival, sval, kind FROM kv", -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        *err = sqlite3_errmsg(db);
        return false;
    }
    int ignored = 0;
    std::string named;  // the first few of them, for the log line
    auto ignore = [&](const std::string& what) {
        // With 8 ignored rows the log line says 8, names the first five and ends in ", ...".
        if (++ignored <= 5) named += (named.empty() ? "" : ", ") + what;
        else if (ignored == 6) named += ", ...";
    };
    std::map<std::string, Value> loaded;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* k = sqlite3_column_text(st, 0);
        int kind = sqlite3_column_int(st, 3);
        // SQLite allows NULL in a TEXT primary key, so a row without a key is possible.
        if (!k) {
            ignore("(an entry without a key)");
            continue;
        }
        // The length comes from SQLite rather than from a terminating zero, so a key with a zero
        // byte inside stays whole.
        std::string key(reinterpret_cast<const char*>(k), std::size_t(sqlite3_column_bytes(st, 0)));
        if (kind == kKindInt && sqlite3_column_type(st, 1) == SQLITE_INTEGER) {
            sqlite3_int64 v = sqlite3_column_int64(st, 1);
            // Stored integers have up to 64 bits: 2147483648 is one above INT32_MAX and falls
            // through to ignore() instead of wrapping round.
            if (v >= INT32_MIN && v <= INT32_MAX) {
                loaded[key] = std::int32_t(v);
                continue;
            }
        } else if (kind == kKindString && sqlite3_column_type(st, 2) == SQLITE_TEXT) {
            const unsigned char* t = sqlite3_column_text(st, 2);
            loaded[key] = std::string(reinterpret_cast<const char*>(t), std::size_t(sqlite3_column_bytes(st, 2)));
            continue;
        }
        ignore(key);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        *err = sqlite3_errmsg(db);
        return false;
    }
    if (ignored > 0)
        log::error("Settings store " + path_ + ": ignored " + std::to_string(ignored) +
                   (ignored == 1 ? " unreadable entry (it reads as absent): " : " unreadable entries (they read as absent): ") +
                   named);
    values_ = std::move(loaded);
    return true;
}

bool SqliteStore::prepare() {
    auto prep = [&](const char* sql, sqlite3_stmt** st) {
        return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr) == SQLITE_OK;
    };
    // BEGIN IMMEDIATE takes the write lock at once, so a database locked by another writer fails
    // at the first step, before any row is written. Preparation stops at the first failure, and
    // closeFile() clears up whichever statements were made.
    return prep("BEGIN IMMEDIATE", &begin_) &&
           prep("INSERT INTO kv(key, ival, sval, kind) VALUES(?1, ?2, ?3, ?4) "
                "ON CONFLICT(key) DO UPDATE SET ival = excluded.ival, sval = excluded.sval, kind = excluded.kind",
                &upsert_) &&
           prep("COMMIT", &commit_) && prep("ROLLBACK", &rollback_);
}

void SqliteStore::closeFile() {
    for (sqlite3_stmt** st : {&begin_, &upsert_, &commit_, &rollback_}) {
        // Finalizing a null statement does nothing, so this also works after a prepare() that
        // stopped halfway, and when called twice.
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

int SqliteStore::commitHook(void* self) {
    ++static_cast<SqliteStore*>(self)->transactions_;
    return 0;  // let the commit go ahead
}

int SqliteStore::walHook(void* self, sqlite3*, const char*, int pages) {
    // SQLite calls this after a commit with the WAL's current page count; commitFrame() compares
    // it with kIdleCheckpointPages.
    static_cast<SqliteStore*>(self)->walPages_ = pages;
    return SQLITE_OK;
}

std::vector<StoreEntry> SqliteStore::entries() const {
    std::vector<StoreEntry> out;
    out.reserve(values_.size());
    // The map is ordered, so entries come out sorted by key. The field for the other type is left
    // empty or 0.
    for (const auto& [k, v] : values_) {
        if (auto* i = std::get_if<std::int32_t>(&v)) out.push_back({k, true, *i, {}});
        else out.push_back({k, false, 0, std::get<std::string>(v)});
    }
    return out;
}

std::int32_t SqliteStore::getInt(const std::string& key, std::int32_t absent) const {
    auto it = values_.find(key);
    if (it == values_.end()) return absent;
    if (auto* v = std::get_if<std::int32_t>(&it->second)) return *v;
    return absent;
}

std::string SqliteStore::getString(const std::string& key, const std::string& absent) const {
    auto it = values_.find(key);
    if (it == values_.end()) return absent;
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return absent;
}

void SqliteStore::setInt(const std::string& key, std::int32_t value) {
    auto it = values_.find(key);
    // Writing back what is already there (the game does so for many keys at every start) costs nothing.
    if (it != values_.end() && it->second == Value(value)) return;
    // An integer also replaces a string under the same key, as variants holding different types
    // compare unequal. Setting 6 and then 5 again before a commit leaves 5 in pending_, so the
    // last value is the one written.
    values_[key] = value;
    pending_[key] = value;
}

void SqliteStore::setString(const std::string& key, const std::string& value) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == Value(value)) return;
    values_[key] = value;
    pending_[key] = value;
}

int SqliteStore::commitFrame() {
    if (!db_) return 0;
    if (pending_.empty()) {
        // A quiet frame: the only place besides flush() where the WAL may be folded back.
        if (walPages_ > kIdleCheckpointPages) checkpoint(false);
        return 0;
    }
    const char* step = "BEGIN";
    auto run = [&](sqlite3_stmt* st) {
        int rc = sqlite3_step(st);
        // The reset makes the statement ready for its next run. None of the four returns rows, so
        // SQLITE_DONE is the only success.
        sqlite3_reset(st);
        return rc == SQLITE_DONE;
    };
    bool ok = run(begin_);
    if (ok) {
        step = "write";
        for (auto& [key, value] : pending_) {
            // SQLITE_STATIC means SQLite keeps the pointer and makes no copy. That holds because
            // the strings live in pending_, which does not change during the loop.
            sqlite3_bind_text(upsert_, 1, key.data(), int(key.size()), SQLITE_STATIC);
            if (auto* i = std::get_if<std::int32_t>(&value)) {
                sqlite3_bind_int(upsert_, 2, *i);
                sqlite3_bind_null(upsert_, 3);
                sqlite3_bind_int(upsert_, 4, kKindInt);
            } else {
                const std::string& sv = std::get<std::string>(value);
                sqlite3_bind_null(upsert_, 2);
                sqlite3_bind_text(upsert_, 3, sv.data(), int(sv.size()), SQLITE_STATIC);
                sqlite3_bind_int(upsert_, 4, kKindString);
            }
            ok = run(upsert_);
            // A reset keeps the bindings, so they are cleared here to leave no pointers into
            // pending_ behind.
            sqlite3_clear_bindings(upsert_);
            if (!ok) break;
        }
        if (ok) {
            step = "COMMIT";
            ok = run(commit_);
        }
    }
    if (!ok) {
        // Read before the rollback, which would replace the message.
        std::string why = sqlite3_errmsg(db_);
        // Autocommit is off only inside a transaction. After a failed BEGIN, or when SQLite has
        // already rolled back by itself, there is nothing to undo.
        if (!sqlite3_get_autocommit(db_)) run(rollback_);
        if (!failing_)
            log::error("Settings store commit failed at " + std::string(step) + " (" + why + "); " +
                       std::to_string(pending_.size()) + " writes kept for the next try");
        failing_ = true;
        return 0;
    }
    if (failing_) log::info("Settings store commits again; the kept writes are saved");
    failing_ = false;
    int n = int(pending_.size());
    // Cleared only once COMMIT has succeeded; after a failure above, the whole set is tried again,
    // merged with newer writes.
    pending_.clear();
    return n;
}

void SqliteStore::checkpoint(bool truncate) {
    if (!db_) return;
    int logPages = 0, done = 0;
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, truncate ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE,
                                       &logPages, &done);
    if (rc == SQLITE_OK) {
        ++checkpoints_;
        // A passive run may copy only part of the WAL. With 900 of 1200 pages done, walPages_
        // keeps its value and the next quiet frame tries again. A busy or locked database also
        // leaves it unchanged, without a log line.
        if (truncate || done >= logPages) walPages_ = 0;
    } else if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) {
        log::error("Settings store checkpoint failed (" + std::string(sqlite3_errmsg(db_)) + ")");
        walPages_ = 0;  // do not retry every quiet frame; the next commits grow it again
    }
}

void SqliteStore::flush() {
    // Committing first lets the checkpoint carry the newest writes into the database file as well.
    commitFrame();
    checkpoint(true);
}

}  // namespace eng
