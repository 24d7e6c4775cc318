// The results per grid size: what the rounds add up to, a store killed right after a save, a data
// folder from before the results existed, damaged files and files of a later version.
#include "game/data/SizeResults.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/services/LocalLeaderboardStore.h"
#include "support/ErrorLog.h"
#include "support/HostileSchema.h"
#include "support/TempDir.h"

namespace {

using Round = SizeResults::RoundResult;
using Totals = SizeResults::Totals;

// A file that cannot be opened gives an empty string, so two missing files would compare equal. A
// caller that needs the file to exist has to check for that itself.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns the schema number SQLite keeps in the file header, or -1 when it cannot be read. Opening
// read-only matters: a missing file is then an error and is not created by the check itself.
int UserVersion(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it must still be closed.
        sqlite3_close(db);
        return -1;
    }
    sqlite3_stmt* stmt = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        version = sqlite3_column_int(stmt, 0);
    // The statement goes before the connection, because sqlite3_close refuses to close while a
    // statement is open. Finalizing a null statement, as after a failed prepare, does nothing.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return version;
}

// Changes the file behind the store's back, creating it when it is missing. One call can run
// several statements separated by semicolons, and the connection is closed again before the store
// under test opens the file.
void ExecIn(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// With bCounted false the round adds to the wins but not to the rounds played, which is how a win
// after a continue is recorded.
Round Won(int n, bool bRelaxed, int score, int moves, float seconds, bool bCounted = true) {
    return {n, bRelaxed, true, bCounted, score, moves, seconds};
}
// A lost round here is always a counted one of the kind that is not relaxed.
Round Lost(int n, int score, int moves, float seconds) { return {n, false, false, true, score, moves, seconds}; }

}  // namespace

TEST(SizeResults, RoundsAddUpPerSizeAndKindOfRound) {
    testsupport::TempDir dir;
    SizeResults results(dir.File(SizeResults::FILE_NAME));
    EXPECT_EQ(results.Get(4, false), Totals{}) << "nothing before the first round";
    const Round rounds[] = {
        Lost(4, 400, 30, 150),
        // The same round won after a continue: its loss counted it as played already.
        Won(4, false, 1500, 41, 230.5f, false),
        Won(4, false, 8500, 25, 20.25f),
        Won(4, false, 8000, 19, 30),
        Lost(4, 900, 12, 150),
        Won(4, true, 0, 17, 300),
        Won(4, true, 0, 22, 95.5f),
        Won(5, false, 9000, 60, 40),
    };
    for (const Round& round : rounds) ASSERT_TRUE(results.Record(round));
    struct Case {
        int n;
        bool bRelaxed;
        Totals want;
    };
    // Size 4, not relaxed: five rounds are recorded, but the continued win is not counted, so 4
    // played and 3 won. Each best is taken on its own: 8500 and 20.25 seconds come from one win,
    // the 19 moves from another. The loss with 12 moves does not count as the fewest. Relaxed
    // rounds have their own totals and no best score.
    const Case cases[] = {
        {4, false, {4, 3, 8500, 19, 20.25f}},
        {4, true, {2, 2, std::nullopt, 17, 95.5f}},
        {5, false, {1, 1, 9000, 60, 40.0f}},
        {5, true, {}},
        {3, false, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(results.Get(c.n, c.bRelaxed), c.want) << c.n << " relaxed " << c.bRelaxed;
    // A second handle on the file reads the same.
    SizeResults again(dir.File(SizeResults::FILE_NAME));
    // The first store is still open here, so the rounds must be readable in the file and not just
    // through the handle that wrote them.
    EXPECT_EQ(again.Get(4, false), cases[0].want);
    EXPECT_EQ(UserVersion(dir.File(SizeResults::FILE_NAME)), SizeResults::SCHEMA_VERSION);
}

TEST(SizeResults, ImpossibleRoundsAreRefusedWithALogLine) {
    testsupport::TempDir dir;
    SizeResults results(dir.File(SizeResults::FILE_NAME));
    // Each entry breaks one rule and is otherwise valid: the size must be above 0, the moves must
    // not be negative, and the seconds must be finite.
    const Round bad[] = {
        Won(0, false, 100, 3, 10),
        Won(4, false, 100, -1, 10),
        Won(4, false, 100, 3, std::numeric_limits<float>::quiet_NaN()),
        Won(4, false, 100, 3, std::numeric_limits<float>::infinity()),
    };
    for (const Round& round : bad) {
        // A new log for each round, so the count of one line below belongs to this round alone.
        testsupport::ErrorLog errors;
        EXPECT_FALSE(results.Record(round));
        ASSERT_EQ(errors.Texts().size(), 1u);
        EXPECT_NE(errors.Texts()[0].find("SizeResults"), std::string::npos);
    }
    EXPECT_EQ(results.Get(4, false), Totals{});
}

// A file that cannot be opened (its folder is a file) is reported once, however often it is used.
TEST(SizeResults, AFileThatCannotBeOpenedIsReportedOnceAndGivesEmptyResults) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("file"), "not a folder");
    testsupport::ErrorLog errors;
    SizeResults results(dir.File("file") + "/" + SizeResults::FILE_NAME);
    // Sizes 3 to 7, alternating between the two kinds of round. With the Record below that makes
    // six uses of the store, which together may log one line.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(results.Get(3 + i, i % 2 == 0), Totals{});
    EXPECT_FALSE(results.Record(Won(4, false, 100, 3, 10)));
    ASSERT_EQ(errors.Texts().size(), 1u);
    EXPECT_NE(errors.Texts()[0].find("SizeResults: "), std::string::npos) << errors.Texts()[0];
}

// A round recorded is in the file even when the process is killed right after Record returns.
TEST(SizeResults, RoundsRecordedSurviveASigkillRightAfterTheSave) {
    testsupport::TempDir dir;
    const std::string path = dir.File(SizeResults::FILE_NAME);
    constexpr int ROUNDS = 5;
    // The trials share one file, so each child also has to open what a killed process left behind,
    // and the totals grow from trial to trial.
    for (int trial = 0; trial < 3; ++trial) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            // The store is opened after the fork, inside the child, because an SQLite connection
            // must not be carried across a fork.
            SizeResults results(path);
            for (int i = 0; i < ROUNDS; ++i) {
                // Scores rise and moves fall within a trial, so the last round holds both bests.
                // Trial 0 records scores 1000 to 1004 with 50 down to 46 moves. If the last round
                // were lost, the best score and the fewest moves would both show it.
                if (!results.Record(Won(6, false, 1000 * (trial + 1) + i, 50 - i, 100.0f - static_cast<float>(i))))
                    _exit(2);
                const char ack = 'r';
                // The byte is sent only after Record has returned, so an acknowledged round is one
                // the store has reported as saved. _exit ends the child without running the
                // parent's test cleanup in it.
                if (write(fds[1], &ack, 1) != 1) _exit(3);
            }
            // Killed here, with the file open.
            while (true) pause();
        }
        // The parent must give up its own write end; otherwise a child that exits early would
        // leave the read below waiting forever instead of seeing the end of the pipe.
        close(fds[1]);
        int acks = 0;
        char ack = 0;
        while (acks < ROUNDS && read(fds[0], &ack, 1) == 1) ++acks;
        close(fds[0]);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // A child that left through _exit has a normal exit status, which the later kill does not
        // change, so this tells a failed save from the intended kill.
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_EQ(acks, ROUNDS);
        SizeResults results(path);
        const Totals totals = results.Get(6, false);
        // The count runs over all trials so far: 5, 10, then 15. The best score is 1004, 2004,
        // then 3004, and the fewest moves stay at 46.
        EXPECT_EQ(totals.m_nPlayed, ROUNDS * (trial + 1));
        EXPECT_EQ(totals.m_nBestScore, 1000 * (trial + 1) + ROUNDS - 1);
        EXPECT_EQ(totals.m_nFewestMoves, 50 - (ROUNDS - 1));
    }
}

// A data folder from before the results: its preference and leaderboard files stay as they are, the
// results file starts empty beside them.
TEST(SizeResults, AnOldDataFolderWithoutResultsKeepsItsStoresAndGetsANewFile) {
    testsupport::TempDir dir;
    const std::string prefs = dir.File("prefs.sqlite");
    const std::string board = dir.File(engine::LocalLeaderboardStore::FILE_NAME);
    ASSERT_TRUE(engine::PlayerPrefs::Open(prefs));
    engine::PlayerPrefs::SetInt("HighestScore", 7350);
    engine::PlayerPrefs::SetInt("SoundEnable", 0);
    ASSERT_TRUE(engine::PlayerPrefs::Save());
    engine::PlayerPrefs::Close();
    {
        // The inner scope closes the leaderboard store before its bytes are read for the
        // comparison.
        engine::LocalLeaderboardStore store(board);
        ASSERT_TRUE(store.AddScore("grid_4", "player", 7350));
    }
    const std::string prefsBytes = ReadBytes(prefs);
    const std::string boardBytes = ReadBytes(board);
    // Without this check a missing preference file would pass as unchanged, since ReadBytes gives
    // an empty string both times.
    ASSERT_FALSE(prefsBytes.empty());

    SizeResults results(dir.File(SizeResults::FILE_NAME));
    EXPECT_EQ(results.Get(4, false), Totals{});
    ASSERT_TRUE(results.Record(Won(4, false, 8000, 20, 33)));
    EXPECT_EQ(results.Get(4, false).m_nWon, 1);
    // Closed first, so the comparison also covers whatever the store does on closing.
    results.Close();
    EXPECT_EQ(ReadBytes(prefs), prefsBytes);
    EXPECT_EQ(ReadBytes(board), boardBytes);
    EXPECT_EQ(UserVersion(dir.File(SizeResults::FILE_NAME)), SizeResults::SCHEMA_VERSION);
    // Opened only after the bytes were compared, so this open cannot affect that result. The best
    // score must still be the old one: the new round of 8000 goes to the results file alone.
    ASSERT_TRUE(engine::PlayerPrefs::Open(prefs));
    EXPECT_EQ(engine::PlayerPrefs::GetInt("HighestScore"), 7350);
    engine::PlayerPrefs::Close();
}

TEST(SizeResults, ADamagedFileIsMovedAsideAndALaterVersionIsLeftAlone) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        bool bMovedAside;
    };
    // The second file claims version 1 but its table has other columns, so the version number
    // alone is not enough to accept a file. Version 7 counts as later, and its file must not be
    // replaced.
    const Case cases[] = {
        {"not a database",
         [](const std::string& path) { std::ofstream(path, std::ios::binary) << std::string(4096, 'x'); }, true},
        {"a table of another shape", [](const std::string& path) { ExecIn(path, "CREATE TABLE rounds (x); PRAGMA user_version=1;"); },
         true},
        {"a later version", [](const std::string& path) { ExecIn(path, "CREATE TABLE future (y); PRAGMA user_version=7;"); },
         false},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const std::string path = dir.File(SizeResults::FILE_NAME);
        c.make(path);
        const std::string before = ReadBytes(path);
        // The log has to exist before the store, so that a message from opening the file is caught
        // as well.
        testsupport::ErrorLog errors;
        SizeResults results(path);
        const bool bRecorded = results.Record(Won(3, false, 9000, 5, 9));
        ASSERT_FALSE(errors.Texts().empty()) << c.what;
        int nAside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            if (entry.path().filename().string().find(".damaged-") != std::string::npos) {
                ++nAside;
                EXPECT_EQ(ReadBytes(entry.path().string()), before) << c.what << ": the damaged file is kept whole";
            }
        EXPECT_EQ(nAside, c.bMovedAside ? 1 : 0) << c.what;
        // After a damaged file is moved aside, the round is saved in a new one at the same path.
        // With a later version there is no new file, so Record must return false.
        EXPECT_EQ(bRecorded, c.bMovedAside) << c.what;
        if (c.bMovedAside) {
            EXPECT_EQ(results.Get(3, false).m_nWon, 1) << c.what;
        } else {
            EXPECT_EQ(ReadBytes(path), before) << c.what << ": a later version's file is not touched";
            EXPECT_EQ(results.Get(3, false), Totals{}) << c.what;
        }
    }
}

// Views, triggers and tables the results file does not have are never read or run: the file is kept
// aside as it was, and the round goes to a new file.
TEST(SizeResults, AHostileSchemaIsMovedAsideAndReplaced) {
    // The helper is given the real table's name and columns, the score column, and a query that
    // yields one made-up won round of size 3 with the same column names.
    const auto cases = testsupport::HostileSchemas(
        "rounds",
        "id INTEGER PRIMARY KEY, size INTEGER NOT NULL, relaxed INTEGER NOT NULL, won INTEGER NOT NULL, "
        "counted INTEGER NOT NULL, score INTEGER NOT NULL, moves INTEGER NOT NULL, millis INTEGER NOT NULL, "
        "ended_at TEXT NOT NULL",
        "score", "SELECT 1 AS id, 3 AS size, 0 AS relaxed, 1 AS won, 1 AS counted, 99999 AS score, 1 AS moves, "
        "1 AS millis, '' AS ended_at");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string path = dir.File(SizeResults::FILE_NAME);
        { ASSERT_TRUE(SizeResults(path).Record(Won(3, false, 5000, 5, 9))); }
        // The file was first made by the store itself and holds a real round, so it differs from a
        // good one only by what this SQL changes.
        ExecIn(path, c.sql.c_str());
        const std::string hostile = ReadBytes(path);
        testsupport::ErrorLog errors;
        SizeResults results(path);
        EXPECT_TRUE(results.Record(Won(3, false, 7000, 5, 9)));
        // Only the round of 7000 counts. The earlier one of 5000 went aside with the old file;
        // reading it as well would give 2.
        EXPECT_EQ(results.Get(3, false).m_nWon, 1);
        ASSERT_EQ(errors.Texts().size(), 1u);
        EXPECT_NE(errors.Texts()[0].find("damaged"), std::string::npos) << errors.Texts()[0];
        int nAside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            if (entry.path().filename().string().find(".damaged-") != std::string::npos) {
                ++nAside;
                // Comparing inside EXPECT_TRUE keeps a mismatch from printing the binary contents
                // of both files.
                EXPECT_TRUE(ReadBytes(entry.path().string()) == hostile);
            }
        EXPECT_EQ(nAside, 1);
    }
}

// A file deleted while the store holds it open: the next round goes to a new file at the path.
TEST(SizeResults, AFileDeletedWhileOpenTakesTheNextRoundInANewFile) {
    testsupport::TempDir dir;
    const std::string path = dir.File(SizeResults::FILE_NAME);
    SizeResults results(path);
    ASSERT_TRUE(results.Record(Won(4, false, 100, 3, 10)));
    // On POSIX systems an open file lives on after its name is removed, so writes through the old
    // handle could succeed and leave nothing at the path.
    std::filesystem::remove(path);
    EXPECT_TRUE(results.Record(Won(4, false, 200, 5, 20)));
    SizeResults reader(path);
    // Only the second round is there. Had the first been carried over, the result would be 2
    // played with 3 moves and 10 seconds as the bests.
    EXPECT_EQ(reader.Get(4, false), (Totals{1, 1, 200, 5, 20.0f}));
}
