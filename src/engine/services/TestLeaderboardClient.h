// A leaderboard client for tests: records every call in order ("Initialize", "SetDebugLog true",
// "Authenticate", "ReportScore <id> <score>", "ShowLeaderboardUI"), keeps the callbacks until the
// test completes them, and can act as if the platform had no local user.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/services/ILeaderboardClient.h"

namespace engine {

class TestLeaderboardClient : public ILeaderboardClient {
public:
    struct Report {
        std::string strLeaderboardId;
        int64_t nScore = 0;
        std::function<void(bool)> onDone;
    };

    void Initialize(const LeaderboardClientConfig& config) override;
    void SetDebugLogEnabled(bool bEnabled) override;
    ILocalUser* GetLocalUser() override;
    void ReportScore(int64_t nScore, const std::string& leaderboardId, std::function<void(bool)> onDone) override;
    void ShowLeaderboardUI() override;
    void DeclareLeaderboard(const std::string& leaderboardId, const std::string& title) override;

    // Completes the pending sign-in (false when none is pending). Runs the callback here, on the
    // calling thread, or hands it to the main-thread queue when `bFromWorkerThread`.
    bool CompleteAuthentication(bool bSuccess, const std::string& text = "", bool bFromWorkerThread = false);
    // Completes a report by its index in GetReports.
    bool CompleteReport(std::size_t index, bool bSuccess, bool bFromWorkerThread = false);

    const std::vector<std::string>& GetCalls() const { return m_listCalls; }
    std::size_t CountCalls(const std::string& prefix) const {
        std::size_t n = 0;
        for (const auto& c : m_listCalls) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    const std::vector<Report>& GetReports() const { return m_listReports; }
    const std::vector<std::pair<std::string, std::string>>& GetDeclaredBoards() const { return m_listDeclared; }

    bool m_bHasLocalUser = true;

private:
    class User : public ILocalUser {
    public:
        explicit User(TestLeaderboardClient& owner) : m_owner(owner) {}
        void Authenticate(std::function<void(bool, std::string)> onDone) override;
        bool IsAuthenticated() const override { return m_bAuthenticated; }
        std::string GetUserName() const override { return "tester"; }
        TestLeaderboardClient& m_owner;
        std::function<void(bool, std::string)> m_onDone;
        bool m_bAuthenticated = false;
    };

    std::vector<std::string> m_listCalls;
    std::vector<Report> m_listReports;
    std::vector<std::pair<std::string, std::string>> m_listDeclared;
    User m_user{*this};
};

}  // namespace engine
