/*
 * Records leaderboard calls and holds their callbacks until the test decides the outcome.
 * Authenticate and ReportScore only store; CompleteAuthentication and CompleteReport take the
 * stored callback out and pass it to Deliver, which runs it at once or posts it to the main-thread
 * queue.
 */
#include "engine/services/TestLeaderboardClient.h"

#include <thread>

#include "engine/services/MainThreadQueue.h"

namespace engine {

namespace {
// Runs the completion now, or as a platform thread would: posted from another thread.
void Deliver(std::function<void()> action, bool bFromWorkerThread) {
    if (!bFromWorkerThread) {
        action();
        return;
    }
    // The worker only posts, and the join makes sure the action is queued by the time this
    // returns.
    std::thread worker([action] { MainThreadQueue::RunOnMainThread(action); });
    worker.join();
}
}  // namespace

void TestLeaderboardClient::Initialize(const LeaderboardClientConfig&) { m_listCalls.push_back("Initialize"); }

void TestLeaderboardClient::SetDebugLogEnabled(bool bEnabled) {
    m_listCalls.push_back(std::string("SetDebugLog ") + (bEnabled ? "true" : "false"));
}

ILocalUser* TestLeaderboardClient::GetLocalUser() { return m_bHasLocalUser ? &m_user : nullptr; }

// One sign-in is held at a time: a second call replaces the pending callback without running it.
void TestLeaderboardClient::User::Authenticate(std::function<void(bool, std::string)> onDone) {
    m_owner.m_listCalls.push_back("Authenticate");
    m_onDone = std::move(onDone);
}

void TestLeaderboardClient::ReportScore(int64_t nScore, const std::string& leaderboardId,
                                        std::function<void(bool)> onDone) {
    m_listCalls.push_back("ReportScore " + leaderboardId + " " + std::to_string(nScore));
    m_listReports.push_back({leaderboardId, nScore, std::move(onDone)});
}

void TestLeaderboardClient::ShowLeaderboardUI() { m_listCalls.push_back("ShowLeaderboardUI"); }

// Kept apart from the call log, so CountCalls does not see declarations.
void TestLeaderboardClient::DeclareLeaderboard(const std::string& leaderboardId, const std::string& title) {
    m_listDeclared.emplace_back(leaderboardId, title);
}

bool TestLeaderboardClient::CompleteAuthentication(bool bSuccess, const std::string& text, bool bFromWorkerThread) {
    if (!m_user.m_onDone) return false;
    // The slot is emptied before delivery, so the callback may start a new sign-in, and completing
    // the same one twice returns false. The explicit null is needed because a moved-from
    // std::function has no specified content.
    auto onDone = std::move(m_user.m_onDone);
    m_user.m_onDone = nullptr;
    // Changes right away, even when the callback still waits in the queue.
    m_user.m_bAuthenticated = bSuccess;
    Deliver([onDone, bSuccess, text] { onDone(bSuccess, text); }, bFromWorkerThread);
    return true;
}

bool TestLeaderboardClient::CompleteReport(std::size_t index, bool bSuccess, bool bFromWorkerThread) {
    // Completed reports stay in the list with an empty callback, so indexes do not shift. A report
    // made without a callback also gives false.
    if (index >= m_listReports.size() || !m_listReports[index].onDone) return false;
    auto onDone = std::move(m_listReports[index].onDone);
    m_listReports[index].onDone = nullptr;
    Deliver([onDone, bSuccess] { onDone(bSuccess); }, bFromWorkerThread);
    return true;
}

}  // namespace engine
