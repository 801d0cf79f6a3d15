/*
 * Builds simple meshes by filling lists of positions, normals, uvs and indices. Box, Grid, Sphere
 * and Cylinder each return a finished mesh through Finish, while AppendLathe adds to a MeshParts
 * that the caller turns into a mesh with Build, so several shapes can share one. Triangles wind
 * clockwise as seen from the side their normals face, and new shapes must keep to that. Vertices
 * are repeated wherever a normal or uv has to differ at the same point.
 */
#include "platform/render/Primitives.h"

#include <algorithm>
#include <cmath>

namespace Skerrow::Primitives {

namespace {
constexpr float kPi = 3.14159265358979f;

// Takes the lists by value so the callers can move them in without a copy. The bounds come last,
// as they are worked out from the vertices.
std::shared_ptr<Mesh> Finish(std::shared_ptr<Mesh> m, std::vector<Vec3> v, std::vector<Vec3> n,
                             std::vector<Vec2> uv, std::vector<uint32_t> idx) {
    m->SetVertices(std::move(v));
    m->SetNormals(std::move(n));
    m->SetUVs(std::move(uv));
    m->SetTriangles(std::move(idx));
    m->RecalculateBounds();
    return m;
}
} // namespace

// Each face has its own four corners, 24 vertices in all, because a shared corner could carry only
// one normal and the edges would shade as if rounded.
std::shared_ptr<Mesh> Box(const Vec3& size, const Vec3& center) {
    auto m = std::make_shared<Mesh>("Box");
    std::vector<Vec3> v, n;
    std::vector<Vec2> uv;
    std::vector<uint32_t> idx;
    const Vec3 h = size * 0.5f;
    // Each face: its normal, u to the right and w up as seen from outside.
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& nn : normals) {
        // The top and bottom faces need another up direction: their normal is parallel to Y, and
        // the cross product below would be zero.
        const Vec3 up = std::fabs(nn.y) > 0.5f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
        const Vec3 u = Vec3::Cross(nn, up);
        const Vec3 w = up;
        const uint32_t base = static_cast<uint32_t>(v.size());
        const Vec2 corners[4] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (const Vec2& c : corners) {
            // `p` is a corner of the cube from -1 to 1, which the half size then stretches. For
            // size (2, 4, 6), the first corner of the +X face is (1, -1, -1) and lands at center +
            // (1, -2, -3).
            const Vec3 p = nn + u * c.x + w * c.y;
            v.push_back(center + Vec3::Scale(p, h));
            n.push_back(nn);
            uv.push_back({c.x * 0.5f + 0.5f, c.y * 0.5f + 0.5f});
        }
        // Seen from outside: 0 lower-left, 1 lower-right, 2 upper-left, 3 upper-right.
        idx.insert(idx.end(), {base, base + 2, base + 1, base + 2, base + 3, base + 1});
    }
    return Finish(std::move(m), std::move(v), std::move(n), std::move(uv), std::move(idx));
}

// A flat sheet facing up, centred on `center`. At least one cell each way, which also keeps the
// divisions below from dividing by zero. Two cells need three vertices: with sizeX 4 they stand at
// x -2, 0 and 2.
std::shared_ptr<Mesh> Grid(float sizeX, float sizeZ, int cellsX, int cellsZ, const Vec3& center) {
    cellsX = std::max(1, cellsX);
    cellsZ = std::max(1, cellsZ);
    auto m = std::make_shared<Mesh>("Grid");
    std::vector<Vec3> v, n;
    std::vector<Vec2> uv;
    std::vector<uint32_t> idx;
    for (int z = 0; z <= cellsZ; ++z)
        for (int x = 0; x <= cellsX; ++x) {
            const float fx = static_cast<float>(x) / static_cast<float>(cellsX);
            const float fz = static_cast<float>(z) / static_cast<float>(cellsZ);
            v.push_back(center + Vec3((fx - 0.5f) * sizeX, 0, (fz - 0.5f) * sizeZ));
            n.push_back(Vec3::Up());
            uv.push_back({fx, fz});
        }
    // Vertices per row, one more than the cells. With cellsX 2 a row is 3, so cell (1, 0) has a =
    // 1 and the triangles 1, 4, 2 and 4, 5, 2.
    const uint32_t row = static_cast<uint32_t>(cellsX + 1);
    for (int z = 0; z < cellsZ; ++z)
        for (int x = 0; x < cellsX; ++x) {
            const uint32_t a = static_cast<uint32_t>(z) * row + static_cast<uint32_t>(x);
            // a: (x, z), a+1: (x+1, z), a+row: (x, z+1): clockwise from above is a, a+row, a+1.
            idx.insert(idx.end(), {a, a + row, a + 1, a + row, a + row + 1, a + 1});
        }
    // 255 x 255 cells is the first square grid to pass this, with 256 * 256 = 65536 vertices.
    if (v.size() > 65535) m->MarkDynamic(); // large grids are usually sea meshes that move
    return Finish(std::move(m), std::move(v), std::move(n), std::move(uv), std::move(idx));
}

// Rings run from the top pole to the bottom one. Each ring repeats its first point at the end, so
// the texture's u can reach 1 at the seam instead of running back to 0. With 8 segments and 4
// rings that makes 9 * 5 = 45 vertices.
std::shared_ptr<Mesh> Sphere(float radius, int segments, int rings) {
    segments = std::max(3, segments);
    rings = std::max(2, rings);
    auto m = std::make_shared<Mesh>("Sphere");
    std::vector<Vec3> v, n;
    std::vector<Vec2> uv;
    std::vector<uint32_t> idx;
    for (int r = 0; r <= rings; ++r) {
        const float phi = kPi * static_cast<float>(r) / static_cast<float>(rings); // 0 at the top
        for (int s = 0; s <= segments; ++s) {
            const float th = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const Vec3 d(std::sin(phi) * std::sin(th), std::cos(phi), std::sin(phi) * std::cos(th));
            v.push_back(d * radius);
            n.push_back(d);
            uv.push_back({static_cast<float>(s) / static_cast<float>(segments),
                          1 - static_cast<float>(r) / static_cast<float>(rings)});
        }
    }
    const uint32_t row = static_cast<uint32_t>(segments + 1);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const uint32_t a = static_cast<uint32_t>(r) * row + static_cast<uint32_t>(s);
            // At each pole a whole ring falls on one point, so one of the two triangles there has
            // no area and draws nothing.
            idx.insert(idx.end(), {a, a + row, a + 1, a + 1, a + row, a + row + 1});
        }
    return Finish(std::move(m), std::move(v), std::move(n), std::move(uv), std::move(idx));
}

// Stands on y = 0 and rises to `height`; it is not centred. The side is a strip of bottom and top
// pairs, so segment s starts at index 2 * s.
std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments) {
    segments = std::max(3, segments);
    auto m = std::make_shared<Mesh>("Cylinder");
    std::vector<Vec3> v, n;
    std::vector<Vec2> uv;
    std::vector<uint32_t> idx;
    for (int s = 0; s <= segments; ++s) {
        const float th = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        const Vec3 d(std::sin(th), 0, std::cos(th));
        v.push_back(d * radius);
        v.push_back(d * radius + Vec3(0, height, 0));
        n.push_back(d);
        n.push_back(d);
        const float u = static_cast<float>(s) / static_cast<float>(segments);
        uv.push_back({u, 0});
        uv.push_back({u, 1});
    }
    for (int s = 0; s < segments; ++s) {
        const uint32_t a = static_cast<uint32_t>(s) * 2;
        idx.insert(idx.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
    }
    for (int cap = 0; cap < 2; ++cap) {
        const float y = cap ? height : 0.0f;
        const Vec3 nn = cap ? Vec3::Up() : Vec3::Down();
        // The caps get vertices of their own, since the side's normals point outwards and not up
        // or down. `c` is the cap's centre and its rim starts at c + 1.
        const uint32_t c = static_cast<uint32_t>(v.size());
        v.push_back({0, y, 0});
        n.push_back(nn);
        uv.push_back({0.5f, 0.5f});
        for (int s = 0; s <= segments; ++s) {
            const float th = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            v.push_back({std::sin(th) * radius, y, std::cos(th) * radius});
            n.push_back(nn);
            uv.push_back({std::sin(th) * 0.5f + 0.5f, std::cos(th) * 0.5f + 0.5f});
        }
        for (int s = 0; s < segments; ++s) {
            // The bottom cap is seen from below, which reverses the turn, so its last two indices
            // are swapped.
            const uint32_t a = c + 1 + static_cast<uint32_t>(s);
            if (cap)
                idx.insert(idx.end(), {c, a, a + 1});
            else
                idx.insert(idx.end(), {c, a + 1, a});
        }
    }
    return Finish(std::move(m), std::move(v), std::move(n), std::move(uv), std::move(idx));
}

// Copies the lists and leaves the parts as they were, so a caller can go on appending and build
// again.
std::shared_ptr<Mesh> MeshParts::Build(const std::string& name) const {
    auto m = std::make_shared<Mesh>(name);
    m->SetVertices(positions);
    m->SetNormals(normals);
    m->SetUVs(uvs);
    m->SetColors(colors);
    m->SetTriangles(indices);
    m->RecalculateBounds();
    return m;
}

// Spins a profile of (radius, height) points around the vertical axis through `base`, one band for
// each pair of neighbours; fewer than two points add nothing. The profile's direction decides
// which side is out: going up faces away from the axis, going inwards at one height faces up. A
// closed solid therefore starts on the axis at the bottom, goes out, up and back in.
void AppendLathe(MeshParts& parts, const Vec3& base, std::span<const Vec2> profile,
                 std::span<const ColorRGBA> colours, int segments) {
    segments = std::max(3, segments);
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        const Vec2 p0 = profile[i], p1 = profile[i + 1];
        // One colour per band, the last one repeating: two colours over four bands give 0, 1, 1,
        // 1.
        const ColorRGBA col = colours.empty() ? ColorRGBA::White() : colours[std::min(i, colours.size() - 1)];
        // The segment's outward normal in the (radius, height) plane: its own ring of vertices
        // gives each band a crisp edge.
        const float dx = p1.x - p0.x, dy = p1.y - p0.y;
        // The floor avoids dividing by zero when two neighbouring points are equal. A slope from
        // (1, 0) to (0, 1) has dx -1 and dy 1, so nr and ny are both about 0.71: outwards and up.
        const float len = std::max(std::sqrt(dx * dx + dy * dy), 1e-6f);
        const float nr = dy / len, ny = -dx / len;
        // Indices count from what `parts` already holds, so earlier shapes stay intact.
        const auto first = static_cast<uint32_t>(parts.positions.size());
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const float ca = std::cos(a), sa = std::sin(a);
            const Vec3 n = Vec3(ca * nr, ny, sa * nr).Normalized();
            for (const Vec2& p : {p0, p1}) {
                parts.positions.push_back(base + Vec3(ca * p.x, p.y, sa * p.x));
                parts.normals.push_back(n);
                parts.colors.push_back(col);
                parts.uvs.push_back({-1, -1});
            }
        }
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            // The a pair lies at angle step s and the b pair at the next; 0 is the band's start
            // and 1 its end.
            const uint32_t a0 = first + 2 * s, a1 = a0 + 1, b0 = a0 + 2, b1 = a0 + 3;
            parts.indices.insert(parts.indices.end(), {a0, a1, b1, a0, b1, b0});
        }
    }
}

} // namespace Skerrow::Primitives
