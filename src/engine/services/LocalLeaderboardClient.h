// The desktop leaderboard client: scores are kept in a local SQLite file in the data folder (one
// board per leaderboard id), the local user is the system user, sign-in always succeeds, and the
// leaderboard screen is an overlay listing the best scores of every board with the player's own
// best marked. Works offline. Callbacks arrive through the main-thread queue (the next frame).
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/services/ILeaderboardClient.h"
#include "engine/services/LocalLeaderboardStore.h"

namespace engine {

// What the leaderboard screen shows: each board with its best entries.
struct LeaderboardBoardView {
    std::string strId;
    std::string strTitle;
    std::vector<LeaderboardEntry> listEntries;  // best first
    int nOwnIndex = -1;                         // the player's best in listEntries, -1 when absent
};

class LocalLeaderboardClient : public ILeaderboardClient {
public:
    static constexpr int ENTRIES_PER_BOARD = 3;

    // An empty path: LocalLeaderboardStore::FILE_NAME in the data folder. An empty user name: the
    // system user's name.
    explicit LocalLeaderboardClient(std::string filePath = "", std::string userName = "");
    ~LocalLeaderboardClient() override;

    void Initialize(const LeaderboardClientConfig& config) override;
    void SetDebugLogEnabled(bool bEnabled) override { m_bDebugLog = bEnabled; }
    ILocalUser* GetLocalUser() override;
    void ReportScore(int64_t nScore, const std::string& leaderboardId, std::function<void(bool)> onDone) override;
    void ShowLeaderboardUI() override;
    void DeclareLeaderboard(const std::string& leaderboardId, const std::string& title) override;

    // The declared boards in their order, and nothing else: boards the file holds under other ids
    // are not this game's, and however many there are, the screen does not wait for them. When the
    // player's best is below the first entries, it takes the last row, with its own rank.
    std::vector<LeaderboardBoardView> BuildBoardViews();
    LocalLeaderboardStore& GetStore() { return m_store; }

    // The name of the user running the game ("Player" when the system does not say).
    static std::string SystemUserName();

private:
    class LocalUser;
    struct Board {
        std::string strId;
        std::string strTitle;
    };
    LocalLeaderboardStore m_store;
    std::unique_ptr<LocalUser> m_user;
    std::vector<Board> m_listBoards;
    std::unordered_map<std::string, std::size_t> m_dictBoardIndex;  // id -> index in m_listBoards
    bool m_bInitialized = false;
    bool m_bDebugLog = false;
};

}  // namespace engine
