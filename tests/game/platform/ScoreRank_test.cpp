// The leaderboard wrapper on the test client: sign-in, reports before and after it, the
// completion messages, callbacks from another thread, and the screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/resources/Config.h"
#include "engine/services/MainThreadQueue.h"
#include "engine/services/TestLeaderboardClient.h"
#include "game/core/MessageHelper.h"
#include "game/platform/GPGSIds.h"
#include "game/platform/ScoreRank.h"

using engine::TestLeaderboardClient;

namespace {

// Each test builds its own ScoreRank on a fake client. The fixture gathers the DEBUG_INFO texts in
// order of arrival, so a test can compare both what reached the client and what was announced.
class ScoreRankTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::EngineLog::SetEchoToStderr(false);
        // With this thread bound as the main one, callbacks completed on it take effect at once,
        // while those from another thread wait for Drain.
        engine::MainThreadQueue::BindToCurrentThread();
        engine::Config::SetJson({{"GPGSIds", {{"leaderboard_3__3", "id3"}, {"leaderboard_8__8", "id8"}}}});
        MessageHelper::AddListener(MessageName::DEBUG_INFO, m_listener);
    }
    void TearDown() override {
        // The listener writes into this fixture's vector, so it must be gone before the fixture
        // is; a later message would otherwise reach a destroyed object.
        MessageHelper::RemoveListener(MessageName::DEBUG_INFO, m_listener);
        engine::MainThreadQueue::Clear();
        // Init makes its client the active one for the whole process, so it is withdrawn here to
        // keep the next test independent.
        engine::ILeaderboardClient::ClearActive();
        engine::EngineLog::SetEchoToStderr(true);
    }

    std::shared_ptr<TestLeaderboardClient> m_client = std::make_shared<TestLeaderboardClient>();
    std::vector<std::string> m_listMessages;
    MessageHandler<std::string> m_listener{[this](std::string text) { m_listMessages.push_back(text); }};
};

}  // namespace

TEST_F(ScoreRankTest, InitSetsTheClientUpAndStartsTheSignIn) {
    ScoreRank rank(m_client);
    EXPECT_TRUE(rank.Init());
    // The whole list is compared, so an extra call or another order fails as well.
    EXPECT_EQ(m_client->GetCalls(), (std::vector<std::string>{"Initialize", "SetDebugLog true", "Authenticate"}));
    EXPECT_EQ(engine::ILeaderboardClient::GetActive(), m_client);
    ASSERT_EQ(m_client->GetDeclaredBoards().size(), 6u);
    EXPECT_EQ(m_client->GetDeclaredBoards().front().first, "id3");
    // Init only starts the sign-in; the flag turns true once the client has answered.
    EXPECT_FALSE(rank.IsLoginReported());
}

TEST_F(ScoreRankTest, WithoutALocalUserInitFailsAndNothingIsEverReported) {
    m_client->m_bHasLocalUser = false;
    ScoreRank rank(m_client);
    EXPECT_FALSE(rank.Init());
    // After a failed Init both calls must stop in the wrapper, before they reach the client.
    rank.ReportScore("id3", 100);
    rank.ShowRank();
    EXPECT_TRUE(m_client->GetReports().empty());
    EXPECT_EQ(m_client->CountCalls("ShowLeaderboardUI"), 0u);
}

TEST_F(ScoreRankTest, ReportsBeforeTheSignInHasReportedBackAreDropped) {
    ScoreRank rank(m_client);
    rank.Init();
    // The sign-in is started but never completed here, so nothing may be sent and no message may
    // appear.
    rank.ReportScore("id3", 100);
    rank.ShowRank();
    EXPECT_TRUE(m_client->GetReports().empty());
    EXPECT_TRUE(m_listMessages.empty());
}

TEST_F(ScoreRankTest, AfterTheSignInReportsGoOutEvenWhenItFailedAndTellTheirOutcome) {
    // What opens the way for reports is that the sign-in has answered, not that it succeeded, so
    // both outcomes face the same expectations.
    for (bool bSignedIn : {true, false}) {
        SCOPED_TRACE(bSignedIn);
        m_listMessages.clear();
        // A fresh client in each pass makes the report indices start at 0 again.
        auto client = std::make_shared<TestLeaderboardClient>();
        ScoreRank rank(client);
        rank.Init();
        ASSERT_TRUE(client->CompleteAuthentication(bSignedIn, "ignored"));
        EXPECT_TRUE(rank.IsLoginReported());
        ASSERT_EQ(m_listMessages.size(), 1u);
        EXPECT_EQ(m_listMessages[0], std::string("Social Authenticate: ") + (bSignedIn ? "True" : "False") + "\n");

        rank.ReportScore("id3", 5750);
        rank.ReportScore("", 10);  // no board: nothing sent
        // A negative score goes out unchanged. As the report without a board was skipped, this one
        // has index 1.
        rank.ReportScore("id8", -40);
        ASSERT_EQ(client->GetReports().size(), 2u);
        EXPECT_EQ(client->GetReports()[1].nScore, int64_t{-40});
        // Reports are completed by index and each adds one message. Message 0 is the sign-in's, so
        // reports 0 and 1 give messages 1 and 2.
        ASSERT_TRUE(client->CompleteReport(0, true));
        ASSERT_TRUE(client->CompleteReport(1, false));
        EXPECT_EQ(m_listMessages[1], "ScoreRank.ReportScore True! id3:5750\n");
        EXPECT_EQ(m_listMessages[2], "ScoreRank.ReportScore False! id8:-40\n");

        rank.ShowRank();
        EXPECT_EQ(client->GetCalls().back(), "ShowLeaderboardUI");
    }
}

TEST_F(ScoreRankTest, CallbacksFromAnotherThreadWaitForTheMainThread) {
    ScoreRank rank(m_client);
    rank.Init();
    // The last argument makes the client answer from another thread; the flag must stay false
    // until the queue is drained.
    m_client->CompleteAuthentication(true, "", true);
    EXPECT_FALSE(rank.IsLoginReported());
    engine::MainThreadQueue::Drain();
    EXPECT_TRUE(rank.IsLoginReported());
    rank.ReportScore("id3", 1);
    m_client->CompleteReport(0, true, true);
    // The one message is still the sign-in's; the report's own waits for the next Drain.
    EXPECT_EQ(m_listMessages.size(), 1u);
    engine::MainThreadQueue::Drain();
    EXPECT_EQ(m_listMessages.back(), "ScoreRank.ReportScore True! id3:1\n");
}

TEST_F(ScoreRankTest, ACallbackArrivingAfterTheWrapperIsGoneDoesNothing) {
    auto rank = std::make_unique<ScoreRank>(m_client);
    rank->Init();
    // The wrapper goes while its sign-in is pending. The client can still complete the callback,
    // which must then neither touch the destroyed object nor send a message.
    rank.reset();
    EXPECT_TRUE(m_client->CompleteAuthentication(true));
    EXPECT_TRUE(m_listMessages.empty());
}

TEST(GPGSIdsTest, EachGridSizeHasItsConfiguredIdAndOtherSizesNone) {
    engine::Config::SetJson({{"GPGSIds", {{"leaderboard_5__5", "five"}, {"leaderboard_8__8", "eight"}}}});
    EXPECT_EQ(GPGSIds::ForGridSize(5), "five");
    EXPECT_EQ(GPGSIds::leaderboard_5__5(), "five");
    EXPECT_EQ(GPGSIds::leaderboard_8__8(), "eight");
    // None of these three sizes has an id in the config above. The answer is an empty string,
    // which ReportScore treats as no board.
    EXPECT_EQ(GPGSIds::ForGridSize(4), "");
    EXPECT_EQ(GPGSIds::ForGridSize(2), "");
    EXPECT_EQ(GPGSIds::ForGridSize(9), "");
}
