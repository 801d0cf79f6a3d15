#pragma once
// platform/physics/MeshCollider: a static triangle mesh (scenery, sea bed, rocks) in its object's
// local coordinates, scaled by the object's lossy scale. Dynamic bodies cannot use it: under a
// non-kinematic Rigidbody it is ignored with a warning.
#include <cstdint>
#include <vector>

#include "platform/physics/Collider.h"

namespace Skerrow {

class MeshCollider : public Collider {
public:
    MeshCollider() : Collider(Kind::Mesh) {}

    /// Replaces the mesh: three indices per triangle, each below vertices.size(), finite vertices.
    /// Bad input is logged and leaves the collider empty.
    void SetMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices);
    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    int triangleCount() const { return static_cast<int>(indices_.size() / 3); }
    bool empty() const { return indices_.empty(); }

    Bounds bounds() const override;

protected:
    /// The nearest point on the triangles (a mesh has no inside; the point itself when empty).
    Vec3 ClosestPointInFrame(const Vec3& p) const override;

private:
    std::vector<Vec3> vertices_;
    std::vector<uint32_t> indices_;
    Bounds localBounds_;
};

} // namespace Skerrow
