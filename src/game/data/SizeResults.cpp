// Sections: opening, versions and damaged files - recording - reading.
#include "game/data/SizeResults.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>

#include "engine/core/EngineLog.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/SqliteFile.h"

using engine::EngineLog;
using engine::sqlite::DbHandle;
using engine::sqlite::StmtHandle;

namespace {

// SQLite keeps the text of a CREATE statement as it was written, so a change here has to be made
// in SCHEMA_OBJECTS as well.
const char* const SCHEMA =
    "CREATE TABLE rounds (id INTEGER PRIMARY KEY, size INTEGER NOT NULL, relaxed INTEGER NOT NULL, "
    "won INTEGER NOT NULL, counted INTEGER NOT NULL, score INTEGER NOT NULL, moves INTEGER NOT NULL, "
    "millis INTEGER NOT NULL, ended_at TEXT NOT NULL);"
    "CREATE INDEX rounds_by_size ON rounds (size, relaxed);";
// The same objects as SQLite keeps them in sqlite_schema; a view, a trigger or any other table
// makes the file foreign (damaged), and it is never read.
const engine::sqlite::SchemaObject SCHEMA_OBJECTS[] = {
    {"table", "rounds",
     "CREATE TABLE rounds (id INTEGER PRIMARY KEY, size INTEGER NOT NULL, relaxed INTEGER NOT NULL, "
     "won INTEGER NOT NULL, counted INTEGER NOT NULL, score INTEGER NOT NULL, moves INTEGER NOT NULL, "
     "millis INTEGER NOT NULL, ended_at TEXT NOT NULL)"},
    {"index", "rounds_by_size", "CREATE INDEX rounds_by_size ON rounds (size, relaxed)"},
};
// Returns no rows, but SQLite must resolve the table and each column to prepare it, so a missing
// one fails at opening and not at the first insert.
const char* const PROBE = "SELECT id, size, relaxed, won, counted, score, moves, millis, ended_at FROM rounds LIMIT 0";

// Why a file could not be opened: its SQLite code and message.
struct OpenError {
    int code = SQLITE_OK;
    std::string message;
    bool Failed() const { return code != SQLITE_OK; }
};

// Copies the message at once, because it belongs to the connection and a later call, such as the
// ROLLBACK in BringUpToDate, replaces it.
OpenError Exec(sqlite3* db, const char* sql) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return {};
    return {rc, sqlite3_errmsg(db)};
}

// Logs a failure itself and returns a null handle, so callers only test for null and add no line
// of their own.
StmtHandle Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        EngineLog::Error(std::string("SizeResults: ") + sqlite3_errmsg(db));
        sqlite3_finalize(raw);
        return nullptr;
    }
    return StmtHandle(raw);
}

// The file's user_version, or -1 with `error` set.
int ReadVersion(sqlite3* db, OpenError& error) {
    StmtHandle stmt = Prepare(db, "PRAGMA user_version");
    if (!stmt) {
        error = {SQLITE_ERROR, sqlite3_errmsg(db)};
        return -1;
    }
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) {
        error = {rc, sqlite3_errmsg(db)};
        return -1;
    }
    return sqlite3_column_int(stmt.get(), 0);
}

// Brings an opened file to the current version: a new file gets the table and the version in one
// transaction. A later version is reported as SQLITE_READONLY (the file is not ours to change).
OpenError BringUpToDate(sqlite3* db) {
    // The synchronous setting belongs to the connection and is not stored in the file, so it has
    // to be made at every opening.
    if (auto err = Exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"); err.Failed()) return err;
    OpenError error;
    const int version = ReadVersion(db, error);
    if (version < 0) return error;
    if (version > SizeResults::SCHEMA_VERSION)
        return {SQLITE_READONLY, "it was written by a later version (" + std::to_string(version) + ")"};
    // A later version may hold more; what this version reads holds nothing else.
    int schemaError = SQLITE_OK;
    const std::string foreign = engine::sqlite::ForeignSchemaObject(db, SCHEMA_OBJECTS, schemaError);
    if (schemaError != SQLITE_OK) return {schemaError, sqlite3_errmsg(db)};
    if (!foreign.empty()) return {SQLITE_CORRUPT, foreign};
    // SQLite reports 0 for a file whose user_version was never set, which is how a new file is
    // recognised.
    if (version == 0) {
        // IMMEDIATE takes the write lock now, so no other process can create the table between the
        // second version check and the commit.
        if (auto err = Exec(db, "BEGIN IMMEDIATE"); err.Failed()) return err;
        // Another process may have set the file up meanwhile.
        OpenError again;
        // If another process has already stamped the file, creation is skipped and the COMMIT
        // below ends an empty transaction.
        if (ReadVersion(db, again) == 0) {
            if (auto err = Exec(db, SCHEMA); err.Failed()) {
                Exec(db, "ROLLBACK");
                return err;
            }
            const std::string stamp = "PRAGMA user_version=" + std::to_string(SizeResults::SCHEMA_VERSION);
            if (auto err = Exec(db, stamp.c_str()); err.Failed()) {
                Exec(db, "ROLLBACK");
                return err;
            }
        }
        // A COMMIT that fails because the file is busy leaves the transaction open, hence the
        // explicit ROLLBACK.
        if (auto err = Exec(db, "COMMIT"); err.Failed()) {
            Exec(db, "ROLLBACK");
            return err;
        }
    }
    // Runs for new and existing files alike, so a table that is still absent after the steps above
    // is reported here.
    return Exec(db, PROBE);
}

// Local time without a zone: after a clock change, the order of these texts can differ from the
// order in which rows were added.
std::string LocalTime() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof(buffer), "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

}  // namespace

// ---- opening, versions and damaged files ---------------------------------------------------------

struct SizeResults::Db {
    // Keeps the SQLite handle type out of the header.
    DbHandle handle;
};

// The path stays empty until the first EnsureOpen works it out from the data folder, so
// GetFilePath returns nothing useful before then.
SizeResults& SizeResults::Instance() {
    static SizeResults instance;
    instance.m_bFollowDataFolder = true;
    return instance;
}

SizeResults::SizeResults(std::string filePath) : m_strPath(std::move(filePath)) {}
// Defined here because the unique_ptr member needs the complete Db type to delete it.
SizeResults::~SizeResults() = default;

void SizeResults::Close() { m_db.reset(); }
bool SizeResults::IsOpen() const { return m_db != nullptr; }

// Record and Get both call this first, so a closed store reopens at the next use.
bool SizeResults::EnsureOpen() {
    if (m_bFollowDataFolder) {
        const std::string path = (std::filesystem::path(engine::Platform::GetDataFolder()) / FILE_NAME).string();
        if (path != m_strPath) {
            Close();
            m_strPath = path;
            // A new path gets its own error line even if the previous one had already been
            // reported.
            m_bOpenFailReported = false;
        }
    }
    if (m_db) return true;
    if (m_strPath.empty()) return false;
    // Hands the outcome of BringUpToDate to OpenStore as a code and a message; SQLITE_OK means the
    // file is accepted.
    const engine::sqlite::StoreCheck check = [](sqlite3* db, std::string& message) {
        const OpenError err = BringUpToDate(db);
        message = err.message;
        return err.code;
    };
    DbHandle db = engine::sqlite::OpenStore(m_strPath, BUSY_TIMEOUT_MS, check,
                                            {"SizeResults", "results file", "; the results of this session are not kept"},
                                            &m_bOpenFailReported);
    if (!db) return false;
    // Created only once there is a usable handle, so a non-null m_db means that the store is open.
    m_db = std::make_unique<Db>();
    m_db->handle = std::move(db);
    return true;
}

// ---- recording -----------------------------------------------------------------------------------

bool SizeResults::Record(const RoundResult& result) {
    // Zero moves are accepted. NaN and infinity are refused because they have no meaningful
    // conversion to whole milliseconds.
    if (result.m_nGridSize <= 0 || result.m_nMoves < 0 || !std::isfinite(result.m_fSeconds)) {
        EngineLog::Error("SizeResults: a round of size " + std::to_string(result.m_nGridSize) +
                         " with impossible figures was not stored");
        return false;
    }
    // Negative times become 0. 12.3456 seconds become 12345.6 here, are stored as 12346, and Get
    // returns them as 12.346.
    const double fMillis = std::max(0.0, static_cast<double>(result.m_fSeconds) * 1000.0);
    // Taken before the loop, so a second attempt stores the same end time.
    const std::string strEnded = LocalTime();
    sqlite3* db = nullptr;
    int rc = SQLITE_OK;
    // A second try only when the open file was deleted or moved away: it goes to a new file at the path.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!EnsureOpen()) return false;
        db = m_db->handle.get();
        StmtHandle stmt = Prepare(db,
                                  "INSERT INTO rounds (size, relaxed, won, counted, score, moves, millis, ended_at) "
                                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        if (!stmt) return false;
        sqlite3_bind_int(stmt.get(), 1, result.m_nGridSize);
        sqlite3_bind_int(stmt.get(), 2, result.m_bRelaxed ? 1 : 0);
        sqlite3_bind_int(stmt.get(), 3, result.m_bWon ? 1 : 0);
        sqlite3_bind_int(stmt.get(), 4, result.m_bCountPlayed ? 1 : 0);
        sqlite3_bind_int(stmt.get(), 5, result.m_nScore);
        sqlite3_bind_int(stmt.get(), 6, result.m_nMoves);
        sqlite3_bind_int64(stmt.get(), 7, static_cast<sqlite3_int64>(std::llround(fMillis)));
        sqlite3_bind_text(stmt.get(), 8, strEnded.c_str(), -1, SQLITE_TRANSIENT);
        // With no transaction open, the INSERT commits by itself, and SQLITE_DONE means that the
        // row is committed.
        rc = sqlite3_step(stmt.get());
        // The loop goes round again only for a moved file on the first attempt; success, other
        // errors and a second failure all leave here.
        if (!engine::sqlite::FileWasMoved(rc) || attempt > 0) {
            if (rc != SQLITE_DONE) EngineLog::Error(std::string("SizeResults: the round was not stored: ") + sqlite3_errmsg(db));
            break;
        }
        EngineLog::Warning("SizeResults: " + m_strPath + " was deleted or moved away while open; starting a new results file");
        // The statement must be finalized before its connection closes; left to its scope, it
        // would outlive the Close below.
        stmt.reset();
        Close();
    }
    if (rc != SQLITE_DONE) {
        // The mask reduces an extended code to its primary one, for example 267 to 11
        // (SQLITE_CORRUPT). Closing makes the next use open the file and check it again, while a
        // plain SQLITE_ERROR keeps the connection.
        if (engine::sqlite::IsDamage(rc) && (rc & 0xff) != SQLITE_ERROR) Close();
        return false;
    }
    return true;
}

// ---- reading -------------------------------------------------------------------------------------

SizeResults::Totals SizeResults::Get(int32_t nGridSize, bool bRelaxed) {
    Totals totals;
    if (!EnsureOpen()) return totals;
    sqlite3* db = m_db->handle.get();
    // An aggregate without GROUP BY gives one row even when no round matches, so the sums need
    // COALESCE. A CASE without ELSE is NULL for lost rounds, which MAX and MIN ignore. A counted
    // loss with score 900 and 30 moves, then an uncounted win with 700 and 40, give played 1, won
    // 1, best 700 and fewest 40.
    StmtHandle stmt = Prepare(db,
                              "SELECT COALESCE(SUM(counted), 0), COALESCE(SUM(won), 0), "
                              "MAX(CASE WHEN won THEN score END), MIN(CASE WHEN won THEN moves END), "
                              "MIN(CASE WHEN won THEN millis END) FROM rounds WHERE size = ?1 AND relaxed = ?2");
    if (!stmt) return totals;
    sqlite3_bind_int(stmt.get(), 1, nGridSize);
    sqlite3_bind_int(stmt.get(), 2, bRelaxed ? 1 : 0);
    if (sqlite3_step(stmt.get()) != SQLITE_ROW) {
        EngineLog::Error(std::string("SizeResults: the results could not be read: ") + sqlite3_errmsg(db));
        return totals;
    }
    sqlite3_stmt* row = stmt.get();
    totals.m_nPlayed = sqlite3_column_int(row, 0);
    totals.m_nWon = sqlite3_column_int(row, 1);
    // Relaxed rounds have their score stored like the others; it is only withheld here.
    if (!bRelaxed && sqlite3_column_type(row, 2) != SQLITE_NULL) totals.m_nBestScore = sqlite3_column_int(row, 2);
    if (sqlite3_column_type(row, 3) != SQLITE_NULL) totals.m_nFewestMoves = sqlite3_column_int(row, 3);
    if (sqlite3_column_type(row, 4) != SQLITE_NULL)
        totals.m_fShortestSeconds = static_cast<float>(sqlite3_column_int64(row, 4)) / 1000.0f;
    return totals;
}
