// Sections: SQLite handles - opening and damaged files - statements.
#include "engine/services/LocalLeaderboardStore.h"

#include <sqlite3.h>

#include <ctime>

#include "engine/core/EngineLog.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/SqliteFile.h"

namespace engine {

// ---- SQLite handles ------------------------------------------------------------------------------

namespace {

using sqlite::DbHandle;
using sqlite::StmtHandle;

// Version 1 stamps the layout of version 0 (files from before the version was kept); bringing one
// forward creates what is missing and stamps it, in one transaction.
constexpr int SCHEMA_VERSION = 1;
// The IF NOT EXISTS clauses let the same script serve an empty file and one that already has the
// table. BEGIN IMMEDIATE takes the write lock first, so a busy file fails before anything is
// changed. The index follows the order GetTopScores asks for: board, score downwards, then id.
const char* const MIGRATE =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS scores (id INTEGER PRIMARY KEY, board TEXT NOT NULL, player TEXT NOT NULL, "
    "score INTEGER NOT NULL, reported_at TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS scores_by_board ON scores (board, score DESC, id);"
    "PRAGMA user_version = 1;"
    "COMMIT;";
// The same objects as SQLite keeps them in sqlite_schema; anything else makes the file foreign.
const sqlite::SchemaObject SCHEMA[] = {
    {"table", "scores",
     "CREATE TABLE scores (id INTEGER PRIMARY KEY, board TEXT NOT NULL, player TEXT NOT NULL, "
     "score INTEGER NOT NULL, reported_at TEXT NOT NULL)"},
    {"index", "scores_by_board", "CREATE INDEX scores_by_board ON scores (board, score DESC, id)"},
};
// LIMIT 0 returns no rows, but preparing the statement still fails if the table or one of the
// named columns is missing.
const char* const PROBE = "SELECT id, board, player, score, reported_at FROM scores LIMIT 0";

// Checks the file and brings its schema to SCHEMA_VERSION. SQLITE_OK, or the code with `message`.
int CheckAndMigrate(sqlite3* db, std::string& message) {
    // A newer game's file may hold more; what this version reads holds nothing else.
    const int version = sqlite::UserVersion(db);
    // This comes before the schema comparison, because objects added by a later version would
    // otherwise be reported as foreign. A file of version 2 gives SQLITE_CANTOPEN, while
    // SQLITE_CORRUPT is used for a foreign schema below.
    if (version > SCHEMA_VERSION) {
        message = "written by a newer version of the game (schema " + std::to_string(version) + ")";
        return SQLITE_CANTOPEN;
    }
    int rc = SQLITE_OK;
    message = sqlite::ForeignSchemaObject(db, SCHEMA, rc);
    // Look at rc before the returned text: an empty text means nothing foreign only when the
    // comparison itself succeeded.
    if (rc != SQLITE_OK) {
        message = sqlite3_errmsg(db);
        return rc;
    }
    if (!message.empty()) return SQLITE_CORRUPT;
    if (version < SCHEMA_VERSION) {
        rc = sqlite3_exec(db, MIGRATE, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            // sqlite3_exec stops at the first failing statement, so COMMIT is not reached and the
            // transaction may still be open. The message is read before ROLLBACK, which would
            // replace it. Autocommit is still on when BEGIN itself failed, and then there is
            // nothing to roll back.
            message = sqlite3_errmsg(db);
            if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return rc;
        }
    }
    rc = sqlite3_exec(db, PROBE, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) message = sqlite3_errmsg(db);
    return rc;
}

using sqlite::IsDamage;

// The buffer holds 31 characters and the terminator. The format used by AddScore needs 19;
// strftime leaves the buffer's contents undefined when the result does not fit, so a longer format
// needs a larger buffer.
std::string LocalTime(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof(buffer), format, &local);
    return buffer;
}

}  // namespace

// Wraps the connection so that the header needs no SQLite handle types.
struct LocalLeaderboardStore::Db {
    DbHandle handle;
};

// ---- opening and damaged files -------------------------------------------------------------------

LocalLeaderboardStore::LocalLeaderboardStore(std::string filePath) : m_strPath(std::move(filePath)) {}
LocalLeaderboardStore::~LocalLeaderboardStore() = default;

void LocalLeaderboardStore::Close() { m_db.reset(); }
bool LocalLeaderboardStore::IsOpen() const { return m_db != nullptr; }

// m_db is set only after the file has opened and passed CheckAndMigrate, so a non-null m_db means
// a usable schema. A failed open leaves it null, and the next operation tries again.
bool LocalLeaderboardStore::EnsureOpen() {
    if (m_db) return true;
    DbHandle db = sqlite::OpenStore(m_strPath, BUSY_TIMEOUT_MS, CheckAndMigrate, {"LocalLeaderboard", "board file", ""});
    if (!db) return false;
    m_db = std::make_unique<Db>();
    m_db->handle = std::move(db);
    return true;
}

// ---- statements ----------------------------------------------------------------------------------

namespace {

// Returns null after logging, so callers must test the handle before binding. The returned handle
// owns the statement and must be gone before the connection is closed.
StmtHandle Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        EngineLog::Error(std::string("LocalLeaderboard: ") + sqlite3_errmsg(db));
        sqlite3_finalize(raw);
        return nullptr;
    }
    return StmtHandle(raw);
}

void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    // Parameter indexes start at 1, column indexes at 0. SQLITE_TRANSIENT makes SQLite take its
    // own copy, so the string need not outlive this call.
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    // SQLite's pointer is valid only until the next step or finalize, hence the copy in the
    // returned string. A NULL column becomes empty text.
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

// Each report adds a row, so a player can hold several places on a board and a lower score
// replaces nothing. The time is taken once before the loop, so a second try stores the same time
// as the first.
bool LocalLeaderboardStore::AddScore(const std::string& board, const std::string& player, int64_t score) {
    const std::string reportedAt = LocalTime("%Y-%m-%d %H:%M:%S");
    sqlite3* db = nullptr;
    int rc = SQLITE_OK;
    // A second try only when the open file was deleted or moved away: it goes to a new file at the path.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!EnsureOpen()) return false;
        db = m_db->handle.get();
        StmtHandle stmt = Prepare(db, "INSERT INTO scores (board, player, score, reported_at) VALUES (?1, ?2, ?3, ?4)");
        if (!stmt) return false;
        BindText(stmt.get(), 1, board);
        BindText(stmt.get(), 2, player);
        sqlite3_bind_int64(stmt.get(), 3, score);
        BindText(stmt.get(), 4, reportedAt);
        rc = sqlite3_step(stmt.get());
        // Success, an ordinary failure and a second failure of the moved-file kind all leave the
        // loop here. The error text is read now, while the connection that holds it is still open.
        if (!sqlite::FileWasMoved(rc) || attempt > 0) {
            if (rc != SQLITE_DONE) EngineLog::Error(std::string("LocalLeaderboard: the score was not stored: ") + sqlite3_errmsg(db));
            break;
        }
        EngineLog::Warning("LocalLeaderboard: " + m_strPath + " was deleted or moved away while open; starting a new board file");
        // The statement belongs to the connection, so it is finalised first. With m_db empty,
        // EnsureOpen opens the path afresh on the second pass.
        stmt.reset();
        Close();
    }
    if (rc != SQLITE_DONE) {
        // The mask reduces an extended code to its primary one, for example 779
        // (SQLITE_CORRUPT_INDEX) to 11 (SQLITE_CORRUPT). After damage the connection is dropped,
        // so the next use opens the file again and repeats the checks; a plain SQLITE_ERROR keeps
        // it open.
        if (IsDamage(rc) && (rc & 0xff) != SQLITE_ERROR) Close();
        return false;
    }
    Platform::PersistData();
    return true;
}

std::vector<LeaderboardEntry> LocalLeaderboardStore::GetTopScores(const std::string& board, int limit) {
    std::vector<LeaderboardEntry> out;
    // SQLite reads a negative LIMIT as no limit at all, so such a value is stopped here, before
    // the file is opened.
    if (limit <= 0 || !EnsureOpen()) return out;
    sqlite3* db = m_db->handle.get();
    StmtHandle stmt = Prepare(db,
                              "SELECT id, player, score, reported_at FROM scores WHERE board = ?1 "
                              "ORDER BY score DESC, id ASC LIMIT ?2");
    if (!stmt) return out;
    BindText(stmt.get(), 1, board);
    sqlite3_bind_int(stmt.get(), 2, limit);
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        LeaderboardEntry e;
        e.nId = sqlite3_column_int64(stmt.get(), 0);
        e.strPlayer = ColumnText(stmt.get(), 1);
        e.nScore = sqlite3_column_int64(stmt.get(), 2);
        e.strReportedAt = ColumnText(stmt.get(), 3);
        // The query starts at the board's best row, so position gives rank: the first row sees an
        // empty list and gets 1. Adding an offset to the query would break this.
        e.nRank = static_cast<int>(out.size()) + 1;
        out.push_back(std::move(e));
    }
    // Rows read before an error are thrown away, so a caller never takes part of a board for the
    // whole.
    if (rc != SQLITE_DONE) {
        EngineLog::Error(std::string("LocalLeaderboard: the scores could not be read: ") + sqlite3_errmsg(db));
        out.clear();
    }
    return out;
}

// The inner query counts the rows ahead of the player's best, using the same tie rule as
// GetTopScores so that both give the same ranks. With 900 (id 1), 700 (id 2) and the player's 700
// (id 5), two rows are ahead and the rank is 3.
std::optional<LeaderboardEntry> LocalLeaderboardStore::GetBestOf(const std::string& board, const std::string& player) {
    if (!EnsureOpen()) return std::nullopt;
    sqlite3* db = m_db->handle.get();
    StmtHandle stmt = Prepare(db,
                              "SELECT b.id, b.player, b.score, b.reported_at, "
                              "(SELECT COUNT(*) FROM scores o WHERE o.board = b.board AND "
                              "(o.score > b.score OR (o.score = b.score AND o.id < b.id))) "
                              "FROM scores b WHERE b.board = ?1 AND b.player = ?2 "
                              "ORDER BY b.score DESC, b.id ASC LIMIT 1");
    if (!stmt) return std::nullopt;
    BindText(stmt.get(), 1, board);
    BindText(stmt.get(), 2, player);
    int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
        LeaderboardEntry e;
        e.nId = sqlite3_column_int64(stmt.get(), 0);
        e.strPlayer = ColumnText(stmt.get(), 1);
        e.nScore = sqlite3_column_int64(stmt.get(), 2);
        e.strReportedAt = ColumnText(stmt.get(), 3);
        e.nRank = static_cast<int>(sqlite3_column_int64(stmt.get(), 4)) + 1;
        return e;
    }
    // SQLITE_DONE here means the player has no score on this board, which is a normal answer and
    // is not logged.
    if (rc != SQLITE_DONE)
        EngineLog::Error(std::string("LocalLeaderboard: the player's best could not be read: ") + sqlite3_errmsg(db));
    return std::nullopt;
}

// An empty list can mean either no scores or a failed read; only the log tells them apart.
std::vector<std::string> LocalLeaderboardStore::GetBoards() {
    std::vector<std::string> out;
    if (!EnsureOpen()) return out;
    sqlite3* db = m_db->handle.get();
    StmtHandle stmt = Prepare(db, "SELECT DISTINCT board FROM scores ORDER BY board");
    if (!stmt) return out;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) out.push_back(ColumnText(stmt.get(), 0));
    if (rc != SQLITE_DONE) {
        EngineLog::Error(std::string("LocalLeaderboard: the boards could not be read: ") + sqlite3_errmsg(db));
        out.clear();
    }
    return out;
}

}  // namespace engine
