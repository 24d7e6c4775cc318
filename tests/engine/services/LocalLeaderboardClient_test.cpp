// The desktop leaderboard client: sign-in and reports delivered a frame later, boards in their
// declared order with the player's own best marked, and the overlay screen with its close button.
#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "engine/prefs/SqliteFile.h"
#include "engine/services/LeaderboardScreen.h"
#include "engine/services/LocalLeaderboardClient.h"
#include "engine/services/ServiceTestSupport.h"

using engine::LeaderboardScreen;
using engine::LocalLeaderboardClient;

namespace {

// Client and seeding code open the same database file, so a test can write scores directly through
// the store and then check what the client makes of them.
class LocalLeaderboardTest : public servicetest::ServiceFixture {
protected:
    std::string DbPath() const { return DataDir() + "/board.sqlite"; }

    // Signs in and waits for the callback.
    void SignIn(LocalLeaderboardClient& client) {
        // Initialize comes before signing in, as in the tests that call it themselves. It does not
        // sign the player in.
        client.Initialize({});
        std::optional<bool> ok;
        client.GetLocalUser()->Authenticate([&](bool b, std::string) { ok = b; });
        EXPECT_FALSE(ok.has_value()) << "the callback comes later, as from a service";
        Step();
        // A failed ASSERT returns from this helper only, not from the test that called it, and it
        // needs a function that returns void.
        ASSERT_TRUE(ok.has_value());
        EXPECT_TRUE(*ok);
    }

    // An empty result means that no answer came within one frame. Comparing with false therefore
    // tells a refused report from one that was never answered.
    std::optional<bool> Report(LocalLeaderboardClient& client, int64_t score, const std::string& board) {
        std::optional<bool> result;
        client.ReportScore(score, board, [&](bool b) { result = b; });
        Step();
        return result;
    }
};

}  // namespace

TEST_F(LocalLeaderboardTest, ReportsCountOnlyAfterSignInAndAnswerAFrameLater) {
    LocalLeaderboardClient client(DbPath(), "me");
    client.Initialize({});
    // The client is initialised but not signed in, so the report is refused. It must not be stored
    // either: the board later holds two scores, 100 and -5, and not a second 100.
    EXPECT_EQ(Report(client, 100, "b3"), false);
    SignIn(client);
    EXPECT_EQ(Report(client, 100, "b3"), true);
    // Negative scores are valid and sort below the others; only the empty board id in the next
    // report is refused.
    EXPECT_EQ(Report(client, -5, "b3"), true);
    EXPECT_EQ(Report(client, 7, ""), false);
    auto top = client.GetStore().GetTopScores("b3", 10);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].nScore, 100);
    EXPECT_EQ(top[1].nScore, -5);
    EXPECT_EQ(top[0].strPlayer, "me");
    EXPECT_FALSE(LocalLeaderboardClient::SystemUserName().empty());
}

TEST_F(LocalLeaderboardTest, BoardViewsKeepTheDeclaredOrderAndMarkTheOwnBest) {
    {
        // The inner block closes this store before the client opens the same file.
        engine::LocalLeaderboardStore seed(DbPath());
        for (int64_t s : {900, 800, 700, 600}) ASSERT_TRUE(seed.AddScore("b4", "rival", s));
        ASSERT_TRUE(seed.AddScore("b4", "me", 650));
        ASSERT_TRUE(seed.AddScore("b3", "me", 10));
        ASSERT_TRUE(seed.AddScore("b3", "me", 30));
        ASSERT_TRUE(seed.AddScore("other", "me", 1));
    }
    LocalLeaderboardClient client(DbPath(), "me");
    // Declared as b4, b3, b5, which is not the order of the ids, so a sorted result would fail the
    // title checks below.
    client.DeclareLeaderboard("b4", "4 x 4");
    client.DeclareLeaderboard("b3", "3 x 3");
    client.DeclareLeaderboard("b5", "5 x 5");
    auto views = client.BuildBoardViews();
    ASSERT_EQ(views.size(), 3u);  // the board "other" holds scores but is not this game's
    EXPECT_EQ(views[0].strTitle, "4 x 4");
    EXPECT_EQ(views[1].strTitle, "3 x 3");
    EXPECT_EQ(views[2].strTitle, "5 x 5");

    // Own best below the first rows: it takes the last row with its own rank.
    ASSERT_EQ(views[0].listEntries.size(), 3u);
    EXPECT_EQ(views[0].listEntries[0].nScore, 900);
    EXPECT_EQ(views[0].listEntries[1].nScore, 800);
    // The index is the place in the shown list and the rank is the place on the whole board. With
    // 900, 800, 700, 650 and 600 stored, 650 ranks fourth but sits in the third and last row,
    // where it pushes out 700.
    EXPECT_EQ(views[0].nOwnIndex, 2);
    EXPECT_EQ(views[0].listEntries[2].nScore, 650);
    EXPECT_EQ(views[0].listEntries[2].nRank, 4);

    // Here the own best is already in the first row, so nothing is moved. Of the player's two
    // scores, 30 and 10, the higher one carries the mark.
    EXPECT_EQ(views[1].nOwnIndex, 0);
    EXPECT_EQ(views[1].listEntries[0].nScore, 30);
    EXPECT_TRUE(views[2].listEntries.empty());
    // A declared board without scores still gets a view, and -1 says that no row belongs to the
    // player.
    EXPECT_EQ(views[2].nOwnIndex, -1);
}

// A file filled with boards of other ids (copied in, or written by something else) shows only the
// declared ones, each once, whatever the number of the others; declaring again renames, never doubles.
TEST_F(LocalLeaderboardTest, OnlyDeclaredBoardsAreShownHoweverManyOthersTheFileHolds) {
    {
        engine::LocalLeaderboardStore seed(DbPath());
        // Adding through the store first makes sure that the scores table exists before the raw
        // INSERT below writes to it.
        ASSERT_TRUE(seed.AddScore("b3", "me", 42));
        engine::sqlite::DbHandle db;
        std::string message;
        ASSERT_EQ(engine::sqlite::OpenFile(DbPath(), 1000, db, message), SQLITE_OK) << message;
        // The recursive query counts from 1 to 5000 and adds one row for each number, each on its
        // own board, from foreign-1 to foreign-5000. One statement avoids thousands of separate
        // AddScore calls.
        ASSERT_EQ(sqlite3_exec(db.get(),
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                               "INSERT INTO scores (board, player, score, reported_at) "
                               "SELECT 'foreign-' || i, 'p', i, '2024-01-01 00:00:00' FROM n",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    LocalLeaderboardClient client(DbPath(), "me");
    client.DeclareLeaderboard("b3", "3 x 3");
    client.DeclareLeaderboard("b4", "4 x 4");
    // The same id with a new title: the board keeps its first place and only the title changes, so
    // there are two views and not three.
    client.DeclareLeaderboard("b3", "3 × 3");
    auto views = client.BuildBoardViews();
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].strId, "b3");
    EXPECT_EQ(views[0].strTitle, "3 × 3");
    ASSERT_EQ(views[0].listEntries.size(), 1u);
    EXPECT_EQ(views[0].listEntries[0].nScore, 42);
    EXPECT_EQ(views[1].strId, "b4");
    EXPECT_TRUE(views[1].listEntries.empty());
}

TEST_F(LocalLeaderboardTest, ScreenListsTheStoredScoresAboveEverythingAndClosesFromItsButton) {
    LocalLeaderboardClient client(DbPath(), "me");
    client.DeclareLeaderboard("b3", "3 x 3");
    client.DeclareLeaderboard("b4", "4 x 4");
    SignIn(client);
    ASSERT_EQ(Report(client, 5750, "b3"), true);
    ASSERT_EQ(Report(client, 1858, "b3"), true);
    Step();
    // Counted before the screen opens, as the measure for the check below. The area has 364,000
    // pixels; if all were dark, fewer than 91,000 may stay dark under the panel.
    const int darkBefore = CountPixels(100, 300, 520, 700, servicetest::IsDark);

    client.ShowLeaderboardUI();
    Step();
    engine::Node* screen = FindTop(LeaderboardScreen::NODE_NAME);
    ASSERT_NE(screen, nullptr);
    std::vector<std::string> texts = Texts(screen);
    // Compares whole texts, so "5750" has to be a label of its own and not part of a longer line.
    auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    EXPECT_TRUE(has("3 x 3"));
    EXPECT_TRUE(has("4 x 4"));
    EXPECT_TRUE(has("5750"));
    EXPECT_TRUE(has("1858"));
    EXPECT_TRUE(has("me"));
    EXPECT_TRUE(has("No scores yet"));  // the 4 x 4 board
    EXPECT_NE(screen->FindInDescendants("OwnMark"), nullptr);
    // The cream panel covers the middle of the (black) screen.
    EXPECT_LT(CountPixels(100, 300, 520, 700, servicetest::IsDark), darkBefore / 4);

    // The close button is at (632, 1032). Closing has to remove the node and also clear the
    // current pointer, which would otherwise refer to a screen that is gone.
    Tap({360 + 272, 640 + 392});
    Step();
    EXPECT_EQ(FindTop(LeaderboardScreen::NODE_NAME), nullptr);
    EXPECT_EQ(LeaderboardScreen::Current(), nullptr);
}

TEST_F(LocalLeaderboardTest, ScreenIsNotShownBeforeTheClientIsInitialised) {
    LocalLeaderboardClient client(DbPath(), "me");
    // Initialize was never called, so the request is dropped. The frame that follows shows that it
    // was not merely put off.
    client.ShowLeaderboardUI();
    Step();
    EXPECT_EQ(FindTop(LeaderboardScreen::NODE_NAME), nullptr);
}
