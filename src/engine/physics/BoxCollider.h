// A box collider: `center` (node space) and `size` (default 1 x 1 x 1), scaled by the node's
// lossy scale and turned with its rotation about z.
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
public:
    bool IntersectRay(const Ray& ray, float& distance) const override;

    Vec3 GetCenter() const { return m_center; }
    void SetCenter(Vec3 center) { m_center = center; }
    Vec3 GetSize() const { return m_size; }
    void SetSize(Vec3 size) { m_size = size; }

private:
    template <class T>
    friend class ClassBuilder;
    friend struct BoxColliderRegistration;

    Vec3 m_center;
    Vec3 m_size = Vec3::One();
};

}  // namespace engine
