/*
 * Turns a path into an open SQLite connection that has passed the caller's check. OpenStore drives
 * the sequence: it opens with OpenFile, runs the check, and lets IsDamage decide from the returned
 * code whether to give up or to rename the file with MoveAside and try once more.
 * ForeignSchemaObject and UserVersion only read a connection that is already open. Nothing here
 * keeps state between calls; what has already been reported lives in the caller's openFailReported
 * flag.
 */
#include "engine/prefs/SqliteFile.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/core/EngineLog.h"

namespace engine::sqlite {

// The "." and ".." parts are removed textually, so links are not resolved: "a/../b.sqlite" with
// current folder /data gives "/data/b.sqlite". When no absolute path can be formed, the path comes
// back as given.
std::string StorePath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) return path;
    return absolute.lexically_normal().string();
}

int OpenFile(const std::string& path, int busyTimeoutMs, DbHandle& db, std::string& message) {
    sqlite3* raw = nullptr;
    const std::string name = StorePath(path);
    // No SQLITE_OPEN_URI; an absolute name never starts with "file:" in any case.
    int rc =
        sqlite3_open_v2(name.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    // SQLite usually hands back a handle even when opening fails, and it must still be closed, so
    // it gets its owner before rc is tested.
    db.reset(raw);
    if (rc != SQLITE_OK) {
        // A null handle means SQLite could not allocate one, so the text has to come from the code
        // alone.
        message = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        std::error_code ec;
        if (std::filesystem::is_symlink(name, ec)) message = "the store file is a symbolic link; it is not followed";
        return rc;
    }
    // FileWasMoved compares a full extended code, which SQLite returns only with this switched on.
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, busyTimeoutMs);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    return SQLITE_OK;
}

std::string ForeignSchemaObject(sqlite3* db, std::span<const SchemaObject> expected, int& error) {
    error = SQLITE_OK;
    sqlite3_stmt* raw = nullptr;
    error = sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_schema", -1, &raw, nullptr);
    StmtHandle stmt(raw);
    if (error != SQLITE_OK) return {};
    auto text = [&](int column) {
        const unsigned char* value = sqlite3_column_text(stmt.get(), column);
        return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const std::string type = text(0), name = text(1);
        // Asked before text(2), since a column's type is not reliable after a conversion. The flag
        // also keeps a NULL definition apart from an empty one, as text() returns "" for both.
        const bool hasSql = sqlite3_column_type(stmt.get(), 2) != SQLITE_NULL;
        const std::string sql = text(2);
        bool known = false;
        for (const SchemaObject& object : expected) {
            if (type != object.type || name != object.name) continue;
            // The SQL must match character for character; even different spacing makes an object
            // foreign.
            known = object.sql ? hasSql && sql == object.sql : !hasSql;
            break;
        }
        if (!known) return "unexpected " + type + " \"" + name + "\" in the schema";
    }
    // A read that breaks off also returns "", so an empty result means a good schema only while
    // error is SQLITE_OK.
    if (rc != SQLITE_DONE) error = rc;
    return {};
}

int UserVersion(sqlite3* db) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return -1;
    }
    StmtHandle stmt(raw);
    // -1 stays distinct from 0, the version of a file that was never stamped.
    if (sqlite3_step(stmt.get()) != SQLITE_ROW) return -1;
    return sqlite3_column_int(stmt.get(), 0);
}

bool FileWasMoved(int code) { return code == SQLITE_READONLY_DBMOVED; }

bool IsDamage(int code) {
    // The low byte is the primary code, so extended codes match too: SQLITE_CORRUPT_INDEX is 779,
    // and 779 & 0xff is 11, SQLITE_CORRUPT. Busy or cannot-open codes fall to the default, which
    // keeps a merely locked file from being moved.
    switch (code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
        case SQLITE_ERROR:
        case SQLITE_MISMATCH:
            return true;
        default:
            return false;
    }
}

std::string MoveAside(const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    std::string base = path + ".damaged-" + stamp;
    std::string aside = base;
    std::error_code ec;
    // A second move within the same second gets "-1", then "-2". The journal name must be free as
    // well, because a rename would replace an older journal kept there.
    for (int n = 1; fs::exists(aside, ec) || fs::exists(aside + "-journal", ec); ++n)
        aside = base + "-" + std::to_string(n);
    fs::rename(path, aside, ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    // SQLite finds a journal by the database name plus "-journal", so it must take the same new
    // name to stay paired with its file.
    if (fs::exists(path + "-journal", ec)) fs::rename(path + "-journal", aside + "-journal", ec);
    return aside;
}

DbHandle OpenStore(const std::string& path, int busyTimeoutMs, const StoreCheck& check, const StoreTexts& texts,
                   bool* openFailReported) {
    const std::string prefix = std::string(texts.store) + ": ";
    auto reportUnusable = [&](const std::string& line) {
        if (!openFailReported || !*openFailReported) EngineLog::Error(prefix + line + texts.notKept);
        if (openFailReported) *openFailReported = true;
    };
    // The second pass exists only to open the new file after a move. If that one fails its check
    // too, attempt > 0 ends the loop instead of moving files again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        DbHandle db;
        std::string message;
        if (OpenFile(path, busyTimeoutMs, db, message) != SQLITE_OK) {
            reportUnusable("cannot open " + path + ": " + message);
            return nullptr;
        }
        const int rc = check(db.get(), message);
        if (rc == SQLITE_OK) {
            if (openFailReported) *openFailReported = false;
            return db;
        }
        // Closes the connection before the file under it is renamed.
        db.reset();
        std::error_code ec;
        // symlink_status looks at the link itself, not its target. If the query fails the type is
        // not regular, so the file stays where it is.
        const bool bRegular = std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::regular;
        if (!IsDamage(rc) || !bRegular || attempt > 0) {
            reportUnusable(path + " is not usable now (" + message + ")");
            return nullptr;
        }
        std::string error;
        const std::string aside = MoveAside(path, error);
        if (aside.empty()) {
            EngineLog::Error(prefix + path + " is damaged (" + message + ") and could not be moved aside: " + error);
            return nullptr;
        }
        EngineLog::Error(prefix + path + " is damaged (" + message + "); kept as " + aside + ", starting a new " +
                         texts.fresh);
    }
    return nullptr;
}

}  // namespace engine::sqlite
