/*
 * Builds navigation meshes from sea areas and queries them for points and paths. Most tests share
 * one mesh: MakeLand fills a height grid, Fixture builds from it, and World hands out the same
 * const object. The path tests look at status and corners together: Complete reaches the goal,
 * Partial stops at the nearest reachable point, and Invalid leaves no corners. The other tests set
 * up their own areas for blockers, for refused input, and for the surface component, whose mesh
 * serves the static Navigation calls while it is enabled.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/Runtime.h"
#include "platform/nav/NavMesh.h"

using namespace Skerrow;
using namespace Skerrow::Nav;

namespace {

// A 400 m square of sea with a conical island at the origin (height 8 m at the top, the -1 m
// contour, where the water becomes deep enough, at r = 67.5 m) and a wall of land at
// x = 150..160 that seals off the strip of water beyond it.
constexpr float kShore = 67.5f;
constexpr float kWallX = 150.0f;

// 201 samples 2 m apart cover -200 to 200 with both ends included. Heights are stored row by row
// along z, with x changing fastest.
HeightGrid MakeLand() {
    HeightGrid g;
    g.origin = {-200, 0, -200};
    g.spacing = 2;
    g.width = g.depth = 201;
    g.heights.resize(201 * 201);
    for (int j = 0; j < g.depth; ++j)
        for (int i = 0; i < g.width; ++i) {
            const float x = g.origin.x + i * g.spacing, z = g.origin.z + j * g.spacing;
            // The cone is 8 m high at the centre, 0 at r = 60 and 8 * (1 - 67.5 / 60) = -1 at
            // kShore. The -20 floor starts to act at r = 210, towards the corners.
            float h = std::max(8.0f * (1.0f - std::hypot(x, z) / 60.0f), -20.0f);
            if (x >= kWallX && x <= kWallX + 10) h = 3;
            g.heights[j * g.width + i] = h;
        }
    return g;
}

struct Fixture {
    // The sea area points at this member, so a copied or moved Fixture would still refer to the
    // first one's grid; World keeps a single instance in place.
    HeightGrid land = MakeLand();
    SeaArea sea;
    BuildSettings settings;
    std::unique_ptr<NavMesh> mesh;
    Fixture() {
        sea.min = {-200, -200};
        sea.max = {200, 200};
        sea.land = &land;
        std::string error;
        mesh = NavMesh::Build(sea, settings, &error);
        // A constructor cannot use gtest's ASSERT macros, as they return from the function, so a
        // failed build is recorded here and mesh stays null.
        EXPECT_TRUE(mesh) << error;
    }
};

const Fixture& World() {
    static const Fixture f;
    return f;
}

// Distance from the origin to segment ab in the xz plane.
float SegmentDistanceToOrigin(const Vec3& a, const Vec3& b) {
    const Vec2 p{a.x, a.z}, q{b.x, b.z};
    const Vec2 d = q - p;
    // Projects the origin onto the line and clamps to the segment's ends; a segment of no length
    // uses t = 0, which avoids dividing by zero. From (-120, 0) to (120, 0), t is 28800 / 57600 =
    // 0.5 and the distance is 0.
    const float t = d.SqrLength() > 0 ? std::clamp(-Vec2::Dot(p, d) / d.SqrLength(), 0.0f, 1.0f) : 0.0f;
    return (p + d * t).Length();
}

} // namespace

TEST(NavMesh, KeepsTheAgentRadiusOffTheLandAndTheEdge) {
    const auto& w = World();
    ASSERT_TRUE(w.mesh);
    EXPECT_GT(w.mesh->stats().polygons, 8);
    const float r = w.settings.agentRadius, slack = 1.5f * w.settings.cellSize;
    for (const Vec3& v : w.mesh->Triangles()) {
        EXPECT_GE(std::hypot(v.x, v.z), kShore + r - slack) << v.x << "," << v.z;
        EXPECT_FALSE(v.x > kWallX - r + slack && v.x < kWallX + 10 + r - slack) << v.x;
        EXPECT_LE(std::max(std::abs(v.x), std::abs(v.z)), 200 - r + slack);
        EXPECT_NEAR(v.y, 0.0f, 0.5f);
    }
    // Nothing under or on the island, not even a phantom patch of water below it.
    Vec3 hit;
    EXPECT_FALSE(w.mesh->SamplePosition({0, 0, 0}, 10, hit));
    EXPECT_FALSE(w.mesh->SamplePosition({0, 8, 0}, 10, hit));
    EXPECT_TRUE(w.mesh->SamplePosition({0, 0, 100}, 1, hit));
}

TEST(NavMesh, CompletePathGoesRoundTheIsland) {
    const auto& w = World();
    NavPath path;
    ASSERT_TRUE(w.mesh->CalculatePath({-120, 0, 0}, {120, 0.3f, 0}, 255, path));
    EXPECT_EQ(path.status, PathStatus::Complete);
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_NEAR(path.corners.front().x, -120, 0.01f);
    EXPECT_NEAR(path.corners.back().x, 120, 0.01f);
    float length = 0;
    for (size_t i = 1; i < path.corners.size(); ++i) {
        length += Vec3::Distance(path.corners[i - 1], path.corners[i]);
        // Whole legs are measured, since two corners that are clear of the island can still have a
        // leg between them that cuts across it.
        EXPECT_GE(SegmentDistanceToOrigin(path.corners[i - 1], path.corners[i]), kShore + 3.0f);
    }
    // Staying 70.5 m from the origin already takes about 283 m: two tangents of 97 m and an arc of
    // 89 m.
    EXPECT_GT(length, 240.0f);
    EXPECT_LT(length, 300.0f); // hugs the island rather than wandering

    // The storage is reused and overwritten by the next query.
    ASSERT_TRUE(w.mesh->CalculatePath({-120, 0, 100}, {-100, 0, 100}, 255, path));
    EXPECT_EQ(path.status, PathStatus::Complete);
    EXPECT_EQ(path.corners.size(), 2u); // open water: start and goal only
}

TEST(NavMesh, SerializedMeshReadsBackTheSameAndBadBytesAreRefused) {
    const auto& w = World();
    const std::vector<uint8_t> bytes = w.mesh->Serialize();
    std::string error;
    const auto copy = NavMesh::Deserialize(bytes, &error);
    ASSERT_TRUE(copy) << error;
    EXPECT_EQ(copy->Triangles(), w.mesh->Triangles());
    EXPECT_EQ(copy->stats().polygons, w.mesh->stats().polygons);
    EXPECT_EQ(copy->Serialize(), bytes);
    NavPath a, b;
    ASSERT_TRUE(w.mesh->CalculatePath({-120, 0, 0}, {120, 0.3f, 0}, 255, a));
    ASSERT_TRUE(copy->CalculatePath({-120, 0, 0}, {120, 0.3f, 0}, 255, b));
    EXPECT_EQ(a.corners, b.corners);

    std::vector<uint8_t> otherVersion = bytes;
    // One flipped bit at offset 4 with the length unchanged, so a size check alone cannot refuse
    // this case.
    otherVersion[4] ^= 1;
    const std::vector<std::vector<uint8_t>> bad = {
        {}, {1, 2, 3}, std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), otherVersion};
    for (const auto& broken : bad) {
        error.clear();
        EXPECT_FALSE(NavMesh::Deserialize(broken, &error)) << broken.size();
        EXPECT_FALSE(error.empty());
    }
}

TEST(NavMesh, UnreachableGoalGivesPartialPathToTheNearestReachablePoint) {
    const auto& w = World();
    NavPath path;
    // The wall shuts off x = 180, so the path should end near x = 150 less the agent radius, with
    // z still close to the goal's 120.
    ASSERT_TRUE(w.mesh->CalculatePath({100, 0, 120}, {180, 0, 120}, 255, path));
    EXPECT_EQ(path.status, PathStatus::Partial);
    ASSERT_FALSE(path.corners.empty());
    EXPECT_LT(path.corners.back().x, kWallX - w.settings.agentRadius + 1.5f);
    EXPECT_GT(path.corners.back().x, kWallX - w.settings.agentRadius - 3.0f);
    EXPECT_NEAR(path.corners.back().z, 120, 2.0f);
}

TEST(NavMesh, InvalidQueries) {
    const auto& w = World();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Mask 254 is 255 without its lowest bit, and that bit alone is what lets a query use this
    // sea.
    struct Case {
        const char* what;
        Vec3 from, to;
        int mask;
    } cases[] = {
        {"start on the island", {0, 8, 0}, {120, 0, 0}, 255},
        {"goal on the island", {-120, 0, 0}, {10, 6, 0}, 255},
        {"start far outside the sea", {-500, 0, 0}, {120, 0, 0}, 255},
        {"mask without the sea's area", {-120, 0, 0}, {120, 0, 0}, 254},
        {"not a number", {nan, 0, 0}, {120, 0, 0}, 255},
    };
    for (const auto& c : cases) {
        NavPath path;
        path.corners.push_back({1, 2, 3}); // stale content must go
        EXPECT_FALSE(w.mesh->CalculatePath(c.from, c.to, c.mask, path)) << c.what;
        EXPECT_EQ(path.status, PathStatus::Invalid) << c.what;
        EXPECT_TRUE(path.corners.empty()) << c.what;
    }
    // A start just inside the shore clearance still snaps onto the mesh.
    NavPath path;
    EXPECT_TRUE(w.mesh->CalculatePath({0, 0, kShore + 2}, {0, 0, 150}, 255, path));
    EXPECT_EQ(path.status, PathStatus::Complete);
}

TEST(NavMesh, MalformedSeaAreasFailWithAReason) {
    HeightGrid allLand;
    allLand.origin = {-50, 0, -50};
    allLand.spacing = 10;
    allLand.width = allLand.depth = 11;
    allLand.heights.assign(121, 5.0f);
    HeightGrid broken = allLand;
    // Width and depth still promise 121 samples while the array holds 7.
    broken.heights.resize(7);
    const float inf = std::numeric_limits<float>::infinity();
    // The first area has no width, as both its x values are 0, and the last is 200 km on a side.
    struct Case {
        const char* what;
        SeaArea sea;
        BuildSettings settings;
    } cases[] = {
        {"empty", {{0, 0}, {0, 10}, 0, nullptr, 1, {}}, {}},
        {"infinite", {{-inf, 0}, {10, 10}, 0, nullptr, 1, {}}, {}},
        {"broken grid", {{-50, -50}, {50, 50}, 0, &broken, 1, {}}, {}},
        {"all land", {{-50, -50}, {50, 50}, 0, &allLand, 1, {}}, {}},
        {"zero cell size", {{-50, -50}, {50, 50}, 0, nullptr, 1, {}}, {.cellSize = 0}},
        {"too large", {{-1e5f, -1e5f}, {1e5f, 1e5f}, 0, nullptr, 1, {}}, {}},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(NavMesh::Build(c.sea, c.settings, &error), nullptr) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(NavMesh, ConvexBlockersAreCutOut) {
    SeaArea sea;
    sea.min = {-100, -100};
    sea.max = {100, 100};
    sea.blockers.push_back({{-10, -100}, {10, -100}, {10, 100}, {-10, 100}}); // splits the sea in two
    BuildSettings settings;
    settings.agentRadius = 2;
    auto mesh = NavMesh::Build(sea, settings);
    ASSERT_TRUE(mesh);
    NavPath path;
    ASSERT_TRUE(mesh->CalculatePath({-50, 0, 0}, {50, 0, 0}, 255, path));
    EXPECT_EQ(path.status, PathStatus::Partial);
    EXPECT_LT(path.corners.back().x, -10);
}

TEST(NavMesh, SurfaceMakesItsMeshActiveWhileEnabled) {
    Runtime rt;
    NavPath path;
    EXPECT_FALSE(Navigation::CalculatePath({-120, 0, 0}, {120, 0, 0}, 255, path)); // no mesh yet
    SeaArea sea;
    sea.min = {-200, -200};
    sea.max = {200, 200};
    auto& go = rt.CreateObject("navmesh");
    // The area's own land pointer stays unset here; the grid is handed over as a separate
    // argument. The mesh is ready when AddComponent returns, with no frame run.
    auto& surface = go.AddComponent<NavMeshSurface>(sea, BuildSettings{}, MakeLand());
    ASSERT_TRUE(surface.mesh());
    ASSERT_TRUE(Navigation::CalculatePath({-120, 0, 0}, {120, 0, 0}, 255, path));
    EXPECT_EQ(path.status, PathStatus::Complete);
    go.SetActive(false);
    // The same path object last held a complete route, so the failed call has to reset its status
    // as well.
    EXPECT_FALSE(Navigation::CalculatePath({-120, 0, 0}, {120, 0, 0}, 255, path));
    EXPECT_EQ(path.status, PathStatus::Invalid);
    go.SetActive(true);
    EXPECT_TRUE(Navigation::CalculatePath({-120, 0, 0}, {120, 0, 0}, 255, path));
}
