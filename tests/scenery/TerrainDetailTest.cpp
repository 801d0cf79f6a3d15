#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/core/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderPass.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/RenderSettings.h"
#include "scenery/IslandLevel.h"
#include "scenery/IslandTerrain.h"
#include "scenery/TerrainDetail.h"
#include "water/PlanarReflections.h"

using namespace Skerrow;

TEST(TerrainDetail, VersionForPicksTheCoarsestWithinTheTolerance) {
    const std::vector<float> errors{0.1f, 0.4f, 1.6f};
    struct Case {
        float pixelsPerMetre, tolerance;
        int first, want;
    } cases[] = {
        {0.5f, 1.0f, 0, 2},  // far: 1.6 m is 0.8 px
        {1.0f, 1.0f, 0, 1},  // 1.6 px too many, 0.4 px fits
        {20.0f, 1.0f, 0, 0}, // close: even the finest misses by 2 px, it stays
        {20.0f, 1.0f, 1, 1}, // the most detailed skipped by the quality setting
        {0.5f, 1.0f, 7, 2},  // a first version past the last: the last
        {1.0f, 2.0f, 0, 2},  // a looser tolerance goes coarser sooner
    };
    for (const Case& c : cases)
        EXPECT_EQ(TerrainDetail::VersionFor(errors, c.pixelsPerMetre, c.tolerance, c.first), c.want)
            << c.pixelsPerMetre << " px/m, tolerance " << c.tolerance << ", first " << c.first;
    EXPECT_EQ(TerrainDetail::VersionFor({}, 1.0f, 1.0f, 0), -1);
}

// Per part, a version must fit wherever it is seen: a tile's rough part far off no longer keeps
// its flat near part fine (the whole tile's worst error at its nearest point would).
TEST(TerrainDetail, VersionForPartsPicksTheCoarsestThatFitsInEveryPart) {
    // Two parts: a flat shore near the camera and a hill behind it.
    const std::vector<std::vector<float>> errors{{0, 0}, {0.05f, 1.0f}, {0.1f, 4.0f}};
    struct Case {
        std::vector<float> pixelsPerMetre;
        int first, want;
    } cases[] = {
        {{20, 0.5f}, 0, 1}, // the shore allows the second, the hill the third
        {{5, 0.2f}, 0, 2},  // both allow the third
        {{20, 20}, 0, 0},   // the hill near too: full detail
        {{20, 20}, 1, 1},   // the most detailed skipped by the quality setting
        {{0.1f, 0.1f}, 7, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TerrainDetail::VersionFor(errors, c.pixelsPerMetre, 1.0f, c.first), c.want)
            << c.pixelsPerMetre[0] << "/" << c.pixelsPerMetre[1] << " px/m, first " << c.first;
    EXPECT_EQ(TerrainDetail::VersionFor(std::vector<float>{0, 1.0f, 4.0f}, 20, 1.0f, 0), 0)
        << "the whole tile's error at its nearest point";
    EXPECT_EQ(TerrainDetail::VersionFor(std::vector<std::vector<float>>{}, {}, 1.0f, 0), -1);
}

// The level's tiles come in versions; a camera at the shore sees the tiles by it in full detail,
// the far side of the island coarser, and every tile in one version only.
TEST(TerrainDetail, TheLevelShowsNearTilesFineAndFarTilesCoarse) {
    Runtime rt;
    IslandLevel::Options options;
    options.coursePoints = {{-300, 0, -300}, {300, 0, 300}};
    IslandLevel::Build(rt, rt.activeScene(), options);
    GameObject* land = rt.Find("Terrain");
    ASSERT_TRUE(land);
    auto* detail = land->GetComponent<TerrainDetail>();
    ASSERT_TRUE(detail);
    GameObject& eye = rt.CreateObject("Eye");
    Camera& cam = eye.AddComponent<Camera>();
    const float shore = IslandTerrain::Generate(options.terrain).ShoreRadius(0);
    eye.transform().SetPosition({shore + 20, 2, 0});
    eye.transform().SetForward({-1, 0, 0});
    const float bias = QualitySettings::lodBias;
    QualitySettings::lodBias = 1;
    detail->Select(cam);
    int nearFine = 0, farCoarse = 0, withVersions = 0;
    for (const TerrainDetail::Tile& tile : detail->tiles()) {
        int shown = -1, count = 0;
        for (size_t k = 0; k < tile.versions.size(); ++k)
            if (!tile.versions[k]->forceHidden) shown = static_cast<int>(k), ++count;
        ASSERT_EQ(count, 1);
        if (tile.versions.size() < 2) continue;
        ++withVersions;
        const Bounds b = tile.versions[0]->bounds();
        const float d = (b.ClosestPoint(eye.transform().position()) - eye.transform().position()).Length();
        if (d < 10) nearFine += shown == 0;
        if (d > 250) farCoarse += shown > 0;
    }
    EXPECT_GT(withVersions, 8);
    EXPECT_GE(nearFine, 1);
    EXPECT_GE(farCoarse, 3);

    // A level without the island's shadow: no version casts, whichever is shown.
    TerrainDetail::castShadows = false;
    detail->Select(cam);
    for (const TerrainDetail::Tile& tile : detail->tiles())
        for (const Renderer* r : tile.versions)
            EXPECT_EQ(r->shadowCastingMode, ShadowCastingMode::Off);
    TerrainDetail::castShadows = true;
    detail->Select(cam);
    EXPECT_EQ(detail->tiles().front().versions.front()->shadowCastingMode, ShadowCastingMode::On);
    QualitySettings::lodBias = bias;
}

// The sea's mirror renders inside the camera's turn with its own, coarser choice; the camera's own
// frame must not keep it.
TEST(TerrainDetail, TheMirrorsChoiceDoesNotStayForTheCameraAfterIt) {
    Runtime rt;
    IslandLevel::Options options;
    options.coursePoints = {{-300, 0, -300}, {300, 0, 300}};
    IslandLevel::Build(rt, rt.activeScene(), options);
    auto* detail = rt.Find("Terrain")->GetComponent<TerrainDetail>();
    ASSERT_TRUE(detail);
    GameObject& eye = rt.CreateObject("Eye");
    Camera& cam = eye.AddComponent<Camera>();
    eye.transform().SetPosition({IslandTerrain::Generate(options.terrain).ShoreRadius(0) + 20, 2, 0});
    GameObject& mirrorObject = rt.CreateObject("Mirror");
    Camera& mirror = mirrorObject.AddComponent<Camera>();
    mirror.cameraType = CameraType::Reflection;
    mirrorObject.transform().SetPosition({0, 5000, 0}); // so far off that every tile goes coarse
    auto shown = [&] {
        std::vector<int> out;
        for (const TerrainDetail::Tile& tile : detail->tiles())
            for (size_t k = 0; k < tile.versions.size(); ++k)
                if (!tile.versions[k]->forceHidden) out.push_back(static_cast<int>(k));
        return out;
    };
    RenderContext context;
    RenderPipeline::beginCameraRendering.Raise(context, cam);
    const std::vector<int> forCamera = shown();
    WaterSystem::PlanarReflections::BeginPlanarReflections.Raise(context, mirror);
    EXPECT_NE(shown(), forCamera);
    WaterSystem::PlanarReflections::EndPlanarReflections.Raise(context, cam);
    EXPECT_EQ(shown(), forCamera);
}

// Neighbouring meshes meet on the same vertices, whichever versions show: every edge of a mesh's
// outline inside the grid is an edge of exactly one other mesh's outline too (a T-junction or a
// gap leaves it alone), every version of a tile has the first one's outline, and together the
// tiles cover the grid once. The flat deep bed takes fewer draws than tiles would.
TEST(TerrainDetail, TheLevelsMeshesMeetOnTheSameVerticesAndCoverTheGridOnce) {
    IslandLevel::Options options;
    options.coursePoints = {{-300, 0, -300}, {300, 0, 300}};
    const auto prepared = IslandLevel::Prepare(options);
    const IslandTerrain& t = prepared->terrain;
    const float span = static_cast<float>(t.width() - 1) * t.spacing();
    const int tilesASide = (t.width() - 1 + options.tileSamples - 1) / options.tileSamples;
    EXPECT_LT(prepared->tiles.size(), static_cast<size_t>(tilesASide * tilesASide));
    using Point = std::pair<float, float>;
    using Edge = std::pair<Point, Point>;
    auto outline = [](const Mesh& m, double& area) {
        const std::vector<Vec3>& p = m.vertices();
        const std::vector<uint32_t> idx = m.triangles();
        std::map<Edge, int> uses;
        for (size_t k = 0; k + 2 < idx.size(); k += 3) {
            const Vec3 a = p[idx[k]], b = p[idx[k + 1]], c = p[idx[k + 2]];
            const float up = Vec3::Cross(b - a, c - a).y;
            EXPECT_GT(up, 0.0f) << "a triangle faces down or is empty";
            area += up * 0.5;
            for (int e = 0; e < 3; ++e) {
                const Vec3 u = p[idx[k + e]], v = p[idx[k + (e + 1) % 3]];
                const Point q{u.x, u.z}, r{v.x, v.z};
                ++uses[q < r ? Edge{q, r} : Edge{r, q}];
            }
        }
        std::set<Edge> out;
        for (const auto& [e, n] : uses)
            if (n == 1) out.insert(e);
        return out;
    };
    std::map<Edge, int> shared;
    double area = 0;
    for (const IslandLevel::RenderTile& tile : prepared->tiles) {
        const std::set<Edge> first = outline(*tile.versions[0], area);
        for (size_t v = 1; v < tile.versions.size(); ++v) {
            double ignored = 0;
            EXPECT_EQ(outline(*tile.versions[v], ignored), first) << "version " << v;
        }
        for (const Edge& e : first)
            ++shared[e];
    }
    auto onGridSide = [&](const Edge& e) {
        auto at = [&](float a, float b) { return a == b && (a < 0.01f || a > span - 0.01f); };
        return at(e.first.first, e.second.first) || at(e.first.second, e.second.second);
    };
    int alone = 0;
    for (const auto& [e, n] : shared)
        if (!onGridSide(e) && n != 2) ++alone;
    EXPECT_EQ(alone, 0) << "outline edges inside the grid that no neighbour shares";
    EXPECT_NEAR(area, double(span) * span, 1e-4 * area);
}
