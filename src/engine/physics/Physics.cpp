#include "engine/physics/Physics.h"

#include <cmath>

#include "engine/core/EngineLog.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {
bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Marked for destruction, itself or through its node or an ancestor: gone from this frame on.
bool IsGoing(const Collider* collider) {
    if (collider->IsDestroyRequested()) return true;
    for (const Node* n = collider->GetNode(); n; n = n->GetParent())
        if (n->IsDestroyRequested()) return true;
    return false;
}
}  // namespace

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance) {
    std::vector<RaycastHit> hits;
    const float length = ray.direction.Length();
    if (!Finite(ray.origin) || !Finite(ray.direction) || !(length > 0) || std::isnan(maxDistance)) {
        EngineLog::Warning("Physics: a ray cast with no usable origin or direction hits nothing");
        return hits;
    }
    const Ray unit{ray.origin, ray.direction * (1.0f / length)};
    // A copy: nothing here should create colliders, but a list that changes under us is no crash.
    const std::vector<Collider*> colliders = Collider::GetAll();
    for (Collider* collider : colliders) {
        if (!collider->IsActiveAndEnabled() || IsGoing(collider)) continue;
        float distance = 0;
        if (!collider->IntersectRay(unit, distance) || distance > maxDistance) continue;
        hits.push_back({collider, unit.GetPoint(distance), distance});
    }
    return hits;
}

}  // namespace engine
