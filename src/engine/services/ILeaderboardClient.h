// The leaderboard client the game's leaderboard wrapper talks to, shaped like a phone games
// service: initialise with a client configuration, switch debug logging on, become the engine's
// active social platform, authenticate the local user (callback with a success flag and a text),
// report a 64-bit score to a leaderboard id (callback with a success flag), and show the
// leaderboard screen. Callbacks run on the main thread, never inside the call that started them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

// The client configuration; the game builds it with no options set.
struct LeaderboardClientConfig {
    class Builder {
    public:
        LeaderboardClientConfig Build() const { return {}; }
    };
};

class ILocalUser {
public:
    virtual ~ILocalUser() = default;
    virtual void Authenticate(std::function<void(bool bSuccess, std::string strText)> onDone) = 0;
    virtual bool IsAuthenticated() const = 0;
    virtual std::string GetUserName() const = 0;
};

class ILeaderboardClient : public std::enable_shared_from_this<ILeaderboardClient> {
public:
    virtual ~ILeaderboardClient() = default;
    virtual void Initialize(const LeaderboardClientConfig& config) = 0;
    virtual void SetDebugLogEnabled(bool bEnabled) = 0;
    // Makes this client (owned by a shared_ptr) the running engine's active social platform.
    void Activate();
    // Null when there is none.
    virtual ILocalUser* GetLocalUser() = 0;
    virtual void ReportScore(int64_t nScore, const std::string& leaderboardId, std::function<void(bool)> onDone) = 0;
    virtual void ShowLeaderboardUI() = 0;
    // Gives a board a title for a screen of the client's own; clients whose service names its
    // boards itself ignore it.
    virtual void DeclareLeaderboard(const std::string& leaderboardId, const std::string& title) {
        (void)leaderboardId;
        (void)title;
    }

    static std::shared_ptr<ILeaderboardClient> GetActive();
    static void ClearActive();
};

}  // namespace engine
