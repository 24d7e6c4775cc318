// The results of each grid size: rounds played and won, and of the won rounds the best score, the
// fewest moves and the shortest time, kept apart for timed and relaxed rounds.
//
// Kept by the game in its own SQLite file, FILE_NAME in the data folder, beside the preference and
// leaderboard files (which it never touches). Every ended round is one row, written by one INSERT
// with a synchronous commit and a rollback journal, so a round recorded survives the process being
// killed right after Record returns. The file is opened on first use and again when the data folder
// changes. Versioned by PRAGMA user_version: a new file gets SCHEMA_VERSION; a file of a later
// version is left alone (read and written by nothing, one log line); a damaged file is moved aside
// as "<file>.damaged-yyyyMMdd-HHmmss" (never deleted) and a new one started, as is a file deleted or
// moved away while open (the round goes to the new file). Failures give one log
// line (a file that cannot be opened: once) and empty results; the game goes on. Main thread only.
//
// Table "rounds" (id INTEGER PRIMARY KEY, size INTEGER, relaxed INTEGER, won INTEGER, counted INTEGER,
// score INTEGER, moves INTEGER, millis INTEGER, ended_at TEXT); "counted" is 0 for a round's win after
// a continue (its loss already counted it as played).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class SizeResults {
public:
    static constexpr const char* FILE_NAME = "results.sqlite";
    static constexpr int SCHEMA_VERSION = 1;
    static constexpr int BUSY_TIMEOUT_MS = 250;

    struct RoundResult {
        int32_t m_nGridSize = 0;
        bool m_bRelaxed = false;
        bool m_bWon = false;
        bool m_bCountPlayed = true;
        int32_t m_nScore = 0;
        int32_t m_nMoves = 0;
        float m_fSeconds = 0;
    };

    struct Totals {
        int32_t m_nPlayed = 0;
        int32_t m_nWon = 0;
        // Of the won rounds; none before the first win. No best score for relaxed rounds.
        std::optional<int32_t> m_nBestScore;
        std::optional<int32_t> m_nFewestMoves;
        std::optional<float> m_fShortestSeconds;
        bool operator==(const Totals&) const = default;
    };

    // The game's results, in FILE_NAME of the platform's data folder.
    static SizeResults& Instance();

    // A store in the file at filePath (the game uses Instance).
    explicit SizeResults(std::string filePath);
    ~SizeResults();
    SizeResults(const SizeResults&) = delete;
    SizeResults& operator=(const SizeResults&) = delete;

    // Adds one ended round. False (logged) when it could not be stored.
    bool Record(const RoundResult& result);
    // The results of one size, timed or relaxed; zeros when there are none or the file cannot be read.
    Totals Get(int32_t nGridSize, bool bRelaxed);

    const std::string& GetFilePath() const { return m_strPath; }
    void Close();
    bool IsOpen() const;

private:
    SizeResults() = default;
    // Opens the file (for Instance: the one in the data folder of now). False when it is not usable.
    bool EnsureOpen();

    struct Db;
    bool m_bFollowDataFolder = false;
    // A file that could not be opened is reported once, not at every use.
    bool m_bOpenFailReported = false;
    std::string m_strPath;
    std::unique_ptr<Db> m_db;
};
