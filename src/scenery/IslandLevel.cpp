#include "scenery/IslandLevel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "platform/core/CacheFile.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/physics/HeightfieldCollider.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Shader.h"
#include "scenery/TerrainDetail.h"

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

namespace {

// The highest point of any of a tile's versions, in the terrain object's space.
float TileTop(const RenderTile& tile) {
    float top = -1e9f;
    for (const auto& mesh : tile.versions)
        if (mesh) top = std::max(top, mesh->bounds().max().y);
    return top;
}

// Every option as bits, so that equal options, and only they, give equal keys.
std::string KeyOf(const Options& o) {
    std::string key;
    auto put = [&key](const auto& v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
    const IslandTerrainSettings& t = o.terrain;
    put(t.seed);
    for (float f : {t.centre.x,       t.centre.y,   t.extent,      t.spacing,       t.radius,
                    t.coastVariation, t.peakHeight, t.shelfDepth,  t.seaBedDepth,   t.dropOff,
                    t.cliffBearing,   t.cliffSpan,  t.cliffHeight, t.bayBearing,    t.bayRadius,
                    t.bayDepth,       t.duneHeight, o.seaMargin,   o.boatClearance, o.minDepth})
        put(f);
    for (int i : {o.renderMesh ? 1 : 0, o.renderStep, o.farRenderStep, o.tileSamples})
        put(i);
    for (const Vec3& p : o.coursePoints)
        for (float f : {p.x, p.y, p.z})
            put(f);
    return key;
}

std::shared_ptr<Mesh> TileMesh(const TerrainMesh& tm, const IslandTerrain& terrain) {
    auto mesh = std::make_shared<Mesh>("IslandTerrain");
    std::vector<Vec3> local = tm.positions;
    for (Vec3& p : local)
        p -= terrain.origin();
    mesh->SetVertices(std::move(local));
    mesh->SetNormals(tm.normals);
    mesh->SetColors(tm.colors);
    // A tile across the shore: its triangles wholly under the sea bed's top in a second sub-mesh,
    // drawn with the sea bed's lighter material (most of what a camera on the course sees of the
    // ground lies under the water, in tiles that reach the beach).
    std::vector<uint32_t> land, bed;
    for (size_t k = 0; k + 2 < tm.indices.size(); k += 3) {
        const bool under = tm.positions[tm.indices[k]].y < kSeaBedTop &&
                           tm.positions[tm.indices[k + 1]].y < kSeaBedTop &&
                           tm.positions[tm.indices[k + 2]].y < kSeaBedTop;
        std::vector<uint32_t>& to = under ? bed : land;
        to.insert(to.end(), {tm.indices[k], tm.indices[k + 1], tm.indices[k + 2]});
    }
    if (!land.empty() && !bed.empty()) {
        mesh->SetTriangles(std::move(land), 0);
        mesh->SetTriangles(std::move(bed), 1);
    } else {
        mesh->SetTriangles(tm.indices);
    }
    mesh->RecalculateBounds();
    return mesh;
}

// A near tile's error is judged in 4 x 4 parts of 32 m.
constexpr int kTileParts = 4;

std::vector<RenderTile> RenderTiles(const Options& o, const IslandTerrain& terrain) {
    // Tiles, so that the cameras, the shadow map and the mirror draw only what they see. Near
    // tiles come in versions of doubling steps (while a tile keeps a few cells a side) for the far
    // side of the island. The deep sea bed, flat and hidden by the water, gets a coarse grid in
    // blocks of 2 x 2 tiles: a draw costs more than its few triangles. Every edge that a near
    // tile shares keeps the near step on both sides, so neighbours meet on the same vertices;
    // blocks of the deep bed meet each other at their own coarse step.
    std::vector<RenderTile> tiles;
    const int tile = std::max(8, o.tileSamples), block = 2 * tile;
    const float nearRadius = terrain.maxShoreRadius() + 60.0f;
    const Vec2 centre = terrain.settings().centre;
    const int last = terrain.width() - 1, lastRow = terrain.depth() - 1;
    const int fine = std::max(1, o.renderStep);
    // The inner step of the deep bed: a multiple of the near step, as the outline needs.
    const int farStep = std::max(fine, o.farRenderStep / fine * fine);
    auto isNear = [&](int i0, int j0, int i1, int j1) {
        // The window's nearest point to the island's centre decides its detail.
        const Vec3 lo =
            terrain.origin() + Vec3(static_cast<float>(i0), 0, static_cast<float>(j0)) * terrain.spacing();
        const Vec3 hi =
            terrain.origin() + Vec3(static_cast<float>(i1), 0, static_cast<float>(j1)) * terrain.spacing();
        const float dx = std::max({lo.x - centre.x, 0.0f, centre.x - hi.x});
        const float dz = std::max({lo.z - centre.y, 0.0f, centre.y - hi.z});
        return dx * dx + dz * dz < nearRadius * nearRadius;
    };
    // Whether any tile of the block at (bi, bj) is near; none outside the grid.
    auto blockHasNear = [&](int bi, int bj) {
        if (bi < 0 || bj < 0 || bi >= last || bj >= lastRow) return false;
        for (int j0 = bj; j0 < std::min(bj + block, lastRow); j0 += tile)
            for (int i0 = bi; i0 < std::min(bi + block, last); i0 += tile)
                if (isNear(i0, j0, std::min(i0 + tile, last), std::min(j0 + tile, lastRow))) return true;
        return false;
    };
    auto farMesh = [&](int i0, int j0, int i1, int j1, int fineSides) {
        RenderTile out;
        out.versions.push_back(
            TileMesh(terrain.BuildMesh(farStep, fine, i0, j0, i1, j1, fineSides), terrain));
        out.errors.push_back(0.0f);
        return out;
    };
    for (int bj = 0; bj < lastRow; bj += block)
        for (int bi = 0; bi < last; bi += block) {
            const int bi1 = std::min(bi + block, last), bj1 = std::min(bj + block, lastRow);
            if (!blockHasNear(bi, bj)) {
                const int sides = (blockHasNear(bi - block, bj) ? IslandTerrain::kWest : 0) |
                                  (blockHasNear(bi + block, bj) ? IslandTerrain::kEast : 0) |
                                  (blockHasNear(bi, bj - block) ? IslandTerrain::kSouth : 0) |
                                  (blockHasNear(bi, bj + block) ? IslandTerrain::kNorth : 0);
                tiles.push_back(farMesh(bi, bj, bi1, bj1, sides));
                continue;
            }
            for (int j0 = bj; j0 < bj1; j0 += tile)
                for (int i0 = bi; i0 < bi1; i0 += tile) {
                    const int i1 = std::min(i0 + tile, last), j1 = std::min(j0 + tile, lastRow);
                    if (!isNear(i0, j0, i1, j1)) {
                        tiles.push_back(farMesh(i0, j0, i1, j1, IslandTerrain::kAllSides));
                        continue;
                    }
                    RenderTile out;
                    out.parts = kTileParts;
                    for (int step = fine; step <= std::max(fine, tile / 4); step *= 2) {
                        const TerrainMesh tm = terrain.BuildMesh(step, fine, i0, j0, i1, j1);
                        out.partErrors.push_back(
                            step == fine
                                ? std::vector<float>(static_cast<size_t>(kTileParts * kTileParts), 0.0f)
                                : terrain.MeshErrors(tm, fine, i0, j0, i1, j1, kTileParts));
                        out.errors.push_back(
                            *std::max_element(out.partErrors.back().begin(), out.partErrors.back().end()));
                        out.versions.push_back(TileMesh(tm, terrain));
                    }
                    tiles.push_back(std::move(out));
                }
        }
    return tiles;
}

constexpr size_t kKeptOptionSets = 4;
// Most recently used first. Main thread only, like the scene builders that call Prepare.
std::vector<std::pair<std::string, std::shared_ptr<const Prepared>>> g_prepared;

// Bump when what the cache file holds, or how the terrain or the navigation mesh is made, changes.
constexpr const char* kCacheFormat = "island level cache 2"; // 2: cliffs, bay and dunes

uint64_t DiskKey(const Options& o) {
    return CacheFile::Hash(KeyOf(o) + kCacheFormat);
}

std::string CacheName(const Options& o) {
    char name[80];
    std::snprintf(name, sizeof name, "island-%u-%016llx.bin", static_cast<unsigned>(o.terrain.seed),
                  static_cast<unsigned long long>(DiskKey(o)));
    return name;
}

// The payload: the terrain's height count and heights, then the navigation mesh's bytes.
std::vector<uint8_t> CachePayload(const IslandTerrain& terrain, const Nav::NavMesh& nav) {
    std::vector<uint8_t> out;
    const uint32_t n = static_cast<uint32_t>(terrain.heights().size());
    const auto* np = reinterpret_cast<const uint8_t*>(&n);
    out.insert(out.end(), np, np + sizeof n);
    const auto* hp = reinterpret_cast<const uint8_t*>(terrain.heights().data());
    out.insert(out.end(), hp, hp + n * sizeof(float));
    const std::vector<uint8_t> mesh = nav.Serialize();
    out.insert(out.end(), mesh.begin(), mesh.end());
    return out;
}

/// What a cache file's payload holds, or empty with the reason.
std::shared_ptr<Prepared> FromCachePayload(std::span<const uint8_t> in, const Options& o, std::string& why) {
    uint32_t n = 0;
    if (in.size() < sizeof n) {
        why = "no terrain in it";
        return nullptr;
    }
    std::memcpy(&n, in.data(), sizeof n);
    in = in.subspan(sizeof n);
    if (in.size() < static_cast<size_t>(n) * sizeof(float)) {
        why = "the terrain is cut short";
        return nullptr;
    }
    std::vector<float> heights(n);
    std::memcpy(heights.data(), in.data(), n * sizeof(float));
    in = in.subspan(n * sizeof(float));
    std::optional<IslandTerrain> terrain = IslandTerrain::FromHeights(o.terrain, std::move(heights));
    if (!terrain) {
        why = "its terrain is not the one these settings make";
        return nullptr;
    }
    std::shared_ptr<const Nav::NavMesh> nav = Nav::NavMesh::Deserialize(in, &why);
    if (!nav) return nullptr;
    return std::make_shared<Prepared>(Prepared{std::move(*terrain), {}, std::move(nav)});
}

/// Made from the options: read from the cache file when it holds them, else built and written.
std::shared_ptr<Prepared> Make(const Options& o) {
    const std::string name = CacheName(o);
    const uint64_t key = DiskKey(o);
    const CacheFile::ReadResult kept = CacheFile::Read(name, key);
    std::string why = kept.reason;
    if (kept.status == CacheFile::ReadStatus::Ok)
        if (auto made = FromCachePayload(kept.payload, o, why)) return made;
    if (kept.status != CacheFile::ReadStatus::Missing)
        Log::Warning("Level cache '" + CacheFile::Path(name).string() + "' is not usable (" + why +
                     "); building the level again");

    auto made = std::make_shared<Prepared>(Prepared{IslandTerrain::Generate(o.terrain), {}, nullptr});
    Nav::BuildSettings settings;
    settings.agentRadius = o.boatClearance;
    const Nav::HeightGrid land = LandOf(made->terrain);
    Nav::SeaArea sea = SeaAreaFor(o, made->terrain);
    sea.land = &land;
    std::string error;
    made->navMesh = Nav::NavMesh::Build(sea, settings, &error);
    if (!made->navMesh) {
        Log::Error("NavMesh: build failed: " + error);
        return made;
    }
    char line[160];
    const Nav::BuildStats& st = made->navMesh->stats();
    std::snprintf(line, sizeof line, "NavMesh: %d polygons over a %dx%d grid built in %.1f ms", st.polygons,
                  st.gridWidth, st.gridDepth, st.milliseconds);
    Log::Info(line);
    CacheFile::Write(name, key, CachePayload(made->terrain, *made->navMesh));
    return made;
}

} // namespace

std::filesystem::path CachePath(const Options& o) {
    return CacheFile::Path(CacheName(o));
}

std::shared_ptr<const Prepared> Prepare(const Options& o) {
    const std::string key = KeyOf(o);
    for (size_t i = 0; i < g_prepared.size(); ++i)
        if (g_prepared[i].first == key) {
            std::rotate(g_prepared.begin(), g_prepared.begin() + static_cast<std::ptrdiff_t>(i),
                        g_prepared.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return g_prepared.front().second;
        }
    std::shared_ptr<Prepared> made = Make(o);
    if (o.renderMesh) made->tiles = RenderTiles(o, made->terrain);
    if (!made->navMesh) return made;
    g_prepared.insert(g_prepared.begin(), {key, made});
    if (g_prepared.size() > kKeptOptionSets) g_prepared.pop_back();
    return made;
}

void ClearPrepared() {
    g_prepared.clear();
}

Objects Build(Runtime& rt, Scene& scene, const Options& o) {
    Objects out;
    const std::shared_ptr<const Prepared> prepared = Prepare(o);
    const IslandTerrain& terrain = prepared->terrain;

    // Terrain: the grid starts at the object's origin, heights absolute.
    GameObject& land = rt.CreateObject("Terrain", &scene);
    land.SetLayer(Layers::NameToLayer("SeaBed"));
    land.transform().SetPosition(terrain.origin());
    auto& field = land.AddComponent<HeightfieldCollider>();
    const float span = static_cast<float>(terrain.width() - 1) * terrain.spacing();
    field.SetHeights(terrain.width(), terrain.depth(), terrain.heights(), {span, span});
    if (!prepared->tiles.empty()) {
        auto material = std::make_shared<Material>(Shader::Find("Skerrow/Terrain"), "Terrain");
        // Tiles wholly under the sea shade the bed alone (no grass, rock or beach), the deep ones
        // without caustics too.
        auto bedMaterial = std::make_shared<Material>(Shader::Find("Skerrow/Terrain"), "Terrain bed");
        bedMaterial->EnableKeyword("_SEA_BED");
        bedMaterial->castShadows = false; // it could shadow only more of the bed, which reads none
        auto deepMaterial = std::make_shared<Material>(Shader::Find("Skerrow/Terrain"), "Terrain deep");
        deepMaterial->EnableKeyword("_DEEP_BED");
        deepMaterial->castShadows = false; // as the bed's
        std::vector<TerrainDetail::Tile> detail;
        for (const RenderTile& tile : prepared->tiles) {
            const float top = tile.versions.empty() ? 0.0f : TileTop(tile) + terrain.origin().y;
            const std::shared_ptr<Material>& tileMaterial = top < kDeepBedTop  ? deepMaterial
                                                            : top < kSeaBedTop ? bedMaterial
                                                                               : material;
            TerrainDetail::Tile& d = detail.emplace_back();
            d.errors = tile.errors;
            d.parts = tile.parts;
            d.partErrors = tile.partErrors;
            for (const auto& mesh : tile.versions) {
                GameObject& piece = rt.CreateObject("Terrain Tile", &scene);
                piece.SetLayer(land.layer());
                piece.transform().SetParent(&land.transform(), false);
                auto& r = piece.AddComponent<MeshRenderer>();
                r.mesh = mesh;
                if (mesh->subMeshCount() > 1)
                    r.SetSharedMaterials({material, bedMaterial});
                else
                    r.SetSharedMaterial(tileMaterial);
                d.versions.push_back(&r);
            }
        }
        land.AddComponent<TerrainDetail>().SetTiles(std::move(detail));
    }
    out.terrain = &land;

    GameObject& nav = rt.CreateObject("NavMesh", &scene);
    nav.AddComponent<Nav::NavMeshSurface>(prepared->navMesh);
    out.navigation = &nav;
    return out;
}

} // namespace Skerrow::IslandLevel
