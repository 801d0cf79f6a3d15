// The water render feature and MainCameraAlign, without a graphics device.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/Render.h"
#include "water/MainCameraAlign.h"
#include "water/WaterSystemFeature.h"

using namespace Skerrow;
using namespace WaterSystem;

// Halving is integer division with no floor of one pixel: 1921 x 1081 gives 960 x 540 just like
// 1920 x 1080, and a 1 x 1 camera gives 0 x 0.
TEST(WaterRenderFeature, EffectsMapIsHalfTheCameraWithoutDepth) {
    for (auto [w, h, ew, eh] : {std::tuple{1920, 1080, 960, 540}, {1921, 1081, 960, 540}, {1, 1, 0, 0}}) {
        const RenderTextureDescriptor d =
            WaterFxPass::MapDescriptor({w, h, RenderTextureFormat::DefaultHDR, 24});
        EXPECT_EQ(d.width, ew);
        EXPECT_EQ(d.height, eh);
        EXPECT_EQ(d.depthBufferBits, 0);
        EXPECT_EQ(d.colorFormat, RenderTextureFormat::Default);
    }
}

TEST(WaterRenderFeature, CausticsQuadUnderTheCamera) {
    Runtime rt;
    auto& cam = rt.CreateObject("cam").AddComponent<Camera>();
    cam.transform().SetPosition({1234.5f, 80, -20});
    const auto mesh = WaterCausticsPass::GenerateCausticsMesh(1000);
    ASSERT_EQ(mesh->vertexCount(), 4);
    // The triangles run along their shared edge in opposite directions, 2 to 1 and then 1 to 2, so
    // both face the same way.
    EXPECT_EQ(mesh->GetIndices(0), (std::vector<uint32_t>{0, 2, 1, 2, 3, 1}));
    const Mat4 m = WaterCausticsPass::QuadMatrix(cam);
    // The bounds start inside out, so the first corner replaces both. Comparing the box keeps the
    // check free of the vertex order.
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const Vec3& v : mesh->vertices()) {
        lo = Vec3::Min(lo, m.MultiplyPoint3x4(v));
        hi = Vec3::Max(hi, m.MultiplyPoint3x4(v));
    }
    // A quad of size 1000 reaches 500 to either side of the camera: 1234.5 - 500 = 734.5 and -20 -
    // 500 = -520. Its height stays 0 although the camera is at 80.
    EXPECT_FLOAT_EQ(lo.x, 734.5f);
    EXPECT_FLOAT_EQ(hi.x, 1734.5f);
    EXPECT_FLOAT_EQ(lo.z, -520.0f);
    EXPECT_FLOAT_EQ(hi.z, 480.0f);
    EXPECT_FLOAT_EQ(lo.y, 0.0f);
    EXPECT_FLOAT_EQ(hi.y, 0.0f);
}

TEST(WaterRenderFeature, LightMatrixWithoutASun) {
    Runtime rt;
    // Cleared first so that the fallback rotation is reached whatever the setting held before.
    // Further down, adding an object with a Light is enough to switch to that object's matrix; the
    // test does not assign the sun itself.
    RenderSettings::sun = nullptr;
    EXPECT_EQ(WaterCausticsPass::LightMatrix(),
              Mat4::TRS(Vec3::Zero(), Quat::Euler(-45, 45, 0), Vec3::One()));
    auto& sunGo = rt.CreateObject("sun");
    sunGo.AddComponent<Light>();
    sunGo.transform().SetRotation(Quat::Euler(60, 10, 0));
    EXPECT_EQ(WaterCausticsPass::LightMatrix(), sunGo.transform().localToWorldMatrix());
}

TEST(WaterRenderFeature, SetUpByDebugMode) {
    struct Case {
        WaterSystemFeature::WaterSystemSettings::DebugMode mode;
        int event;
        float src, dst;
        bool debugKeyword;
        WaterCausticsPass::Kind kind;
        bool switchedOffAfterTheOpaques;
    } cases[] = {
        // The bed's own caustics, on for the opaques only. (The quad, for a bed drawn with another
        // shader, blends DstColor x source + SrcColor x destination: twice the product, so
        // caustics brighten too.)
        {WaterSystemFeature::WaterSystemSettings::DebugMode::Disabled, 250, 2, 3, false,
         WaterCausticsPass::Kind::BedOn, true},
        {WaterSystemFeature::WaterSystemSettings::DebugMode::Caustics, 600, 1, 0, true,
         WaterCausticsPass::Kind::Quad, false},
        {WaterSystemFeature::WaterSystemSettings::DebugMode::WaterEffects, 300, 0, 0, false,
         WaterCausticsPass::Kind::Quad, false},
    };
    for (const Case& c : cases) {
        WaterSystemFeature f;
        f.settings.debug = c.mode;
        f.causticTexture = std::make_shared<Texture2D>(4, 4);
        f.Create();
        ASSERT_TRUE(f.causticMaterial()) << "the caustics shader is in content/shaders";
        EXPECT_EQ(f.m_WaterFxPass->renderPassEvent, 250);
        EXPECT_EQ(f.m_CausticsPass->renderPassEvent, c.event);
        EXPECT_EQ(f.m_CausticsPass->kind, c.kind);
        // With debugging disabled, the pass at 250 switches the bed's caustics on and a second one
        // at 300 switches them off. The debug modes draw the quad, so there is nothing to switch
        // off.
        ASSERT_EQ(f.m_CausticsEndPass != nullptr, c.switchedOffAfterTheOpaques);
        if (f.m_CausticsEndPass) {
            EXPECT_EQ(f.m_CausticsEndPass->kind, WaterCausticsPass::Kind::BedOff);
            EXPECT_EQ(f.m_CausticsEndPass->renderPassEvent, 300);
        }
        EXPECT_FLOAT_EQ(f.causticMaterial()->GetFloat("_SrcBlend"), c.src);
        EXPECT_FLOAT_EQ(f.causticMaterial()->GetFloat("_DstBlend"), c.dst);
        EXPECT_EQ(f.causticMaterial()->IsKeywordEnabled("_DEBUG"), c.debugKeyword);
        EXPECT_FLOAT_EQ(f.causticMaterial()->GetFloat("_BlendDistance"), 3.0f);
        EXPECT_FLOAT_EQ(f.causticMaterial()->GetFloat("_Size"), 0.25f);
        EXPECT_EQ(f.m_CausticsPass->WaterCausticMaterial, f.causticMaterial());
    }
    // Without a texture, Create still yields a material, with an empty map slot, and logs one
    // message.
    Log::Clear();
    WaterSystemFeature f;
    f.Create();
    EXPECT_EQ(Log::Count("Caustics Texture missing, attempting to load."), 1);
    EXPECT_EQ(f.causticMaterial()->GetTexture("_CausticMap"), nullptr);
}

// The step is 6.25 and the fraction is cut off, not floored: 12.4 / 6.25 = 1.98 becomes 1 step,
// and -12.4 becomes -1 step where a floor would give -2.
TEST(MainCameraAlign, QuantizesTowardZero) {
    Runtime rt;
    auto& go = rt.CreateObject("align");
    auto& align = go.AddComponent<MainCameraAlign>();
    EXPECT_EQ(align.QuantizeValue(-3.1f), 0.0f);
    // 0 and -0 compare equal, so the sign bit is what shows that -3.1 / 6.25 = -0.496 was cut to
    // -0.
    EXPECT_TRUE(std::signbit(align.QuantizeValue(-3.1f))) << "-0, not -6.25";
    EXPECT_FLOAT_EQ(align.QuantizeValue(12.4f), 6.25f);
    EXPECT_FLOAT_EQ(align.QuantizeValue(-12.4f), -6.25f);
    auto& cam = rt.CreateObject("cam").AddComponent<Camera>();
    // A camera whose look point (10 m ahead) is (-3.1, 5, 7.0).
    cam.transform().SetPosition({-3.1f, 5, -3.0f});
    RenderContext ctx;
    // x and z of the look point snap to the grid, -3.1 to 0 and 7.0 to 6.25; y comes out at -0.25
    // and does not follow the look point's height of 5.
    align.UpdatePosition(ctx, cam);
    const Vec3 p = go.transform().position();
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.y, -0.25f);
    EXPECT_FLOAT_EQ(p.z, 6.25f);
    cam.cameraType = CameraType::Preview;
    // Had this camera been followed, x would have become 100, which is exactly 16 steps.
    cam.transform().SetPosition({100, 0, 100});
    align.UpdatePosition(ctx, cam);
    EXPECT_FLOAT_EQ(go.transform().position().x, 0.0f) << "preview cameras are ignored";
}
