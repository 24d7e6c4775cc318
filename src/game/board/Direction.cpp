/*
 * Stateless arithmetic on four directions in a plane where x grows to the right and y upwards,
 * unlike board cells, whose x is the row.
 */
#include "game/board/Direction.h"

#include <cmath>

namespace {
bool IsUpDown(DIR4 dir) { return dir == DIR4::UP || dir == DIR4::DOWN; }
bool IsLeftRight(DIR4 dir) { return dir == DIR4::LEFT || dir == DIR4::RIGHT; }
}  // namespace

// A negative nStep moves the opposite way.
engine::Vec2 Direction::GetNearbyPos(engine::Vec2 posGrid, DIR4 direction, int32_t nStep) {
    const float fStep = static_cast<float>(nStep);
    switch (direction) {
        case DIR4::UP:
            return {posGrid.x, posGrid.y + fStep};
        case DIR4::DOWN:
            return {posGrid.x, posGrid.y - fStep};
        case DIR4::LEFT:
            return {posGrid.x - fStep, posGrid.y};
        case DIR4::RIGHT:
            return {posGrid.x + fStep, posGrid.y};
        default:
            return posGrid;
    }
}

DIR4 Direction::GetDir(engine::Vec2 org, engine::Vec2 pos) {
    if (org == pos) return DIR4::NONE;
    const float dx = pos.x - org.x;
    const float dy = pos.y - org.y;
    // The order of these tests settles the diagonals, since each accepts equality: (2, -2) gives
    // RIGHT, (-2, 2) gives UP and (-2, -2) gives LEFT. DOWN is left with steps strictly steeper
    // than they are wide.
    if (dx >= 0 && dx >= std::fabs(dy)) return DIR4::RIGHT;
    if (dy >= 0 && dy >= std::fabs(dx)) return DIR4::UP;
    if (dx <= 0 && -dx >= std::fabs(dy)) return DIR4::LEFT;
    if (dy <= 0 && -dy >= std::fabs(dx)) return DIR4::DOWN;
    return DIR4::NONE;  // only reachable with NaN coordinates
}

DIR4 Direction::GetOppositeDirection(DIR4 dir) {
    switch (dir) {
        case DIR4::UP:
            return DIR4::DOWN;
        case DIR4::DOWN:
            return DIR4::UP;
        case DIR4::LEFT:
            return DIR4::RIGHT;
        case DIR4::RIGHT:
            return DIR4::LEFT;
        default:
            return DIR4::NONE;
    }
}

bool Direction::IsOppositeDirection(DIR4 dir, DIR4 dirOther) {
    const DIR4 opposite = GetOppositeDirection(dir);
    // Without the NONE test, NONE paired with NONE would count as opposite, because NONE maps to
    // itself.
    return opposite != DIR4::NONE && opposite == dirOther;
}

bool Direction::IsVerticalDirection(DIR4 dir, DIR4 dirOther) {
    // NONE and END belong to neither group, so a pair containing one gives false.
    return (IsUpDown(dir) && IsLeftRight(dirOther)) || (IsLeftRight(dir) && IsUpDown(dirOther));
}
