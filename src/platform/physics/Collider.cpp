/*
 * Implements the registration of collision shapes with the physics world and the geometry of the
 * box, heightfield and mesh shapes. Enabling a collider obtains a record from the world, and
 * disabling or destroying it gives the record back; a null record means not registered. Setters
 * validate their input, and each stored change ends in ShapeChanged, which raises the version and
 * marks the world as dirty. Nearest-point queries remove the object's position and rotation, let
 * the shape answer in metres with its scale already applied, then put rotation and position back.
 */
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/HeightfieldCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsImpl.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace Skerrow {

namespace {
Vec3 Abs(const Vec3& v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
/// World bounds of a local box under a matrix.
Bounds TransformBounds(const Mat4& m, const Bounds& local) {
    // The centre transforms as a point, while each world extent sums the absolute matrix row times
    // the local extents, which encloses all eight corners without visiting them. Turned 90 degrees
    // about y, extents (1, 2, 3) become (3, 2, 1).
    const Vec3 c = m.MultiplyPoint3x4(local.center);
    const Vec3 e = local.extents;
    Vec3 ext{};
    for (int r = 0; r < 3; ++r)
        ext[r] = std::fabs(m.At(r, 0)) * e.x + std::fabs(m.At(r, 1)) * e.y + std::fabs(m.At(r, 2)) * e.z;
    Bounds b;
    b.center = c;
    b.extents = ext;
    return b;
}
} // namespace

// ---- Collider ----------------------------------------------------------------------------------

Collider::~Collider() {
    // After OnDisable the record is already null, so destruction does not unregister it a second
    // time.
    if (world_ && rec_) world_->impl_->UnregisterCollider(rec_);
    rec_ = nullptr;
}

void Collider::OnEnable() {
    PhysicsWorld& w = gameObject().runtime().System<PhysicsWorld>();
    // A world that has shut down takes no new colliders; the collider then stays without a record.
    if (w.isShutDown()) return;
    world_ = &w;
    if (!rec_) rec_ = w.impl_->RegisterCollider(*this);
}

void Collider::OnDisable() {
    if (world_ && rec_) world_->impl_->UnregisterCollider(rec_);
    rec_ = nullptr;
}

void Collider::SetIsTrigger(bool t) {
    if (isTrigger_ == t) return;
    isTrigger_ = t;
    ShapeChanged();
}

void Collider::ShapeChanged() {
    ++shapeVersion_;
    // Without a record only the version changes, so parameters may be set before the collider is
    // enabled.
    if (world_ && rec_) world_->impl_->structureDirty = true;
}

Rigidbody* Collider::attachedRigidbody() const {
    // The walk starts at the collider's own object, so the nearest body wins; disabled or inactive
    // bodies are passed over and the search goes on upwards. Nothing is cached, so the answer
    // follows reparenting and enabling.
    for (const Transform* t = &transform(); t; t = t->parent())
        for (Rigidbody* rb : t->gameObject().GetComponents<Rigidbody>())
            if (rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

Vec3 Collider::ClosestPoint(const Vec3& worldPoint) const {
    return ClosestPoint(worldPoint, transform().position(), transform().rotation());
}

Vec3 Collider::ClosestPoint(const Vec3& worldPoint, const Vec3& position, const Quat& rotation) const {
    // Scale is deliberately left in: distances in this frame are true metres, whereas under an
    // uneven scale the nearest point in unscaled coordinates could be a different one.
    const Vec3 local = rotation.Inverse() * (worldPoint - position);
    return position + rotation * ClosestPointInFrame(local);
}

Vec3 Physics::ClosestPoint(const Vec3& point, const Collider& collider, const Vec3& position,
                           const Quat& rotation) {
    return collider.ClosestPoint(point, position, rotation);
}

// ---- BoxCollider -------------------------------------------------------------------------------

void BoxCollider::SetCenter(const Vec3& c) {
    // A rejected value leaves the old centre and the version as they were.
    if (!Finite(c)) {
        Log::Warning("BoxCollider: ignoring a non-finite center on " + gameObject().name());
        return;
    }
    center_ = c;
    ShapeChanged();
}

void BoxCollider::SetSize(const Vec3& s) {
    if (!Finite(s)) {
        Log::Warning("BoxCollider: ignoring a non-finite size on " + gameObject().name());
        return;
    }
    size_ = Abs(s);
    ShapeChanged();
}

Vec3 BoxCollider::scaledHalfExtents() const {
    // Abs keeps the half extents positive under a mirroring scale, which the clamp ranges in
    // ClosestPointInFrame rely on: size 2 at scale -3 gives 3.
    return Abs(Vec3::Scale(size_, transform().lossyScale())) * 0.5f;
}

Vec3 BoxCollider::scaledCenter() const {
    // The sign of the scale is kept here, so mirroring moves the box to the other side: centre 1
    // at scale -3 lies at -3.
    return Vec3::Scale(center_, transform().lossyScale());
}

Bounds BoxCollider::bounds() const {
    return TransformBounds(transform().localToWorldMatrix(), Bounds(center_, size_));
}

Vec3 BoxCollider::ClosestPointInFrame(const Vec3& p) const {
    const Vec3 c = scaledCenter(), e = scaledHalfExtents();
    return {Math::Clamp(p.x, c.x - e.x, c.x + e.x), Math::Clamp(p.y, c.y - e.y, c.y + e.y),
            Math::Clamp(p.z, c.z - e.z, c.z + e.z)};
}

// ---- HeightfieldCollider -----------------------------------------------------------------------

void HeightfieldCollider::SetHeights(int width, int length, std::vector<float> heights, Vec2 size) {
    const std::string who = "HeightfieldCollider on " + gameObject().name() + ": ";
    // The old grid is dropped before validation, so rejected input leaves the collider empty
    // instead of keeping its former heights.
    width_ = length_ = 0;
    heights_.clear();
    minHeight_ = maxHeight_ = 0;
    // The comparisons are written as !(size > 0) so that NaN fails too. At least two samples per
    // axis are needed for one cell and for the spacing division below.
    if (width < 2 || length < 2 ||
        heights.size() != static_cast<size_t>(width) * static_cast<size_t>(length) || !(size.x > 0) ||
        !(size.y > 0) || !std::isfinite(size.x) || !std::isfinite(size.y)) {
        Log::Error(who + "needs a grid of at least 2 x 2 with one height per sample and a positive size; "
                         "the collider stays empty");
        ShapeChanged();
        return;
    }
    int bad = 0;
    for (float& h : heights)
        if (!std::isfinite(h)) {
            h = 0;
            ++bad;
        }
    if (bad) Log::Warning(who + std::to_string(bad) + " non-finite heights read as 0");
    width_ = width;
    length_ = length;
    heights_ = std::move(heights);
    size_ = size;
    // There is one gap fewer than samples: 5 samples over 8 metres lie 2 metres apart.
    spacing_ = {size.x / static_cast<float>(width - 1), size.y / static_cast<float>(length - 1)};
    const auto [mn, mx] = std::minmax_element(heights_.begin(), heights_.end());
    minHeight_ = *mn;
    maxHeight_ = *mx;
    ShapeChanged();
}

// Height at a position counted in samples, not metres. The grid must not be empty; callers test
// that first.
float HeightfieldCollider::GridHeight(float gx, float gz) const {
    gx = Math::Clamp(gx, 0.0f, static_cast<float>(width_ - 1));
    gz = Math::Clamp(gz, 0.0f, static_cast<float>(length_ - 1));
    // Stopping at the last cell keeps i + 1 within the grid: with 5 samples, gx = 4 gives i = 3
    // and fx = 1.
    const int i = std::min(static_cast<int>(gx), width_ - 2);
    const int j = std::min(static_cast<int>(gz), length_ - 2);
    const float fx = gx - static_cast<float>(i), fz = gz - static_cast<float>(j);
    const auto h = [&](int x, int z) { return heights_[static_cast<size_t>(z) * width_ + x]; };
    // The same split as the simulation's: the diagonal runs from (i+1, j) to (i, j+1).
    if (fx + fz <= 1.0f) return h(i, j) + fx * (h(i + 1, j) - h(i, j)) + fz * (h(i, j + 1) - h(i, j));
    // Beyond the diagonal the plane is measured back from the far corner. With heights 0, 2 at
    // (i+1, j), 4 at (i, j+1) and 10 at (i+1, j+1), fx = 0.75 and fz = 0.5 give 10 - 1.5 - 4 =
    // 4.5.
    return h(i + 1, j + 1) + (1 - fx) * (h(i, j + 1) - h(i + 1, j + 1)) +
           (1 - fz) * (h(i + 1, j) - h(i + 1, j + 1));
}

float HeightfieldCollider::SampleHeight(const Vec3& worldPoint) const {
    if (empty()) return transform().position().y;
    const Vec3 local = transform().InverseTransformPoint(worldPoint);
    const float h = GridHeight(local.x / spacing_.x, local.z / spacing_.y);
    // Clamping x and z as GridHeight does keeps the point on the grid's edge, so the transformed
    // height belongs to the sample used.
    const Vec3 lx{Math::Clamp(local.x, 0.0f, size_.x), h, Math::Clamp(local.z, 0.0f, size_.y)};
    return transform().TransformPoint(lx).y;
}

Bounds HeightfieldCollider::bounds() const {
    if (empty()) return Bounds(transform().position(), Vec3::Zero());
    const Vec3 mn{0, minHeight_, 0}, mx{size_.x, maxHeight_, size_.y};
    return TransformBounds(transform().localToWorldMatrix(), Bounds::FromMinMax(mn, mx));
}

Vec3 HeightfieldCollider::ClosestPointInFrame(const Vec3& p) const {
    if (empty()) return p;
    const Vec3 s = transform().lossyScale();
    // A scale near zero is replaced to avoid dividing by it.
    const float sx = std::fabs(s.x) > 1e-12f ? s.x : 1e-12f, sz = std::fabs(s.z) > 1e-12f ? s.z : 1e-12f;
    const float lx = p.x / sx, lz = p.z / sz; // grid-local metres
    const float cx = Math::Clamp(lx, 0.0f, size_.x), cz = Math::Clamp(lz, 0.0f, size_.y);
    const float h = GridHeight(cx / spacing_.x, cz / spacing_.y) * s.y;
    // Everything below the surface within the footprint counts as inside, with no floor.
    const bool inside = lx == cx && lz == cz && p.y <= h;
    if (inside) return p;
    // Points above drop straight down to the surface; points beside the footprint move to its edge
    // and keep their height unless it exceeds the surface there. On a flat 10 x 10 grid of height
    // 3 at scale 1, (5, 7, 5) gives (5, 3, 5) and (12, 1, 5) gives (10, 1, 5).
    return {cx * sx, std::min(p.y, h), cz * sz};
}

// ---- MeshCollider ------------------------------------------------------------------------------

void MeshCollider::SetMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices) {
    const std::string who = "MeshCollider on " + gameObject().name() + ": ";
    vertices_.clear();
    indices_.clear();
    localBounds_ = {};
    bool ok = indices.size() % 3 == 0 && !indices.empty();
    for (uint32_t i : indices)
        ok = ok && i < vertices.size();
    for (const Vec3& v : vertices)
        ok = ok && Finite(v);
    // The limit on triangles keeps the total index count within an int.
    if (!ok || indices.size() / 3 > static_cast<size_t>(std::numeric_limits<int>::max() / 3)) {
        Log::Error(who + "needs three in-range indices per triangle and finite vertices; the collider "
                         "stays empty");
        ShapeChanged();
        return;
    }
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    // Bounds cover only vertices that a triangle uses, so stray ones do not enlarge them. Reading
    // the first index is valid because empty lists were rejected above.
    Vec3 mn = vertices_[indices_[0]], mx = mn;
    for (uint32_t i : indices_) {
        mn = Vec3::Min(mn, vertices_[i]);
        mx = Vec3::Max(mx, vertices_[i]);
    }
    localBounds_ = Bounds::FromMinMax(mn, mx);
    ShapeChanged();
}

Bounds MeshCollider::bounds() const {
    if (empty()) return Bounds(transform().position(), Vec3::Zero());
    return TransformBounds(transform().localToWorldMatrix(), localBounds_);
}

namespace {
// Nearest point of triangle abc to p, found by the Voronoi region of the triangle it lies in.
Vec3 ClosestOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = Vec3::Dot(ab, ap), d2 = Vec3::Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const Vec3 bp = p - b;
    const float d3 = Vec3::Dot(ab, bp), d4 = Vec3::Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    // The nearest point lies on edge ab, at the fraction of p's projection along it: with ab 4
    // long and p projecting 1 from a, d1 = 4 and d3 = -12 give 0.25.
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const Vec3 cp = p - c;
    const float d5 = Vec3::Dot(ab, cp), d6 = Vec3::Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = va + vb + vc;
    if (!(std::fabs(denom) > 1e-30f)) return a; // degenerate triangle
    // Here p projects into the interior; v and w are the weights of b and c, and a takes the rest.
    const float v = vb / denom, w = vc / denom;
    return a + ab * v + ac * w;
}
} // namespace

Vec3 MeshCollider::ClosestPointInFrame(const Vec3& p) const {
    if (empty()) return p;
    const Vec3 s = transform().lossyScale();
    Vec3 best = p;
    float bestD = INFINITY;
    // Tests every triangle, so the cost grows with the mesh. Vertices are scaled first to match
    // p's metres, and on equal distances the earlier triangle wins.
    for (size_t t = 0; t + 2 < indices_.size(); t += 3) {
        const Vec3 q = ClosestOnTriangle(p, Vec3::Scale(vertices_[indices_[t]], s),
                                         Vec3::Scale(vertices_[indices_[t + 1]], s),
                                         Vec3::Scale(vertices_[indices_[t + 2]], s));
        const float d = (q - p).SqrLength();
        if (d < bestD) {
            bestD = d;
            best = q;
        }
    }
    return best;
}

} // namespace Skerrow
