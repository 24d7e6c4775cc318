// The local leaderboard's SQLite file: every reported score with its board, player and time.
// Statements are parameterised. The file is opened on first use; a damaged file is moved aside
// as "<file>.damaged-yyyyMMdd-HHmmss" (never deleted) and a new one started, as is a file whose
// schema holds anything this store does not write (views, triggers, other tables); a locked or
// unreachable file fails the operation at hand with one log line and is tried again next time; a
// file deleted or moved away while open takes the next score in a new file at the path.
// Main thread only.
//
// Table "scores" (id INTEGER PRIMARY KEY, board TEXT, player TEXT, score INTEGER, reported_at TEXT),
// PRAGMA user_version 1. Opened by absolute path (never as an SQLite URI), not through a symlink.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace engine {

struct LeaderboardEntry {
    int64_t nId = 0;
    std::string strPlayer;
    int64_t nScore = 0;
    std::string strReportedAt;  // local time, "yyyy-MM-dd HH:mm:ss"
    int nRank = 0;              // 1 = best on its board
};

class LocalLeaderboardStore {
public:
    static constexpr const char* FILE_NAME = "leaderboard.sqlite";
    static constexpr int BUSY_TIMEOUT_MS = 250;

    explicit LocalLeaderboardStore(std::string filePath);
    ~LocalLeaderboardStore();
    LocalLeaderboardStore(const LocalLeaderboardStore&) = delete;
    LocalLeaderboardStore& operator=(const LocalLeaderboardStore&) = delete;

    const std::string& GetFilePath() const { return m_strPath; }

    bool AddScore(const std::string& board, const std::string& player, int64_t score);
    // The best entries of a board, best first: the higher score, and for equal scores the earlier
    // report. Empty on failure (logged).
    std::vector<LeaderboardEntry> GetTopScores(const std::string& board, int limit);
    // The player's best entry on the board with its rank.
    std::optional<LeaderboardEntry> GetBestOf(const std::string& board, const std::string& player);
    // Boards that hold at least one entry, by id.
    std::vector<std::string> GetBoards();

    // Closes the file (it opens again on the next use).
    void Close();
    bool IsOpen() const;

private:
    bool EnsureOpen();
    struct Db;
    std::string m_strPath;
    std::unique_ptr<Db> m_db;
};

}  // namespace engine
