// The games service's leaderboard identifiers, one per grid size, from the configuration
// ("GPGSIds.leaderboard_3__3" ... "GPGSIds.leaderboard_8__8").
#pragma once

#include <string>

class GPGSIds {
public:
    static std::string leaderboard_3__3();
    static std::string leaderboard_4__4();
    static std::string leaderboard_5__5();
    static std::string leaderboard_6__6();
    static std::string leaderboard_7__7();
    static std::string leaderboard_8__8();

    static constexpr int MIN_GRID_SIZE = 3;
    static constexpr int MAX_GRID_SIZE = 8;
    // The identifier for a grid size from 3 to 8; empty for any other size.
    static std::string ForGridSize(int nGridSize);
};
