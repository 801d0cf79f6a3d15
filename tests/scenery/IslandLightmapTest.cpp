#include <gtest/gtest.h>

#include <algorithm>

#include "platform/render/Texture.h"
#include "scenery/IslandLightmap.h"
#include "scenery/IslandTerrain.h"

using namespace Skerrow;

TEST(IslandLightmap, HillsHideSkyCanopiesShadeTheGroundAndTheBakeRepeats) {
    IslandTerrainSettings s;
    s.extent = 800;
    s.spacing = 4; // coarse, to keep the test quick
    const IslandTerrain t = IslandTerrain::Generate(s);
    const auto a = IslandLightmap::Bake(t, {}, 64);
    const auto b = IslandLightmap::Bake(t, {}, 64);
    ASSERT_TRUE(a.map);
    EXPECT_EQ(a.map->format(), TextureFormat::R8);
    EXPECT_TRUE(std::ranges::equal(a.map->bytes(), b.map->bytes())) << "the same island bakes the same map";

    // Over the land: the open tops see nearly all the sky, the folds between hills less.
    float lo = 1, hi = 0;
    for (float x = -100; x <= 100; x += 5)
        for (float z = -100; z <= 100; z += 5)
            if (t.HeightAt(x, z) > 1) {
                const float v = IslandLightmap::VisibilityAt(a, {x, 0, z});
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
    EXPECT_GT(hi, 0.9f);
    EXPECT_LT(lo, hi - 0.15f);
    EXPECT_FLOAT_EQ(IslandLightmap::VisibilityAt(a, {5000, 0, 0}), 1.0f) << "open sky off the map";

    // A canopy right over a texel's centre, so the nearest-texel read sees its full strength.
    auto texelCentre = [&](int i, int j) {
        const Vec4& st = a.worldToUV;
        return Vec3(((i + 0.5f) / 64 - st.z) / st.x, 0, ((j + 0.5f) / 64 - st.w) / st.y);
    };
    const Vec3 under = texelCentre(40, 26), away = texelCentre(40, 34);
    const IslandLightmap::Occluder palm{{under.x, under.z}, 5, 0.5f};
    const auto shaded = IslandLightmap::Bake(t, std::span(&palm, 1), 64);
    EXPECT_LT(IslandLightmap::VisibilityAt(shaded, under), IslandLightmap::VisibilityAt(a, under) * 0.75f);
    EXPECT_FLOAT_EQ(IslandLightmap::VisibilityAt(shaded, away), IslandLightmap::VisibilityAt(a, away));

    // A whole renderer reads the one texel under it: the scale is 0, the offset that texel's uv.
    const Vec4 st = IslandLightmap::PointScaleOffset(a, under);
    EXPECT_EQ(st.x, 0.0f);
    EXPECT_EQ(st.y, 0.0f);
    EXPECT_NEAR(st.z, under.x * a.worldToUV.x + a.worldToUV.z, 1e-6f);
    EXPECT_NEAR(st.w, under.z * a.worldToUV.y + a.worldToUV.w, 1e-6f);
}
