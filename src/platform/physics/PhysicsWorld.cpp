/*
 * Mirrors the scene's colliders and rigid bodies in a Bullet world, steps it and answers ray
 * queries and counts. Registration creates just a record and marks the structure dirty; the Bullet
 * objects are made by the next Sync, which picks each collider's mode, builds static and ghost
 * objects, and then groups child colliders into compound bodies. Step syncs, damps, simulates,
 * copies poses back to the transforms and reports trigger entries; queries sync first as well.
 * Bullet objects point back at their records, so records live behind unique_ptr at fixed
 * addresses. Unregistering takes the objects out at once but only marks the record dead, and
 * FreeDead erases it later, outside trigger callbacks.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/HeightfieldCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsImpl.h"
#include "platform/physics/Rigidbody.h"

namespace Skerrow {
namespace detail {

namespace {
// Collision groups: triggers only see bodies, static parts never pair with each other.
constexpr int kDynamicGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kDynamicMask = btBroadphaseProxy::AllFilter;
constexpr int kKinematicGroup = btBroadphaseProxy::KinematicFilter;
// Bullet makes a pair only when each side's mask accepts the other's group. The static mask would
// accept a kinematic body, but this mask refuses static parts, so the two never pair.
constexpr int kKinematicMask =
    btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter ^ btBroadphaseProxy::KinematicFilter;
constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;
constexpr int kStaticMask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
constexpr int kGhostGroup = btBroadphaseProxy::SensorTrigger;
// Static parts and other triggers are missing from this mask, so a ghost's overlap list holds
// nothing but dynamic and kinematic bodies.
constexpr int kGhostMask = btBroadphaseProxy::DefaultFilter | btBroadphaseProxy::KinematicFilter;

Vec3 AbsV(const Vec3& v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
Vec3 AtLeast(const Vec3& v, float m) {
    return {std::max(v.x, m), std::max(v.y, m), std::max(v.z, m)};
}

// Layers outside 0 to 31 never match. The range test must come first, because shifting by a
// negative count or by the full width is undefined. Mask 0b101 accepts layers 0 and 2.
bool InMask(LayerMask mask, int layer) {
    return layer >= 0 && layer < 32 && ((mask >> layer) & 1u) != 0;
}

template <class Valid>
void CallTrigger(GameObject& go, Collider& other, const Valid& valid) {
    // By index: a handler may add components (they wait for the next report).
    // `go` may be gone once valid() fails (a handler unloaded its scene): check that first.
    const size_t n = go.components().size();
    for (size_t i = 0; i < n; ++i) {
        // The size is read again on each pass because a handler may also have shortened the list
        // since n was taken.
        if (!valid() || i >= go.components().size()) return;
        Component* c = go.components()[i].get();
        if (c->isActiveAndEnabled() && c->Overrides(Component::kTrigger)) c->OnTriggerEnter(other);
    }
}
} // namespace

// Resets `out` first, so a false return leaves it without a shape. The caller must keep `out`
// alive as long as the shape is in use, since the terrain and mesh shapes read its arrays.
bool BuildShape(const Collider& c, const Vec3& scale, OwnedShape& out) {
    out = OwnedShape{};
    switch (c.kind()) {
    case Collider::Kind::Box: {
        const auto& box = static_cast<const BoxCollider&>(c);
        // A flat or zero box still needs some thickness for the solver.
        const Vec3 half = AtLeast(AbsV(Vec3::Scale(box.size(), scale)) * 0.5f, 1e-4f);
        out.shape = std::make_unique<btBoxShape>(ToBt(half));
        // The extents drop the sign of the scale but the centre keeps it, so a mirrored object has
        // its box on the other side. Size (2, 1, 4) with scale (1, -2, 1) gives half extents (1,
        // 1, 2) and volume 16.
        out.offset.setOrigin(ToBt(Vec3::Scale(box.center(), scale)));
        out.halfExtents = half;
        out.volume = 8 * half.x * half.y * half.z;
        return true;
    }
    case Collider::Kind::Heightfield: {
        const auto& hf = static_cast<const HeightfieldCollider&>(c);
        if (hf.empty()) return false;
        const Vec3 s = AtLeast(AbsV(scale), 1e-6f);
        // The terrain shape keeps a pointer to the heights instead of copying them, so it must be
        // given this copy and not the collider's own vector, which SetHeights can replace.
        out.heights = hf.heights();
        auto shape = std::make_unique<btHeightfieldTerrainShape>(hf.width(), hf.length(), out.heights.data(),
                                                                 hf.minHeight(), hf.maxHeight(), 1, false);
        // Bullet's grid has one unit between samples, so the spacing goes into the local scaling
        // together with the object's scale. Heights are already in metres and take the y scale
        // alone.
        shape->setLocalScaling(btVector3(hf.spacing().x * s.x, s.y, hf.spacing().y * s.z));
        shape->buildAccelerator();
        // The shape is centred on its bounds; our grid starts at the object's origin with
        // absolute heights.
        out.offset.setOrigin(btVector3(hf.size().x * s.x * 0.5f,
                                       (hf.minHeight() + hf.maxHeight()) * 0.5f * s.y,
                                       hf.size().y * s.z * 0.5f));
        out.shape = std::move(shape);
        return true;
    }
    case Collider::Kind::Mesh: {
        const auto& mesh = static_cast<const MeshCollider&>(c);
        if (mesh.empty()) return false;
        // The scale is baked into the copied vertices, so the shape needs no local scaling and a
        // change of scale means building it again.
        out.vertices.reserve(mesh.vertices().size() * 3);
        for (const Vec3& v : mesh.vertices()) {
            const Vec3 p = Vec3::Scale(v, scale);
            out.vertices.insert(out.vertices.end(), {p.x, p.y, p.z});
        }
        out.indices.assign(mesh.indices().begin(), mesh.indices().end());
        // Holds raw pointers into out.indices and out.vertices. Both must be filled before this
        // line and not resized afterwards. The strides are three ints per triangle and three
        // scalars per vertex.
        out.mesh = std::make_unique<btTriangleIndexVertexArray>(
            mesh.triangleCount(), out.indices.data(), static_cast<int>(3 * sizeof(int)),
            static_cast<int>(mesh.vertices().size()), out.vertices.data(),
            static_cast<int>(3 * sizeof(btScalar)));
        // The bounding volume tree is built here from the arrays, so later edits to the vertices
        // would not reach it.
        out.shape = std::make_unique<btBvhTriangleMeshShape>(out.mesh.get(), true, true);
        return true;
    }
    }
    return false;
}

// ---- transform chains --------------------------------------------------------------------------

void TransformChain::Record(const Transform& from) {
    // Link 0 is the object itself and the last link is its root: an object with two ancestors
    // gives three links.
    links.clear();
    for (const Transform* t = &from; t; t = t->parent())
        links.push_back({t, t->version()});
}

bool TransformChain::Stale(const Transform& from) const {
    // Walk from the object up: a link is only read once its child proved it is still the parent
    // (a re-parent bumps the child's version), so a recorded ancestor that is gone is never read.
    const Transform* t = &from;
    for (const Link& l : links) {
        if (t != l.t || t->version() != l.version) return true;
        t = t->parent();
    }
    // After the last link the walk must have run past the root. A chain without links was never
    // recorded and counts as stale, which forces the first look at an object.
    return links.empty() || t != nullptr;
}

// ---- world -------------------------------------------------------------------------------------

float OwnedShape::HeightBlocks::HighestUnder(float minX, float minZ, float maxX, float maxZ) const {
    // Infinity is the answer for "cannot tell": the caller's test then fails and the full narrow
    // phase runs.
    if (bx == 0 || bz == 0) return INFINITY;
    const float span = static_cast<float>(cells);
    // Turns world positions into block numbers. With x0 = 0, dx = 2 and 16 cells a block is 32 m
    // wide, so a box from x = 30 to 40 covers blocks 0 and 1.
    const float fx0 = std::floor((minX - x0) / dx / span), fx1 = std::floor((maxX - x0) / dx / span);
    const float fz0 = std::floor((minZ - z0) / dz / span), fz1 = std::floor((maxZ - z0) / dz / span);
    // Written as a negated test so that NaN bounds also end up here. It has to come before the
    // casts below, since converting a float that does not fit in an int is undefined.
    if (!(fx0 >= 0 && fz0 >= 0 && fx1 < static_cast<float>(bx) && fz1 < static_cast<float>(bz)))
        return INFINITY;
    float top = -INFINITY;
    for (int j = static_cast<int>(fz0); j <= static_cast<int>(fz1); ++j)
        for (int i = static_cast<int>(fx0); i <= static_cast<int>(fx1); ++i)
            top = std::max(top,
                           maxY[static_cast<size_t>(j) * static_cast<size_t>(bx) + static_cast<size_t>(i)]);
    return top;
}

namespace {

// True when the pair has at least `expected` contact records and none of them holds a point.
// Scratch is emptied first because getAllContactManifolds appends to it.
bool AllManifoldsEmpty(btCollisionAlgorithm& algorithm, int expected, btManifoldArray& scratch) {
    scratch.resize(0);
    algorithm.getAllContactManifolds(scratch);
    if (scratch.size() < expected) return false; // not every part has met the terrain yet
    for (int i = 0; i < scratch.size(); ++i)
        if (scratch[i]->getNumContacts() > 0) return false;
    return true;
}

// A body over open water meets the terrain's broadphase bounds all the time (the field spans the
// whole sea bed), so the narrow phase would walk every triangle under the hull to find none in
// reach. When every block of the terrain under the body's bounds lies well below them and the
// pair holds no contact points, the narrow phase could only confirm that: it is skipped. The
// pair's parts must all have their contact records already, so that skipping never changes
// when a record is made (their order is the solver's order).
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    auto isField = [](const btCollisionObject* o) {
        return o->getUserIndex() == kUserStatic &&
               o->getCollisionShape()->getShapeType() == TERRAIN_SHAPE_PROXYTYPE;
    };
    const btCollisionObject* field = isField(a) ? a : isField(b) ? b : nullptr;
    const btCollisionObject* other = field == a ? b : a;
    // The pair has no algorithm until its first narrow phase, so the first meeting always takes
    // the default path, which creates it. This test also guards `other`, which means nothing when
    // neither object is a field.
    if (field && pair.m_algorithm && other->getUserIndex() == kUserBody) {
        const auto& blocks = static_cast<const ColliderRec*>(field->getUserPointer())->shape.blocks;
        btVector3 lo, hi;
        other->getCollisionShape()->getAabb(other->getWorldTransform(), lo, hi);
        constexpr float kClearance = 0.5f; // far beyond the contact margins
        const btCollisionShape* shape = other->getCollisionShape();
        const int parts =
            shape->isCompound() ? static_cast<const btCompoundShape*>(shape)->getNumChildShapes() : 1;
        static thread_local btManifoldArray scratch;
        // The cheap block lookup runs first and usually decides. If the highest ground below is
        // 3.0, a body whose bounds start at 3.6 can be skipped (3.5 < 3.6), while one starting at
        // 3.5 cannot.
        if (blocks.HighestUnder(lo.x(), lo.z(), hi.x(), hi.z()) + kClearance < lo.y() &&
            AllManifoldsEmpty(*pair.m_algorithm, parts, scratch))
            return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

} // namespace

WorldImpl::WorldImpl(PhysicsWorld& o) : owner(o) {
    // Bullet fills a ghost object's list of overlapping objects through this callback; without it
    // DetectTriggers would find no candidates.
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs);
    dispatcher.setNearCallback(NearCallback);
    world.setGravity(btVector3(0, -9.81f, 0));
}

// The objects must be taken out of the world here. The record vectors are declared after `world`
// and so are destroyed before it, and Bullet's world still walks its remaining objects in its own
// destructor. Clearing rec_ and world_ keeps components that outlive the world from following dead
// pointers.
WorldImpl::~WorldImpl() {
    for (auto& c : colliders)
        if (c->alive) {
            c->collider->rec_ = nullptr;
            c->collider->world_ = nullptr;
            DropOwnObject(*c);
        }
    for (auto& b : bodies)
        if (b->alive) {
            b->rb->rec_ = nullptr;
            b->rb->world_ = nullptr;
            RemoveBody(*b);
        }
}

btTransform WorldImpl::ObjectFrame(const Vec3& pos, const Quat& rot) const {
    return btTransform(ToBt(rot.Normalized()), ToBt(pos));
}

// Nothing reaches Bullet yet; the next Sync builds the body. Bodies and colliders draw seq from
// one counter. The returned pointer stays valid while the vector grows, because the vector holds
// unique_ptrs.
BodyRec* WorldImpl::RegisterBody(Rigidbody& rb) {
    auto r = std::make_unique<BodyRec>();
    r->rb = &rb;
    r->seq = nextSeq++;
    bodies.push_back(std::move(r));
    structureDirty = true;
    return bodies.back().get();
}

// Accepts null and a second call. The record stays in `bodies`, marked dead, until FreeDead.
void WorldImpl::UnregisterBody(BodyRec* b) {
    if (!b || !b->alive) return;
    // The simulated velocities go back to the component, where Rebuild picks them up if the body
    // is registered again. A kinematic body leaves the component's values alone.
    if (b->body && !b->kinematic) {
        b->rb->velocity_ = FromBt(b->body->getLinearVelocity());
        b->rb->angularVelocity_ = FromBt(b->body->getAngularVelocity());
    }
    RemoveBody(*b);
    b->alive = false;
    // Nothing may point at it once it is freed; its colliders find their new home at the next sync.
    for (auto& c : colliders) {
        if (c->body == b) {
            // With mode None the next UpdateCollider sees a change and finds the collider a new
            // body or makes it static. A ghost keeps its mode and its object and only loses the
            // body it rode on.
            if (c->mode == ColliderRec::Mode::Child) c->mode = ColliderRec::Mode::None;
            c->body = nullptr;
        }
        // Left in place, the pointer would dangle after FreeDead, and a new record at the same
        // address could pass for a body already inside.
        std::erase(c->inside, b);
    }
    structureDirty = true;
}

ColliderRec* WorldImpl::RegisterCollider(Collider& c) {
    auto r = std::make_unique<ColliderRec>();
    r->collider = &c;
    r->seq = nextSeq++;
    colliders.push_back(std::move(r));
    structureDirty = true;
    return colliders.back().get();
}

void WorldImpl::UnregisterCollider(ColliderRec* c) {
    if (!c || !c->alive) return;
    if (c->mode == ColliderRec::Mode::Child && c->body) {
        c->body->dirty = true;
        // Nulled, not erased: the compound shape still holds this child until the rebuild, so the
        // children after it must keep their indices.
        std::replace(c->body->children.begin(), c->body->children.end(), c,
                     static_cast<ColliderRec*>(nullptr));
    }
    DropOwnObject(*c);
    c->inside.clear();
    c->alive = false;
    c->body = nullptr;
    structureDirty = true;
}

// Returns the nearest live body on the collider's own object or above it. Relies on bodyTransforms
// being sorted and matching the live bodies, which SyncNow sets up before it updates any collider.
BodyRec* WorldImpl::FindBody(const Collider& c) const {
    // Only objects that carry a live body can answer; the component scan is for the rest.
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        if (!std::binary_search(bodyTransforms.begin(), bodyTransforms.end(), t)) continue;
        for (Rigidbody* rb : t->gameObject().GetComponents<Rigidbody>())
            if (rb->rec_ && rb->rec_->alive) return rb->rec_;
    }
    return nullptr;
}

ShapeSpec WorldImpl::WorldSpec(const Collider& c) const {
    const Transform& t = c.transform();
    return {c.kind(), c.shapeVersion(), t.lossyScale(), t.position(), t.rotation()};
}

ShapeSpec WorldImpl::ChildSpec(const Collider& c, const BodyRec& b) const {
    // Walk the local poses up to the body's object: exact, and independent of the body's pose.
    const Transform* bodyT = &b.rb->transform();
    Vec3 pos{};
    Quat rot = Quat::Identity();
    // A collider on the body's own object skips the loop and gets a zero position and identity
    // rotation. A child at (1, 0, 0) under a parent at (0, 2, 0) with scale 2 and no rotation goes
    // from (1, 0, 0) to (2, 2, 0).
    for (const Transform* t = &c.transform(); t && t != bodyT; t = t->parent()) {
        pos = t->localPosition() + t->localRotation() * Vec3::Scale(t->localScale(), pos);
        rot = t->localRotation() * rot;
    }
    // The Bullet body has no scale of its own, so the body object's scale goes into the offset:
    // (2, 2, 0) under scale 3 becomes (6, 6, 0).
    pos = Vec3::Scale(bodyT->lossyScale(), pos);
    return {c.kind(), c.shapeVersion(), c.transform().lossyScale(), pos, rot};
}

// Works from the outside in: out of the world, then the object, then the shape it points to.
// Another order would leave Bullet with a dangling pointer. The `inside` list is kept, so
// rebuilding a trigger's shape does not report its bodies a second time.
void WorldImpl::DropOwnObject(ColliderRec& c) {
    if (c.object) world.removeCollisionObject(c.object.get());
    c.object.reset();
    c.shape = OwnedShape{};
    c.hasSpec = false;
}

namespace {
/// The block maxima of a static height field placed upright (none when turned or mirrored).
void FillHeightBlocks(ColliderRec& c, const ShapeSpec& placed) {
    OwnedShape::HeightBlocks& hb = c.shape.blocks;
    // Cleared before the tests below, so an early return leaves bx at 0 and HighestUnder answers
    // infinity for this field.
    hb = {};
    if (c.collider->kind() != Collider::Kind::Heightfield || c.mode != ColliderRec::Mode::Static) return;
    const auto& hf = static_cast<const HeightfieldCollider&>(*c.collider);
    // Exact on purpose: the blocks are aligned with the world's x and z axes, so even a slight
    // turn would make their maxima wrong.
    const bool upright = std::abs(placed.rot.x) + std::abs(placed.rot.y) + std::abs(placed.rot.z) == 0;
    if (!upright || placed.scale.x <= 0 || placed.scale.y <= 0 || placed.scale.z <= 0 || hf.empty()) return;
    const int w = hf.width(), l = hf.length();
    hb.x0 = placed.pos.x;
    hb.z0 = placed.pos.z;
    hb.dx = hf.spacing().x * placed.scale.x;
    hb.dz = hf.spacing().y * placed.scale.z;
    // Rounds the number of cells up to whole blocks. 33 samples make 32 cells and (32 + 15) / 16 =
    // 2 blocks; 34 samples make 33 cells and 3 blocks.
    hb.bx = (w - 1 + hb.cells - 1) / hb.cells;
    hb.bz = (l - 1 + hb.cells - 1) / hb.cells;
    hb.maxY.assign(static_cast<size_t>(hb.bx) * static_cast<size_t>(hb.bz), -INFINITY);
    const std::vector<float>& h = c.shape.heights;
    // Takes each sample into every block it borders. Along x, sample 16 counts for blocks 0 and 1
    // and sample 17 for block 1 alone; the clamps keep the first and last samples inside the
    // table.
    for (int j = 0; j < l; ++j)
        for (int i = 0; i < w; ++i) {
            const float y =
                placed.pos.y + h[static_cast<size_t>(j) * static_cast<size_t>(w) + i] * placed.scale.y;
            // A sample on a block's edge belongs to the blocks on both sides.
            for (int bj = std::max(0, (j - 1) / hb.cells); bj <= std::min(hb.bz - 1, j / hb.cells); ++bj)
                for (int bi = std::max(0, (i - 1) / hb.cells); bi <= std::min(hb.bx - 1, i / hb.cells);
                     ++bi) {
                    float& m = hb.maxY[static_cast<size_t>(bj) * static_cast<size_t>(hb.bx) + bi];
                    m = std::max(m, y);
                }
        }
}
} // namespace

// Expects c.mode to be Static or Ghost and any earlier object to be dropped already. When there is
// no shape to build, it leaves the record without an object and hasSpec false.
void WorldImpl::BuildOwnObject(ColliderRec& c) {
    const ShapeSpec placed = WorldSpec(*c.collider);
    if (!BuildShape(*c.collider, placed.scale, c.shape)) return;
    const bool ghost = c.mode == ColliderRec::Mode::Ghost;
    if (ghost) {
        c.object = std::make_unique<btGhostObject>();
        // A trigger reports overlaps but must not push anything, so the solver is told to ignore
        // its contacts.
        c.object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
    } else {
        c.object = std::make_unique<btCollisionObject>();
        c.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    }
    c.object->setCollisionShape(c.shape.shape.get());
    c.object->setWorldTransform(ObjectFrame(placed.pos, placed.rot) * c.shape.offset);
    // NearCallback, DetectTriggers and the ray test cast this pointer according to the user index,
    // so the pointer and the index must always be set as a matching pair.
    c.object->setUserPointer(&c);
    c.object->setUserIndex(ghost ? kUserGhost : kUserStatic);
    world.addCollisionObject(c.object.get(), ghost ? kGhostGroup : kStaticGroup,
                             ghost ? kGhostMask : kStaticMask);
    c.placed = placed;
    c.hasSpec = true;
    FillHeightBlocks(c, placed);
}

// Decides what the collider is to the simulation and brings its own object in line. Children get
// no object here: their body takes them up in SyncBodies, which therefore has to run afterwards.
void WorldImpl::UpdateCollider(ColliderRec& c, bool pushPoses) {
    using Mode = ColliderRec::Mode;
    const Collider& col = *c.collider;
    BodyRec* b = FindBody(col);
    const bool concave = col.kind() != Collider::Kind::Box;
    const bool empty =
        (col.kind() == Collider::Kind::Heightfield && static_cast<const HeightfieldCollider&>(col).empty()) ||
        (col.kind() == Collider::Kind::Mesh && static_cast<const MeshCollider&>(col).empty());
    Mode want = Mode::Static;
    // The order of the tests is the rule. Emptiness wins over all else, and a trigger is a ghost
    // even on a body, so it never adds to the body's shape, mass centre or inertia.
    if (empty)
        want = Mode::None;
    else if (col.isTrigger())
        want = Mode::Ghost;
    else if (b && concave && !b->rb->isKinematic()) {
        if (!c.warnedConcave)
            Log::Warning("physics: " + col.gameObject().name() +
                         ": a height-field or mesh collider cannot move with a dynamic body; ignored");
        c.warnedConcave = true;
        want = Mode::None;
    } else if (b)
        want = Mode::Child;
    // A ghost remembers the body it rides on so that it follows that body after a step and never
    // reports it.
    BodyRec* wantBody = (want == Mode::Child || want == Mode::Ghost) ? b : nullptr;

    if (want != c.mode || wantBody != c.body) {
        // The old body must drop this child from its compound. The new body needs no flag, since
        // SyncBodies sees that its list of colliders differs.
        if (c.mode == Mode::Child && c.body) c.body->dirty = true;
        DropOwnObject(c);
        // A trigger that only changes the body it rides on stays a ghost and keeps its list, so
        // bodies already inside are not reported again.
        if (want != Mode::Ghost) c.inside.clear();
        c.mode = want;
        c.body = wantBody;
    }
    if (c.mode != Mode::Static && c.mode != Mode::Ghost) return;
    const ShapeSpec placed = WorldSpec(col);
    // Scale and shape parameters are built into the Bullet shape, so a change in either needs a
    // new object. A change of pose alone just moves the existing one.
    if (!c.object || !c.hasSpec || placed.version != c.placed.version || placed.scale != c.placed.scale) {
        DropOwnObject(c);
        BuildOwnObject(c);
    } else if (pushPoses && (placed.pos != c.placed.pos || placed.rot != c.placed.rot)) {
        c.object->setWorldTransform(ObjectFrame(placed.pos, placed.rot) * c.shape.offset);
        // Bullet refreshes bounds during a step, but a ray cast before the next step would still
        // search the old place without this.
        world.updateSingleAabb(c.object.get());
        c.placed = placed;
        // The block maxima are stored in world coordinates, so they are out of date as soon as the
        // field moves.
        FillHeightBlocks(c, placed);
    }
}

// Takes the body out of the world before freeing it, then frees the compound before the child
// shapes it points to. The record itself remains usable, and Rebuild fills it again.
void WorldImpl::RemoveBody(BodyRec& b) {
    if (b.body) world.removeRigidBody(b.body.get());
    b.body.reset();
    b.rootShape.reset();
    b.childShapes.clear();
    b.children.clear();
    b.childSpecs.clear();
}

// Makes the Bullet body anew from the component and its colliders: gather the parts, find the
// centre of mass and principal axes, build the compound around them, then restore pose and
// velocity. Anything the old Bullet body held besides its velocity is lost.
void WorldImpl::Rebuild(BodyRec& b) {
    Rigidbody& rb = *b.rb;
    // The component's stored velocities apply when there is no Bullet body yet or the old one was
    // kinematic; otherwise the live simulated values replace them. They must be read before
    // RemoveBody.
    Vec3 v = rb.velocity_, w = rb.angularVelocity_;
    if (b.body && !b.kinematic) {
        v = FromBt(b.body->getLinearVelocity());
        w = FromBt(b.body->getAngularVelocity());
    }
    RemoveBody(b);
    b.dirty = false;
    b.kinematic = rb.isKinematic();
    // SyncBodies filled scratch. SyncMoved may rebuild from the list of an earlier pass, which
    // still holds because it takes that path only when no collider changed its mode or body.
    b.children = b.scratch;

    // Parts in the body object's frame.
    struct Part {
        btTransform frame;
        float volume;
        Vec3 half;
    };
    std::vector<Part> parts;
    parts.reserve(b.children.size());
    float totalVolume = 0;
    btVector3 centroid(0, 0, 0);
    for (ColliderRec* c : b.children) {
        const ShapeSpec placed = ChildSpec(*c->collider, b);
        OwnedShape s;
        BuildShape(*c->collider, placed.scale, s);
        const btTransform frame = ObjectFrame(placed.pos, placed.rot) * s.offset;
        parts.push_back({frame, s.volume, s.halfExtents});
        totalVolume += s.volume;
        // Weighted by volume, so 1 m³ at x = 0 and 3 m³ at x = 4 balance at x = 12 / 4 = 3. Meshes
        // and height fields have no volume and do not count.
        centroid += frame.getOrigin() * s.volume;
        b.childSpecs.push_back(placed);
        // Moving the record keeps the heap buffers of its vectors, so the pointers a mesh shape
        // holds into them stay valid.
        b.childShapes.push_back(std::move(s));
    }
    if (totalVolume > 0)
        centroid /= totalVolume;
    else
        centroid.setZero();
    // A centre of mass set on the component wins over the computed one, and the inertia below is
    // then taken about that point.
    b.com = rb.comSet_ ? rb.com_ : FromBt(centroid);

    // Inertia per kilogram about the centre of mass (uniform density over the boxes).
    btMatrix3x3 inertia;
    inertia.setValue(0, 0, 0, 0, 0, 0, 0, 0, 0);
    if (totalVolume > 0) {
        const btVector3 com = ToBt(b.com);
        for (const Part& p : parts) {
            if (p.volume <= 0) continue;
            const float m = p.volume / totalVolume;
            const Vec3 h = p.half;
            btMatrix3x3 box;
            // A solid box has m / 12 times the squared full sides, which is m / 3 with half
            // extents. For a 1 m cube of unit mass this gives (0.25 + 0.25) / 3 = 1/6, the value
            // used below when there is no volume.
            box.setValue(m / 3 * (h.y * h.y + h.z * h.z), 0, 0, 0, m / 3 * (h.x * h.x + h.z * h.z), 0, 0, 0,
                         m / 3 * (h.x * h.x + h.y * h.y));
            const btMatrix3x3& r = p.frame.getBasis();
            // Turns the box's own tensor into the body object's axes; the tensors of differently
            // turned parts can only be added in a common frame.
            btMatrix3x3 rotated = r * box * r.transpose();
            const btVector3 d = p.frame.getOrigin() - com;
            const float dd = d.dot(d);
            // Parallel axis theorem: moves the part's tensor from its own centre to the body's
            // centre of mass. Since m is the part's share of the volume, the sum is the inertia of
            // one kilogram.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    rotated[i][j] += m * ((i == j ? dd : 0) - d[i] * d[j]);
            inertia = inertia + rotated;
        }
    } else {
        const float cube = 1.0f / 6.0f; // a 1 m cube
        inertia.setValue(cube, 0, 0, 0, cube, 0, 0, 0, cube);
    }
    btMatrix3x3 axes;
    // Leaves the principal moments on the diagonal of `inertia` and writes to `axes` the rotation
    // from the principal frame to the object's frame. Its transpose goes the other way.
    inertia.diagonalize(axes, 1e-6f, 32);
    // Bullet reads a zero moment as infinite inertia and would lock that axis, hence the tiny
    // floor.
    b.unitInertia = AtLeast(Vec3(inertia[0][0], inertia[1][1], inertia[2][2]), 1e-9f);
    btQuaternion principal;
    axes.getRotation(principal);
    b.principal = FromBt(principal).Normalized();
    const btMatrix3x3 toPrincipal = axes.transpose();

    // The Bullet body's frame is the principal frame at the centre of mass.
    if (b.children.empty()) {
        // Bullet needs a shape on every body. The empty one lets a body without colliders move
        // while touching nothing.
        b.rootShape = std::make_unique<btEmptyShape>();
    } else {
        // The compound gets its own bounding tree from nine children up; below that the children
        // are tested one by one.
        auto compound =
            std::make_unique<btCompoundShape>(b.children.size() > 8, static_cast<int>(b.children.size()));
        // Children are added in the order of b.children, which is what lets a compound child index
        // be used as an index into that list.
        for (size_t i = 0; i < parts.size(); ++i) {
            const btTransform child(toPrincipal * parts[i].frame.getBasis(),
                                    toPrincipal * (parts[i].frame.getOrigin() - ToBt(b.com)));
            compound->addChildShape(child, b.childShapes[i].shape.get());
        }
        b.rootShape = std::move(compound);
    }
    // Zero mass is how Bullet marks a body that forces and contacts cannot move.
    const float mass = b.kinematic ? 0.0f : rb.mass();
    const Vec3 inertiaKg = b.kinematic ? Vec3{} : b.unitInertia * mass;
    // No motion state is passed: CopyBack reads the pose straight from the body.
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b.rootShape.get(), ToBt(inertiaKg));
    info.m_linearDamping = 0; // drag is ours, applied per step
    info.m_angularDamping = 0;
    b.body = std::make_unique<btRigidBody>(info);
    // No gyroscopic term: a torque gives exactly I·α, as the force modes promise.
    b.body->setFlags(rb.useGravity() ? 0 : BT_DISABLE_WORLD_GRAVITY);
    if (b.kinematic)
        b.body->setCollisionFlags(b.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    b.body->setActivationState(DISABLE_DEACTIVATION);
    b.body->setUserPointer(&b);
    b.body->setUserIndex(kUserBody);
    const Transform& t = rb.transform();
    const Vec3 objPos = t.position();
    const Quat objRot = t.rotation();
    // The body's origin is the centre of mass and its axes are the principal ones, so the object's
    // pose is converted on the way in. CopyBack undoes exactly this product.
    b.body->setCenterOfMassTransform(ObjectFrame(objPos + objRot * b.com, objRot * b.principal));
    world.addRigidBody(b.body.get(), b.kinematic ? kKinematicGroup : kDynamicGroup,
                       b.kinematic ? kKinematicMask : kDynamicMask);
    if (!rb.useGravity()) b.body->setGravity(btVector3(0, 0, 0));
    if (!b.kinematic) {
        b.body->setLinearVelocity(ToBt(v));
        b.body->setAngularVelocity(ToBt(w));
    }
    // Recording the pose used here keeps the next synchronisation from taking it for a move by
    // game code.
    b.lastPos = objPos;
    b.lastRot = objRot;
    b.chain.Record(t);
}

// Teleports the body and leaves its velocities as they are. Does nothing before the first Rebuild,
// which reads the transform itself.
void WorldImpl::PushBodyPose(BodyRec& b, const Vec3& objPos, const Quat& objRot) {
    if (!b.body) return;
    b.body->setCenterOfMassTransform(ObjectFrame(objPos + objRot * b.com, objRot * b.principal));
    world.updateSingleAabb(b.body.get());
    b.lastPos = objPos;
    b.lastRot = objRot;
    b.chain.Record(b.rb->transform());
}

void WorldImpl::CopyBack(BodyRec& b) {
    const btTransform& t = b.body->getWorldTransform();
    // Undoes the principal rotation first, because the turned centre of mass offset needs the
    // object's rotation. A body origin of (5, 3, 0) with com (0, 1, 0) and no rotation puts the
    // object at (5, 2, 0).
    const Quat objRot = (FromBt(t.getRotation()) * b.principal.Inverse()).Normalized();
    const Vec3 objPos = FromBt(t.getOrigin()) - objRot * b.com;
    Transform& tr = b.rb->transform();
    // The versions on both sides of the write let Step bring the records of the colliders on this
    // body up to date without looking at them again.
    b.copyBefore = tr.version();
    tr.SetPositionAndRotation(objPos, objRot);
    b.copyAfter = tr.version();
    b.copied = true;
    // Read back instead of keeping objPos and objRot: later checks compare exactly with what the
    // transform returns, and a rounding difference would look like a move.
    b.lastPos = tr.position();
    b.lastRot = tr.rotation();
    b.chain.Record(tr);
}

// bodyLink is 0 for a collider on the body's own object, higher for one further down and -1
// without a body. It is an index into this chain, so the two must be recorded together.
void WorldImpl::RecordCollider(ColliderRec& c) {
    c.chain.Record(c.collider->transform());
    c.bodyLink = -1;
    if (!c.body) return;
    const Transform* bodyT = &c.body->rb->transform();
    for (size_t i = 0; i < c.chain.links.size(); ++i)
        if (c.chain.links[i].t == bodyT) c.bodyLink = static_cast<int>(i);
}

void WorldImpl::SyncBodies(bool pushPoses) {
    for (auto& b : bodies)
        b->scratch.clear();
    // Filled in registration order, so a body's children always come in the same order and can be
    // compared with the old list directly.
    for (auto& c : colliders)
        if (c->alive && c->mode == ColliderRec::Mode::Child && c->body) c->body->scratch.push_back(c.get());
    for (auto& bp : bodies) {
        BodyRec& b = *bp;
        if (!b.alive) continue;
        bool rebuild = b.dirty || !b.body || b.kinematic != b.rb->isKinematic() || b.scratch != b.children;
        // Runs only when the lists are equal, which rules out null entries and makes childSpecs
        // match index for index.
        for (size_t i = 0; !rebuild && i < b.children.size(); ++i)
            rebuild = ChildSpec(*b.children[i]->collider, b) != b.childSpecs[i];
        if (rebuild) {
            Rebuild(b);
        } else if (pushPoses) {
            const Transform& t = b.rb->transform();
            const Vec3 p = t.position();
            const Quat q = t.rotation();
            // A rebuilt body has already been placed from its transform, so only a body that was
            // kept needs its pose pushed.
            if (p != b.lastPos || q != b.lastRot) PushBodyPose(b, p, q);
        }
    }
}

void WorldImpl::SyncMoved() {
    // The full synchronisation, less what cannot have changed: a collider or body whose chain
    // still matches its record would compare equal everywhere.
    bool regrouped = false;
    for (size_t i = 0; i < colliders.size(); ++i) {
        ColliderRec& c = *colliders[i];
        c.moved = c.alive && c.chain.Stale(c.collider->transform());
        if (!c.moved) continue;
        const ColliderRec::Mode mode = c.mode;
        const BodyRec* body = c.body;
        UpdateCollider(c, true);
        // A collider that joined or left a body makes the scratch lists out of date, so that case
        // falls back to the full pass over the bodies.
        regrouped = regrouped || c.mode != mode || c.body != body;
    }
    if (regrouped) {
        SyncBodies(true);
    } else {
        for (auto& bp : bodies) {
            BodyRec& b = *bp;
            if (!b.alive) continue;
            bool rebuild = b.dirty || !b.body || b.kinematic != b.rb->isKinematic();
            bool childMoved = false;
            for (const ColliderRec* c : b.children) {
                rebuild = rebuild || !c; // only after a removal, which a full synchronisation handles
                childMoved = childMoved || (c && c->moved);
            }
            // Child poses are measured from the body's object, so moving the whole body leaves
            // every spec equal and does not cause a rebuild.
            for (size_t i = 0; !rebuild && childMoved && i < b.children.size(); ++i)
                rebuild = ChildSpec(*b.children[i]->collider, b) != b.childSpecs[i];
            if (rebuild) {
                Rebuild(b);
            } else if (b.chain.Stale(b.rb->transform())) {
                const Transform& t = b.rb->transform();
                const Vec3 p = t.position();
                const Quat q = t.rotation();
                // The chain can be stale while the world pose is the same, for instance when an
                // object was moved and put back. Then only the record is refreshed, so that the
                // next pass can skip the body.
                if (p != b.lastPos || q != b.lastRot)
                    PushBodyPose(b, p, q);
                else
                    b.chain.Record(t);
            }
        }
    }
    // Done last, after the loop over the bodies has used the moved flags. The flag is false for
    // dead records, so a collider that is gone is not touched.
    for (auto& c : colliders)
        if (c->moved) RecordCollider(*c);
}

void WorldImpl::SyncNow(bool pushPoses) {
    if (owner.isShutDown()) return;
    // Read before the work, so a transform change made during the synchronisation still counts as
    // new next time.
    const uint64_t changes = Transform::changeCount();
    // Sync lets a clean structure through only when poses are to be pushed, so this shorter path
    // may always push them. It needs complete records, which a synchronisation without poses does
    // not leave.
    if (!structureDirty && !posesUnrecorded) {
        SyncMoved();
        syncedChanges = changes;
        FreeDead();
        return;
    }
    structureDirty = false;

    bodyTransforms.clear();
    for (auto& b : bodies)
        if (b->alive) bodyTransforms.push_back(&b->rb->transform());
    // Sorted for the binary search in FindBody. Addresses differ from run to run, but the list
    // only answers whether a transform is in it, so results do not depend on their order.
    std::sort(bodyTransforms.begin(), bodyTransforms.end());

    for (size_t i = 0; i < colliders.size(); ++i)
        if (colliders[i]->alive) UpdateCollider(*colliders[i], pushPoses);
    SyncBodies(pushPoses);

    posesUnrecorded = !pushPoses;
    if (pushPoses) {
        syncedChanges = changes;
        for (auto& c : colliders)
            if (c->alive) RecordCollider(*c);
        // Bodies that were rebuilt or pushed have recorded their chain already; this catches the
        // ones whose ancestry changed without changing their pose.
        for (auto& b : bodies)
            if (b->alive && b->body && b->chain.Stale(b->rb->transform()))
                b->chain.Record(b->rb->transform());
    }
    FreeDead();
}

// An unknown index (-1) or a removed child falls back to the first live child, and null means that
// the body has none left.
ColliderRec* WorldImpl::ChildRec(const BodyRec& b, int index) const {
    if (index >= 0 && static_cast<size_t>(index) < b.children.size() && b.children[index] &&
        b.children[index]->alive)
        return b.children[index];
    for (ColliderRec* c : b.children)
        if (c && c->alive) return c;
    return nullptr;
}

Collider* WorldImpl::ChildCollider(const BodyRec& b, int index) const {
    ColliderRec* c = ChildRec(b, index);
    return c ? c->collider : nullptr;
}

void WorldImpl::Step(float dt) {
    // The negated comparison turns away NaN as well as zero and negative steps.
    if (owner.isShutDown() || !(dt > 0)) return;
    Sync(true);
    for (auto& b : bodies) {
        if (!b->alive || !b->body || b->kinematic) continue;
        const Rigidbody& rb = *b->rb;
        // The factor lies between 0 and 1 for any drag of zero or more, so damping slows a body
        // and never reverses it. With dt = 0.02 and drag 1 the velocity is multiplied by 1 / 1.02,
        // about 0.98.
        b->body->setLinearVelocity(b->body->getLinearVelocity() * (1.0f / (1.0f + dt * rb.drag())));
        b->body->setAngularVelocity(b->body->getAngularVelocity() * (1.0f / (1.0f + dt * rb.angularDrag())));
    }
    // Zero substeps makes Bullet take one step of exactly dt, with no leftover time carried to the
    // next call.
    world.stepSimulation(dt, 0, dt);
    for (auto& b : bodies) {
        // Cleared on kinematic and dead bodies too, so that the loop over the colliders cannot use
        // version numbers from an earlier step.
        b->copied = false;
        if (!b->alive || !b->body || b->kinematic) continue;
        const btVector3 w = b->body->getAngularVelocity();
        const float maxW = b->rb->maxAngularVelocity();
        // Shortens the spin and keeps its axis: 20 rad/s with a limit of 7 is scaled by 0.35.
        if (w.length2() > maxW * maxW) b->body->setAngularVelocity(w * (maxW / w.length()));
        CopyBack(*b);
    }
    for (auto& c : colliders) {
        if (!c->alive || !c->body) continue;
        // The copy-back moved the body, which the colliders on it follow without a resync.
        if (c->bodyLink >= 0 && c->body->copied) {
            TransformChain::Link& l = c->chain.links[static_cast<size_t>(c->bodyLink)];
            // Only a record that was current just before the copy-back is moved on. If game code
            // had changed the transform in between, the link stays stale and the next
            // synchronisation looks at the collider.
            if (l.t == &c->body->rb->transform() && l.version == c->body->copyBefore)
                l.version = c->body->copyAfter;
        }
        // Triggers that ride on bodies follow them before the overlap test.
        if (c->mode != ColliderRec::Mode::Ghost || !c->object) continue;
        const ShapeSpec placed = WorldSpec(*c->collider);
        if (placed.pos != c->placed.pos || placed.rot != c->placed.rot) {
            // No bounds update is needed here, because DetectTriggers refreshes all bounds before
            // it looks for overlaps.
            c->object->setWorldTransform(ObjectFrame(placed.pos, placed.rot) * c->shape.offset);
            c->placed = placed;
        }
    }
    // Counts the copy-back as already synchronised. Taken before the trigger reports, so that
    // moves made by handlers still reach the next synchronisation.
    syncedChanges = Transform::changeCount();
    DetectTriggers();
    FreeDead();
}

namespace {
// Collects the answer of one trigger and body test: whether the shapes overlap and which child of
// the body touched first. Bullet may pass the two objects in either order, so the child index is
// taken from the side that is the body.
struct TouchTest : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* body;
    bool hit = false;
    int child = -1;
    explicit TouchTest(const btCollisionObject* b) : body(b) {}
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Points at a positive distance are near misses inside the margins, not overlap.
        if (cp.getDistance() <= 0 && !hit) {
            hit = true;
            child =
                w0->getCollisionObject() == body ? index0 : (w1->getCollisionObject() == body ? index1 : -1);
        }
        return 0;
    }
};
} // namespace

void WorldImpl::DetectTriggers() {
    bool anyGhost = false;
    for (auto& c : colliders)
        anyGhost = anyGhost || (c->alive && c->mode == ColliderRec::Mode::Ghost && c->object);
    // Without a trigger in the scene the second round of bounds and pair updates is saved.
    if (!anyGhost) return;
    // Overlaps at the poses after the step, not before it.
    world.updateAabbs();
    world.computeOverlappingPairs();
    events.clear();
    for (auto& cp : colliders) {
        ColliderRec& c = *cp;
        if (!c.alive || c.mode != ColliderRec::Mode::Ghost || !c.object) continue;
        auto* ghost = static_cast<btGhostObject*>(c.object.get());
        candidates.clear();
        for (int i = 0; i < ghost->getNumOverlappingObjects(); ++i) {
            const btCollisionObject* o = ghost->getOverlappingObject(i);
            if (o->getUserIndex() != kUserBody) continue;
            auto* b = static_cast<BodyRec*>(o->getUserPointer());
            // A trigger riding on a body always overlaps its surroundings on that body, so its own
            // body is left out.
            if (b->alive && b != c.body && b->body) candidates.push_back(b);
        }
        // The order of Bullet's overlap list is no part of our rules; sorting by seq makes the
        // reports follow registration order. The unique call below also needs equal entries side
        // by side.
        std::sort(candidates.begin(), candidates.end(),
                  [](BodyRec* a, BodyRec* b) { return a->seq < b->seq; });
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        nowInside.clear();
        for (BodyRec* b : candidates) {
            TouchTest test(b->body.get());
            world.contactPairTest(ghost, b->body.get(), test);
            if (!test.hit) continue;
            nowInside.push_back(b);
            // Only bodies missing from the previous list raise an event. A body that leaves drops
            // out of the list at the assignment below, so its return is reported.
            if (std::find(c.inside.begin(), c.inside.end(), b) == c.inside.end())
                events.push_back({&c, b, test.child});
        }
        c.inside = nowInside;
    }
    // Handlers run only after all overlaps are collected, since they may add or remove colliders
    // and bodies. While the counter is up FreeDead does nothing, so the pointers in `events` stay
    // readable even if a handler causes a synchronisation.
    ++reporting;
    for (size_t i = 0; i < events.size(); ++i)
        Dispatch(events[i]);
    --reporting;
}

void WorldImpl::Dispatch(const TriggerEvent& e) {
    if (!e.trigger->alive || !e.body->alive) return;
    // The child that touched may have been removed by an earlier handler; another live collider of
    // the body then stands in for it, and without one there is nothing to report.
    ColliderRec* other = ChildRec(*e.body, e.child);
    if (!other) return;
    // Handlers may disable, destroy or unload either side: records stay readable while reporting,
    // components only while their records are alive.
    const auto valid = [&] { return e.trigger->alive && e.body->alive && other->alive; };
    CallTrigger(e.trigger->collider->gameObject(), *other->collider, valid);
    if (valid()) CallTrigger(e.body->rb->gameObject(), *e.trigger->collider, valid);
}

// Must not run while something still walks the record lists. Unregistering has already cleared the
// links other records hold, apart from scratch lists, which are cleared before they are filled
// again.
void WorldImpl::FreeDead() {
    if (reporting) return;
    std::erase_if(colliders, [](const auto& c) { return !c->alive; });
    std::erase_if(bodies, [](const auto& b) { return !b->alive; });
}

} // namespace detail

// ---- PhysicsWorld ------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Runtime& runtime)
    : runtime_(&runtime), impl_(std::make_unique<detail::WorldImpl>(*this)) {}

// Defined here because unique_ptr can only delete WorldImpl where the type is complete.
PhysicsWorld::~PhysicsWorld() = default;

// There must be a current runtime; the pointer is used without a test.
PhysicsWorld& PhysicsWorld::Current() {
    return Runtime::Current()->System<PhysicsWorld>();
}

Vec3 PhysicsWorld::gravity() const {
    return detail::FromBt(impl_->world.getGravity());
}

void PhysicsWorld::SetGravity(const Vec3& g) {
    if (!std::isfinite(g.x) || !std::isfinite(g.y) || !std::isfinite(g.z)) {
        Log::Warning("physics: ignoring a non-finite gravity");
        return;
    }
    // Bullet passes the new value on to the bodies in the world, except those flagged in Rebuild
    // to ignore world gravity.
    impl_->world.setGravity(detail::ToBt(g));
}

void PhysicsWorld::SyncTransforms() {
    impl_->Sync(true);
}

void PhysicsWorld::FixedStep(float dt) {
    if (shutDown_) return;
    impl_->Step(dt);
    // Counts calls until shutdown, including one whose dt Step turns down.
    ++steps_;
}

namespace {
struct RayTest : btCollisionWorld::RayResultCallback {
    detail::WorldImpl* w;
    LayerMask mask;
    bool triggers;
    Collider* collider = nullptr;
    btVector3 normal{0, 0, 0};

    RayTest(detail::WorldImpl* wi, LayerMask m, bool t) : w(wi), mask(m), triggers(t) {}

    // Replaces Bullet's test on collision groups, so the ray's layer mask and the trigger switch
    // alone decide. A body passes whatever its layers, because its children may sit on objects
    // with different ones.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        switch (o->getUserIndex()) {
        case detail::kUserBody:
            return static_cast<const detail::BodyRec*>(o->getUserPointer())->alive; // layers per child
        case detail::kUserGhost:
            if (!triggers) return false;
            [[fallthrough]];
        case detail::kUserStatic: {
            const auto* c = static_cast<const detail::ColliderRec*>(o->getUserPointer());
            return c->alive && detail::InMask(mask, c->collider->gameObject().layer());
        }
        default:
            return false;
        }
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const btCollisionObject* o = r.m_collisionObject;
        Collider* c = nullptr;
        if (o->getUserIndex() == detail::kUserBody) {
            int index = -1;
            // For a compound, Bullet gives shape part -1 and puts the child's index in the
            // triangle index.
            if (r.m_localShapeInfo && r.m_localShapeInfo->m_shapePart == -1)
                index = r.m_localShapeInfo->m_triangleIndex;
            c = w->ChildCollider(*static_cast<const detail::BodyRec*>(o->getUserPointer()), index);
        } else {
            c = static_cast<const detail::ColliderRec*>(o->getUserPointer())->collider;
        }
        // Returning the old fraction leaves the ray at its present length, so the search goes on
        // behind a collider that the mask leaves out.
        if (!c || !detail::InMask(mask, c->gameObject().layer()) || r.m_hitFraction >= m_closestHitFraction)
            return m_closestHitFraction;
        // Shortening the ray here means that only nearer hits can replace this one.
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = o;
        collider = c;
        normal =
            normalInWorldSpace ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};
} // namespace

// Clears `hit` first, so every false return leaves it at its defaults. The direction need not be
// normalised, but a zero or non-finite one finds nothing.
bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                           LayerMask layerMask, bool hitTriggers) {
    hit = RaycastHit{};
    ++raycasts_;
    if (shutDown_) return false;
    // New and removed parts are always taken in; transforms moved by game code only while
    // autoSync_ is on.
    impl_->Sync(autoSync_);
    const float len = direction.Length();
    if (!(len > 0) || !std::isfinite(len) || !(maxDistance > 0)) return false;
    const float dist = std::min(maxDistance, 1e5f); // beyond that a float ray loses its precision
    const Vec3 dir = direction / len;
    const btVector3 from = detail::ToBt(origin), to = detail::ToBt(origin + dir * dist);
    RayTest test(impl_.get(), layerMask, hitTriggers);
    impl_->world.rayTest(from, to, test);
    if (!test.collider) return false;
    hit.collider = test.collider;
    hit.rigidbody = test.collider->attachedRigidbody();
    // The fraction is relative to the shortened ray: 0.25 of a 50 m ray is a hit at 12.5 m.
    hit.distance = test.m_closestHitFraction * dist;
    hit.point = origin + dir * hit.distance;
    hit.normal = detail::FromBt(test.normal).Normalized();
    return true;
}

int PhysicsWorld::bodyCount() const {
    // A newly registered body has no Bullet body until a synchronisation, so counting without one
    // would miss it.
    impl_->Sync(autoSync_);
    int n = 0;
    for (auto& b : impl_->bodies)
        n += b->alive && b->body ? 1 : 0;
    return n;
}

int PhysicsWorld::triggerCount() const {
    impl_->Sync(autoSync_);
    int n = 0;
    // Counts the ghosts that are really in the world; an empty trigger mesh has mode None and is
    // left out.
    for (auto& c : impl_->colliders)
        n += c->alive && c->mode == detail::ColliderRec::Mode::Ghost && c->object ? 1 : 0;
    return n;
}

int PhysicsWorld::staticCount() const {
    impl_->Sync(autoSync_);
    int n = 0;
    for (auto& c : impl_->colliders)
        n += c->alive && c->mode == detail::ColliderRec::Mode::Static && c->object ? 1 : 0;
    return n;
}

void PhysicsWorld::OnObjectDestroyed(GameObject& go) {
    // The components leave in their OnDisable; this covers ones that never got it.
    for (auto& c : go.components()) {
        // A component whose rec_ is already null has left in the normal way, and one registered
        // with another world is not ours to remove.
        if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->rec_ && col->world_ == this) {
            impl_->UnregisterCollider(col->rec_);
            col->rec_ = nullptr;
        } else if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->rec_ && rb->world_ == this) {
            impl_->UnregisterBody(rb->rec_);
            rb->rec_ = nullptr;
        }
    }
}

// Can be called repeatedly. Unregistering only marks records, so the loops do not disturb the
// vectors they walk. From then on synchronisation, steps and ray casts return early.
void PhysicsWorld::Shutdown() {
    if (shutDown_) return;
    for (auto& c : impl_->colliders)
        if (c->alive) {
            c->collider->rec_ = nullptr;
            impl_->UnregisterCollider(c.get());
        }
    for (auto& b : impl_->bodies)
        if (b->alive) {
            b->rb->rec_ = nullptr;
            impl_->UnregisterBody(b.get());
        }
    shutDown_ = true;
    // If a trigger handler caused the shutdown, nothing is freed here; the FreeDead at the end of
    // the running Step does it.
    impl_->FreeDead();
}

} // namespace Skerrow
