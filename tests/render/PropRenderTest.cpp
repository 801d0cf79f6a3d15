// Props are drawn with back faces culled: what shows must be what a two-sided draw shows.
#include <cmath>
#include <cstdlib>

#include "GLScene.h"
#include "scenery/SceneryMeshes.h"

using namespace Skerrow;
using Skerrow::Test::GLScene;

// A triangle wound against the game's convention would show its inside (or nothing) once back
// faces are culled: the buoy from round about and from above looks exactly as when both sides
// are drawn (the mesh builder once wound every face the other way).
TEST_F(GLScene, CulledPropsShowTheSameFacesAsTwoSidedOnes) {
    auto culled = std::make_shared<Material>(Shader::Find("Skerrow/Prop"));
    auto shader = Skerrow::Test::TwoSided("Prop.glsl");
    ASSERT_TRUE(culled->shader() && shader);
    ASSERT_EQ(culled->shader()->passes()[0].cull, CullMode::Back);
    auto twoSided = std::make_shared<Material>(shader);
    camera->transform().SetPosition({0, 1.2f, -3.2f});
    camera->transform().SetRotation(Quat::Euler(8, 0, 0));
    auto& buoy = Add(SceneryMeshes::Buoy(), {0, 0, 0}, {1, 1, 1, 1}, 0, "Skerrow/Prop");
    buoy.shadowCastingMode = ShadowCastingMode::Off; // the shadow map culls as the material does too
    const struct { float pitch, yaw; } views[] = {{0, 0}, {0, 100}, {0, 215}, {35, 60}, {-25, 300}};
    for (const auto& v : views) {
        buoy.transform().SetRotation(Quat::Euler(v.pitch, v.yaw, 0));
        std::vector<uint8_t> px[2];
        for (int k = 0; k < 2; ++k) {
            buoy.SetSharedMaterial(k ? twoSided : culled);
            Frame();
            px[k] = Pixels();
        }
        if (const char* dir = std::getenv("SKERROW_SAVE_PNG"))
            for (int k = 0; k < 2; ++k)
                WriteRgbaPng(std::string(dir) + "/prop_" + std::to_string(static_cast<int>(v.yaw)) +
                                 (k ? "_two_sided.png" : "_culled.png"),
                             kW, kH, px[k]);
        int buoyPixels = 0, differ = 0;
        const auto sky = At(px[1], 1, kH - 2);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const auto a = At(px[0], x, y), b = At(px[1], x, y);
                if (std::abs(b.r - sky.r) + std::abs(b.g - sky.g) + std::abs(b.b - sky.b) > 30) ++buoyPixels;
                if (std::abs(a.r - b.r) > 2 || std::abs(a.g - b.g) > 2 || std::abs(a.b - b.b) > 2) ++differ;
            }
        EXPECT_GT(buoyPixels, 300) << "the buoy fills part of the view at pitch " << v.pitch << " yaw "
                                   << v.yaw;
        EXPECT_LE(differ, 2) << "pixels that differ at pitch " << v.pitch << " yaw " << v.yaw;
    }
}
