#pragma once
// platform/physics/PhysicsWorld: the runtime's one dynamics world (see Physics.h). Get it with
// runtime.System<PhysicsWorld>() or PhysicsWorld::Current(); colliders and bodies create it on
// first use.
#include <cmath>
#include <memory>

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/math/Math.h"

namespace Skerrow {

class Collider;
class Rigidbody;
namespace detail {
struct WorldImpl;
}

struct RaycastHit {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr; // the collider's body, if any
    Vec3 point{};                   // world, metres
    Vec3 normal{};                  // unit, world
    float distance = 0;             // metres from the ray's origin
};

class PhysicsWorld final : public RuntimeSystem {
public:
    explicit PhysicsWorld(Runtime& runtime);
    ~PhysicsWorld() override;

    /// m/s²; default (0, -9.81, 0).
    Vec3 gravity() const;
    void SetGravity(const Vec3& g);

    /// When on (the default), raycasts and body reads first push transforms that game code moved
    /// since the last synchronisation; when off, only FixedStep and SyncTransforms do. Bulk force
    /// loops switch it off and synchronise once. New, removed and changed colliders and bodies
    /// are taken in either way.
    bool autoSyncTransforms() const { return autoSync_; }
    void SetAutoSyncTransforms(bool on) { autoSync_ = on; }
    /// Pushes moved, re-parented or rescaled transforms and changed colliders to the simulation.
    void SyncTransforms();

    /// One physics step of dt seconds: synchronise transforms, damp, simulate once, copy the
    /// bodies' poses back to their transforms, then report trigger entries (OnTriggerEnter on the
    /// enabled components of both objects). The runtime calls it after the components'
    /// FixedUpdate.
    void FixedStep(float dt) override;

    /// The nearest collider hit by a ray. direction need not be unit. Colliders on layers outside
    /// `layerMask` are skipped; triggers only with `hitTriggers`. A zero direction hits nothing.
    bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance = INFINITY,
                 LayerMask layerMask = ~LayerMask{0}, bool hitTriggers = false);

    /// Simulated bodies, triggers and static colliders now in the world (for tests and overlays).
    int bodyCount() const;
    int triggerCount() const;
    int staticCount() const;
    /// Physics steps simulated so far.
    long stepCount() const { return steps_; }
    /// Raycasts asked for since the world was made (for benchmarks that budget them).
    long raycastCount() const { return raycasts_; }

    void OnObjectDestroyed(GameObject& go) override;
    /// Removes everything from the simulation; later registrations are ignored.
    void Shutdown() override;
    bool isShutDown() const { return shutDown_; }

    /// The world of the running runtime (created on first use).
    static PhysicsWorld& Current();

private:
    friend class Collider;
    friend class Rigidbody;
    friend struct detail::WorldImpl;
    Runtime* runtime_;
    std::unique_ptr<detail::WorldImpl> impl_;
    bool autoSync_ = true;
    bool shutDown_ = false;
    long steps_ = 0;
    long raycasts_ = 0;
};

/// Shorthands for the running runtime's physics world.
namespace Physics {
inline Vec3 gravity() {
    return PhysicsWorld::Current().gravity();
}
inline void SetGravity(const Vec3& g) {
    PhysicsWorld::Current().SetGravity(g);
}
inline bool autoSyncTransforms() {
    return PhysicsWorld::Current().autoSyncTransforms();
}
inline void SetAutoSyncTransforms(bool on) {
    PhysicsWorld::Current().SetAutoSyncTransforms(on);
}
inline void SyncTransforms() {
    PhysicsWorld::Current().SyncTransforms();
}
inline bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance = INFINITY,
                    LayerMask layerMask = ~LayerMask{0}, bool hitTriggers = false) {
    return PhysicsWorld::Current().Raycast(origin, direction, hit, maxDistance, layerMask, hitTriggers);
}
/// The point of `collider` nearest `point`, with the collider's object placed at position/rotation.
Vec3 ClosestPoint(const Vec3& point, const Collider& collider, const Vec3& position, const Quat& rotation);
} // namespace Physics

} // namespace Skerrow
