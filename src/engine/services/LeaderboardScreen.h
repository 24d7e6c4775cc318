// The local leaderboard's overlay screen: a panel above every dialog listing each board's best
// scores (rank, player, score), the player's own best on a highlighted row, and a close button.
// Taps do not reach the game below while it is open.
#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/services/LocalLeaderboardClient.h"

namespace engine {

class LeaderboardScreen : public Component {
public:
    static constexpr const char* NODE_NAME = "LeaderboardScreen";

    // Replaces a screen already open. Null when there is no active scene.
    static LeaderboardScreen* Show(const std::vector<LeaderboardBoardView>& boards);
    static LeaderboardScreen* Current();
    void Close();
};

}  // namespace engine
