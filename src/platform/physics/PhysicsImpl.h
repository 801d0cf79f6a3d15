#pragma once
// Internal to platform/physics: the Bullet side of the world. Only the physics .cpp files include
// this header; nothing outside platform/physics sees Bullet.
#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <memory>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace Skerrow::detail {

inline btVector3 ToBt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
inline Vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quat FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

/// A Bullet shape with the data it points into (triangle and height arrays must outlive it).
struct OwnedShape {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::vector<float> heights;
    btTransform offset = btTransform::getIdentity(); // shape frame within the collider's frame
    float volume = 0;                                // m³, boxes only (concave shapes have none)
    Vec3 halfExtents{};                              // boxes only
    /// Height fields that are not turned: the highest world height of each block of samples, so
    /// that a body well above every block under it need not run the narrow phase (NearCallback).
    struct HeightBlocks {
        float x0 = 0, z0 = 0; // world xz of sample (0, 0)
        float dx = 1, dz = 1; // world metres between samples
        int cells = 16;       // samples a block side
        int bx = 0, bz = 0;   // blocks along x and z; 0: none (turned or empty field)
        std::vector<float> maxY;
        /// The highest height under the xz box, or +infinity when it is not wholly over the field.
        float HighestUnder(float minX, float minZ, float maxX, float maxZ) const;
    } blocks;
};

/// What a collider's shape looks like from its body or from the world; compared to notice changes.
struct ShapeSpec {
    Collider::Kind kind = Collider::Kind::Box;
    uint64_t version = 0; // the collider's shape parameter version
    Vec3 scale{1, 1, 1};  // lossy scale of the collider's object
    Vec3 pos{};           // frame origin: in the body frame (children) or the world (others)
    Quat rot{};
    bool operator==(const ShapeSpec&) const = default;
};

struct BodyRec;

/// The transforms from an object up to its root with their versions when the world last took the
/// object in. While every version still matches, nothing the world derives from the object's pose,
/// scale or ancestry can have changed, so a synchronisation may skip it.
struct TransformChain {
    struct Link {
        const Transform* t;
        uint64_t version;
    };
    std::vector<Link> links; // empty: never recorded, always stale
    void Record(const Transform& from);
    bool Stale(const Transform& from) const;
};

/// Tags in btCollisionObject::getUserIndex, so a Bullet object leads back to its record.
enum : int { kUserBody = 1, kUserStatic = 2, kUserGhost = 3 };

struct ColliderRec {
    enum class Mode { None, Static, Ghost, Child };
    Collider* collider = nullptr;
    long seq = 0;
    bool alive = true;
    Mode mode = Mode::None;
    BodyRec* body = nullptr; // Child: the body it is part of; Ghost: the body it rides on (if any)
    bool warnedConcave = false;
    // Static and Ghost: an object of its own.
    std::unique_ptr<btCollisionObject> object;
    OwnedShape shape;
    ShapeSpec placed;
    bool hasSpec = false;
    // Ghost: the bodies inside at the last step, in body order.
    std::vector<BodyRec*> inside;
    // Freshness for pose-only synchronisations. bodyLink indexes the link of `body`'s own
    // transform, which the world's copy-back moves without making this collider stale.
    TransformChain chain;
    int bodyLink = -1;
    bool moved = false; // stale in the current synchronisation
};

struct BodyRec {
    Rigidbody* rb = nullptr;
    long seq = 0;
    bool alive = true;
    bool dirty = true; // shape, centre of mass or kind changed: rebuild before the next use
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCollisionShape> rootShape; // btCompoundShape, or btEmptyShape without colliders
    std::vector<OwnedShape> childShapes;
    std::vector<ColliderRec*> children; // compound child i is children[i] (null once removed)
    std::vector<ColliderRec*> scratch;  // Sync: the colliders that belong to it now
    std::vector<ShapeSpec> childSpecs;
    Vec3 com{};                // centre of mass in the object's unscaled frame
    Quat principal{};          // principal axes in the object's frame
    Vec3 unitInertia{1, 1, 1}; // principal moments per kilogram
    bool kinematic = false;
    // The object's world pose as last pushed to or copied from the simulation.
    Vec3 lastPos{};
    Quat lastRot{};
    TransformChain chain; // recorded whenever lastPos / lastRot match the transform
    // The transform's version around the last copy-back, so riders' records can follow it.
    bool copied = false;
    uint64_t copyBefore = 0, copyAfter = 0;
};

struct WorldImpl {
    explicit WorldImpl(PhysicsWorld& owner);
    ~WorldImpl();

    PhysicsWorld& owner;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btGhostPairCallback ghostPairs;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<std::unique_ptr<BodyRec>> bodies;        // registration order
    std::vector<std::unique_ptr<ColliderRec>> colliders; // registration order
    long nextSeq = 0;
    bool structureDirty = true;
    // A structural synchronisation ran without pushing poses: records may be behind, so the next
    // pose synchronisation is a full one.
    bool posesUnrecorded = true;
    uint64_t syncedChanges = ~uint64_t{0};
    std::vector<const Transform*> bodyTransforms; // of the live bodies, sorted; rebuilt by Sync
    int reporting = 0;                            // inside trigger callbacks: records are not freed

    BodyRec* RegisterBody(Rigidbody& rb);
    void UnregisterBody(BodyRec* b);
    ColliderRec* RegisterCollider(Collider& c);
    void UnregisterCollider(ColliderRec* c);

    /// Brings the simulation up to date with the scene: structure (attachments, shapes, new and
    /// removed parts) always; transforms moved by game code only with pushPoses.
    void Sync(bool pushPoses) {
        // Inline: body reads and forces ask this hundreds of times per step.
        if (!structureDirty && (!pushPoses || Transform::changeCount() == syncedChanges)) return;
        SyncNow(pushPoses);
    }
    void SyncNow(bool pushPoses);
    void Step(float dt);
    /// Pose-only synchronisation with an unchanged structure: only objects whose transform chain
    /// changed are looked at, with the same effects, in the same order, as a full one.
    void SyncMoved();
    void SyncBodies(bool pushPoses);
    void RecordCollider(ColliderRec& c);

    // pieces of Sync and Step
    BodyRec* FindBody(const Collider& c) const;
    void UpdateCollider(ColliderRec& c, bool pushPoses);
    void BuildOwnObject(ColliderRec& c);
    void DropOwnObject(ColliderRec& c);
    ShapeSpec WorldSpec(const Collider& c) const;
    ShapeSpec ChildSpec(const Collider& c, const BodyRec& b) const;
    void Rebuild(BodyRec& b);
    void RemoveBody(BodyRec& b);
    void PushBodyPose(BodyRec& b, const Vec3& objPos, const Quat& objRot);
    void CopyBack(BodyRec& b);
    void DetectTriggers();
    struct TriggerEvent {
        ColliderRec* trigger;
        BodyRec* body;
        int child; // compound child of the body that touched, -1 if unknown
    };
    void Dispatch(const TriggerEvent& e);
    std::vector<TriggerEvent> events;            // scratch, reused every step
    std::vector<BodyRec*> candidates, nowInside; // scratch
    void FreeDead();
    btTransform ObjectFrame(const Vec3& pos, const Quat& rot) const;
    ColliderRec* ChildRec(const BodyRec& b, int index) const; // child index, else its first live one
    Collider* ChildCollider(const BodyRec& b, int index) const;
};

/// Builds the Bullet shape of a collider with its object's lossy scale applied. False when the
/// collider has nothing to collide with (an empty height field or mesh).
bool BuildShape(const Collider& c, const Vec3& scale, OwnedShape& out);

} // namespace Skerrow::detail
