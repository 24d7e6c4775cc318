// Sections: SQLite handles - store state - opening and loading - damaged files - the facade.
#include "engine/prefs/PlayerPrefs.h"

#include <sqlite3.h>

#include <climits>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <variant>

#include "engine/core/EngineLog.h"
#include "engine/core/LogOnce.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/SqliteFile.h"

namespace engine {

namespace {

// ---- SQLite handles ------------------------------------------------------------------------------

using sqlite::DbHandle;
using sqlite::StmtHandle;

constexpr int BUSY_TIMEOUT_MS = 2000;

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
    // That the store has no file is told once per Open (a failed Open itself tells it).
    LogOnce noFile;
};

Store& State() {
    static Store store;
    return store;
}

// ---- opening and loading -------------------------------------------------------------------------

// Opens the file, checks it and reads every entry. Entries of a kind the store does not keep are
// skipped with a warning (and left in the file).
DbError OpenAndLoad(const std::string& path, DbHandle& db, ValueMap& values) {
    values.clear();
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    db.reset(raw);
    if (rc != SQLITE_OK) return ErrorOf(db.get(), rc);
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), BUSY_TIMEOUT_MS);
    // SQLite falls back to read-only for a file it may not write; such a store could never be saved.
    if (sqlite3_db_readonly(db.get(), "main") == 1) return {SQLITE_READONLY, "the file is read-only"};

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

    if (auto err = Exec(db.get(), "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value)");
        err.Failed())
        return err;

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

// Lays changes made without a file over the contents just loaded.
void MergeLoaded(Store& store, ValueMap&& loaded) {
    if (store.bClearAll) return;
    for (auto& [key, value] : loaded) {
        if (!store.setDirty.count(key)) store.dictValues[key] = std::move(value);
    }
}

void MarkDirty(Store& store, const std::string& key) { store.setDirty.insert(key); }

}  // namespace

// ---- the facade ----------------------------------------------------------------------------------

bool PlayerPrefs::Open(const std::string& filePath) {
    Store& store = State();
    if (store.db) Close();
    store.strPath = filePath;
    store.noFile.Reset();

    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(filePath).parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) {
        std::filesystem::create_directories(parent, ec);
        std::error_code statError;
        if (ec || !std::filesystem::is_directory(parent, statError)) {
            store.noFile.Error("PlayerPrefs: cannot open " + filePath +
                               " (folder cannot be made: " + (ec ? ec.message() : std::string("not a folder")) +
                               "); preferences are kept in memory only");
            return false;
        }
    }

    DbHandle db;
    ValueMap loaded;
    DbError err = OpenAndLoad(filePath, db, loaded);
    // Only a regular file is ever moved aside.
    if (err.Failed() && IsDamage(err.code) && std::filesystem::is_regular_file(filePath, ec)) {
        db.reset();
        std::string moveError;
        std::string aside = MoveAside(filePath, moveError);
        if (aside.empty()) {
            store.noFile.Error("PlayerPrefs: " + filePath + " is damaged (" + err.message +
                               ") and cannot be moved aside (" + moveError + "); preferences are kept in memory only");
            return false;
        }
        DbError fresh = OpenAndLoad(filePath, db, loaded);
        if (fresh.Failed()) {
            db.reset();
            store.noFile.Error("PlayerPrefs: " + filePath + " is damaged (" + err.message + "), kept as " + aside +
                               "; a new store cannot be made (" + fresh.message +
                               "); preferences are kept in memory only");
            return false;
        }
        EngineLog::Error("PlayerPrefs: " + filePath + " is damaged (" + err.message + "); kept as " + aside +
                         " and replaced by an empty store");
    } else if (err.Failed()) {
        db.reset();
        store.noFile.Error("PlayerPrefs: cannot open " + filePath + " (" + err.message +
                           "); preferences are kept in memory only");
        return false;
    }

    store.db = std::move(db);
    MergeLoaded(store, std::move(loaded));
    return true;
}

bool PlayerPrefs::OpenDefault() { return Open(Platform::GetDataFolder() + "/" + std::string(FILE_NAME)); }

void PlayerPrefs::Close() {
    Store& store = State();
    if (store.db && HasUnsavedChanges() && !Save())
        EngineLog::Error("PlayerPrefs: closing " + store.strPath + " with changes that could not be saved");
    store.db.reset();
    store.dictValues.clear();
    store.setDirty.clear();
    store.bClearAll = false;
    store.noFile.Reset();
    store.strPath.clear();
}

bool PlayerPrefs::IsOpen() { return State().db != nullptr; }

const std::string& PlayerPrefs::GetFilePath() { return State().strPath; }

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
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

bool PlayerPrefs::HasKey(const std::string& key) { return State().dictValues.count(key) > 0; }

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
        store.noFile.Warning("PlayerPrefs: no store file is open; changes are kept in memory only");
        return false;
    }
    if (!HasUnsavedChanges()) return true;
    if (DbError err = WritePending(store); err.Failed()) {
        EngineLog::Error("PlayerPrefs: saving " + store.strPath + " failed (" + err.message +
                         "); changes are kept in memory");
        return false;
    }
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
