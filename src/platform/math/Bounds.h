#pragma once
// platform/math/Bounds: an axis-aligned box by centre and half-extents, the world bounds that
// colliders (and renderers) report.
#include "platform/math/Math.h"

namespace Skerrow::Math {

struct Bounds {
    Vec3 center{};  // metres
    Vec3 extents{}; // half the size, metres; never negative

    constexpr Bounds() = default;
    /// A box of `size` (full edge lengths) around `center`.
    constexpr Bounds(const Vec3& center_, const Vec3& size)
        : center(center_), extents(size.x * 0.5f, size.y * 0.5f, size.z * 0.5f) {}
    static Bounds FromMinMax(const Vec3& mn, const Vec3& mx) { return Bounds((mn + mx) * 0.5f, mx - mn); }

    constexpr Vec3 size() const { return extents * 2.0f; }
    void SetSize(const Vec3& s) { extents = s * 0.5f; }
    constexpr Vec3 min() const { return center - extents; }
    constexpr Vec3 max() const { return center + extents; }
    void SetMinMax(const Vec3& mn, const Vec3& mx) { *this = FromMinMax(mn, mx); }

    /// Grows the box to hold p (or b).
    void Encapsulate(const Vec3& p) { SetMinMax(Vec3::Min(min(), p), Vec3::Max(max(), p)); }
    void Encapsulate(const Bounds& b) { SetMinMax(Vec3::Min(min(), b.min()), Vec3::Max(max(), b.max())); }
    void Expand(float amount) { extents += Vec3(amount, amount, amount) * 0.5f; }

    /// Inclusive of the faces.
    bool Contains(const Vec3& p) const {
        const Vec3 a = min(), b = max();
        return p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y && p.z >= a.z && p.z <= b.z;
    }
    bool Intersects(const Bounds& o) const {
        const Vec3 a = min(), b = max(), c = o.min(), d = o.max();
        return a.x <= d.x && b.x >= c.x && a.y <= d.y && b.y >= c.y && a.z <= d.z && b.z >= c.z;
    }
    /// The point of the box nearest p (p itself when inside).
    Vec3 ClosestPoint(const Vec3& p) const {
        const Vec3 a = min(), b = max();
        return {Clamp(p.x, a.x, b.x), Clamp(p.y, a.y, b.y), Clamp(p.z, a.z, b.z)};
    }
    constexpr bool operator==(const Bounds&) const = default;
};

} // namespace Skerrow::Math

namespace Skerrow {
using Math::Bounds;
} // namespace Skerrow
