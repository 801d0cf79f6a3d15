#pragma once
// platform/physics/HeightfieldCollider: static terrain from a regular grid of heights.
//
// Sample (x, z) of a width × length grid sits at the object's local point
// (x · spacing.x, heights[z · width + x], z · spacing.y), spacing = size / (count − 1): the grid
// starts at the object's origin and spans `size` metres in x and z, and heights are absolute
// (metres above the object's origin). The object's lossy scale and rotation apply. Each grid cell
// is split into two triangles along the diagonal from (x+1, z) to (x, z+1).
//
// Terrain is static: under a non-kinematic Rigidbody the collider is ignored with a warning.
#include <vector>

#include "platform/physics/Collider.h"

namespace Skerrow {

class HeightfieldCollider : public Collider {
public:
    HeightfieldCollider() : Collider(Kind::Heightfield) {}

    /// Replaces the grid. Needs width, length ≥ 2, width · length heights and both sizes > 0;
    /// bad input is logged and leaves the collider empty. Non-finite heights are logged and read
    /// as 0.
    void SetHeights(int width, int length, std::vector<float> heights, Vec2 size);
    int width() const { return width_; }
    int length() const { return length_; }
    const std::vector<float>& heights() const { return heights_; }
    /// Extent of the grid in x and z, metres (before the object's scale).
    Vec2 size() const { return size_; }
    /// Distance between neighbouring samples in x and z, metres (before the object's scale).
    Vec2 spacing() const { return spacing_; }
    float minHeight() const { return minHeight_; }
    float maxHeight() const { return maxHeight_; }
    bool empty() const { return width_ == 0; }

    /// World height of the surface above or below a world point, measured along the object's up
    /// axis; outside the grid the nearest edge is used. The object's y when the collider is empty.
    float SampleHeight(const Vec3& worldPoint) const;

    Bounds bounds() const override;

protected:
    /// A point below the surface is inside; above it, the answer is the surface point straight
    /// below (exact on flat ground, close on gentle slopes).
    Vec3 ClosestPointInFrame(const Vec3& p) const override;

private:
    float GridHeight(float gx, float gz) const; // grid units, unscaled heights, clamped to the grid
    int width_ = 0, length_ = 0;
    std::vector<float> heights_;
    Vec2 size_{}, spacing_{1, 1};
    float minHeight_ = 0, maxHeight_ = 0;
};

} // namespace Skerrow
