// Four-way direction helpers for plane points (x to the right, y upwards).
#pragma once

#include <cstdint>

#include "engine/core/Math.h"

enum class DIR4 : int32_t {
    NONE = 0,
    UP = 1,
    DOWN = 2,
    LEFT = 3,
    RIGHT = 4,
    END = 5,  // end marker, not a direction
};

class Direction {
public:
    // The point nStep units away in the given direction; unchanged for NONE, END and unknown values.
    static engine::Vec2 GetNearbyPos(engine::Vec2 posGrid, DIR4 direction, int32_t nStep);
    // The main direction from org towards pos; an exact diagonal goes to RIGHT, UP, LEFT, DOWN in that order.
    static DIR4 GetDir(engine::Vec2 org, engine::Vec2 pos);
    static DIR4 GetOppositeDirection(DIR4 dir);
    static bool IsOppositeDirection(DIR4 dir, DIR4 dirOther);
    // True when the two directions are perpendicular.
    static bool IsVerticalDirection(DIR4 dir, DIR4 dirOther);
};
