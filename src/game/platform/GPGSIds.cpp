/*
 * Turns a grid size into a configuration key and looks up its identifier; the functions with fixed
 * sizes all go through ForGridSize and so share its range test.
 */
#include "game/platform/GPGSIds.h"

#include "engine/resources/Config.h"

std::string GPGSIds::leaderboard_3__3() { return ForGridSize(3); }
std::string GPGSIds::leaderboard_4__4() { return ForGridSize(4); }
std::string GPGSIds::leaderboard_5__5() { return ForGridSize(5); }
std::string GPGSIds::leaderboard_6__6() { return ForGridSize(6); }
std::string GPGSIds::leaderboard_7__7() { return ForGridSize(7); }
std::string GPGSIds::leaderboard_8__8() { return ForGridSize(8); }

std::string GPGSIds::ForGridSize(int nGridSize) {
    if (nGridSize < MIN_GRID_SIZE || nGridSize > MAX_GRID_SIZE) return {};
    const std::string n = std::to_string(nGridSize);
    // Size 4 asks for "GPGSIds.leaderboard_4__4".
    return engine::Config::GetString("GPGSIds.leaderboard_" + n + "__" + n);
}
