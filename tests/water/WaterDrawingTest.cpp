// What Water and the planar reflection do before each camera, without a graphics device: the
// camera values, the sea meshes around the look point, and which cameras get a reflection.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/Render.h"
#include "water/GerstnerWavesJobs.h"
#include "water/PlanarReflections.h"
#include "water/Water.h"

using namespace Skerrow;
using WaterSystem::PlanarReflections;
using WaterSystem::Water;

TEST(WaterDrawing, SeaMovesInStepsTowardZero) {
    const Vec3 water{0, 0.5f, 0};
    const Vec3 at124 = Water::SeaPosition(water, {12.4f, 3, 0});
    EXPECT_FLOAT_EQ(at124.x, 6.25f);
    EXPECT_FLOAT_EQ(at124.y, 0.25f); // 0.25 below the water object
    const Vec3 atMinus = Water::SeaPosition(water, {-12.4f, 3, -0.1f});
    EXPECT_FLOAT_EQ(atMinus.x, -6.25f);
    EXPECT_FLOAT_EQ(atMinus.z, 0.0f);
    EXPECT_FLOAT_EQ(Water::SeaPosition({100, 0, 0}, {6.25f, 0, 0}).x, 106.25f);
}

TEST(WaterDrawing, BeforeEachCameraTheSeaMeshesAreQueuedForThatCamera) {
    Log::SetQuiet(true);
    WaterSystem::GerstnerWavesJobs::ResetForTests();
    {
        Runtime rt;
        auto resources = std::make_shared<WaterSystem::WaterResources>();
        resources->defaultSeaMaterial = std::make_shared<Material>();
        resources->defaultWaterMeshes = {Primitives::Grid(10, 10, 1, 1), Primitives::Grid(20, 20, 1, 1)};
        GameObject& go = rt.CreateObject("Water");
        go.SetLayer(4);
        go.transform().SetPosition({0, 0.5f, 0});
        go.transform().SetLocalScale({2, 1, 2});
        auto& water =
            go.AddComponent<Water>(std::make_shared<WaterSystem::Data::WaterSurfaceData>(),
                                   std::make_shared<WaterSystem::Data::WaterSettingsData>(), resources);
        auto& cam = rt.CreateObject("cam").AddComponent<Camera>();
        cam.transform().SetPosition({12.4f, 5, -10}); // looks along +z: the look point is (12.4, 5, 0)
        cam.transform().SetRotation(Quat::Euler(0, 0, 15));

        RenderContext ctx;
        water.BeginCameraRendering(ctx, cam);
        const auto& draws = Graphics::queuedDraws();
        ASSERT_EQ(draws.size(), 2u);
        for (const auto& d : draws) {
            EXPECT_EQ(d.camera, &cam);
            EXPECT_EQ(d.layer, 4);
            EXPECT_EQ(d.material, resources->defaultSeaMaterial);
            EXPECT_EQ(d.castShadows, ShadowCastingMode::Off);
            EXPECT_TRUE(d.receiveShadows);
            const Vec3 p = d.matrix.GetPosition();
            EXPECT_FLOAT_EQ(p.x, 6.25f);
            EXPECT_FLOAT_EQ(p.y, 0.25f);
            EXPECT_FLOAT_EQ(p.z, 0.0f);
            EXPECT_FLOAT_EQ(d.matrix.MultiplyVector({1, 0, 0}).x, 2.0f); // the water's scale
        }
        EXPECT_NEAR(ShaderGlobals::Values().GetFloat("_CameraRoll"), 15.0f, 1e-3f);
        const Mat4 inv = ShaderGlobals::Values().GetMatrix("_InvViewProjection");
        const Vec4 back = inv * Vec4(0, 0, 0.5f, 1);
        const Vec3 world = back.xyz() / back.w; // the middle of the view, ahead of the camera
        EXPECT_NEAR(world.x, 12.4f, 1e-2f);
        EXPECT_GT(world.z, -10.0f);

        cam.cameraType = CameraType::Preview;
        rt.Frame(1.0f / 60); // a new frame drops the queue
        water.BeginCameraRendering(ctx, cam);
        EXPECT_TRUE(Graphics::queuedDraws().empty()) << "previews get no sea";
    }
    WaterSystem::GerstnerWavesJobs::ResetForTests();
}

TEST(WaterDrawing, PreviewAndReflectionCamerasNeverTriggerAReflection) {
    Runtime rt;
    auto& pr = rt.CreateObject("Water").AddComponent<PlanarReflections>();
    auto& cam = rt.CreateObject("cam").AddComponent<Camera>();
    RenderContext ctx;
    for (CameraType t : {CameraType::Preview, CameraType::Reflection}) {
        cam.cameraType = t;
        pr.ExecutePlanarReflections(ctx, cam);
        EXPECT_EQ(PlanarReflections::reflectionCamera(), nullptr);
        EXPECT_EQ(pr.reflectionTexture(), nullptr);
    }
    int raised = 0;
    const auto token = PlanarReflections::BeginPlanarReflections.Add([&](RenderContext&, Camera& mirror) {
        ++raised;
        EXPECT_EQ(&mirror, PlanarReflections::reflectionCamera());
        EXPECT_TRUE(Graphics::invertCulling) << "the mirror flips the winding";
        EXPECT_FALSE(RenderSettings::fog);
    });
    RenderSettings::fog = true;
    cam.cameraType = CameraType::Game;
    pr.ExecutePlanarReflections(ctx, cam);
    PlanarReflections::BeginPlanarReflections.Remove(token);
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(Graphics::invertCulling);
    EXPECT_TRUE(RenderSettings::fog);
    ASSERT_NE(pr.reflectionTexture(), nullptr);
    EXPECT_EQ(ShaderGlobals::Values().GetTexture("_PlanarReflectionTexture"), pr.reflectionTexture());
    EXPECT_EQ(PlanarReflections::reflectionCamera()->targetTexture, pr.reflectionTexture());
    // The texture keeps the size of its first camera.
    const int w = pr.reflectionTexture()->width();
    Screen::SetSize(640, 360);
    pr.ExecutePlanarReflections(ctx, cam);
    EXPECT_EQ(pr.reflectionTexture()->width(), w);
    Screen::SetSize(1280, 720);
    pr.Cleanup();
    RenderSettings::Reset();
}

TEST(WaterDrawing, DepthCaptureOneSecondAfterInitAndFragmentWaveNormals) {
    Log::SetQuiet(true);
    WaterSystem::GerstnerWavesJobs::ResetForTests();
    {
        Runtime rt;
        GameObject& go = rt.CreateObject("Water");
        auto& renderer = go.AddComponent<MeshRenderer>();
        renderer.SetSharedMaterial(std::make_shared<Material>());
        auto& water = go.AddComponent<Water>(std::make_shared<WaterSystem::Data::WaterSurfaceData>(),
                                             std::make_shared<WaterSystem::Data::WaterSettingsData>(),
                                             std::make_shared<WaterSystem::WaterResources>());
        for (int i = 0; i < 50; ++i)
            rt.Frame(1.0f / 60); // 0.83 s
        EXPECT_EQ(water.depthTexture(), nullptr);
        for (int i = 0; i < 20; ++i)
            rt.Frame(1.0f / 60);
        ASSERT_NE(water.depthTexture(), nullptr) << "captured one second after Init";
        EXPECT_EQ(ShaderGlobals::Values().GetTexture("_WaterDepthMap"), water.depthTexture());
        EXPECT_EQ(water.depthCamera()->cullingMask, 1u << 10);
        EXPECT_TRUE(water.depthCamera()->orthographic);
        EXPECT_FLOAT_EQ(water.depthCamera()->farClipPlane, 44.0f);

        water.FragWaveNormals(true);
        EXPECT_TRUE(renderer.sharedMaterial()->IsKeywordEnabled("GERSTNER_WAVES"));
        water.FragWaveNormals(false);
        EXPECT_FALSE(renderer.sharedMaterial()->IsKeywordEnabled("GERSTNER_WAVES"));

        go.SetActive(false); // Cleanup: the capture's camera and texture go
        EXPECT_EQ(water.depthTexture(), nullptr);
        EXPECT_EQ(water.depthCamera(), nullptr);
    }
    WaterSystem::GerstnerWavesJobs::ResetForTests();
}
