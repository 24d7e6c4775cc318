// The local leaderboard file: ordering, the player's own best and rank, awkward texts and scores,
// a damaged file and a locked one.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/services/LocalLeaderboardStore.h"
#include "support/HostileSchema.h"
#include "support/TempDir.h"

using engine::LocalLeaderboardStore;

namespace {

// Runs the leaderboard store against real SQLite files in a temporary folder that the fixture
// holds for each test. Scores go in through AddScore and come back through GetTopScores, GetBestOf
// and GetBoards. Tests about the file itself also reach it from outside the store, with raw bytes,
// a second SQLite connection, or Exec and UserVersion, and then look at what lies in the folder.
// Several of them close a store with an inner scope first, so that the next step works on what is
// on disk.
class LeaderboardStoreTest : public ::testing::Test {
protected:
    void SetUp() override { engine::EngineLog::SetEchoToStderr(false); }
    void TearDown() override { engine::EngineLog::SetEchoToStderr(true); }
    std::string Path() const { return m_dir.File(LocalLeaderboardStore::FILE_NAME); }
    testsupport::TempDir m_dir;
};

// Keeps the order of the entries, so comparing the result checks the ranking as well as the
// values.
std::vector<int64_t> Scores(const std::vector<engine::LeaderboardEntry>& entries) {
    std::vector<int64_t> out;
    for (const auto& e : entries) out.push_back(e.nScore);
    return out;
}

}  // namespace

TEST_F(LeaderboardStoreTest, BestFirstWithEarlierReportWinningTiesAcrossTheWhole64BitRange) {
    constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
    constexpr int64_t MIN = std::numeric_limits<int64_t>::min();
    LocalLeaderboardStore store(Path());
    struct Report {
        const char* player;
        int64_t score;
    };
    // Reported out of score order, so the order of insertion cannot pass for a ranking. The two
    // extremes would come back changed if a score went through a 32-bit integer or a double on its
    // way.
    const Report reports[] = {{"ann", 500}, {"bob", -20}, {"cat", MAX}, {"dan", 500}, {"eve", MIN}, {"fay", 0}};
    for (const auto& r : reports) ASSERT_TRUE(store.AddScore("board3", r.player, r.score));
    // Without a filter by board, this score would turn up second in the board3 list, between MAX
    // and 500.
    ASSERT_TRUE(store.AddScore("board4", "ann", 999999));

    auto top = store.GetTopScores("board3", 10);
    EXPECT_EQ(Scores(top), (std::vector<int64_t>{MAX, 500, 500, 0, -20, MIN}));
    ASSERT_EQ(top.size(), 6u);
    EXPECT_EQ(top[1].strPlayer, "ann");  // reported before dan
    EXPECT_EQ(top[2].strPlayer, "dan");
    // Ranks start at 1 and tied scores do not share one: the two 500s hold ranks 2 and 3.
    for (std::size_t i = 0; i < top.size(); ++i) EXPECT_EQ(top[i].nRank, static_cast<int>(i) + 1);
    EXPECT_EQ(Scores(store.GetTopScores("board3", 2)), (std::vector<int64_t>{MAX, 500}));
    EXPECT_TRUE(store.GetTopScores("board3", 0).empty());
    EXPECT_TRUE(store.GetTopScores("unknown", 5).empty());
    // Each board is named once, although board3 has six reports.
    EXPECT_EQ(store.GetBoards(), (std::vector<std::string>{"board3", "board4"}));

    auto dan = store.GetBestOf("board3", "dan");
    ASSERT_TRUE(dan.has_value());
    // The single lookup agrees with the list: MAX and ann's earlier 500 stand before dan. Counting
    // only higher scores would give 2.
    EXPECT_EQ(dan->nRank, 3);
    EXPECT_FALSE(store.GetBestOf("board3", "zed").has_value());
}

TEST_F(LeaderboardStoreTest, ThePlayersBestIsTheirHighestReportAndSurvivesReopening) {
    {
        LocalLeaderboardStore store(Path());
        // The highest score is in the middle, so neither the first nor the latest report can pass
        // for the best.
        for (int64_t s : {300, 1200, 800}) ASSERT_TRUE(store.AddScore("b", "me", s));
        ASSERT_TRUE(store.AddScore("b", "rival", 2000));
    }
    // The first store is gone by now, so these answers come from the file.
    LocalLeaderboardStore reopened(Path());
    auto best = reopened.GetBestOf("b", "me");
    ASSERT_TRUE(best.has_value());
    EXPECT_EQ(best->nScore, 1200);
    EXPECT_EQ(best->nRank, 2);
    // Lower reports stay in the list; a new best does not replace them.
    EXPECT_EQ(Scores(reopened.GetTopScores("b", 10)), (std::vector<int64_t>{2000, 1200, 800, 300}));
}

TEST_F(LeaderboardStoreTest, TextsAreStoredVerbatimNotInterpreted) {
    LocalLeaderboardStore store(Path());
    // Pasted into an SQL string, the quote would end the literal and the rest would run as a
    // statement. The board is found again only if the text is handled as a value.
    const std::string board = "b'); DROP TABLE scores; --";
    const std::string player = "O'Brien \"的\" %s";
    ASSERT_TRUE(store.AddScore(board, player, 42));
    auto top = store.GetTopScores(board, 5);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].strPlayer, player);
    EXPECT_EQ(store.GetBoards(), (std::vector<std::string>{board}));
}

TEST_F(LeaderboardStoreTest, DamagedFileIsKeptAsideAndANewBoardStarts) {
    // SQLite database files begin with a fixed header text, which a run of one letter lacks, so
    // this is not accepted as a database.
    const std::string garbage(4096, 'z');
    testsupport::WriteFile(Path(), garbage);
    LocalLeaderboardStore store(Path());
    // The first report already succeeds: the caller need not retry or reopen after the
    // replacement.
    EXPECT_TRUE(store.AddScore("b", "me", 10));
    EXPECT_EQ(Scores(store.GetTopScores("b", 5)), (std::vector<int64_t>{10}));
    int asideCount = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path())) {
        const std::string name = entry.path().filename().string();
        // Searching backwards from position 0 can match only at the start of the name, so this is
        // a prefix test; whatever follows the dash is left open.
        if (name.rfind(std::string(LocalLeaderboardStore::FILE_NAME) + ".damaged-", 0) == 0) {
            ++asideCount;
            EXPECT_EQ(testsupport::ReadFile(entry.path().string()), garbage);
        }
    }
    EXPECT_EQ(asideCount, 1);
}

TEST_F(LeaderboardStoreTest, LockedFileFailsTheReportWithoutLosingWhatIsStored) {
    LocalLeaderboardStore store(Path());
    // Written before the lock is taken, so the file and its table exist and the lock alone
    // explains the failures below.
    ASSERT_TRUE(store.AddScore("b", "me", 1));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(Path().c_str(), &other), SQLITE_OK);
    // EXCLUSIVE takes the lock at once instead of at the first write. Outside WAL mode it also
    // keeps other connections from reading, which the empty list below relies on.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(store.AddScore("b", "me", 2));
    EXPECT_TRUE(store.GetTopScores("b", 5).empty());  // reading is blocked too, and reported as nothing
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(store.AddScore("b", "me", 3));
    // The refused 2 is not kept for later, and the same store object works again once the lock is
    // gone.
    EXPECT_EQ(Scores(store.GetTopScores("b", 5)), (std::vector<int64_t>{3, 1}));
    // The locked file was not taken for a damaged one.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
        if (entry.path().filename().string().find("damaged") != std::string::npos) ++files;
    EXPECT_EQ(files, 0);
}

TEST_F(LeaderboardStoreTest, UnreachableFolderFailsEveryCallQuietly) {
    // SQLite creates a missing file but not missing folders, so the open fails; the constructor
    // reports this through IsOpen and the failed calls.
    LocalLeaderboardStore store(m_dir.Path() + "/no/such/folder/board.sqlite");
    EXPECT_FALSE(store.AddScore("b", "me", 1));
    EXPECT_TRUE(store.GetTopScores("b", 3).empty());
    EXPECT_FALSE(store.GetBestOf("b", "me").has_value());
    EXPECT_FALSE(store.IsOpen());
}

namespace {

// Runs SQL over its own connection, closed before returning, so the change reaches the file
// without the store. A failed ASSERT here leaves only this function; the calling test goes on.
void Exec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Gives -1 when the version cannot be read, which differs from the 0 SQLite reports for a database
// whose version was never set.
int UserVersion(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        version = sqlite3_column_int(stmt, 0);
    // The statement goes first, because sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return version;
}

}  // namespace

// Views, triggers and tables the store does not write are never read or run: the file is kept
// aside as it was and a new board file takes its place.
TEST_F(LeaderboardStoreTest, HostileSchemaIsKeptAsideAndANewBoardStarts) {
    // The last argument selects a made-up row on board b, the board queried below, so reading it
    // would show 99999 in the list.
    const auto cases = testsupport::HostileSchemas(
        "scores",
        "id INTEGER PRIMARY KEY, board TEXT NOT NULL, player TEXT NOT NULL, score INTEGER NOT NULL, "
        "reported_at TEXT NOT NULL",
        "player", "SELECT 1 AS id, 'b' AS board, 'forged' AS player, 99999 AS score, '' AS reported_at");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder; files left from the case before would add to asideCount.
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
            std::filesystem::remove(entry.path());
        {
            LocalLeaderboardStore seed(Path());
            ASSERT_TRUE(seed.AddScore("b", "me", 10));
        }
        Exec(Path(), c.sql);
        // Taken after Exec has closed its connection and before the store opens the file, as the
        // bytes the kept copy must match.
        const std::string hostile = testsupport::ReadFile(Path());

        LocalLeaderboardStore store(Path());
        // Even the genuine 10 is absent: the old file is set aside whole, not filtered.
        EXPECT_TRUE(store.GetTopScores("b", 5).empty());
        EXPECT_TRUE(store.AddScore("b", "me", 20));
        EXPECT_EQ(Scores(store.GetTopScores("b", 5)), (std::vector<int64_t>{20}));
        int asideCount = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path())) {
            if (entry.path().filename().string().find(".damaged-") == std::string::npos) continue;
            ++asideCount;
            EXPECT_TRUE(testsupport::ReadFile(entry.path().string()) == hostile);
        }
        EXPECT_EQ(asideCount, 1);
    }
}

TEST_F(LeaderboardStoreTest, AnOlderFileIsBroughtForwardWithEveryScore) {
    // Without its index and version, as an early file might be.
    Exec(Path(),
         "CREATE TABLE scores (id INTEGER PRIMARY KEY, board TEXT NOT NULL, player TEXT NOT NULL, "
         "score INTEGER NOT NULL, reported_at TEXT NOT NULL);"
         "INSERT INTO scores (board, player, score, reported_at) VALUES ('b', 'me', 12250, '2024-01-01 10:00:00'),"
         "('b', 'rival', 11600, '2024-01-01 11:00:00');");
    ASSERT_EQ(UserVersion(Path()), 0);
    {
        // Opening and reading are enough to bring the file forward; no score has to be added.
        LocalLeaderboardStore store(Path());
        EXPECT_EQ(Scores(store.GetTopScores("b", 5)), (std::vector<int64_t>{12250, 11600}));
    }
    EXPECT_EQ(UserVersion(Path()), 1);
    int damaged = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
        if (entry.path().filename().string().find("damaged") != std::string::npos) ++damaged;
    EXPECT_EQ(damaged, 0);

    // A newer game's file is left alone.
    Exec(Path(), "PRAGMA user_version = 9");
    // Version 9 is above the 1 the store writes. The bytes must match afterwards at the same path,
    // so the file is neither changed nor moved aside.
    const std::string before = testsupport::ReadFile(Path());
    LocalLeaderboardStore newer(Path());
    EXPECT_FALSE(newer.AddScore("b", "me", 1));
    EXPECT_EQ(testsupport::ReadFile(Path()), before);
}

TEST_F(LeaderboardStoreTest, TheStoreFileIsNeverASymlinkNorAUri) {
    const std::string target = m_dir.File("target.sqlite");
    {
        LocalLeaderboardStore seed(target);
        ASSERT_TRUE(seed.AddScore("b", "me", 5));
    }
    const std::string targetBytes = testsupport::ReadFile(target);
    // The link stands at the store's own path, so following it would add the 6 to the target.
    std::filesystem::create_symlink(target, Path());
    LocalLeaderboardStore linked(Path());
    EXPECT_FALSE(linked.AddScore("b", "me", 6));
    EXPECT_TRUE(std::filesystem::is_symlink(Path()));
    EXPECT_EQ(testsupport::ReadFile(target), targetBytes);

    // An in-memory URI as a file name: the scores still reach a file of that literal name.
    const std::filesystem::path before = std::filesystem::current_path();
    // The name must start with "file:" to look like a URI, so it has to be relative; the working
    // directory moves to keep the file in the temporary folder.
    std::filesystem::current_path(m_dir.Path());
    {
        LocalLeaderboardStore store("file:board?mode=memory");
        EXPECT_TRUE(store.AddScore("b", "me", 7));
    }
    std::filesystem::current_path(before);
    EXPECT_TRUE(std::filesystem::is_regular_file(m_dir.File("file:board?mode=memory")));
    // With the folder in front, the name no longer starts with "file:", so this reads the file on
    // disk.
    LocalLeaderboardStore again(m_dir.File("file:board?mode=memory"));
    EXPECT_EQ(Scores(again.GetTopScores("b", 5)), (std::vector<int64_t>{7}));
}

// A file deleted or moved away while the store holds it open: SQLite refuses writes to it
// ("readonly database"); the score goes to a new file at the store's path instead of being lost.
TEST_F(LeaderboardStoreTest, AFileDeletedOrMovedWhileOpenTakesTheNextScoreInANewFile) {
    for (const bool bMove : {false, true}) {
        SCOPED_TRACE(bMove ? "moved" : "deleted");
        // Clears the file left by the round before; removing a missing file is not an error.
        std::filesystem::remove(Path());
        LocalLeaderboardStore store(Path());
        ASSERT_TRUE(store.AddScore("b", "me", 1));
        if (bMove)
            std::filesystem::rename(Path(), Path() + ".old");
        else
            std::filesystem::remove(Path());
        EXPECT_TRUE(store.AddScore("b", "me", 2));
        // A second report after the switch shows that the new file stays in use and is not
        // replaced again.
        EXPECT_TRUE(store.AddScore("b", "me", 3));
        // A separate store reads what is really at the path. The 1 is missing because it went with
        // the old file.
        LocalLeaderboardStore reader(Path());
        EXPECT_EQ(Scores(reader.GetTopScores("b", 5)), (std::vector<int64_t>{3, 2}));
        if (bMove) {
            LocalLeaderboardStore moved(Path() + ".old");
            EXPECT_EQ(Scores(moved.GetTopScores("b", 5)), (std::vector<int64_t>{1}));
        }
    }
}
