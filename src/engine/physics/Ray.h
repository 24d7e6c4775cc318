// A half-line in world space: an origin and a unit direction.
#pragma once

#include "engine/core/Math.h"

namespace engine {

struct Ray {
    Vec3 origin;
    Vec3 direction{0, 0, 1};
    constexpr Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
