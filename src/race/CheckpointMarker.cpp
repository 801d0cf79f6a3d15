#include "race/CheckpointMarker.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/math/Math.h"

#include "platform/render/LODGroup.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/Shader.h"
#include "platform/scene/Assets.h"

namespace Skerrow {

namespace {

// Part colours for the marker shader: red takes the gate's colour ("_Color"), green is white
// fabric, blue dark rubber; uv (u, v) in 0..1 marks the banner (its chequer), (-1, -1) the rest.
constexpr ColorRGBA kAccent{1, 0, 0, 1};
constexpr ColorRGBA kWhite{0, 1, 0, 1};
constexpr ColorRGBA kDark{0, 0, 1, 1};
constexpr Vec2 kNoBanner{-1, -1};

struct MarkerBuilder {
    std::vector<Vec3> v, n;
    std::vector<Vec2> uv;
    std::vector<ColorRGBA> c;
    std::vector<uint32_t> tri;

    uint32_t Vertex(const Vec3& p, const Vec3& nrm, const ColorRGBA& col, const Vec2& t = kNoBanner) {
        v.push_back(p);
        n.push_back(nrm);
        c.push_back(col);
        uv.push_back(t);
        return static_cast<uint32_t>(v.size() - 1);
    }
    // Clockwise seen from outside.
    void Quad(uint32_t a, uint32_t b, uint32_t d, uint32_t e) { tri.insert(tri.end(), {a, b, d, a, d, e}); }

    void Lathe(float x, float z, const std::vector<Vec2>& profile, int segments,
               const std::vector<bool>& white, const ColorRGBA& colour = kAccent) {
        std::vector<ColorRGBA> colours;
        for (bool w : white)
            colours.push_back(w ? kWhite : colour);
        Primitives::MeshParts parts;
        Primitives::AppendLathe(parts, {x, 0, z}, profile, colours, segments);
        const auto base = static_cast<uint32_t>(v.size());
        v.insert(v.end(), parts.positions.begin(), parts.positions.end());
        n.insert(n.end(), parts.normals.begin(), parts.normals.end());
        c.insert(c.end(), parts.colors.begin(), parts.colors.end());
        uv.insert(uv.end(), parts.uvs.begin(), parts.uvs.end());
        for (uint32_t i : parts.indices)
            tri.push_back(base + i);
    }
    // A flat two-sided panel from corner `o` along `du` and `dv`.
    void Panel(const Vec3& o, const Vec3& du, const Vec3& dv, const ColorRGBA& col, bool banner) {
        const Vec3 nrm = Vec3::Cross(dv, du).Normalized();
        for (float side : {1.0f, -1.0f}) {
            const Vec3 off = nrm * (0.02f * side);
            auto t = [banner](float a, float b) { return banner ? Vec2{a, b} : kNoBanner; };
            const uint32_t a = Vertex(o + off, nrm * side, col, t(0, 0));
            const uint32_t b = Vertex(o + dv + off, nrm * side, col, t(0, 1));
            const uint32_t d = Vertex(o + du + dv + off, nrm * side, col, t(1, 1));
            const uint32_t e = Vertex(o + du + off, nrm * side, col, t(1, 0));
            if (side > 0)
                Quad(a, b, d, e);
            else
                Quad(a, e, d, b);
        }
    }
};

} // namespace

std::shared_ptr<Mesh> BuildCheckpointMarkerMesh(int segments) {
    // Two tall inflatable pylons on dark floats, white bands, a pennant on a mast above each, and
    // a banner slung between them (chequered on the start gate).
    MarkerBuilder b;
    const int kSegments = std::max(3, segments);
    const std::vector<Vec2> pylon{{0.95f, -0.4f}, {1.05f, 0.0f}, {0.9f, 0.5f}, {0.7f, 1.5f},
                                  {0.62f, 2.6f},  {0.56f, 3.4f}, {0.5f, 4.6f}, {0.44f, 5.4f},
                                  {0.36f, 6.6f},  {0.2f, 7.1f},  {0.0f, 7.25f}};
    const std::vector<bool> bands{false, false, false, true, false, true, false, true, false, false};
    const std::vector<Vec2> float_{{0.0f, -0.35f}, {1.4f, -0.3f}, {1.55f, 0.0f}, {1.4f, 0.3f}, {0.9f, 0.38f}};
    for (float x : {-6.0f, 6.0f}) {
        b.Lathe(x, 0, pylon, kSegments, bands);
        b.Lathe(x, 0, float_, kSegments, {false, false, false, false}, kDark);
        // The mast and its pennant, which points outward.
        b.Lathe(x, 0, {{0.06f, 7.2f}, {0.05f, 9.2f}, {0.0f, 9.25f}}, std::max(3, kSegments * 3 / 7),
                {true, true});
        const float out = x < 0 ? -1.0f : 1.0f;
        b.Panel({x, 8.2f, 0}, {out * 1.6f, 0, 0}, {0, 0.9f, 0}, kAccent, false);
    }
    // The banner: between the pylons, below their tops.
    b.Panel({-5.5f, 5.0f, 0}, {11.0f, 0, 0}, {0, 1.3f, 0}, kWhite, true);
    auto mesh = std::make_shared<Mesh>("CheckpointMarker");
    mesh->SetVertices(std::move(b.v));
    mesh->SetNormals(std::move(b.n));
    mesh->SetUVs(std::move(b.uv));
    mesh->SetColors(std::move(b.c));
    mesh->SetTriangles(std::move(b.tri));
    mesh->RecalculateBounds();
    return mesh;
}

void RegisterCheckpointMarker(Assets& assets, const char* address) {
    // One mesh and one material for every marker; the start marker gets its own red copy. Far
    // off, and in the sea's mirror, a gate of half the sides: its pylons are a few pixels wide.
    auto mesh = BuildCheckpointMarkerMesh();
    auto farMesh = BuildCheckpointMarkerMesh(7);
    auto material = std::make_shared<Material>(Shader::Find("Skerrow/Marker"), "CheckpointMarker");
    material->SetColor("_Color", ColorRGBA{1, 235 / 255.0f, 4 / 255.0f, 1});
    assets.RegisterTemplate(address, [mesh, farMesh, material](GameObject& root) {
        auto& renderer = root.AddComponent<MeshRenderer>();
        renderer.mesh = mesh;
        renderer.SetSharedMaterial(material);
        GameObject& far = root.runtime().CreateObject("Checkpoint Far", &root.scene());
        far.transform().SetParent(&root.transform(), false);
        auto& farRenderer = far.AddComponent<MeshRenderer>();
        farRenderer.mesh = farMesh;
        farRenderer.SetSharedMaterial(material);
        root.AddComponent<LODGroup>().SetLODs({{0.15f, {&renderer}}, {0.0f, {&farRenderer}}});
    });
}

} // namespace Skerrow
