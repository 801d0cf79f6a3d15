/*
 * Turns a list of points into a strip of quads with two vertices per point. Changes to the points
 * only set dirty_; drawMesh calls Rebuild when the flag is set, which refills the scratch streams
 * and hands them to one dynamic mesh. bounds() works from the points alone, so it needs no mesh.
 * In local space the points stay as given and drawMatrix and bounds() apply the transform.
 */
#include "platform/render/LineRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Object.h"

namespace Skerrow {

LineRenderer::LineRenderer() : widthCurve(Math::AnimationCurve::EaseInOut(0, 1, 1, 1)) {
    shadowCastingMode = ShadowCastingMode::Off;
    receiveShadows = false;
}

void LineRenderer::SetPositionCount(int n) {
    positions_.resize(static_cast<size_t>(std::max(0, n)));
    dirty_ = true;
}

void LineRenderer::SetPosition(int i, const Vec3& p) {
    if (i < 0 || i >= positionCount()) return;
    positions_[static_cast<size_t>(i)] = p;
    dirty_ = true;
}

Vec3 LineRenderer::GetPosition(int i) const {
    if (i < 0 || i >= positionCount()) return {};
    return positions_[static_cast<size_t>(i)];
}

void LineRenderer::SetPositions(std::span<const Vec3> points) {
    positions_.assign(points.begin(), points.end());
    dirty_ = true;
}

float LineRenderer::WidthAt(float share) const {
    return std::max(0.0f, widthCurve.Evaluate(std::clamp(share, 0.0f, 1.0f)) * widthMultiplier);
}

Mat4 LineRenderer::drawMatrix() const {
    return useWorldSpace ? Mat4::Identity() : transform().localToWorldMatrix();
}

Bounds LineRenderer::bounds() const {
    if (positions_.empty()) return Bounds(transform().position(), {});
    Vec3 lo = positions_[0], hi = positions_[0];
    for (const Vec3& p : positions_) {
        lo = Vec3::Min(lo, p);
        hi = Vec3::Max(hi, p);
    }
    // The strip reaches half its width from a point, so this padding covers curve values up to 4.
    // With a multiplier of 0.5 the pad is 1, while a curve value of 1 reaches 0.25.
    const float w = widthMultiplier * 2.0f;
    Bounds b = Bounds::FromMinMax(lo - Vec3(w, w, w), hi + Vec3(w, w, w));
    if (!useWorldSpace) {
        const Mat4 m = transform().localToWorldMatrix();
        Bounds world(m.MultiplyPoint3x4(b.center), {});
        const Vec3 e = b.extents;
        // The three bits of i pick the sign on each axis, giving the box's eight corners. All are
        // needed because a rotation can make any of them the outermost.
        for (int i = 0; i < 8; ++i)
            world.Encapsulate(m.MultiplyPoint3x4(
                b.center + Vec3((i & 1) ? e.x : -e.x, (i & 2) ? e.y : -e.y, (i & 4) ? e.z : -e.z)));
        return world;
    }
    return b;
}

const Mesh* LineRenderer::drawMesh() const {
    // Rebuild relies on this check: with no points, n - 1 would wrap around and positions_[0]
    // would not exist.
    if (positions_.size() < 2) return nullptr;
    if (dirty_) Rebuild();
    return mesh_.get();
}

void LineRenderer::Rebuild() const {
    dirty_ = false;
    if (!mesh_) mesh_ = std::make_shared<Mesh>("Line");
    const size_t n = positions_.size();
    // Length along the line for u and for the width and colour shares.
    float total = 0;
    for (size_t i = 1; i < n; ++i)
        total += (positions_[i] - positions_[i - 1]).Length();
    // When all points coincide every share is 0, so the whole strip takes the first width and
    // colour instead of dividing by zero.
    const float inv = total > 1e-6f ? 1.0f / total : 0.0f;
    // Facing across the object's z axis, in the space the points are in.
    Vec3 facing = useWorldSpace ? transform().forward() : Vec3::Forward();
    if (facing.SqrLength() < 1e-8f) facing = Vec3::Up();
    facing = facing.Normalized();
    const float flat = alignment == LineAlignment::TransformZ ? 1.0f : 0.0f;

    pos_.resize(n * 2);
    nrm_.resize(n * 2);
    tan_.resize(n * 2);
    uv_.resize(n * 2);
    uv2_.resize(n * 2);
    col_.resize(n * 2);
    idx_.resize((n - 1) * 6);
    float along = 0;
    Vec3 lastDir = Vec3::Forward();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) along += (positions_[i] - positions_[i - 1]).Length();
        // Inner points take the direction between both neighbours, which smooths the corner; the
        // ends use their single segment.
        const Vec3 a = positions_[i > 0 ? i - 1 : 0], b = positions_[i + 1 < n ? i + 1 : n - 1];
        Vec3 dir = b - a;
        // Repeated points have no direction of their own: keep the last one.
        dir = dir.SqrLength() > 1e-10f ? dir.Normalized() : lastDir;
        lastDir = dir;
        Vec3 side = Vec3::Cross(facing, dir);
        // A line running along the facing axis has no cross product to use, so a fixed side stands
        // in.
        side = side.SqrLength() > 1e-10f ? side.Normalized() : Vec3::Right();
        // For points 0, 1 and 4 metres along, the shares are 0, 0.25 and 1; tiled u is 0, 1 and 4.
        const float share = along * inv;
        const float u = textureMode == LineTextureMode::Tile ? along : share;
        const float half = WidthAt(share) * 0.5f;
        const ColorRGBA c = colorGradient.Evaluate(share);
        // Both vertices keep the point's own position and differ only in uv.y; the width travels
        // in uv2.
        for (int s = 0; s < 2; ++s) {
            const size_t v = i * 2 + static_cast<size_t>(s);
            pos_[v] = positions_[i];
            nrm_[v] = dir;
            tan_[v] = Vec4(side.x, side.y, side.z, 0);
            uv_[v] = {u, static_cast<float>(s)};
            uv2_[v] = {half, flat};
            col_[v] = c;
        }
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        const auto v = static_cast<uint32_t>(i * 2);
        uint32_t* t = &idx_[i * 6];
        // Two triangles join this point's pair to the next. Segment 1 has v = 2 and gives 2, 3, 4
        // and 3, 5, 4.
        t[0] = v, t[1] = v + 1, t[2] = v + 2, t[3] = v + 1, t[4] = v + 3, t[5] = v + 2;
    }
    Vec3 lo = positions_[0], hi = positions_[0];
    for (const Vec3& p : positions_) {
        lo = Vec3::Min(lo, p);
        hi = Vec3::Max(hi, p);
    }
    const float w = widthMultiplier;
    mesh_->SetDynamicTriangles(pos_, nrm_, tan_, uv_, uv2_, col_, idx_,
                               Bounds::FromMinMax(lo - Vec3(w, w, w), hi + Vec3(w, w, w)));
}

} // namespace Skerrow
