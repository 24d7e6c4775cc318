// Schemas a store file may be given by someone else, applied to a file the store made itself. The
// store must not read or run any of them: such a file is kept aside and replaced.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct HostileSchema {
    std::string name;
    std::string sql;  // run on the store's file
};

// `table` is the store's table, `columns` its column list with their constraints, `column` one of
// them, `forgedRow` a
// SELECT giving one row of that table that a test can look for.
inline std::vector<HostileSchema> HostileSchemas(const std::string& table, const std::string& columns,
                                                 const std::string& column, const std::string& forgedRow) {
    return {
        {"the table replaced by a view", "DROP TABLE " + table + "; CREATE VIEW " + table + " AS " + forgedRow},
        // Endless in effect; bounded so that a store which did read it fails the test instead of
        // holding it up for good.
        {"a recursive view of fifty million rows in its place",
         "DROP TABLE " + table + "; CREATE VIEW " + table +
             " AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT 50000000) SELECT * FROM (" +
             forgedRow + "), r"},
        {"a trigger that refuses every insert",
         "CREATE TRIGGER no_insert BEFORE INSERT ON " + table + " BEGIN SELECT RAISE(ABORT, 'refused'); END"},
        {"a trigger that rewrites updates",
         "CREATE TRIGGER rewrite AFTER UPDATE ON " + table + " BEGIN DELETE FROM " + table + "; END"},
        {"a table the game does not know", "CREATE TABLE extra (x)"},
        {"a view beside the table", "CREATE VIEW extra AS SELECT 1"},
        {"an index the game does not make", "CREATE INDEX extra_index ON " + table + " (" + column + ")"},
        {"the table with a CHECK that fails every row",
         "DROP TABLE " + table + "; CREATE TABLE " + table + " (" + columns + ", CHECK (0))"},
    };
}

}  // namespace testsupport
