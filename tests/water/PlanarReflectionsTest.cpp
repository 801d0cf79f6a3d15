// The planar reflection's arithmetic and its mirror camera, without a graphics device.
#include <gtest/gtest.h>

#include "platform/core/Runtime.h"
#include "platform/render/Render.h"
#include "water/PlanarReflections.h"

using namespace Skerrow;
using WaterSystem::PlanarReflections;
using RM = PlanarReflections::ResolutionMulltiplier;

// The size is screen size times scale times multiplier, cut to an integer and not rounded: 1920 x
// 0.33 = 633.6 gives 633.
TEST(PlanarReflections, TextureSizesTruncateInFloat) {
    Runtime rt;
    auto& cam = rt.CreateObject("cam").AddComponent<Camera>();
    struct Case {
        int w, h;
        float scale;
        RM mult;
        int ew, eh;
    } cases[] = {
        {1920, 1080, 1.0f, RM::Third, 633, 356}, // 633.6 x 356.4
        {1280, 720, 0.8f, RM::Quarter, 256, 144},
        {1280, 720, 1.0f, RM::Full, 1280, 720},
        {1280, 720, 1.0f, static_cast<RM>(9), 640, 360}, // an unknown multiplier counts as a half
    };
    for (const Case& c : cases) {
        Screen::SetSize(c.w, c.h);
        int w = 0, h = 0;
        // The width and height come back through the last two arguments.
        PlanarReflections::ReflectionResolution(cam, c.scale, PlanarReflections::GetScaleValue(c.mult), w, h);
        EXPECT_EQ(w, c.ew) << c.w << " x " << c.scale;
        EXPECT_EQ(h, c.eh);
    }
    // The third is 0.33 and not 1/3, which is why 1920 gives 633 above and not 640.
    EXPECT_FLOAT_EQ(PlanarReflections::GetScaleValue(RM::Third), 0.33f);
    // The screen size is static and outlives the runtime, so later tests need it put back.
    Screen::SetSize(1280, 720);
}

TEST(PlanarReflections, ReflectionMatrixMirrorsInThePlane) {
    // The plane y = 2 (normal up, d = -2): a point at y = 5 goes to y = -1.
    const Mat4 r = PlanarReflections::CalculateReflectionMatrix({0, 1, 0, -2});
    // The point is 5 - 2 = 3 above the plane and moves down by twice that, to -1; x and z lie
    // along the plane and stay.
    const Vec3 p = r.MultiplyPoint3x4({3, 5, -4});
    EXPECT_NEAR(p.x, 3, 1e-5f);
    EXPECT_NEAR(p.y, -1, 1e-5f);
    EXPECT_NEAR(p.z, -4, 1e-5f);
    // The translation in y is -2 * -2 * 1 = 4, so the matrix computes y' = 4 - y.
    EXPECT_FLOAT_EQ(r.At(1, 3), 4.0f); // -2 d b
}

TEST(PlanarReflections, MirrorCameraPositionWithAndWithoutTarget) {
    Runtime rt;
    auto& water = rt.CreateObject("Water");
    auto& pr = water.AddComponent<PlanarReflections>();
    auto& camGo = rt.CreateObject("cam");
    auto& cam = camGo.AddComponent<Camera>();
    camGo.transform().SetPosition({10, 5, -3});
    camGo.transform().SetRotation(Quat::Euler(20, 30, 0));
    // With no target set the position is mirrored in y = 0, so the camera's height 5 becomes -5
    // while x and z stay.
    pr.UpdateReflectionCamera(cam);
    Camera* mirror = PlanarReflections::reflectionCamera();
    ASSERT_NE(mirror, nullptr);
    const Vec3 m = mirror->transform().position();
    EXPECT_NEAR(m.x, 10, 1e-5f);
    EXPECT_NEAR(m.y, -5, 1e-5f);
    EXPECT_NEAR(m.z, -3, 1e-5f);
    // The mirror camera stays disabled because it renders inside another camera's turn, not in one
    // of its own.
    EXPECT_FALSE(mirror->enabled());
    EXPECT_EQ(mirror->depth, 0.0f) << "copied from the real camera";
    auto* data = mirror->gameObject().GetComponent<PipelineCameraData>();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->rendererIndex, 1);
    EXPECT_FALSE(data->renderShadows);
    // Its view sees the world mirrored in y = 0.07 (the plane sits one clip offset above the point).
    const Vec3 above{12, 3, 4};
    // The mirror's view matrix is the real view applied after the reflection, so a point seen by
    // the mirror must land where the real camera sees that point's mirror image: 2 * 0.07 - 3 =
    // -2.86.
    const Vec3 seenMirrored = mirror->worldToCameraMatrix().MultiplyPoint3x4(above);
    const Vec3 reflectionFromReal =
        cam.worldToCameraMatrix().MultiplyPoint3x4({12, -2.86f, 4}); // mirrored in y = 0.07
    EXPECT_NEAR(seenMirrored.x, reflectionFromReal.x, 1e-3f);
    EXPECT_NEAR(seenMirrored.y, reflectionFromReal.y, 1e-3f);
    EXPECT_NEAR(seenMirrored.z, reflectionFromReal.z, 1e-3f);

    auto& targetGo = rt.CreateObject("plane");
    targetGo.transform().SetPosition({0, 2, 0});
    // A target supplies the height of the plane, and m_planeOffset is added to it: 2 + 0.5 = 2.5.
    pr.target = &targetGo;
    pr.m_planeOffset = 0.5f;
    camGo.transform().SetPosition({0, 10, 0});
    pr.UpdateReflectionCamera(cam);
    // Mirroring the camera's height 10 in y = 2.5 gives 2 * 2.5 - 10 = -5.
    EXPECT_NEAR(PlanarReflections::reflectionCamera()->transform().position().y, -5.0f, 1e-5f);

    // Cleanup forgets the camera and destroys it at the end of the frame.
    pr.Cleanup();
    EXPECT_EQ(PlanarReflections::reflectionCamera(), nullptr);
    rt.Frame(1.0f / 60);
    EXPECT_EQ(rt.Find("Planar Reflections"), nullptr);
}

TEST(PlanarReflections, ClipPlaneSitsBelowThePlanePoint) {
    Runtime rt;
    auto& pr = rt.CreateObject("Water").AddComponent<PlanarReflections>();
    auto& cam = rt.CreateObject("cam").AddComponent<Camera>();
    cam.transform().SetPosition({0, 4, 0});
    // At the default offset 0.07 the plane through (0, -0.1, 0) moves up to y = -0.03.
    const Vec4 c = pr.CameraSpacePlane(cam, {0, -0.1f, 0}, Vec3::Up(), 1.0f);
    const Mat4 c2w = cam.cameraToWorldMatrix();
    // The world point (0, -0.03, 5) lies on it.
    const Vec3 v = cam.worldToCameraMatrix().MultiplyPoint3x4({0, -0.03f, 5});
    // The plane is held as a normal in x, y, z and an offset in w, in camera space. The world
    // point must therefore go through the view matrix first; the sum is then its distance term,
    // which is zero on the plane.
    EXPECT_NEAR(c.x * v.x + c.y * v.y + c.z * v.z + c.w, 0.0f, 1e-4f);
    (void)c2w;
}

TEST(PlanarReflections, QualityOverridesAreRestored) {
    RenderSettings::fog = true;
    QualitySettings::lodBias = 2.0f;
    QualitySettings::maximumLODLevel = 0;
    RenderPipeline::settings().minObjectPixels[1] = 2.0f;
    // Created after the globals above have their values, since those are the values Restore has to
    // bring back.
    const PlanarReflections::PlanarReflectionSettingData data;
    data.Set();
    EXPECT_FLOAT_EQ(RenderPipeline::settings().minObjectPixels[1],
                    PlanarReflections::PlanarReflectionSettingData::kMinPixels);
    // A reflection reverses the winding of triangles, so without inverted culling the mirror would
    // drop the faces that should be seen.
    EXPECT_TRUE(Graphics::invertCulling);
    EXPECT_FALSE(RenderSettings::fog);
    EXPECT_EQ(QualitySettings::maximumLODLevel, 1);
    EXPECT_FLOAT_EQ(QualitySettings::lodBias, 1.0f);
    data.Restore();
    EXPECT_FALSE(Graphics::invertCulling);
    EXPECT_TRUE(RenderSettings::fog);
    EXPECT_FLOAT_EQ(QualitySettings::lodBias, 2.0f);
    EXPECT_FLOAT_EQ(RenderPipeline::settings().minObjectPixels[1],
                    2.0f); // the sky probe's captures keep theirs
    // These settings are static and would otherwise carry over into later tests.
    RenderSettings::Reset();
    RenderPipeline::settings() = PipelineSettings{};
    QualitySettings::Reset();
}
