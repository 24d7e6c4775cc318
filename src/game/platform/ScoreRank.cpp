/*
 * Connects a leaderboard client to the game. Init configures the client and starts the sign-in,
 * and OnAuthenticate sets m_bLoginSuc once that attempt reports back; until then ReportScore and
 * ShowRank do nothing. Client callbacks are passed on through MainThreadQueue and hold only a weak
 * reference to m_self, so one that arrives after the wrapper is gone has no effect.
 */
#include "game/platform/ScoreRank.h"

#include "engine/services/MainThreadQueue.h"
#include "engine/services/ServiceClients.h"
#include "engine/services/ServiceHooks.h"
#include "game/core/MessageHelper.h"
#include "game/platform/GPGSIds.h"

ScoreRank& ScoreRank::Instance() {
    static ScoreRank s_instance;
    return s_instance;
}

// The flag has to test m_client, because client has already been moved from. This relies on the
// header declaring m_client before m_bInjectedClient, since members are initialised in declaration
// order.
ScoreRank::ScoreRank(std::shared_ptr<engine::ILeaderboardClient> client)
    : m_client(std::move(client)), m_bInjectedClient(m_client != nullptr), m_self(std::make_shared<ScoreRank*>(this)) {}

ScoreRank::~ScoreRank() = default;

bool ScoreRank::Init() {
    // The process's current client (a new data folder gets its own store), unless one was given.
    if (!m_bInjectedClient) m_client = engine::ServiceClients::GetLeaderboardClient();
    if (!m_client) return false;
    engine::ServiceHooks::Install();
    m_client->Initialize(engine::LeaderboardClientConfig::Builder().Build());
    m_client->SetDebugLogEnabled(true);
    m_client->Activate();
    for (int n = GPGSIds::MIN_GRID_SIZE; n <= GPGSIds::MAX_GRID_SIZE; ++n)
        m_client->DeclareLeaderboard(GPGSIds::ForGridSize(n), std::to_string(n) + " × " + std::to_string(n));
    engine::ILocalUser* user = m_client->GetLocalUser();
    if (!user) return false;
    std::weak_ptr<ScoreRank*> weak = m_self;
    user->Authenticate([weak](bool bSuccess, std::string strText) {
        // The weak reference is locked only when the queued task runs, as the wrapper may go away
        // between the client's callback and that moment.
        engine::MainThreadQueue::RunOnMainThread([weak, bSuccess, strText] {
            if (auto self = weak.lock()) (*self)->OnAuthenticate(bSuccess, strText);
        });
    });
    return true;
}

void ScoreRank::OnAuthenticate(bool bSuccess, const std::string&) {
    m_bLoginSuc = true;
    MessageHelper::Broadcast(MessageName::DEBUG_INFO,
                             std::string("Social Authenticate: ") + (bSuccess ? "True" : "False") + "\n");
}

void ScoreRank::ReportScore(const std::string& idLeaderboard, int nScore) {
    // A score that comes in before the sign-in has reported back is dropped, not queued for later.
    if (!m_bLoginSuc || idLeaderboard.empty() || !m_client) return;
    const int64_t nWide = nScore;
    std::weak_ptr<ScoreRank*> weak = m_self;
    m_client->ReportScore(nWide, idLeaderboard, [weak, idLeaderboard, nWide](bool bSuccess) {
        engine::MainThreadQueue::RunOnMainThread([weak, idLeaderboard, nWide, bSuccess] {
            if (!weak.lock()) return;
            MessageHelper::Broadcast(MessageName::DEBUG_INFO, std::string("ScoreRank.ReportScore ") +
                                                                  (bSuccess ? "True" : "False") + "! " + idLeaderboard +
                                                                  ":" + std::to_string(nWide) + "\n");
        });
    });
}

void ScoreRank::ShowRank() {
    if (m_bLoginSuc && m_client) m_client->ShowLeaderboardUI();
}
