/*
 * Connects a game object's body settings to a Bullet rigid body held in the PhysicsWorld. Enabling
 * registers a record with the world, and disabling or destroying removes it. Reads and most writes
 * go through Live(), which synchronises the world first and yields the record only when it has a
 * simulated body. Without one, getters fall back to the component's own fields or the transform,
 * and forces and torques are dropped. Settings take one of two routes: mass and gravity are
 * patched into the body at once, while kinematic and centre-of-mass changes only mark the record
 * dirty.
 */
#include "platform/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/physics/PhysicsImpl.h"
#include "platform/physics/PhysicsWorld.h"

namespace Skerrow {

using detail::FromBt;
using detail::ToBt;

namespace {
bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// Lets callers drop a bad vector whole: one NaN handed to the solver would spread through velocity
// into the pose.
bool CheckFinite(const Vec3& v, const char* what, const GameObject& go) {
    if (Finite(v)) return true;
    Log::Warning(std::string("Rigidbody on ") + go.name() + ": ignoring a non-finite " + what);
    return false;
}
/// R · diag(i) · Rᵀ · v: the world inertia tensor applied to v.
btVector3 WorldInertiaTimes(const btRigidBody& b, const btVector3& v) {
    const btMatrix3x3& r = b.getWorldTransform().getBasis();
    // The basis is orthonormal, so its transpose is its inverse. This turns v into the body's
    // principal axes, where the inertia is diagonal and a component-wise product is enough.
    const btVector3 local = r.transpose() * v;
    return r * (local * b.getLocalInertia());
}
} // namespace

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    // OnDisable clears rec_, so a body already disabled is not unregistered twice.
    if (world_ && rec_) world_->impl_->UnregisterBody(rec_);
    rec_ = nullptr;
}

void Rigidbody::OnEnable() {
    PhysicsWorld& w = gameObject().runtime().System<PhysicsWorld>();
    if (w.isShutDown()) return;
    world_ = &w;
    if (!rec_) rec_ = w.impl_->RegisterBody(*this);
}

void Rigidbody::OnDisable() {
    if (world_ && rec_) world_->impl_->UnregisterBody(rec_);
    rec_ = nullptr;
}

// Null means not registered or no simulated body yet. rec_ is tested again after Sync, which may
// change it. Kinematic bodies are returned too, so callers that write must check for them.
detail::BodyRec* Rigidbody::Live() const {
    if (!world_ || !rec_) return nullptr;
    world_->impl_->Sync(world_->autoSyncTransforms());
    return rec_ && rec_->body ? rec_ : nullptr;
}

// ---- properties --------------------------------------------------------------------------------

void Rigidbody::SetMass(float kg) {
    if (!std::isfinite(kg)) {
        Log::Warning("Rigidbody on " + gameObject().name() + ": ignoring a non-finite mass");
        return;
    }
    // Bullet treats zero mass as immovable, so zero and negative values are raised to a tiny
    // positive mass.
    mass_ = kg < 1e-7f ? 1e-7f : kg;
    PropsChanged();
}

void Rigidbody::SetDrag(float d) {
    // Unlike a bad mass, a negative, infinite or NaN drag is not ignored but becomes 0.
    drag_ = std::isfinite(d) && d > 0 ? d : 0;
}

void Rigidbody::SetAngularDrag(float d) {
    angularDrag_ = std::isfinite(d) && d > 0 ? d : 0;
}

void Rigidbody::SetUseGravity(bool g) {
    if (useGravity_ == g) return;
    useGravity_ = g;
    PropsChanged();
}

void Rigidbody::SetIsKinematic(bool k) {
    if (isKinematic_ == k) return;
    isKinematic_ = k;
    ShapeChanged();
}

void Rigidbody::SetMaxAngularVelocity(float w) {
    if (std::isfinite(w) && w >= 0) maxAngularVelocity_ = w;
}

void Rigidbody::PropsChanged() {
    if (!rec_ || !rec_->body || rec_->kinematic) return;
    btRigidBody& b = *rec_->body;
    // unitInertia is the inertia for 1 kg, so it scales with mass: 0.4 on an axis at 5 kg gives 2.
    b.setMassProps(mass_, ToBt(rec_->unitInertia * mass_));
    // Bullet caches the inverse inertia in world axes, which would otherwise still reflect the old
    // mass.
    b.updateInertiaTensor();
    // The flag keeps a later change of world gravity from overwriting this body's zero gravity.
    // setFlags replaces the whole set, so any other flag is cleared here.
    b.setFlags(useGravity_ ? 0 : BT_DISABLE_WORLD_GRAVITY);
    // Bullet stores gravity as a force computed from the current mass, so this follows
    // setMassProps.
    b.setGravity(useGravity_ ? world_->impl_->world.getGravity() : btVector3(0, 0, 0));
}

void Rigidbody::ShapeChanged() {
    if (!rec_ || !world_) return;
    rec_->dirty = true;
    world_->impl_->structureDirty = true;
}

Vec3 Rigidbody::centerOfMass() const {
    if (auto* r = Live()) return r->com;
    return com_;
}

void Rigidbody::SetCenterOfMass(const Vec3& local) {
    if (!CheckFinite(local, "centre of mass", gameObject())) return;
    // A separate flag tells an explicit centre of (0, 0, 0) from one that was reset.
    comSet_ = true;
    com_ = local;
    ShapeChanged();
}

void Rigidbody::ResetCenterOfMass() {
    comSet_ = false;
    com_ = {};
    ShapeChanged();
}

Vec3 Rigidbody::worldCenterOfMass() const {
    if (auto* r = Live()) return FromBt(r->body->getCenterOfMassPosition());
    // The offset is rotated but not scaled, so it counts in metres along the object's axes.
    return transform().position() + transform().rotation() * centerOfMass();
}

Vec3 Rigidbody::inertiaTensor() const {
    if (auto* r = Live()) return r->unitInertia * mass_;
    return Vec3::One() * (mass_ / 6.0f);
}

Quat Rigidbody::inertiaTensorRotation() const {
    if (auto* r = Live()) return r->principal;
    return Quat::Identity();
}

// ---- pose --------------------------------------------------------------------------------------

Vec3 Rigidbody::position() const {
    if (auto* r = Live()) {
        const btTransform& t = r->body->getWorldTransform();
        // Bullet's frame sits at the centre of mass and is turned to the principal axes. Undoing
        // that turn first matters because com is in object axes. With no rotation, com (0, 1, 0)
        // and a body origin of (0, 5, 0), the object is at (0, 4, 0).
        const Quat objRot = FromBt(t.getRotation()) * r->principal.Inverse();
        return FromBt(t.getOrigin()) - objRot * r->com;
    }
    return transform().position();
}

Quat Rigidbody::rotation() const {
    if (auto* r = Live())
        return (FromBt(r->body->getWorldTransform().getRotation()) * r->principal.Inverse()).Normalized();
    return transform().rotation();
}

void Rigidbody::SetPosition(const Vec3& p) {
    if (!CheckFinite(p, "position", gameObject())) return;
    transform().SetPosition(p);
    // The explicit push moves the body even with automatic synchronisation off. It needs the
    // rotation too, since the centre of mass is offset along the object's axes.
    if (auto* r = Live()) world_->impl_->PushBodyPose(*r, transform().position(), transform().rotation());
}

void Rigidbody::SetRotation(const Quat& q) {
    // The dot product is the squared length, so anything shorter than 1e-6 is refused as
    // impossible to normalise reliably.
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w) ||
        Quat::Dot(q, q) < 1e-12f) {
        Log::Warning("Rigidbody on " + gameObject().name() + ": ignoring an invalid rotation");
        return;
    }
    transform().SetRotation(q.Normalized());
    if (auto* r = Live()) world_->impl_->PushBodyPose(*r, transform().position(), transform().rotation());
}

// ---- velocity ----------------------------------------------------------------------------------

Vec3 Rigidbody::velocity() const {
    if (auto* r = Live()) return FromBt(r->body->getLinearVelocity());
    return velocity_;
}

void Rigidbody::SetVelocity(const Vec3& v) {
    if (!CheckFinite(v, "velocity", gameObject())) return;
    if (auto* r = Live()) {
        // On a kinematic body the value is dropped, not stored for later.
        if (!r->kinematic) r->body->setLinearVelocity(ToBt(v));
    } else {
        velocity_ = v;
    }
}

Vec3 Rigidbody::angularVelocity() const {
    if (auto* r = Live()) return FromBt(r->body->getAngularVelocity());
    return angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vec3& w) {
    if (!CheckFinite(w, "angular velocity", gameObject())) return;
    if (auto* r = Live()) {
        if (!r->kinematic) r->body->setAngularVelocity(ToBt(w));
    } else {
        angularVelocity_ = w;
    }
}

Vec3 Rigidbody::GetPointVelocity(const Vec3& worldPoint) const {
    if (auto* r = Live())
        return FromBt(
            r->body->getVelocityInLocalPoint(ToBt(worldPoint) - r->body->getCenterOfMassPosition()));
    // Velocity at a point is v + ω × r. With ω (0, 2, 0) and r (3, 0, 0), the spin adds (0, 0,
    // -6).
    return velocity_ + Vec3::Cross(angularVelocity_, worldPoint - worldCenterOfMass());
}

void Rigidbody::GetPointVelocities(std::span<const Vec3> worldPoints, std::span<Vec3> out) const {
    // The shorter span decides; surplus output entries stay untouched.
    const size_t n = std::min(worldPoints.size(), out.size());
    if (auto* r = Live()) {
        const btRigidBody& b = *r->body;
        // Synchronising once and reading the centre once spares the per-point cost of
        // GetPointVelocity.
        const btVector3 com = b.getCenterOfMassPosition();
        for (size_t i = 0; i < n; ++i)
            out[i] = FromBt(b.getVelocityInLocalPoint(ToBt(worldPoints[i]) - com));
        return;
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = GetPointVelocity(worldPoints[i]);
}

// ---- forces ------------------------------------------------------------------------------------

void Rigidbody::ApplyForce(const Vec3& f, const Vec3* worldPoint, ForceMode mode) {
    if (!CheckFinite(f, "force", gameObject())) return;
    if (worldPoint && !CheckFinite(*worldPoint, "force position", gameObject())) return;
    auto* r = Live();
    if (!r || r->kinematic) return;
    btRigidBody& b = *r->body;
    const btVector3 rel = worldPoint ? ToBt(*worldPoint) - b.getCenterOfMassPosition() : btVector3(0, 0, 0);
    const bool massFree = mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange;
    // Bullet divides by mass, so mass-independent modes multiply by it first: an acceleration of
    // 10 at 2 kg becomes a force of 20.
    const btVector3 v = ToBt(massFree ? f * mass_ : f);
    // Forces accumulate until the next step, whereas impulses change the velocity at once.
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration) {
        if (worldPoint)
            b.applyForce(v, rel);
        else
            b.applyCentralForce(v);
    } else {
        if (worldPoint)
            b.applyImpulse(v, rel);
        else
            b.applyCentralImpulse(v);
    }
}

void Rigidbody::ApplyTorque(const Vec3& t, ForceMode mode) {
    if (!CheckFinite(t, "torque", gameObject())) return;
    auto* r = Live();
    if (!r || r->kinematic) return;
    btRigidBody& b = *r->body;
    switch (mode) {
    case ForceMode::Force:
        b.applyTorque(ToBt(t));
        break;
    case ForceMode::Acceleration:
        // Bullet multiplies torque by the inverse inertia, so applying the inertia first leaves
        // exactly the requested angular acceleration.
        b.applyTorque(WorldInertiaTimes(b, ToBt(t)));
        break;
    case ForceMode::Impulse:
        b.applyTorqueImpulse(ToBt(t));
        break;
    case ForceMode::VelocityChange:
        b.setAngularVelocity(b.getAngularVelocity() + ToBt(t));
        break;
    }
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
    ApplyForce(force, nullptr, mode);
}

void Rigidbody::AddRelativeForce(const Vec3& localForce, ForceMode mode) {
    // rotation() gives the object's axes with the principal-axis turn removed, so the force
    // follows the transform and not Bullet's frame.
    ApplyForce(rotation() * localForce, nullptr, mode);
}

void Rigidbody::AddForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode) {
    ApplyForce(force, &worldPoint, mode);
}

void Rigidbody::AddForcesAtPositions(std::span<const Vec3> forces, std::span<const Vec3> worldPoints) {
    auto* r = Live();
    if (!r || r->kinematic) return;
    btRigidBody& b = *r->body;
    // Applying forces only accumulates them and does not move the body, so one reading of the
    // centre serves the whole loop.
    const btVector3 com = b.getCenterOfMassPosition();
    const size_t n = std::min(forces.size(), worldPoints.size());
    for (size_t i = 0; i < n; ++i) {
        // A bad pair is skipped alone and the rest still apply. CheckFinite runs only here, to log
        // which of the two was at fault.
        if (!Finite(forces[i]) || !Finite(worldPoints[i])) {
            CheckFinite(forces[i], "force", gameObject());
            CheckFinite(worldPoints[i], "force position", gameObject());
            continue;
        }
        b.applyForce(ToBt(forces[i]), ToBt(worldPoints[i]) - com);
    }
}

void Rigidbody::AddTorque(const Vec3& torque, ForceMode mode) {
    ApplyTorque(torque, mode);
}

void Rigidbody::AddRelativeTorque(const Vec3& localTorque, ForceMode mode) {
    ApplyTorque(rotation() * localTorque, mode);
}

} // namespace Skerrow
