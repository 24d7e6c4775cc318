/*
 * Keeps leaderboards on the local machine by joining a score store, a local user and an overlay
 * screen behind the leaderboard client interface. A score is stored only after Initialize and the
 * user's Authenticate have both been called; otherwise its callback gets false. Callbacks are
 * posted to the main-thread queue, so they never run inside the call that caused them. Boards must
 * be declared to appear on the screen, while storing a score needs only a non-empty id.
 */
#include "engine/services/LocalLeaderboardClient.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/core/EngineLog.h"
#include "engine/platform/Platform.h"
#include "engine/services/LeaderboardScreen.h"
#include "engine/services/MainThreadQueue.h"
#include "engine/services/ServiceHooks.h"

namespace engine {

class LocalLeaderboardClient::LocalUser : public ILocalUser {
public:
    explicit LocalUser(std::string name) : m_strName(std::move(name)) {}
    void Authenticate(std::function<void(bool, std::string)> onDone) override {
        m_bAuthenticated = true;
        // The lambda holds its own copy of the callback and nothing of this object, so it can
        // still run after the user is destroyed.
        if (onDone) MainThreadQueue::Post([onDone] { onDone(true, ""); });
    }
    bool IsAuthenticated() const override { return m_bAuthenticated; }
    std::string GetUserName() const override { return m_strName; }

private:
    std::string m_strName;
    bool m_bAuthenticated = false;
};

namespace {
std::string DefaultPath(const std::string& path) {
    if (!path.empty()) return path;
    return Platform::GetDataFolder() + "/" + LocalLeaderboardStore::FILE_NAME;
}
}  // namespace

// The data folder is asked for here, at construction, when no path is given. The file itself is
// opened later by the store.
LocalLeaderboardClient::LocalLeaderboardClient(std::string filePath, std::string userName)
    : m_store(DefaultPath(filePath)),
      m_user(std::make_unique<LocalUser>(userName.empty() ? SystemUserName() : std::move(userName))) {}

// Defined here because unique_ptr needs the complete LocalUser to delete it, and the header only
// declares that class.
LocalLeaderboardClient::~LocalLeaderboardClient() = default;

std::string LocalLeaderboardClient::SystemUserName() {
    // The passwd record belongs to the C library and may be overwritten by a later call, so the
    // name is copied into the returned string at once.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
    if (const char* user = std::getenv("USER"); user && *user) return user;
    return "Player";
}

void LocalLeaderboardClient::Initialize(const LeaderboardClientConfig&) {
    m_bInitialized = true;
    ServiceHooks::Install();
    // Logged only when SetDebugLogEnabled(true) came before Initialize.
    if (m_bDebugLog) EngineLog::Log("LocalLeaderboard: scores are kept in " + m_store.GetFilePath());
}

ILocalUser* LocalLeaderboardClient::GetLocalUser() { return m_user.get(); }

void LocalLeaderboardClient::ReportScore(int64_t nScore, const std::string& leaderboardId,
                                         std::function<void(bool)> onDone) {
    bool bStored = false;
    if (!m_bInitialized || !m_user->IsAuthenticated()) {
        EngineLog::Warning("LocalLeaderboard: a score was reported before sign-in; it is not kept");
    } else if (leaderboardId.empty()) {
        EngineLog::Warning("LocalLeaderboard: a score without a leaderboard id is not kept");
    } else {
        bStored = m_store.AddScore(leaderboardId, m_user->GetUserName(), nScore);
        if (bStored && m_bDebugLog)
            EngineLog::Log("LocalLeaderboard: " + std::to_string(nScore) + " on " + leaderboardId);
    }
    // Refused and failed scores are answered too, with false, so a caller waiting for the callback
    // is not left hanging.
    if (onDone) MainThreadQueue::Post([onDone, bStored] { onDone(bStored); });
}

void LocalLeaderboardClient::DeclareLeaderboard(const std::string& leaderboardId, const std::string& title) {
    if (leaderboardId.empty()) return;
    // The size before push_back is the index the new board will get: with two boards declared, the
    // third maps to 2. A known id keeps its place and only its title changes.
    auto [it, bNew] = m_dictBoardIndex.try_emplace(leaderboardId, m_listBoards.size());
    if (!bNew) {
        m_listBoards[it->second].strTitle = title.empty() ? leaderboardId : title;
        return;
    }
    m_listBoards.push_back({leaderboardId, title.empty() ? leaderboardId : title});
}

std::vector<LeaderboardBoardView> LocalLeaderboardClient::BuildBoardViews() {
    const std::string me = m_user->GetUserName();
    std::vector<LeaderboardBoardView> views;
    for (const auto& board : m_listBoards) {
        LeaderboardBoardView view;
        view.strId = board.strId;
        view.strTitle = board.strTitle;
        view.listEntries = m_store.GetTopScores(board.strId, ENTRIES_PER_BOARD);
        // Entries are best first, so the first match is the player's best and the search stops
        // there.
        for (std::size_t i = 0; i < view.listEntries.size() && view.nOwnIndex < 0; ++i)
            if (view.listEntries[i].strPlayer == me) view.nOwnIndex = static_cast<int>(i);
        // With ranks 1, 2 and 3 listed and the player at 17, the third entry is dropped and the
        // rows become 1, 2 and 17, with nOwnIndex 2. An empty list skips the query.
        if (view.nOwnIndex < 0 && !view.listEntries.empty()) {
            if (auto own = m_store.GetBestOf(board.strId, me)) {
                if (static_cast<int>(view.listEntries.size()) >= ENTRIES_PER_BOARD) view.listEntries.pop_back();
                view.listEntries.push_back(*own);
                view.nOwnIndex = static_cast<int>(view.listEntries.size()) - 1;
            }
        }
        views.push_back(std::move(view));
    }
    return views;
}

void LocalLeaderboardClient::ShowLeaderboardUI() {
    if (!m_bInitialized) {
        EngineLog::Warning("LocalLeaderboard: the screen was asked for before the client was initialised");
        return;
    }
    // The views are a snapshot: a score reported while the screen is open shows up only when it is
    // opened again.
    LeaderboardScreen::Show(BuildBoardViews());
}

}  // namespace engine
