#pragma once
// platform/physics/Collider: the base of every collision shape component (BoxCollider,
// HeightfieldCollider, MeshCollider). See Physics.h for how colliders become bodies and triggers.
//
// A collider takes its tag and layer from its GameObject. It joins the simulation while it is
// enabled on an active object and leaves it when disabled or destroyed.
#include <cstdint>

#include "platform/core/Object.h"
#include "platform/math/Bounds.h"
#include "platform/math/Math.h"

namespace Skerrow {

class PhysicsWorld;
class Rigidbody;
namespace detail {
struct ColliderRec;
struct WorldImpl;
} // namespace detail

class Collider : public Component {
public:
    enum class Kind { Box, Heightfield, Mesh };
    ~Collider() override;

    Kind kind() const { return kind_; }
    /// A trigger reports bodies that enter it (OnTriggerEnter) and does not collide. Default false.
    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool t);
    /// The body this collider is part of (the nearest enabled Rigidbody on its object or an
    /// ancestor), or null for a static collider.
    Rigidbody* attachedRigidbody() const;

    /// The point of the collider nearest to a world point; the point itself when it is inside.
    Vec3 ClosestPoint(const Vec3& worldPoint) const;
    /// The same with the collider's object placed at `position` / `rotation` instead of its pose
    /// (its scale kept).
    Vec3 ClosestPoint(const Vec3& worldPoint, const Vec3& position, const Quat& rotation) const;
    /// World-space axis-aligned bounds of the shape (no collision margin).
    virtual Bounds bounds() const = 0;

    /// Counts changes of the shape parameters (size, centre, heights, mesh, trigger flag).
    uint64_t shapeVersion() const { return shapeVersion_; }

protected:
    explicit Collider(Kind k) : kind_(k) {}
    void OnEnable() override;
    void OnDisable() override;
    /// Subclasses call this when their shape parameters change.
    void ShapeChanged();
    /// Closest point in the collider's frame: the object's frame with its lossy scale applied to
    /// the shape's parameters but not to the coordinates (metres, object axes, object origin).
    virtual Vec3 ClosestPointInFrame(const Vec3& p) const = 0;

private:
    friend class PhysicsWorld;
    friend struct detail::WorldImpl;
    Kind kind_;
    bool isTrigger_ = false;
    uint64_t shapeVersion_ = 0;
    PhysicsWorld* world_ = nullptr;
    detail::ColliderRec* rec_ = nullptr;
};

} // namespace Skerrow
