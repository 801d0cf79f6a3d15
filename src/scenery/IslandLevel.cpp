#include "scenery/IslandLevel.h"

#include <algorithm>

#include "platform/core/Layers.h"
#include "platform/physics/HeightfieldCollider.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Shader.h"

namespace Skerrow::IslandLevel {

Nav::HeightGrid LandOf(const IslandTerrain& t) {
    Nav::HeightGrid g;
    g.origin = t.origin();
    g.spacing = t.spacing();
    g.width = t.width();
    g.depth = t.depth();
    g.heights = t.heights();
    return g;
}

Nav::SeaArea SeaAreaFor(const Options& o, const IslandTerrain& t) {
    // The island itself plus the course, then the margin.
    const float r = t.maxShoreRadius();
    const Vec2 c = t.settings().centre;
    Vec2 lo{c.x - r, c.y - r}, hi{c.x + r, c.y + r};
    for (const Vec3& p : o.coursePoints) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.z)};
    }
    Nav::SeaArea sea;
    sea.min = {lo.x - o.seaMargin, lo.y - o.seaMargin};
    sea.max = {hi.x + o.seaMargin, hi.y + o.seaMargin};
    sea.seaLevel = 0;
    sea.minDepth = o.minDepth;
    return sea;
}

Objects Build(Runtime& rt, Scene& scene, const Options& o) {
    Objects out;
    const IslandTerrain terrain = IslandTerrain::Generate(o.terrain);

    // Terrain: the grid starts at the object's origin, heights absolute.
    GameObject& land = rt.CreateObject("Terrain", &scene);
    land.SetLayer(Layers::NameToLayer("SeaBed"));
    land.transform().SetPosition(terrain.origin());
    auto& field = land.AddComponent<HeightfieldCollider>();
    const float span = static_cast<float>(terrain.width() - 1) * terrain.spacing();
    field.SetHeights(terrain.width(), terrain.depth(), terrain.heights(), {span, span});
    if (o.renderMesh) {
        // Tiles, so that the cameras, the shadow map and the mirror draw only what they see; the
        // deep sea bed, hidden by the water, gets a coarser grid. One material for all of them.
        auto material = std::make_shared<Material>(Shader::Find("Skerrow/Terrain"), "Terrain");
        const int tile = std::max(8, o.tileSamples);
        const float nearRadius = terrain.maxShoreRadius() + 60.0f;
        const Vec2 centre = terrain.settings().centre;
        for (int j0 = 0; j0 < terrain.depth() - 1; j0 += tile)
            for (int i0 = 0; i0 < terrain.width() - 1; i0 += tile) {
                const int i1 = std::min(i0 + tile, terrain.width() - 1),
                          j1 = std::min(j0 + tile, terrain.depth() - 1);
                // The tile's nearest point to the island's centre decides its detail.
                const Vec3 lo = terrain.origin() +
                                Vec3(static_cast<float>(i0), 0, static_cast<float>(j0)) * terrain.spacing();
                const Vec3 hi = terrain.origin() +
                                Vec3(static_cast<float>(i1), 0, static_cast<float>(j1)) * terrain.spacing();
                const float dx = std::max({lo.x - centre.x, 0.0f, centre.x - hi.x});
                const float dz = std::max({lo.z - centre.y, 0.0f, centre.y - hi.z});
                const bool near = dx * dx + dz * dz < nearRadius * nearRadius;
                const TerrainMesh tm =
                    terrain.BuildMesh(near ? o.renderStep : o.farRenderStep, i0, j0, i1, j1);
                auto mesh = std::make_shared<Mesh>("IslandTerrain");
                std::vector<Vec3> local = tm.positions;
                for (Vec3& p : local)
                    p -= terrain.origin();
                mesh->SetVertices(std::move(local));
                mesh->SetNormals(tm.normals);
                mesh->SetColors(tm.colors);
                mesh->SetTriangles(tm.indices);
                mesh->RecalculateBounds();
                GameObject& piece = rt.CreateObject("Terrain Tile", &scene);
                piece.SetLayer(land.layer());
                piece.transform().SetParent(&land.transform(), false);
                auto& r = piece.AddComponent<MeshRenderer>();
                r.mesh = std::move(mesh);
                r.SetSharedMaterial(material);
            }
    }
    out.terrain = &land;

    GameObject& nav = rt.CreateObject("NavMesh", &scene);
    Nav::BuildSettings settings;
    settings.agentRadius = o.boatClearance;
    nav.AddComponent<Nav::NavMeshSurface>(SeaAreaFor(o, terrain), settings, LandOf(terrain));
    out.navigation = &nav;
    return out;
}

} // namespace Skerrow::IslandLevel
