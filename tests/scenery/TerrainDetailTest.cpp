#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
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

namespace {
IslandTerrainSettings Small() {
    IslandTerrainSettings s;
    s.extent = 800;
    s.spacing = 4; // coarse, to keep the test quick
    return s;
}

using Point = std::pair<float, float>;
using Edge = std::pair<Point, Point>;

Edge Undirected(const Vec3& a, const Vec3& b) {
    Point p{a.x, a.z}, q{b.x, b.z};
    return p < q ? Edge{p, q} : Edge{q, p};
}

// Edges used by one triangle only: the outline of the mesh.
std::set<Edge> Outline(const TerrainMesh& m) {
    std::map<Edge, int> uses;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3)
        for (int k = 0; k < 3; ++k)
            ++uses[Undirected(m.positions[m.indices[t + k]], m.positions[m.indices[t + (k + 1) % 3]])];
    std::set<Edge> out;
    for (const auto& [e, n] : uses)
        if (n == 1) out.insert(e);
    return out;
}
} // namespace

// A coarse version keeps its tile's outline at the fine step, so it meets fine neighbours with the
// same vertices on every side; inside, its triangles face up and cover the tile once.
TEST(TerrainDetail, CoarseVersionsKeepTheFineOutlineAndCoverTheTileOnce) {
    const IslandTerrain t = IslandTerrain::Generate(Small());
    const float sp = t.spacing();
    // Windows in the grid's middle and at its far corner, where the last cell is cut short.
    for (auto [i0, j0, i1, j1] : {std::tuple{64, 96, 96, 128}, std::tuple{180, 170, 200, 200}})
        for (int step : {4, 8, 16}) {
            SCOPED_TRACE(testing::Message() << "window at " << i0 << "," << j0 << " step " << step);
            const TerrainMesh fine = t.BuildMesh(2, i0, j0, i1, j1);
            const TerrainMesh coarse = t.BuildMesh(step, 2, i0, j0, i1, j1);
            EXPECT_EQ(Outline(coarse), Outline(fine));
            EXPECT_LT(coarse.indices.size(), fine.indices.size());
            double area = 0;
            for (size_t k = 0; k + 2 < coarse.indices.size(); k += 3) {
                const Vec3 a = coarse.positions[coarse.indices[k]],
                           b = coarse.positions[coarse.indices[k + 1]],
                           c = coarse.positions[coarse.indices[k + 2]];
                const float up = Vec3::Cross(b - a, c - a).y;
                ASSERT_GT(up, 0.0f) << "triangle " << k / 3 << " faces down or is empty";
                area += up * 0.5;
            }
            EXPECT_NEAR(area, double(i1 - i0) * (j1 - j0) * sp * sp, 1e-3 * area);
        }
}

TEST(TerrainDetail, ErrorIsNoneAtFullDetailAndGrowsWithTheStep) {
    const IslandTerrain t = IslandTerrain::Generate(Small());
    // Across the island's shore, where the ground is not flat.
    const int i0 = t.width() / 2, j0 = t.depth() / 2 - 40, i1 = i0 + 64, j1 = j0 + 64;
    EXPECT_FLOAT_EQ(t.MeshError(t.BuildMesh(1, i0, j0, i1, j1)), 0.0f);
    float last = 0;
    for (int step : {2, 4, 8, 16}) {
        const float e = t.MeshError(t.BuildMesh(step, 1, i0, j0, i1, j1));
        EXPECT_GE(e, last) << step;
        last = e;
    }
    EXPECT_GT(last, 0.5f);
}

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
