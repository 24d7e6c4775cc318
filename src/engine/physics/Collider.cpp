#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/EngineState.h"
#include "engine/scene/Node.h"

namespace engine {

TILVANA_REGISTER_CLASS(Collider, void, [](ClassBuilder<Collider>&) {});

namespace {
// The running engine's colliders.
struct ColliderList {
    std::vector<Collider*> list;
};
std::vector<Collider*>& Colliders() { return EngineState::Current().Get<ColliderList>().list; }
}  // namespace

// Registered from construction to deletion, so colliders of templates and of nodes that are
// still inactive are known too; the ray cast filters by activity.
Collider::Collider() { Colliders().push_back(this); }
Collider::~Collider() { std::erase(Colliders(), this); }

const std::vector<Collider*>& Collider::GetAll() { return Colliders(); }

float Collider::WorldRotation() const {
    float degrees = 0;
    for (const Node* n = GetNode(); n; n = n->GetParent()) degrees += n->GetLocalRotation();
    return degrees;
}

Vec3 Collider::WorldCenter(Vec3 center) const {
    const Node* node = GetNode();
    if (!node) return center;
    Vec3 local = center.Scale(node->GetLossyScale());
    const float rad = WorldRotation() * 3.14159265358979f / 180.0f;
    const float c = std::cos(rad), s = std::sin(rad);
    Vec3 turned{local.x * c - local.y * s, local.x * s + local.y * c, local.z};
    return node->GetPosition() + turned;
}

}  // namespace engine
