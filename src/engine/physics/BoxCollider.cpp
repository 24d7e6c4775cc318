/*
 * Tests a ray against a box that follows its node by taking the ray into the box's frame. The
 * node's scale goes into the half extents and its rotation is undone on the ray, so distances
 * found there hold unchanged in world space. Registration exposes the centre and size as fields.
 */
#include "engine/physics/BoxCollider.h"

#include <cmath>
#include <limits>

#include "engine/scene/Node.h"

namespace engine {

struct BoxColliderRegistration {
    static void Register(ClassBuilder<BoxCollider>& c) {
        c.Field("center", &BoxCollider::m_center).Field("size", &BoxCollider::m_size);
    }
};
TILVANA_REGISTER_CLASS(BoxCollider, Collider, BoxColliderRegistration::Register);

bool BoxCollider::IntersectRay(const Ray& ray, float& distance) const {
    const Node* node = GetNode();
    if (!node) return false;
    const Vec3 scale = node->GetLossyScale();
    const float half[3] = {std::fabs(m_size.x * scale.x) / 2, std::fabs(m_size.y * scale.y) / 2,
                           std::fabs(m_size.z * scale.z) / 2};
    // Into the box's own frame: centred and unturned.
    const Vec3 center = WorldCenter(m_center);
    // Negated to undo the node's turn; z needs no change because the turn is about z.
    const float rad = -WorldRotation() * 3.14159265358979f / 180.0f;
    const float c = std::cos(rad), s = std::sin(rad);
    const Vec3 rel = ray.origin - center;
    const float o[3] = {rel.x * c - rel.y * s, rel.x * s + rel.y * c, rel.z};
    const float d[3] = {ray.direction.x * c - ray.direction.y * s, ray.direction.x * s + ray.direction.y * c,
                        ray.direction.z};
    // Slab test.
    float tEnter = -std::numeric_limits<float>::infinity();
    float tExit = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(half[i])) return false;
        // Parallel to this pair of faces: dividing could give infinity or NaN, so the origin must
        // already lie between them.
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < -half[i] || o[i] > half[i]) return false;
            continue;
        }
        float t0 = (-half[i] - o[i]) / d[i];
        float t1 = (half[i] - o[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        tEnter = std::max(tEnter, t0);
        tExit = std::min(tExit, t1);
        if (tEnter > tExit) return false;
    }
    if (tExit < 0) return false;  // behind the origin
    // With half extents 0.5, origin (0, 0, -3) and direction +z, the z slab gives 2.5 and 3.5, so
    // distance is 2.5. From inside, tEnter is negative and becomes 0.
    distance = std::max(tEnter, 0.0f);
    return true;
}

}  // namespace engine
