// Sections: SQLite handles - store state - opening and loading - damaged files - the facade.
#include "engine/prefs/PlayerPrefs.h"

#include <sqlite3.h>

#include <chrono>
#include <climits>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <variant>

#include "engine/core/EngineLog.h"
#include "engine/core/EngineState.h"
#include "engine/core/LogOnce.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/SqliteFile.h"

namespace engine {

namespace {

// ---- SQLite handles ------------------------------------------------------------------------------

using sqlite::DbHandle;
using sqlite::StmtHandle;

constexpr int BUSY_TIMEOUT_MS = 2000;
// A read while the file is not open tries it again this often at most, without waiting on a lock.
constexpr auto READ_RETRY_INTERVAL = std::chrono::seconds(1);

// The outcome of one SQLite step: the result code and the connection's message.
struct DbError {
    int code = SQLITE_OK;
    std::string message;
    bool Failed() const { return code != SQLITE_OK; }
};

DbError ErrorOf(sqlite3* db, int code) {
    if (code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW) return {};
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return {code, message};
}

DbError Exec(sqlite3* db, const char* sql) { return ErrorOf(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr)); }

DbError Prepare(sqlite3* db, const char* sql, StmtHandle& stmt) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    stmt.reset(raw);
    return ErrorOf(db, rc);
}

using sqlite::IsDamage;

// ---- store state ---------------------------------------------------------------------------------

using Value = std::variant<int, std::string>;
using ValueMap = std::map<std::string, Value>;

struct Store {
    DbHandle db;
    std::string strPath;
    ValueMap dictValues;
    // Keys changed or deleted since the last save; bClearAll: DeleteAll since the last save.
    std::set<std::string> setDirty;
    bool bClearAll = false;
    // That a save has no file to go to is told once.
    LogOnce noFile;
    // The last failure written to the log; the same failure again is not repeated.
    std::string strLastReport;
    // When a read last tried to open the file again.
    std::chrono::steady_clock::time_point tmLastReadRetry{};
};

// The running engine's store (opened by the engine, closed and saved in its shutdown).
Store& State() { return EngineState::Current().Get<Store>(); }

// ---- opening and loading -------------------------------------------------------------------------

// The layout this code writes, as SQLite keeps it in sqlite_schema, and its version. Version 0 is
// the same layout from before the version was stamped; it is brought forward by stamping it.
constexpr int SCHEMA_VERSION = 1;
const sqlite::SchemaObject SCHEMA[] = {
    {"table", "prefs", "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value)"},
    {"index", "sqlite_autoindex_prefs_1", nullptr},
};

// Brings the file to SCHEMA_VERSION in one transaction (nothing changes when it fails).
DbError Migrate(sqlite3* db, int from) {
    if (from >= SCHEMA_VERSION) return {};
    const std::string sql =
        "BEGIN IMMEDIATE;"
        "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value);"
        "PRAGMA user_version = " +
        std::to_string(SCHEMA_VERSION) + "; COMMIT;";
    DbError err = Exec(db, sql.c_str());
    if (err.Failed() && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return err;
}

// Opens the file, checks it and reads every entry. Entries of a kind the store does not keep are
// skipped with a warning (and left in the file). A schema with anything the store does not write
// itself (views, triggers, other tables) counts as damage: such a file is never read.
DbError OpenAndLoad(const std::string& path, int busyTimeoutMs, DbHandle& db, ValueMap& values) {
    values.clear();
    std::string openMessage;
    int rc = sqlite::OpenFile(path, busyTimeoutMs, db, openMessage);
    if (rc != SQLITE_OK) return {rc, openMessage};
    // SQLite falls back to read-only for a file it may not write; such a store could never be saved.
    if (sqlite3_db_readonly(db.get(), "main") == 1) return {SQLITE_READONLY, "the file is read-only"};

    // A newer game's file may hold more; what this version reads holds nothing else.
    const int version = sqlite::UserVersion(db.get());
    if (version < 0) return ErrorOf(db.get(), sqlite3_errcode(db.get()));
    if (version > SCHEMA_VERSION)
        return {SQLITE_CANTOPEN, "written by a newer version of the game (schema " + std::to_string(version) + ")"};
    int schemaError = SQLITE_OK;
    std::string foreign = sqlite::ForeignSchemaObject(db.get(), SCHEMA, schemaError);
    if (schemaError != SQLITE_OK) return ErrorOf(db.get(), schemaError);
    if (!foreign.empty()) return {SQLITE_CORRUPT, foreign};

    // Commits reach the disk before Save returns; the rollback journal keeps the file whole at rest.
    if (auto err = Exec(db.get(), "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"); err.Failed()) return err;

    StmtHandle check;
    if (auto err = Prepare(db.get(), "PRAGMA quick_check", check); err.Failed()) return err;
    rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) return ErrorOf(db.get(), rc == SQLITE_DONE ? SQLITE_CORRUPT : rc);
    const char* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    if (!verdict || std::string_view(verdict) != "ok")
        return {SQLITE_CORRUPT, std::string("integrity check: ") + (verdict ? verdict : "no answer")};
    check.reset();
    if (auto err = Migrate(db.get(), version); err.Failed()) return err;

    StmtHandle select;
    if (auto err = Prepare(db.get(), "SELECT key, value FROM prefs", select); err.Failed()) return err;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        const char* keyText = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
        std::string key(keyText ? keyText : "", static_cast<size_t>(sqlite3_column_bytes(select.get(), 0)));
        switch (sqlite3_column_type(select.get(), 1)) {
            case SQLITE_INTEGER: {
                sqlite3_int64 number = sqlite3_column_int64(select.get(), 1);
                if (number < INT_MIN || number > INT_MAX) {
                    EngineLog::Warning("PlayerPrefs: value of \"" + key + "\" is out of int range; ignored");
                    break;
                }
                values[key] = static_cast<int>(number);
                break;
            }
            case SQLITE_TEXT: {
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 1));
                values[key] = std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(select.get(), 1)));
                break;
            }
            default:
                EngineLog::Warning("PlayerPrefs: value of \"" + key + "\" is neither int nor text; ignored");
                break;
        }
    }
    if (rc != SQLITE_DONE) {
        values.clear();
        return ErrorOf(db.get(), rc);
    }
    return {};
}

using sqlite::MoveAside;

// ---- writing -------------------------------------------------------------------------------------

DbError WritePending(Store& store) {
    sqlite3* db = store.db.get();
    if (auto err = Exec(db, "BEGIN IMMEDIATE"); err.Failed()) return err;
    auto fail = [db](DbError err) {
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return err;
    };
    if (store.bClearAll) {
        if (auto err = Exec(db, "DELETE FROM prefs"); err.Failed()) return fail(err);
    }
    StmtHandle upsert, remove;
    if (auto err = Prepare(db,
                           "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                           "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                           upsert);
        err.Failed())
        return fail(err);
    if (auto err = Prepare(db, "DELETE FROM prefs WHERE key = ?1", remove); err.Failed()) return fail(err);

    for (const std::string& key : store.setDirty) {
        auto found = store.dictValues.find(key);
        sqlite3_stmt* stmt = found == store.dictValues.end() ? remove.get() : upsert.get();
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (found != store.dictValues.end()) {
            if (const int* number = std::get_if<int>(&found->second)) {
                sqlite3_bind_int(stmt, 2, *number);
            } else {
                const std::string& text = std::get<std::string>(found->second);
                sqlite3_bind_text(stmt, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            }
        }
        if (int rc = sqlite3_step(stmt); rc != SQLITE_DONE) return fail(ErrorOf(db, rc));
    }
    upsert.reset();
    remove.reset();
    if (auto err = Exec(db, "COMMIT"); err.Failed()) return fail(err);
    return {};
}

// Lays changes made without a file over the contents just loaded. A change that replaces another
// value in the file was made without seeing it, so each is named in the log.
void MergeLoaded(Store& store, ValueMap&& loaded) {
    if (store.bClearAll) return;
    for (auto& [key, value] : loaded) {
        if (!store.setDirty.count(key)) {
            store.dictValues[key] = std::move(value);
            continue;
        }
        auto pending = store.dictValues.find(key);
        if (pending == store.dictValues.end() || pending->second != value)
            EngineLog::Warning("PlayerPrefs: \"" + key + "\" in " + store.strPath +
                               " is replaced by a change made while the file could not be read");
    }
}

void MarkDirty(Store& store, const std::string& key) { store.setDirty.insert(key); }

}  // namespace

// ---- the facade ----------------------------------------------------------------------------------

namespace {

// One error line per distinct failure: a store that keeps failing the same way on every retry
// does not fill the log.
void ReportOnce(Store& store, const std::string& text) {
    if (text == store.strLastReport) return;
    store.strLastReport = text;
    EngineLog::Error(text);
}

// Opens store.strPath and lays the pending changes over what it holds. False (reported) when no
// file backs the store afterwards; the next Save tries again.
bool OpenFileOf(Store& store, int busyTimeoutMs = BUSY_TIMEOUT_MS) {
    const std::string& filePath = store.strPath;
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(filePath).parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) {
        std::filesystem::create_directories(parent, ec);
        std::error_code statError;
        if (ec || !std::filesystem::is_directory(parent, statError)) {
            ReportOnce(store, "PlayerPrefs: cannot open " + filePath +
                                  " (folder cannot be made: " + (ec ? ec.message() : std::string("not a folder")) +
                                  "); preferences are kept in memory only");
            return false;
        }
    }

    DbHandle db;
    ValueMap loaded;
    DbError err = OpenAndLoad(filePath, busyTimeoutMs, db, loaded);
    // Only a regular file is ever moved aside (never a symbolic link's target).
    if (err.Failed() && IsDamage(err.code) &&
        std::filesystem::symlink_status(filePath, ec).type() == std::filesystem::file_type::regular) {
        db.reset();
        std::string moveError;
        std::string aside = MoveAside(filePath, moveError);
        if (aside.empty()) {
            ReportOnce(store, "PlayerPrefs: " + filePath + " is damaged (" + err.message +
                                  ") and cannot be moved aside (" + moveError +
                                  "); preferences are kept in memory only");
            return false;
        }
        DbError fresh = OpenAndLoad(filePath, busyTimeoutMs, db, loaded);
        if (fresh.Failed()) {
            db.reset();
            ReportOnce(store, "PlayerPrefs: " + filePath + " is damaged (" + err.message + "), kept as " + aside +
                                  "; a new store cannot be made (" + fresh.message +
                                  "); preferences are kept in memory only");
            return false;
        }
        EngineLog::Error("PlayerPrefs: " + filePath + " is damaged (" + err.message + "); kept as " + aside +
                         " and replaced by an empty store");
    } else if (err.Failed()) {
        db.reset();
        ReportOnce(store, "PlayerPrefs: cannot open " + filePath + " (" + err.message +
                              "); preferences are kept in memory only");
        return false;
    }

    if (!store.strLastReport.empty())
        EngineLog::Warning("PlayerPrefs: " + filePath + " opened on a later try; pending changes go to it now");
    store.strLastReport.clear();
    store.db = std::move(db);
    MergeLoaded(store, std::move(loaded));
    return true;
}

// Before a read while the file could not be opened: values read from memory alone would be stale
// (a best score read as absent, then raised from nothing), so the file is tried again, at most
// once a second and without waiting on a lock.
void RetryBeforeRead(Store& store) {
    if (store.db || store.strPath.empty()) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - store.tmLastReadRetry < READ_RETRY_INTERVAL) return;
    store.tmLastReadRetry = now;
    OpenFileOf(store, 0);
}

}  // namespace

bool PlayerPrefs::Open(const std::string& filePath) {
    Store& store = State();
    if (store.db) Close();
    store.strPath = filePath;
    store.strLastReport.clear();
    store.noFile.Reset();
    store.tmLastReadRetry = std::chrono::steady_clock::now();
    return OpenFileOf(store);
}

bool PlayerPrefs::OpenDefault() { return Open(Platform::GetDataFolder() + "/" + std::string(FILE_NAME)); }

void PlayerPrefs::Close() {
    Store& store = State();
    if (HasUnsavedChanges() && (store.db || !store.strPath.empty()) && !Save()) {
        std::string keys;
        std::size_t count = store.setDirty.size();
        for (const std::string& key : store.setDirty) {
            if (keys.size() > 200) {
                keys += ", ...";
                break;
            }
            keys += (keys.empty() ? "\"" : ", \"") + key + "\"";
        }
        if (store.bClearAll) keys += keys.empty() ? "the deletion of all values" : " and the deletion of all values";
        EngineLog::Error("PlayerPrefs: closing with " + std::to_string(count) + " changes never saved to " +
                         store.strPath + " (" + keys + "); they are lost");
    }
    store.db.reset();
    store.dictValues.clear();
    store.setDirty.clear();
    store.bClearAll = false;
    store.noFile.Reset();
    store.strLastReport.clear();
    store.strPath.clear();
}

bool PlayerPrefs::IsOpen() { return State().db != nullptr; }

const std::string& PlayerPrefs::GetFilePath() { return State().strPath; }

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    RetryBeforeRead(State());
    const ValueMap& values = State().dictValues;
    auto found = values.find(key);
    if (found == values.end()) return defaultValue;
    const int* number = std::get_if<int>(&found->second);
    return number ? *number : defaultValue;
}

void PlayerPrefs::SetInt(const std::string& key, int value) {
    Store& store = State();
    auto found = store.dictValues.find(key);
    if (found != store.dictValues.end()) {
        const int* number = std::get_if<int>(&found->second);
        if (number && *number == value) return;
    }
    store.dictValues[key] = value;
    MarkDirty(store, key);
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    RetryBeforeRead(State());
    const ValueMap& values = State().dictValues;
    auto found = values.find(key);
    if (found == values.end()) return defaultValue;
    const std::string* text = std::get_if<std::string>(&found->second);
    return text ? *text : defaultValue;
}

void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    Store& store = State();
    auto found = store.dictValues.find(key);
    if (found != store.dictValues.end()) {
        const std::string* text = std::get_if<std::string>(&found->second);
        if (text && *text == value) return;
    }
    store.dictValues[key] = value;
    MarkDirty(store, key);
}

bool PlayerPrefs::HasKey(const std::string& key) {
    RetryBeforeRead(State());
    return State().dictValues.count(key) > 0;
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    Store& store = State();
    store.dictValues.erase(key);
    // Marked even when absent from memory: the file may hold an entry the store skipped on loading.
    MarkDirty(store, key);
}

void PlayerPrefs::DeleteAll() {
    Store& store = State();
    store.dictValues.clear();
    store.setDirty.clear();
    store.bClearAll = true;
}

bool PlayerPrefs::Save() {
    Store& store = State();
    if (!store.db) {
        if (store.strPath.empty()) {
            store.noFile.Warning("PlayerPrefs: no store file is open; changes are kept in memory only");
            return false;
        }
        // The file could not be opened before (locked, unreachable): every save tries again.
        if (!OpenFileOf(store)) return false;
    }
    if (!HasUnsavedChanges()) return true;
    DbError err = WritePending(store);
    if (sqlite::FileWasMoved(err.code)) {
        // Whatever is at the path now gets every value this session holds, not only the changes.
        EngineLog::Warning("PlayerPrefs: " + store.strPath +
                           " was deleted or moved away while open; every value is written to a new file there");
        store.db.reset();
        for (const auto& [key, value] : store.dictValues) store.setDirty.insert(key);
        store.bClearAll = true;
        if (!OpenFileOf(store)) return false;
        err = WritePending(store);
    }
    if (err.Failed()) {
        ReportOnce(store, "PlayerPrefs: saving " + store.strPath + " failed (" + err.message +
                              "); changes are kept in memory");
        return false;
    }
    store.strLastReport.clear();
    store.setDirty.clear();
    store.bClearAll = false;
    Platform::PersistData();
    return true;
}

bool PlayerPrefs::HasUnsavedChanges() {
    const Store& store = State();
    return store.bClearAll || !store.setDirty.empty();
}

}  // namespace engine
