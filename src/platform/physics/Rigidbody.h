#pragma once
// platform/physics/Rigidbody: a simulated body. The colliders on its object and on descendants
// without a body of their own form its shape, one compound (see Physics.h).
//
// The body's frame is its object's position and rotation (not scale). Reads and writes work
// before the body has joined the simulation and while it is disabled: the values are kept and
// applied when it joins.
#include <span>

#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace Skerrow {

class PhysicsWorld;
namespace detail {
struct BodyRec;
struct WorldImpl;
} // namespace detail

/// How AddForce and friends interpret their vector.
enum class ForceMode {
    Force,          // newtons (torque: N·m), acts over the next physics step
    Acceleration,   // m/s² (torque: rad/s²) over the next step, whatever the mass or inertia
    Impulse,        // N·s (torque: N·m·s), changes the velocity at once
    VelocityChange, // m/s (torque: rad/s), at once, whatever the mass or inertia
};

class Rigidbody : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    // ---- mass and shape ----
    /// kg; default 1. Values below 1e-7 are raised to it; non-finite values are refused (logged).
    float mass() const { return mass_; }
    void SetMass(float kg);
    /// Linear drag: every physics step v *= 1 / (1 + dt · drag). Default 0; negative reads as 0.
    float drag() const { return drag_; }
    void SetDrag(float d);
    /// Angular drag, the same damping on the angular velocity. Default 0.05.
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float d);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool g);
    /// A kinematic body follows its transform (and MovePosition) and pushes others; forces and
    /// velocities do nothing. It still enters triggers.
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool k);
    /// Angular speed limit, rad/s; default 7. Keeps light bodies with big torques stable.
    float maxAngularVelocity() const { return maxAngularVelocity_; }
    void SetMaxAngularVelocity(float w);

    /// Centre of mass in the object's local axes, metres from its origin (scale not applied).
    /// Until set it is the volume centroid of the colliders (the origin without colliders).
    Vec3 centerOfMass() const;
    void SetCenterOfMass(const Vec3& local);
    void ResetCenterOfMass();
    Vec3 worldCenterOfMass() const;
    /// Principal moments of inertia, kg·m², from the colliders' volumes (uniform density) about
    /// the centre of mass; inertiaTensorRotation turns the principal axes into local axes.
    /// Without colliders: those of a 1 m cube.
    Vec3 inertiaTensor() const;
    Quat inertiaTensorRotation() const;

    // ---- pose ----
    /// The body's pose (its object's world origin and rotation as the simulation sees it).
    Vec3 position() const;
    Quat rotation() const;
    /// Teleports the body and its transform at once; velocities are kept.
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    /// The same as SetPosition / SetRotation (the move is not swept).
    void MovePosition(const Vec3& p) { SetPosition(p); }
    void MoveRotation(const Quat& q) { SetRotation(q); }

    // ---- velocity (world axes; angular in rad/s) ----
    Vec3 velocity() const; // of the centre of mass
    void SetVelocity(const Vec3& v);
    Vec3 angularVelocity() const;
    void SetAngularVelocity(const Vec3& w);
    /// Velocity of the body's material at a world point.
    Vec3 GetPointVelocity(const Vec3& worldPoint) const;
    /// GetPointVelocity for many points at once (out[i] for worldPoints[i], the shorter span's
    /// length): the same values, bit for bit, without the per-call cost.
    void GetPointVelocities(std::span<const Vec3> worldPoints, std::span<Vec3> out) const;

    // ---- forces (Force and Acceleration act on the next physics step only) ----
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    /// Force given in the body's own axes.
    void AddRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force);
    /// The force acts at a world point: it also turns the body about its centre of mass.
    void AddForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
    /// Forces (ForceMode::Force) at world points, forces[i] at worldPoints[i], as one call: the
    /// same sums, in the same order, as that many AddForceAtPosition calls, without their
    /// per-call cost. Non-finite pairs are skipped with a warning; extra elements of the longer
    /// span are ignored.
    void AddForcesAtPositions(std::span<const Vec3> forces, std::span<const Vec3> worldPoints);
    void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    /// Torque given in the body's own axes (x right, y up, z forward of its object).
    void AddRelativeTorque(const Vec3& localTorque, ForceMode mode = ForceMode::Force);

    /// Bodies never sleep here (boats must react to a force after sitting still).
    bool IsSleeping() const { return false; }
    /// True while the body takes part in the simulation (enabled on an active object).
    bool isSimulated() const { return rec_ != nullptr; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend struct detail::WorldImpl;
    detail::BodyRec* Live() const; // synchronised record with a Bullet body, or null
    void PropsChanged();           // mass, gravity, kinematic changed
    void ShapeChanged();           // centre of mass changed
    void ApplyForce(const Vec3& f, const Vec3* worldPoint, ForceMode mode);
    void ApplyTorque(const Vec3& t, ForceMode mode);

    float mass_ = 1, drag_ = 0, angularDrag_ = 0.05f, maxAngularVelocity_ = 7;
    bool useGravity_ = true, isKinematic_ = false;
    bool comSet_ = false;
    Vec3 com_{};
    // Kept while the body is not simulated (disabled, or not yet enabled).
    Vec3 velocity_{}, angularVelocity_{};
    PhysicsWorld* world_ = nullptr;
    detail::BodyRec* rec_ = nullptr;
};

} // namespace Skerrow
