// Ray casts against the colliders of the active scene.
#pragma once

#include <limits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/Ray.h"

namespace engine {

class Collider;

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point;
    float distance = 0;  // along the ray from its origin
};

class Physics {
public:
    // Every collider the ray hits within `maxDistance`, each once, in no particular order.
    // Colliders count while enabled on an active node and not marked for destruction. The
    // direction need not be unit length; a zero or non-finite ray hits nothing (with a warning).
    static std::vector<RaycastHit> RaycastAll(const Ray& ray,
                                              float maxDistance = std::numeric_limits<float>::infinity());
};

}  // namespace engine
