// Base of the colliders: a shape on a node that rays can hit. Every collider that exists is known
// to the ray cast (Physics::RaycastAll); only those enabled on an active node take part.
//
// Shapes follow their node's world position, lossy scale and rotation about z.
#pragma once

#include <vector>

#include "engine/physics/Ray.h"
#include "engine/scene/Component.h"

namespace engine {

class Collider : public Component {
public:
    ~Collider() override;

    // Distance along `ray` (a unit direction) to where it enters the shape: 0 when the origin is
    // inside it, false when the ray misses it.
    virtual bool IntersectRay(const Ray& ray, float& distance) const = 0;

    // Every collider not yet deleted, in creation order.
    static const std::vector<Collider*>& GetAll();

protected:
    Collider();

    // The shape's frame: the node's world position plus `center` scaled and turned with the node.
    Vec3 WorldCenter(Vec3 center) const;
    // Rotation of the node about z in degrees, summed over its ancestors.
    float WorldRotation() const;
};

}  // namespace engine
