// What the SQLite-backed stores share: RAII handles, opening a store file safely, the schema check
// and version, the test for contents that are not a usable store, and moving a damaged file aside
// (never deleting it), and the open loop of a store that does all of these.
#pragma once

#include <functional>
#include <memory>
#include <span>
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

// The name SQLite is given for a store file: absolute, so that no name is ever read as a URI
// ("file:x?mode=memory" would otherwise open a store in memory, "file:other" one in ./other).
std::string StorePath(const std::string& path);

// Opens (or creates) the store file read-write: by absolute path, not through a symbolic link for
// the file itself (SQLITE_CANTOPEN), with the file's schema not trusted to run functions, and in
// defensive mode. Returns the SQLite result code; `message` says what failed.
int OpenFile(const std::string& path, int busyTimeoutMs, DbHandle& db, std::string& message);

// One entry of sqlite_schema a store expects: its type ("table", "index"), name and SQL text as
// SQLite keeps it (nullptr for the indexes SQLite makes on its own, whose SQL is NULL).
struct SchemaObject {
    const char* type;
    const char* name;
    const char* sql;
};

// What in the file's schema is not one of `expected` (a view, a trigger, a table or index the
// store does not know, a known name with another definition): "" when nothing. A fresh file has
// no objects and passes. `error` is set when the schema cannot be read at all.
std::string ForeignSchemaObject(sqlite3* db, std::span<const SchemaObject> expected, int& error);

// PRAGMA user_version; -1 when it cannot be read.
int UserVersion(sqlite3* db);

// Result codes that say the file's contents are not a usable store (as opposed to a file that
// cannot be reached). SQLITE_ERROR counts: a database whose table has another shape.
bool IsDamage(int code);

// A write refused because the file was deleted or moved away since it was opened: the handle still
// reads the old file but can never write to it again. Opening the path again starts a new file.
bool FileWasMoved(int code);

// Renames the file to a free "<path>.damaged-yyyyMMdd-HHmmss[-n]" name, with any journal SQLite
// left beside it (a stale journal must not be played back into the new store). Returns the new
// name, or empty with `error` set.
std::string MoveAside(const std::string& path, std::string& error);

// How a store names itself in the lines OpenStore logs.
struct StoreTexts {
    const char* store;    // the lines' prefix: "LocalLeaderboard"
    const char* fresh;    // what a new file is: "board file"
    const char* notKept;  // added where the file cannot be used: "; the results of this session are not kept", or ""
};

// Checks an opened store file and brings its schema up to date: SQLITE_OK, or the code with
// `message` saying what is wrong.
using StoreCheck = std::function<int(sqlite3* db, std::string& message)>;

// Opens the store file (OpenFile) and runs `check` on it. A regular file whose contents are damaged
// (IsDamage) is moved aside once and a new file started in its place; a symbolic link or a file that
// cannot be reached is never moved. Every failure and every move is logged (error) with `texts`.
// With `openFailReported`, a file that cannot be opened or used is reported once, until it opens.
// Returns the open store, or null.
DbHandle OpenStore(const std::string& path, int busyTimeoutMs, const StoreCheck& check, const StoreTexts& texts,
                   bool* openFailReported = nullptr);

}  // namespace engine::sqlite
