#pragma once
// platform/render/Primitives: procedural meshes the game builds its content from (no art files):
// boxes, grids, spheres, cylinders. All have normals, uvs and bounds; front faces clockwise.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/render/Mesh.h"

namespace Skerrow::Primitives {

/// An axis-aligned box of `size` centred on `center`, 24 vertices (flat faces).
std::shared_ptr<Mesh> Box(const Vec3& size = {1, 1, 1}, const Vec3& center = {0, 0, 0});
/// A flat grid in the xz plane, facing up, `size` metres across with `cells` x `cells` quads.
std::shared_ptr<Mesh> Grid(float sizeX, float sizeZ, int cellsX, int cellsZ, const Vec3& center = {0, 0, 0});
/// A UV sphere of `radius`.
std::shared_ptr<Mesh> Sphere(float radius, int segments = 16, int rings = 12);
/// A capped cylinder along y, from y = 0 to `height`.
std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments = 16);

/// The streams of a mesh put together from parts; Build makes the mesh (bounds included).
struct MeshParts {
    std::vector<Vec3> positions, normals;
    std::vector<Vec2> uvs;
    std::vector<ColorRGBA> colors;
    std::vector<uint32_t> indices;
    std::shared_ptr<Mesh> Build(const std::string& name) const;
};
/// Appends a smooth solid of revolution about the vertical through `base`: `profile` points are
/// (radius, height above base) from bottom to top, `colours` one per profile segment (the last
/// repeats), uv (-1, -1).
void AppendLathe(MeshParts& parts, const Vec3& base, std::span<const Vec2> profile,
                 std::span<const ColorRGBA> colours, int segments);

} // namespace Skerrow::Primitives
