// The game's leaderboards: one sign-in at start-up, the score of every finished round reported
// to the board of its grid size, and the leaderboard screen from the pause menu. Outcomes are
// posted as DEBUG_INFO texts; nothing is shown to the player when the service is unavailable.
// The client's callbacks are handled on the main thread.
#pragma once

#include <memory>
#include <string>

#include "engine/services/ILeaderboardClient.h"

class ScoreRank {
public:
    static ScoreRank& Instance();

    // A wrapper on the given client; null: the process's leaderboard client, taken at Init.
    explicit ScoreRank(std::shared_ptr<engine::ILeaderboardClient> client = nullptr);
    ~ScoreRank();
    ScoreRank(const ScoreRank&) = delete;
    ScoreRank& operator=(const ScoreRank&) = delete;

    // True when a sign-in was started.
    bool Init();
    void ReportScore(const std::string& idLeaderboard, int nScore);
    void ShowRank();

    // The sign-in attempt has reported back, whatever its outcome.
    bool IsLoginReported() const { return m_bLoginSuc; }

private:
    void OnAuthenticate(bool bSuccess, const std::string& strText);

    bool m_bLoginSuc = false;
    std::shared_ptr<engine::ILeaderboardClient> m_client;
    bool m_bInjectedClient = false;
    // Callbacks that outlive this wrapper find it gone.
    std::shared_ptr<ScoreRank*> m_self;
};
