/*
 * Finds where a ray meets a sphere by solving a quadratic in the distance along the ray. The
 * centre follows the node through WorldCenter, while the largest scale axis sets the radius, so
 * uneven scaling still gives a sphere. The formula relies on a unit direction, which
 * Physics::RaycastAll supplies.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace engine {

struct SphereColliderRegistration {
    static void Register(ClassBuilder<SphereCollider>& c) {
        c.Field("center", &SphereCollider::m_center).Field("radius", &SphereCollider::m_fRadius);
    }
};
TILVANA_REGISTER_CLASS(SphereCollider, Collider, SphereColliderRegistration::Register);

bool SphereCollider::IntersectRay(const Ray& ray, float& distance) const {
    const Node* node = GetNode();
    if (!node) return false;
    const Vec3 scale = node->GetLossyScale();
    const float radius = std::fabs(m_fRadius) * std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    if (!std::isfinite(radius)) return false;
    const Vec3 rel = ray.origin - WorldCenter(m_center);
    // |rel + t d|^2 = r^2 with |d| = 1.
    const float b = rel.x * ray.direction.x + rel.y * ray.direction.y + rel.z * ray.direction.z;
    const float c = rel.x * rel.x + rel.y * rel.y + rel.z * rel.z - radius * radius;
    const float disc = b * b - c;
    if (disc < 0) return false;
    const float root = std::sqrt(disc);
    const float tExit = -b + root;
    if (tExit < 0) return false;  // behind the origin
    // From (0, 0, -3) along +z to a sphere of radius 0.5 at zero, b is -3 and disc 0.25, giving
    // 2.5.
    distance = std::max(-b - root, 0.0f);
    return true;
}

}  // namespace engine
