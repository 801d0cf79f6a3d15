// The sea on a real (software) GL context: drawing, reflection, both wave paths, caustics and the
// sea-bed depth capture, checked on pixels and targets.
#include <cmath>
#include <cstdlib>

#include "GLScene.h"
#include "platform/core/Layers.h"
#include "water/GerstnerWavesJobs.h"
#include "water/PlanarReflections.h"
#include "water/Water.h"
#include "water/WaterContent.h"
#include "water/WaterSystemFeature.h"

using namespace Skerrow;
using Skerrow::Test::GLScene;
using WaterSystem::Water;

namespace {

class WaterScene : public GLScene {
protected:
    void SetUp() override {
        GLScene::SetUp();
        runtime->SetTimeScale(0); // the same wave phase in every frame
        camera->transform().SetPosition({0, 3, -10});
        camera->transform().SetRotation(Quat::Euler(8, 0, 0));
        camera->farClipPlane = 600;
    }
    Water& AddWater(bool vectorArray = false, float amplitude = 0.4f) {
        auto& go = runtime->CreateObject("Water");
        go.SetActive(false);
        go.SetLayer(Layers::NameToLayer("Water"));
        auto surface = WaterSystem::Data::WaterSurfaceData::Load("water/IslandSurfaceData.json");
        surface->_basicWaveSettings.amplitude = amplitude; // calm by default: readable at 96 x 64
        auto& w = go.AddComponent<Water>(surface, std::make_shared<WaterSystem::Data::WaterSettingsData>());
        w.computeOverride = vectorArray;
        go.SetActive(true);
        return w;
    }
    static double MeanDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        double sum = 0;
        for (size_t i = 0; i < a.size(); ++i)
            sum += std::abs(int(a[i]) - int(b[i]));
        return sum / static_cast<double>(a.size());
    }
};

} // namespace

TEST_F(WaterScene, SeaIsDrawnAndReflectsWhatIsAboveIt) {
    AddWater();
    auto& box = Add(Primitives::Box({6, 6, 2}), {0, 4, 14}, {0.95f, 0.05f, 0.05f, 1});
    box.forceHidden = true;
    Frame();
    const auto without = Pixels();
    const Vec3 sea = camera->WorldToScreenPoint({0, 0, 8});
    const auto seaPx = At(without, static_cast<int>(sea.x), static_cast<int>(sea.y));
    EXPECT_GT(seaPx.b, seaPx.r + 20) << "the sea is blue-green, not the black clear colour";
    EXPECT_GT(seaPx.g, 40);
    ASSERT_NE(WaterSystem::PlanarReflections::reflectionCamera(), nullptr);

    box.forceHidden = false;
    Frame();
    const auto with = Pixels();
    if (const char* dir = std::getenv("SKERROW_SAVE_PNG")) {
        WriteRgbaPng(std::string(dir) + "/sea_without.png", kW, kH, without);
        WriteRgbaPng(std::string(dir) + "/sea_with.png", kW, kH, with);
    }
    // The box's mirror image lies below the water line; the planar reflection puts it there.
    const Vec3 mirror = camera->WorldToScreenPoint({0, -2.0f, 14});
    const auto a = At(without, static_cast<int>(mirror.x), static_cast<int>(mirror.y));
    const auto b = At(with, static_cast<int>(mirror.x), static_cast<int>(mirror.y));
    EXPECT_GT(b.r, a.r + 15) << "red reflected in the sea: " << a.r << " -> " << b.r;
    auto tex = std::dynamic_pointer_cast<RenderTexture>(
        ShaderGlobals::Values().GetTexture("_PlanarReflectionTexture"));
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), static_cast<int>(kW * 0.33f));
    EXPECT_EQ(tex->height(), static_cast<int>(kH * 0.33f));
    EXPECT_EQ(tex->format(), RenderTextureFormat::RGB111110Float);
    EXPECT_GE(renderer->lastFrame().cameras, 2) << "the mirror camera rendered";
}

TEST_F(WaterScene, WithoutItsMirrorTheSeaReflectsTheSkyAndTheSceneIsDrawnOnce) {
    Water& water = AddWater();
    Add(Primitives::Box({6, 6, 2}), {0, 4, 14}, {0.95f, 0.05f, 0.05f, 1});
    water.SetMirrorAllowed(false);
    Frame(); // the first frame also captures the sea bed
    Frame();
    EXPECT_EQ(water.reflectionInUse(), WaterSystem::Data::ReflectionType::Cubemap);
    EXPECT_EQ(renderer->lastFrame().cameras, 1) << "no mirror camera";
    const auto sky = Pixels();
    water.SetMirrorAllowed(true);
    Frame();
    EXPECT_EQ(water.reflectionInUse(), WaterSystem::Data::ReflectionType::PlanarReflection);
    EXPECT_EQ(renderer->lastFrame().cameras, 2);
    const Vec3 mirror = camera->WorldToScreenPoint({0, -2.0f, 14});
    const auto a = At(sky, static_cast<int>(mirror.x), static_cast<int>(mirror.y));
    const auto b = At(Pixels(), static_cast<int>(mirror.x), static_cast<int>(mirror.y));
    EXPECT_GT(b.r, a.r + 15) << "the box is mirrored only with the mirror: " << a.r << " -> " << b.r;
}

TEST_F(WaterScene, StructuredBufferAndVectorArrayGiveTheSamePicture) {
    Water& w = AddWater(false);
    ASSERT_TRUE(ShaderGlobals::Keywords().IsEnabled("USE_STRUCTURED_BUFFER"));
    ASSERT_TRUE(ShaderGlobals::Values().GetBuffer("_WaveDataBuffer"));
    Frame();
    const auto buffer = Pixels();
    w.gameObject().SetActive(false);
    w.computeOverride = true;
    w.gameObject().SetActive(true);
    ASSERT_FALSE(ShaderGlobals::Keywords().IsEnabled("USE_STRUCTURED_BUFFER"));
    EXPECT_EQ(ShaderGlobals::Values().GetVectorArray("waveData").size(), 20u);
    Frame();
    const auto array = Pixels();
    EXPECT_LT(MeanDiff(buffer, array), 1.0);
    // And the waves do move the surface: a flat sea looks different.
    ShaderGlobals::Values().SetInt("_WaveCount", 0);
    Frame();
    EXPECT_GT(MeanDiff(array, Pixels()), 1.0);
}

TEST_F(GLScene, CausticsChangeOnlyTheSeaBed) {
    // A sea bed 2 m down on the left, a dry block on the right, no sea surface drawn over them.
    camera->transform().SetPosition({0, 6, -6});
    camera->transform().SetRotation(Quat::Euler(40, 0, 0));
    sun->shadows = LightShadows::None;
    Add(Primitives::Grid(40, 40, 4, 4), {0, -2, 0}, {0.8f, 0.75f, 0.6f, 1}, 10, "Skerrow/Terrain");
    Add(Primitives::Box({3, 2, 3}), {2.5f, 1, 1}, {0.3f, 0.6f, 0.3f, 1});
    const auto token = RenderPipeline::beginCameraRendering.Add([](RenderContext&, Camera& cam) {
        ShaderGlobals::Values().SetMatrix("_InvViewProjection",
                                          (cam.projectionMatrix() * cam.worldToCameraMatrix()).Inverse());
    });
    ShaderGlobals::Values().SetFloat("_WaveHeight", 0.0f);
    Frame();
    const auto plain = Pixels();
    auto feature = std::make_shared<WaterSystem::WaterSystemFeature>();
    feature->causticTexture = WaterSystem::WaterContent::CausticMap(64);
    RenderPipeline::AddFeature(feature);
    Frame();
    const auto lit = Pixels();
    if (const char* dir = std::getenv("SKERROW_SAVE_PNG")) {
        WriteRgbaPng(std::string(dir) + "/caustics_plain.png", kW, kH, plain);
        WriteRgbaPng(std::string(dir) + "/caustics_lit.png", kW, kH, lit);
    }
    RenderPipeline::RemoveFeature(feature.get());
    RenderPipeline::beginCameraRendering.Remove(token);

    int bedChanged = 0, otherChanged = 0, bedPixels = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const auto a = At(plain, x, y), b = At(lit, x, y);
            const bool changed = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 3;
            // Classify by what the plain frame shows: sand-coloured bed, green block, blue sky.
            const bool bed = a.r > a.b + 20 && a.r >= a.g;
            bedPixels += bed;
            if (bed)
                bedChanged += changed;
            else
                otherChanged += changed;
        }
    ASSERT_GT(bedPixels, 200);
    EXPECT_GT(bedChanged, bedPixels / 4) << "caustics light the sea bed";
    EXPECT_EQ(otherChanged, 0) << "and nothing else";
}

TEST_F(WaterScene, SeaBedDepthCaptureLooksStraightDownOverLayer10) {
    Water& w = AddWater();
    Add(Primitives::Grid(200, 200, 2, 2), {0, -5, 0}, {0.8f, 0.7f, 0.5f, 1}, 10, "Skerrow/Terrain");
    Add(Primitives::Box({30, 1, 30}), {60, 2, 0}, {1, 1, 1, 1}, 0); // not on layer 10: not captured
    w.CaptureDepthMap();
    ASSERT_TRUE(w.depthTexture());
    EXPECT_EQ(w.depthTexture()->width(), 1024);
    EXPECT_TRUE(w.depthTexture()->isDepthOnly());
    EXPECT_EQ(ShaderGlobals::Values().GetTexture("_WaterDepthMap"), w.depthTexture());
    const Vec4 params = ShaderGlobals::Values().GetVector("_MirethWater_DepthCamParams");
    EXPECT_FLOAT_EQ(params.x, 4.0f);
    EXPECT_FLOAT_EQ(params.y, 250.0f);
    ASSERT_NE(w.depthCamera(), nullptr);
    EXPECT_FALSE(w.depthCamera()->enabled());
    EXPECT_EQ(w.depthCamera()->targetTexture, nullptr);
    const auto depth = w.depthTexture()->ReadDepth();
    ASSERT_EQ(depth.size(), 1024u * 1024u);
    // 9 m below the camera, over a depth range of 0.01 .. 44 m.
    const float expected = (9.0f - 0.01f) / (44.0f - 0.01f);
    EXPECT_NEAR(depth[512 * 1024 + 512], expected, 0.01f);
    // x = 60 (the white box, not on layer 10) is pixel 512 + 60 / 500 * 1024; only the bed shows there.
    EXPECT_NEAR(depth[512 * 1024 + 512 + 123], expected, 0.01f);
    // Beyond the 200 m bed nothing was drawn: the far value.
    EXPECT_GT(depth[512 * 1024 + 1000], 0.99f);
}

// The sea's first frame, in the first race and in the one after a reload, already shows the sea
// bed it will show a second later: nothing is drawn from a missing or a released depth map.
TEST_F(WaterScene, FirstSeaFrameAlreadyReadsItsOwnSeaBed) {
    runtime->SetTimeScale(1); // the one-second capture must not be what the first frame waits for
    Add(Primitives::Grid(200, 200, 2, 2), {0, -2.5f, 0}, {0.8f, 0.7f, 0.5f, 1}, 10, "Skerrow/Terrain");
    for (const char* race : {"first race", "after a reload"}) {
        SCOPED_TRACE(race);
        Water& w = AddWater();
        runtime->SetTimeScale(0);
        int shown = 0;
        const auto token = Water::firstCompleteFrame.Add([&](Water& which) { shown += &which == &w; });
        Frame();
        EXPECT_TRUE(w.depthCaptured());
        EXPECT_EQ(shown, 1) << "the first complete picture is announced";
        const auto first = Pixels();
        w.CaptureDepthMap();
        Frame();
        const auto settled = Pixels();
        if (const char* dir = std::getenv("SKERROW_SAVE_PNG")) {
            WriteRgbaPng(std::string(dir) + "/seabed_first_" + std::to_string(race[0] == 'f') + ".png", kW,
                         kH, first);
            WriteRgbaPng(std::string(dir) + "/seabed_settled.png", kW, kH, settled);
        }
        EXPECT_LT(MeanDiff(first, settled), 1.0);
        EXPECT_EQ(shown, 1) << "once";
        Water::firstCompleteFrame.Remove(token);
        // The level goes: its sea is switched off and destroyed, the next race brings a new one.
        w.gameObject().SetActive(false);
        EXPECT_FALSE(ShaderGlobals::Values().GetTexture("_WaterDepthMap"));
        runtime->Destroy(w.gameObject());
        runtime->SetTimeScale(1);
        Frame();
    }
}

// Boats float on the sampled sea and are seen on the drawn one: the two must be the same surface.
// The drawn height comes from the depth of the sea as a camera straight above it rendered it; the
// sampled one from the wave sampler at the same points and time, on the race's full waves.
TEST_F(WaterScene, DrawnSeaIsWhereTheSamplerSaysItIs) {
    runtime->SetTimeScale(1);
    for (int i = 0; i < 20; ++i)
        Frame(); // a phase other than zero
    Water& w = AddWater(false, 0.8f);
    constexpr int kN = 32;
    constexpr float kHalf = 10, kTop = 30, kFar = 60;
    const Vec3 centre{3.1f, 0, 4.7f};
    auto& go = runtime->CreateObject("Above");
    go.transform().SetPosition({centre.x, kTop, centre.z});
    go.transform().SetUp(Vec3::Forward());
    Camera& above = go.AddComponent<Camera>();
    above.orthographic = true;
    above.orthographicSize = kHalf;
    above.nearClipPlane = 0.01f;
    above.farClipPlane = kFar;
    above.depth = -10;
    above.cullingMask = 1u << w.gameObject().layer();
    above.targetTexture =
        std::make_shared<RenderTexture>(RenderTextureDescriptor{kN, kN, RenderTextureFormat::Default, 24});
    runtime->SetTimeScale(0);
    Frame();
    const float t = runtime->time();
    const auto depth = above.targetTexture->ReadDepth();
    ASSERT_EQ(depth.size(), size_t(kN * kN));

    std::vector<Vec3> points;
    for (int j = 0; j < kN; ++j)
        for (int i = 0; i < kN; ++i)
            points.push_back({centre.x + ((i + 0.5f) / kN * 2 - 1) * kHalf, 0,
                              centre.z + ((j + 0.5f) / kN * 2 - 1) * kHalf});
    using WaterSystem::GerstnerWavesJobs;
    constexpr int kKey = 987654;
    std::vector<Vec3> heights(points.size());
    GerstnerWavesJobs::UpdateSamplePoints(points, kKey); // registers
    GerstnerWavesJobs::UpdateSamplePoints(points, kKey); // copies
    GerstnerWavesJobs::UpdateHeights(t);
    GerstnerWavesJobs::UpdateSamplePoints(points, kKey); // completes
    GerstnerWavesJobs::GetData(kKey, heights);

    double worst = 0, sum = 0, range = 0, signedSum = 0;
    float lo = 1e9f, hi = -1e9f;
    for (size_t k = 0; k < points.size(); ++k) {
        const float drawn = kTop - (0.01f + depth[k] * (kFar - 0.01f));
        const float sampled = w.waveHeight() + heights[k].y;
        worst = std::max(worst, double(std::fabs(drawn - sampled)));
        sum += std::fabs(drawn - sampled);
        signedSum += drawn - sampled;
        lo = std::min(lo, sampled);
        hi = std::max(hi, sampled);
    }
    range = hi - lo;
    const double mean = sum / double(points.size());
    ASSERT_GT(range, 0.4) << "the waves are up";
    EXPECT_LT(mean, 0.03) << "worst " << worst << " signed " << signedSum / double(points.size());
    EXPECT_LT(worst, 0.1);
}
