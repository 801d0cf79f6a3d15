#include "race/CheckpointMarker.h"

#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Shader.h"
#include "platform/scene/Assets.h"

namespace Skerrow {

namespace {
// An axis-aligned box between lo and hi, four vertices per face so every face has its own normal.
void AddBox(std::vector<Vec3>& v, std::vector<Vec3>& n, std::vector<uint32_t>& tri, const Vec3& lo,
            const Vec3& hi) {
    struct Face {
        Vec3 normal, u, w; // outward normal and the two in-face axes (u x w = normal)
    };
    static constexpr Face kFaces[] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    const Vec3 c = (lo + hi) * 0.5f, h = (hi - lo) * 0.5f;
    for (const Face& f : kFaces) {
        const auto base = static_cast<uint32_t>(v.size());
        const Vec3 centre = c + Vec3::Scale(f.normal, h);
        const Vec3 du = Vec3::Scale(f.u, h), dw = Vec3::Scale(f.w, h);
        for (const Vec3& corner : {centre - du - dw, centre + du - dw, centre + du + dw, centre - du + dw}) {
            v.push_back(corner);
            n.push_back(f.normal);
        }
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            tri.push_back(base + i);
    }
}
} // namespace

std::shared_ptr<Mesh> BuildCheckpointMarkerMesh() {
    std::vector<Vec3> v, n;
    std::vector<uint32_t> tri;
    for (float x : {-6.0f, 6.0f}) {
        AddBox(v, n, tri, {x - 0.7f, -0.3f, -0.7f}, {x + 0.7f, 0.35f, 0.7f}); // float
        AddBox(v, n, tri, {x - 0.2f, 0.35f, -0.2f}, {x + 0.2f, 5.0f, 0.2f});  // post
    }
    AddBox(v, n, tri, {-6.2f, 4.1f, -0.08f}, {6.2f, 4.9f, 0.08f}); // banner
    auto mesh = std::make_shared<Mesh>("CheckpointMarker");
    mesh->SetVertices(std::move(v));
    mesh->SetNormals(std::move(n));
    mesh->SetTriangles(std::move(tri));
    mesh->RecalculateBounds();
    return mesh;
}

void RegisterCheckpointMarker(Assets& assets, const char* address) {
    // One mesh and one material for every marker; the start marker gets its own red copy.
    auto mesh = BuildCheckpointMarkerMesh();
    auto material = std::make_shared<Material>(Shader::Find("Skerrow/Lit"), "CheckpointMarker");
    material->SetColor("_Color", ColorRGBA{1, 235 / 255.0f, 4 / 255.0f, 1});
    assets.RegisterTemplate(address, [mesh, material](GameObject& root) {
        auto& renderer = root.AddComponent<MeshRenderer>();
        renderer.mesh = mesh;
        renderer.SetSharedMaterial(material);
    });
}

} // namespace Skerrow
