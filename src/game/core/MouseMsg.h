// A pointer press or release turned into a message for scene objects: which button did what, and
// where (screen pixels, origin at the bottom-left corner, z always 0). L is the primary button or
// first touch, R the secondary button.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"

enum class MOUSE_MSG : int32_t {
    LBUTTON_DOWN = 0,
    LBUTTON_UP = 1,
    RBUTTON_DOWN = 2,
    RBUTTON_UP = 3,
};

struct MouseMsg {
    MOUSE_MSG msgType = MOUSE_MSG::LBUTTON_DOWN;
    engine::Vec3 mousePosition;
};
