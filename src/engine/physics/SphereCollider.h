// A sphere collider: `center` (node space) and `radius` (default 0.5), the radius scaled by the
// largest axis of the node's lossy scale.
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
public:
    bool IntersectRay(const Ray& ray, float& distance) const override;

    Vec3 GetCenter() const { return m_center; }
    void SetCenter(Vec3 center) { m_center = center; }
    float GetRadius() const { return m_fRadius; }
    void SetRadius(float radius) { m_fRadius = radius; }

private:
    template <class T>
    friend class ClassBuilder;
    friend struct SphereColliderRegistration;

    Vec3 m_center;
    float m_fRadius = 0.5f;
};

}  // namespace engine
