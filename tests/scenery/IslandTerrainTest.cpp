#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "scenery/IslandTerrain.h"

using namespace Skerrow;

namespace {
IslandTerrainSettings Small() {
    IslandTerrainSettings s;
    s.extent = 800;
    s.spacing = 4; // coarse, to keep the test quick
    return s;
}
} // namespace

TEST(IslandTerrain, IslandOfAbout300MetresWithASeaBedFallingToDeepWater) {
    const IslandTerrain t = IslandTerrain::Generate(Small());
    const auto& s = t.settings();
    EXPECT_EQ(t.width(), 201);
    EXPECT_EQ(t.heights().size(), 201u * 201u);
    EXPECT_GT(t.HeightAt(0, 0), 10.0f);
    EXPECT_LE(t.maxHeight(), s.peakHeight * 1.5f);
    float across = 0;
    for (int a = 0; a < 360; a += 15) {
        const float ang = static_cast<float>(a) * Math::Deg2Rad;
        const float r = t.ShoreRadius(ang);
        const Vec2 dir{std::cos(ang), std::sin(ang)};
        auto h = [&](float d) { return t.HeightAt(dir.x * d, dir.y * d); };
        EXPECT_GT(h(r - 12), 0.0f) << a;                 // land just inside the coast
        EXPECT_LT(h(r + 6), 0.0f) << a;                  // water just outside
        EXPECT_LT(h(r + 30), -s.shelfDepth * 0.5f) << a; // the shelf
        // The deep sea bed, beyond the widest coast (the bay's shallows reach out to its mouth).
        EXPECT_NEAR(h(t.maxShoreRadius() + s.dropOff + 20), -s.seaBedDepth, 1.5f) << a;
        EXPECT_LE(r, t.maxShoreRadius() + 1e-3f);
        across = std::max(across, r + t.ShoreRadius(ang + Math::PI));
    }
    EXPECT_GT(across, 260.0f);
    EXPECT_LT(across, 340.0f);
    EXPECT_NEAR(t.minHeight(), -s.seaBedDepth, 1.5f);
}

TEST(IslandTerrain, CliffsOnOneSideAShallowBayOnAnotherBeachesWithDunesElsewhere) {
    const IslandTerrain t = IslandTerrain::Generate(Small());
    const auto& s = t.settings();
    auto along = [&](float bearing) {
        const float r = t.ShoreRadius(bearing);
        const Vec2 dir{std::cos(bearing), std::sin(bearing)};
        // Heights and ground at metres inland of the water's edge (negative: out to sea).
        return std::pair{[=, &t](float in) { return t.HeightAt(dir.x * (r - in), dir.y * (r - in)); },
                         [=, &t](float in) { return t.SurfaceAt(dir.x * (r - in), dir.y * (r - in)); }};
    };
    for (float off : {-0.3f, 0.0f, 0.3f}) {
        const auto [h, ground] = along(s.cliffBearing + off);
        EXPECT_GT(h(12), s.cliffHeight * 0.7f) << off; // the cliff top, a few metres in
        EXPECT_LT(h(-12), -5.0f) << off;               // deep water at the cliff foot
        EXPECT_GT(ground(4).cliff, 0.5f) << off;       // its face is rock
        EXPECT_LT(ground(4).sand, 0.5f) << off;
    }
    const float bay = t.ShoreRadius(s.bayBearing);
    EXPECT_LT(bay, t.ShoreRadius(s.bayBearing + 0.8f) - 25.0f);
    EXPECT_LT(bay, t.ShoreRadius(s.bayBearing - 0.8f) - 25.0f);
    {
        const auto [h, ground] = along(s.bayBearing);
        for (float out : {20.0f, 35.0f}) { // sandy shallows, not a deep inlet
            EXPECT_LT(h(-out), -1.5f) << out;
            EXPECT_GT(h(-out), -4.0f) << out;
        }
        EXPECT_GT(ground(8).sand, 0.9f); // its beach
    }
    // The other shores: a low sandy beach, and dunes behind it that rise and fall along the coast.
    float lowest = 1e9f, highest = -1e9f;
    for (float bearing = 2.6f; bearing < 5.2f; bearing += 0.05f) {
        const auto [h, ground] = along(bearing);
        EXPECT_LT(h(3), 1.2f) << bearing;
        EXPECT_GT(ground(8).sand, 0.9f) << bearing;
        EXPECT_LT(ground(8).cliff, 0.1f) << bearing;
        for (float in = 8; in < 22; in += 2) {
            lowest = std::min(lowest, h(in));
            highest = std::max(highest, h(in));
        }
    }
    EXPECT_GT(highest - lowest, s.duneHeight * 0.6f);
    EXPECT_LT(highest, 8.0f);
}

TEST(IslandTerrain, SameSettingsSameIslandOtherSeedOtherIsland) {
    const auto a = IslandTerrain::Generate(Small());
    const auto b = IslandTerrain::Generate(Small());
    EXPECT_EQ(a.heights(), b.heights());
    auto other = Small();
    other.seed += 1;
    EXPECT_NE(IslandTerrain::Generate(other).heights(), a.heights());
}

TEST(IslandTerrain, OutOfRangeSettingsFallBackToDefaults) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    IslandTerrainSettings bad;
    bad.extent = -5;
    bad.spacing = nan;
    bad.radius = 0;
    bad.coastVariation = 9;
    const auto t = IslandTerrain::Generate(bad);
    const IslandTerrainSettings d;
    EXPECT_EQ(t.settings().extent, d.extent);
    EXPECT_EQ(t.settings().spacing, d.spacing);
    EXPECT_EQ(t.settings().radius, d.radius);
    EXPECT_LE(t.settings().coastVariation, 0.4f);
    for (float h : t.heights())
        ASSERT_TRUE(std::isfinite(h));
    IslandTerrainSettings huge;
    huge.spacing = 0.01f; // a million samples a side: refused
    EXPECT_EQ(IslandTerrain::Generate(huge).width(), IslandTerrain::Generate(d).width());
}

TEST(IslandTerrain, MeshCoversTheGridWithValidTriangles) {
    const auto t = IslandTerrain::Generate(Small());
    const TerrainMesh m = t.BuildMesh(2);
    ASSERT_EQ(m.positions.size(), 101u * 101u);
    EXPECT_EQ(m.normals.size(), m.positions.size());
    EXPECT_EQ(m.colors.size(), m.positions.size());
    EXPECT_EQ(m.indices.size(), 100u * 100u * 6u);
    for (uint32_t i : m.indices)
        ASSERT_LT(i, m.positions.size());
    for (const Vec3& n : m.normals)
        ASSERT_NEAR(n.Length(), 1.0f, 1e-4f);
    // Faces point up: the first triangle's winding, seen from above, is clockwise.
    const Vec3 a = m.positions[m.indices[0]], b = m.positions[m.indices[1]], c = m.positions[m.indices[2]];
    EXPECT_GT(Vec3::Cross(b - a, c - a).y, 0.0f);
}

namespace {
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
TEST(IslandTerrain, CoarseVersionsKeepTheFineOutlineAndCoverTheTileOnce) {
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

TEST(IslandTerrain, ErrorIsNoneAtFullDetailAndGrowsWithTheStep) {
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

// Each part's error bounds the coarse version's height difference at every sample in the part, and
// is reached there: what the level of detail relies on to coarsen a tile's flat parts apart.
TEST(IslandTerrain, PartErrorsBoundTheDifferenceInsideEachPart) {
    const IslandTerrain t = IslandTerrain::Generate(Small());
    const int i0 = t.width() / 2, j0 = t.depth() / 2 - 40, i1 = i0 + 32, j1 = j0 + 32, parts = 4;
    const TerrainMesh coarse = t.BuildMesh(8, 1, i0, j0, i1, j1);
    const std::vector<float> errors = t.MeshErrors(coarse, 1, i0, j0, i1, j1, parts);
    ASSERT_EQ(errors.size(), 16u);
    EXPECT_FLOAT_EQ(*std::max_element(errors.begin(), errors.end()), t.MeshError(coarse));
    // The coarse mesh's height over a sample, found among its triangles.
    auto heightOn = [&](float x, float z) {
        for (size_t k = 0; k + 2 < coarse.indices.size(); k += 3) {
            const Vec3 a = coarse.positions[coarse.indices[k]], b = coarse.positions[coarse.indices[k + 1]],
                       c = coarse.positions[coarse.indices[k + 2]];
            const float det = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
            const float u = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / det;
            const float v = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / det;
            if (u >= -1e-4f && v >= -1e-4f && 1 - u - v >= -1e-4f)
                return u * a.y + v * b.y + (1 - u - v) * c.y;
        }
        ADD_FAILURE() << "no triangle over " << x << "," << z;
        return 0.0f;
    };
    std::vector<float> seen(errors.size(), 0.0f);
    const int size = (i1 - i0) / parts;
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            const Vec3 p = t.origin() + Vec3(float(i), 0, float(j)) * t.spacing();
            const float d = std::fabs(heightOn(p.x, p.z) - t.heights()[size_t(j) * t.width() + i]);
            const int pi = std::min((i - i0) / size, parts - 1), pj = std::min((j - j0) / size, parts - 1);
            EXPECT_LE(d, errors[size_t(pj * parts + pi)] + 1e-4f) << "sample " << i << "," << j;
            seen[size_t(pj * parts + pi)] = std::max(seen[size_t(pj * parts + pi)], d);
        }
    // Samples on a part's far edges count for it too, so each part's error is reached on or in it.
    for (size_t r = 0; r < errors.size(); ++r)
        EXPECT_GE(errors[r], seen[r] - 1e-4f);
    EXPECT_LT(*std::min_element(errors.begin(), errors.end()),
              *std::max_element(errors.begin(), errors.end()));
}
