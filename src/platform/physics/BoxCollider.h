#pragma once
// platform/physics/BoxCollider: a box in its object's local frame, scaled by the object's lossy
// scale. The one collider kind a dynamic body or a trigger gate uses.
#include "platform/physics/Collider.h"

namespace Skerrow {

class BoxCollider : public Collider {
public:
    BoxCollider() : Collider(Kind::Box) {}

    /// Centre in the object's local coordinates (scaled with the object). Default zero.
    const Vec3& center() const { return center_; }
    void SetCenter(const Vec3& c);
    /// Edge lengths in local units (scaled with the object). Default (1, 1, 1); negative
    /// components count as their absolute value.
    const Vec3& size() const { return size_; }
    void SetSize(const Vec3& s);

    Bounds bounds() const override;
    /// Half the edge lengths with the object's scale applied, metres.
    Vec3 scaledHalfExtents() const;
    /// The centre with the object's scale applied, metres in the object's axes.
    Vec3 scaledCenter() const;

protected:
    Vec3 ClosestPointInFrame(const Vec3& p) const override;

private:
    Vec3 center_{};
    Vec3 size_{1, 1, 1};
};

} // namespace Skerrow
