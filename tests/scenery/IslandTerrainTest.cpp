#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
