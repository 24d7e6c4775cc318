// What the SQLite-backed stores share: RAII handles, the test for contents that are not a usable
// store, and moving a damaged file aside (never deleting it).
#pragma once

#include <memory>
#include <string>

#include <sqlite3.h>

namespace engine::sqlite {

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;
using StmtHandle = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Result codes that say the file's contents are not a usable store (as opposed to a file that
// cannot be reached). SQLITE_ERROR counts: a database whose table has another shape.
bool IsDamage(int code);

// Renames the file to a free "<path>.damaged-yyyyMMdd-HHmmss[-n]" name, with any journal SQLite
// left beside it (a stale journal must not be played back into the new store). Returns the new
// name, or empty with `error` set.
std::string MoveAside(const std::string& path, std::string& error);

}  // namespace engine::sqlite
