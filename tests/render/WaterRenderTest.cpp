// The sea on a real (software) GL context: drawing, reflection, both wave paths, caustics and the
// sea-bed depth capture, checked on pixels and targets.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "GLScene.h"
#include "platform/core/Layers.h"
#include "scenery/IslandLevel.h"
#include "water/GerstnerWavesJobs.h"
#include "water/PlanarReflections.h"
#include "water/Water.h"
#include "water/WaterContent.h"
#include "water/WaterSystemFeature.h"

using namespace Skerrow;
using Skerrow::Test::EdgeRow;
using Skerrow::Test::FitEdge;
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
    // `waves`, when given, is a hand-made set used in place of the generated one.
    Water& AddWater(bool vectorArray = false, float amplitude = 0.4f,
                    std::vector<WaterSystem::Data::Wave> waves = {}) {
        auto& go = runtime->CreateObject("Water");
        go.SetActive(false);
        go.SetLayer(Layers::NameToLayer("Water"));
        auto surface = WaterSystem::Data::WaterSurfaceData::Load("water/IslandSurfaceData.json");
        surface->_basicWaveSettings.amplitude = amplitude; // calm by default: readable at 96 x 64
        if (!waves.empty()) {
            surface->_customWaves = true;
            surface->_waves = std::move(waves);
        }
        auto& w = go.AddComponent<Water>(surface, std::make_shared<WaterSystem::Data::WaterSettingsData>());
        w.computeOverride = vectorArray;
        go.SetActive(true);
        return w;
    }
    // The camera 20 m straight above the origin, into a small target of its own.
    static constexpr int kTopW = 160, kTopH = 90;
    std::shared_ptr<RenderTexture> LookDownFrom20m() {
        auto target = std::make_shared<RenderTexture>(kTopW, kTopH, 24);
        camera->targetTexture = target;
        camera->transform().SetPosition({0, 20, 0});
        camera->transform().SetRotation(Quat::Euler(90, 0, 0));
        return target;
    }
    // From straight above, over a 20 m square near the look point: the drawn sea's depth against
    // the wave sampler's heights, at each sea density.
    void ExpectTheDrawnSeaOnTheSampledOne(Water& w, std::initializer_list<float> densities) {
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
        above.targetTexture = std::make_shared<RenderTexture>(
            RenderTextureDescriptor{kN, kN, RenderTextureFormat::Default, 24});
        runtime->SetTimeScale(0);
        for (float density : densities) {
            SCOPED_TRACE(density);
            w.resources->defaultWaterMeshes = WaterSystem::WaterContent::SeaMeshes(density);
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
    Water& water = AddWater();
    auto feature = std::make_shared<WaterSystem::WaterSystemFeature>(); // its effects pass copies the mirror
    feature->caustics = false;
    RenderPipeline::AddFeature(feature);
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
    // The sea read the copy made with the effects map's, not the mirror drawn this frame (which
    // would have made it wait for everything before it to be rasterised).
    const auto* planar = water.gameObject().GetComponent<WaterSystem::PlanarReflections>();
    ASSERT_NE(planar, nullptr);
    EXPECT_NE(tex, planar->reflectionTexture());
    RenderPipeline::RemoveFeature(feature.get());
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

// The lower qualities' seas (no mirror, shaded with less) are builds of their own of the sea's
// shader: each must build, be drawn, and look like the sea shaded in full (here from 20 m up, away
// from the sun's glitter and with nothing to cast a shadow, where they differ only by rounding).
TEST_F(WaterScene, TheSeaShadedWithLessIsDrawnAndLooksLikeTheFullOne) {
    constexpr int W = kTopW, H = kTopH;
    auto target = LookDownFrom20m();
    sun->transform().SetRotation(Quat::Euler(60, 30, 0));
    Water& water = AddWater();
    water.SetMirrorAllowed(false);
    auto shot = [&](bool shadows, bool fine) {
        water.SetShading(shadows, fine);
        EXPECT_EQ(ShaderGlobals::Keywords().IsEnabled("_WATER_UNSHADOWED"), !shadows);
        EXPECT_EQ(ShaderGlobals::Keywords().IsEnabled("_WATER_SIMPLE"), !fine);
        Frame();
        Frame();
        return target->ReadPixels();
    };
    const auto full = shot(true, true);
    for (const auto& [shadows, fine] : {std::pair{false, true}, {false, false}}) {
        SCOPED_TRACE(testing::Message() << "shadows " << shadows << ", fine " << fine);
        const auto less = shot(shadows, fine);
        if (const char* dir = std::getenv("SKERROW_SAVE_PNG"))
            WriteRgbaPng(std::string(dir) + "/sea_shaded_" + std::to_string(shadows) + std::to_string(fine) +
                             ".png",
                         W, H, less);
        for (const auto& [x, y] : {std::pair{10, 10}, {W / 2, H / 2}, {W - 10, H - 10}}) {
            const auto sea = At(less, x, y, W);
            EXPECT_GT(sea.b, sea.r + 20) << "the sea is drawn, blue-green, at " << x << "," << y;
        }
        EXPECT_LT(MeanDiff(full, less), 1.5);
    }
    // A sea set up again keeps the level's choice.
    water.gameObject().SetActive(false);
    water.gameObject().SetActive(true);
    EXPECT_TRUE(ShaderGlobals::Keywords().IsEnabled("_WATER_UNSHADOWED"));
    EXPECT_TRUE(ShaderGlobals::Keywords().IsEnabled("_WATER_SIMPLE"));
    water.SetShading(true, true);
}

// What the effects pass draws (here a square patch asking for full foam) reaches the sea in the
// same frame, through the copy the sea reads; with nothing drawn, the cleared map is neutral and
// the sea looks as it does without the pass.
TEST_F(WaterScene, TheSeaShowsFoamWhereTheEffectsPassAsksForItInTheSameFrame) {
    AddWater();
    auto foamShader = Shader::FromSource(
        "//! shader Test/FoamPatch\n"
        "//! queue Transparent\n"
        "uniform mat4 _ObjectToWorld;\n"
        "uniform mat4 _MatrixVP;\n"
        "//! pass WaterFX\n"
        "//! zwrite off\n"
        "//! ztest always\n"
        "//! cull off\n"
        "#ifdef VERTEX\n"
        "layout(location = 0) in vec3 a_Position;\n"
        "void main() { gl_Position = _MatrixVP * (_ObjectToWorld * vec4(a_Position, 1.0)); }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "out vec4 o_Color;\n"
        "void main() { o_Color = vec4(1.0, 0.5, 0.5, 0.5); }\n"
        "#endif\n",
        "foam_patch.glsl");
    ASSERT_TRUE(foamShader);
    auto& patch = Add(Primitives::Grid(6, 6, 1, 1), {0, 0, 12}, {1, 1, 1, 1});
    patch.SetSharedMaterial(std::make_shared<Material>(foamShader));
    patch.forceHidden = true;
    Frame(); // the first frame also captures the sea bed
    Frame();
    const auto plain = Pixels();
    auto feature = std::make_shared<WaterSystem::WaterSystemFeature>();
    feature->caustics = false;
    RenderPipeline::AddFeature(feature);
    Frame();
    const auto cleared = Pixels();
    patch.forceHidden = false;
    Frame();
    const auto foam = Pixels();
    RenderPipeline::RemoveFeature(feature.get());
    EXPECT_LT(MeanDiff(plain, cleared), 0.5) << "an empty effects map changes nothing";
    const Vec3 p = camera->WorldToScreenPoint({0, 0, 12});
    const auto a = At(cleared, static_cast<int>(p.x), static_cast<int>(p.y));
    const auto b = At(foam, static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_GT(b.r, a.r + 60) << "foam on the sea under the patch: " << int(a.r) << " -> " << int(b.r);
}

// Caustics are light the waves gather on the sea bed: bright, moving filaments over a floor only
// a little dimmer, about as bright on average as the bed without them, softer and fainter deeper
// down, and nothing above the water changes. (An earlier version asked only that most of the
// bed's pixels change; a high-contrast net of dark cells and thin lines passed that and read as
// cracked dry mud, so the pattern's range and balance are what is checked now.) The bed's own
// shader draws them; the sea is there (its values place the surface) but left out of the camera's
// view, and the camera's depth is never copied for them.
TEST_F(WaterScene, CausticsPlayOverTheSeaBedOnlyAndFadeWithDepth) {
    runtime->SetTimeScale(1); // the pattern drifts with time
    sun->shadows = LightShadows::None;
    Water& water = AddWater();
    camera->cullingMask &= ~(1u << static_cast<unsigned>(Layers::NameToLayer("Water")));
    auto& bed =
        Add(Primitives::Grid(40, 40, 4, 4), {0, -2, 0}, {0.8f, 0.75f, 0.6f, 1}, 10, "Skerrow/Terrain");
    Add(Primitives::Box({3, 2, 3}), {2.5f, 1, 1}, {0.3f, 0.6f, 0.3f, 1});
    auto feature = std::make_shared<WaterSystem::WaterSystemFeature>();
    feature->causticTexture = WaterSystem::WaterContent::CausticMap(128);
    auto luma = [](const Skerrow::Test::Pixel& p) { return 0.3f * p.r + 0.59f * p.g + 0.11f * p.b; };

    struct Seen {
        float mean = 0, low = 0, high = 0, spread = 0, moved = 0;
        float farSpread = 0; // of the bed's farther half on screen
        int bedPixels = 0, otherChanged = 0;
    };
    // The bed `depth` metres down, seen from 6 m above the water: without caustics, with, and 2 s
    // later.
    auto look = [&](float depth) {
        bed.transform().SetPosition({0, -depth, 0});
        water.CaptureDepthMap();
        camera->transform().SetPosition({0, 6, -6});
        camera->transform().SetRotation(Quat::Euler(depth > 5 ? 55.0f : 40.0f, 0, 0));
        RenderPipeline::RemoveFeature(feature.get());
        Frame();
        const auto plain = Pixels();
        RenderPipeline::AddFeature(feature);
        ShaderGlobals::Values().Remove(PropertyToID("_CameraDepthTexture"));
        Frame();
        const auto lit = Pixels();
        EXPECT_EQ(ShaderGlobals::Values().GetTexture("_CameraDepthTexture"), nullptr)
            << "caustics made the frame copy (and wait for) the camera's depth";
        for (int i = 0; i < 120; ++i)
            Frame();
        const auto later = Pixels();
        RenderPipeline::RemoveFeature(feature.get());
        if (const char* dir = std::getenv("SKERROW_SAVE_PNG")) {
            const std::string d = std::to_string(static_cast<int>(depth));
            WriteRgbaPng(std::string(dir) + "/caustics_plain_" + d + ".png", kW, kH, plain);
            WriteRgbaPng(std::string(dir) + "/caustics_lit_" + d + ".png", kW, kH, lit);
        }
        Seen s;
        std::vector<float> ratios;
        double moved = 0, farSum = 0, farSq = 0, farCount = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const auto a = At(plain, x, y), b = At(lit, x, y), c = At(later, x, y);
                // Classify by what the plain frame shows: sand-coloured bed, green block, blue sky.
                if (a.r > a.b + 20 && a.r >= a.g) {
                    ratios.push_back(luma(b) / std::max(luma(a), 1.0f));
                    moved += std::abs(luma(c) - luma(b));
                    if (y >= kH / 2) {
                        farSum += ratios.back();
                        farSq += ratios.back() * ratios.back();
                        ++farCount;
                    }
                } else {
                    s.otherChanged += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 3;
                }
            }
        s.bedPixels = static_cast<int>(ratios.size());
        if (ratios.empty()) return s;
        double sum = 0, sq = 0;
        for (float r : ratios) {
            sum += r;
            sq += r * r;
        }
        s.mean = static_cast<float>(sum / ratios.size());
        s.spread = static_cast<float>(std::sqrt(std::max(0.0, sq / ratios.size() - s.mean * s.mean)));
        std::sort(ratios.begin(), ratios.end());
        s.low = ratios[ratios.size() / 20];
        s.high = ratios[ratios.size() * 19 / 20];
        s.moved = static_cast<float>(moved / ratios.size());
        if (farCount > 0) {
            const double m = farSum / farCount;
            s.farSpread = static_cast<float>(std::sqrt(std::max(0.0, farSq / farCount - m * m)));
        }
        std::printf("caustics %.0f m down: brightness x%.3f on average, %.2f .. %.2f (5-95 %%), spread %.3f, "
                    "moved %.1f levels, farther half's spread %.3f\n",
                    depth, s.mean, s.low, s.high, s.spread, s.moved, s.farSpread);
        return s;
    };
    const Seen shallow = look(2), deep = look(12);

    ASSERT_GT(shallow.bedPixels, 200);
    ASSERT_GT(deep.bedPixels, 200);
    EXPECT_GT(shallow.high, 1.15f) << "bright filaments";
    EXPECT_GT(shallow.low, 0.75f) << "no dark cracks between them";
    EXPECT_NEAR(shallow.mean, 1.0f, 0.1f) << "the bed is about as bright as without caustics";
    EXPECT_GT(shallow.spread, 0.05f) << "a pattern shows";
    // Where the view ray would go on past the bed's far edge (deep water) it still meets the bed.
    EXPECT_GT(shallow.farSpread, shallow.spread * 0.3f) << "over the whole shallow bed";
    EXPECT_GT(shallow.moved, 1.0f) << "and it moves";
    EXPECT_LT(deep.spread, shallow.spread * 0.5f) << "deeper down it is fainter";
    EXPECT_EQ(shallow.otherChanged + deep.otherChanged, 0) << "nothing above the water changes";
}

// The island's ground wholly under the sea bed's top draws with a lighter variant of the ground's
// shader (no grass, rock faces or beach worked out), and what lies as deep as the deep bed's top
// with a lighter one still (no caustics either): at those depths each must look exactly like the
// full one, with caustics on, seen close by (where the ground's close detail shows) and further
// off. Nearer the surface the deep one differs (the caustics), so the check can see a difference.
TEST_F(WaterScene, ADeepBedLooksTheSameWithTheLighterMaterialOfDeepTiles) {
    AddWater();
    camera->cullingMask &= ~(1u << static_cast<unsigned>(Layers::NameToLayer("Water")));
    auto& bed =
        Add(Primitives::Grid(240, 240, 24, 24), {0, 0, 0}, {0.8f, 0.75f, 0.6f, 1}, 10, "Skerrow/Terrain");
    auto feature = std::make_shared<WaterSystem::WaterSystemFeature>();
    feature->causticTexture = WaterSystem::WaterContent::CausticMap(128);
    RenderPipeline::AddFeature(feature);
    const std::shared_ptr<Material> material = bed.material();
    auto maxDiff = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int m = 0;
        for (size_t i = 0; i < a.size(); ++i)
            m = std::max(m, std::abs(int(a[i]) - int(b[i])));
        return m;
    };
    struct Case {
        const char* keyword;
        float top, pitch;
        bool same;
    } cases[] = {{"_DEEP_BED", IslandLevel::kDeepBedTop, 70, true},
                 {"_DEEP_BED", IslandLevel::kDeepBedTop, 25, true},
                 {"_DEEP_BED", IslandLevel::kDeepBedTop - 10, 40, true},
                 {"_DEEP_BED", -3, 60, false},
                 {"_SEA_BED", IslandLevel::kSeaBedTop, 70, true},
                 {"_SEA_BED", IslandLevel::kSeaBedTop, 25, true},
                 {"_SEA_BED", -3, 60, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keyword) + ": bed at " + std::to_string(c.top) + " m, looking down " +
                     std::to_string(c.pitch));
        bed.transform().SetPosition({0, c.top, 0});
        camera->transform().SetPosition({0, 4, -8});
        camera->transform().SetRotation(Quat::Euler(c.pitch, 0, 0));
        material->DisableKeyword(c.keyword);
        Frame();
        const auto full = Pixels();
        material->EnableKeyword(c.keyword);
        Frame();
        const auto lighter = Pixels();
        material->DisableKeyword(c.keyword);
        if (c.same)
            EXPECT_LE(maxDiff(full, lighter), 2);
        else
            EXPECT_GT(MeanDiff(full, lighter), 1.0) << "caustics in the shallows";
    }
    RenderPipeline::RemoveFeature(feature.get());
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
// Shallow water lets the sand through, deep water hides it: from 20 m up, over a bed 1.5 m down
// on the left half and 30 m down on the right.
TEST_F(WaterScene, TheBedShowsThroughShallowWaterOnly) {
    constexpr int W = kTopW, H = kTopH;
    auto target = LookDownFrom20m();
    const ColorRGBA sand{0.9f, 0.75f, 0.5f, 1};
    Add(Primitives::Grid(100, 100, 2, 2), {-50, -1.5f, 0}, sand, 10, "Skerrow/Terrain");
    Add(Primitives::Grid(100, 100, 2, 2), {50, -30, 0}, sand, 10, "Skerrow/Terrain");
    AddWater(false, 0.0f);
    Frame();
    Frame();
    const auto px = target->ReadPixels();
    if (const char* dir = std::getenv("SKERROW_SAVE_PNG"))
        WriteRgbaPng(std::string(dir) + "/sea_bed.png", W, H, px);
    auto redness = [&](int x0, int x1) {
        double sum = 0;
        for (int y = 10; y < H - 10; ++y)
            for (int x = x0; x < x1; ++x) {
                const auto p = At(px, x, y, W);
                sum += static_cast<double>(p.r) - static_cast<double>(p.b);
            }
        return sum / ((H - 20) * (x1 - x0));
    };
    const double shallow = redness(10, W / 2 - 10), deep = redness(W / 2 + 10, W - 10);
    EXPECT_GT(shallow, 50) << "the sand shows through shallow water (deep " << deep << ")";
    EXPECT_LT(deep, 0) << "the deep sea is blue (shallow " << shallow << ")";
}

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
// At every quality's sea density (the sea mesh is coarser at Low): the drawn surface round the
// look point, where the boats race, is the one the boats float on. (At Low's half density it was
// not: its cells cut across the crests and troughs, and boats looked sunk in the troughs.)
TEST_F(WaterScene, DrawnSeaIsWhereTheSamplerSaysItIs) {
    runtime->SetTimeScale(1);
    for (int i = 0; i < 20; ++i)
        Frame(); // a phase other than zero
    ExpectTheDrawnSeaOnTheSampledOne(AddWater(false, 0.8f), {1.0f, 0.75f, 0.5f});
}

// A radial wave (its direction turns across the square; its origin lies off it) and waves that
// add nothing (no amplitude, no length) in a hand-made set: the sea still lies on the sampled one.
TEST_F(WaterScene, AHandMadeSetWithARadialWaveIsDrawnWhereTheSamplerSaysItIs) {
    using WaterSystem::Data::Wave;
    runtime->SetTimeScale(1);
    for (int i = 0; i < 20; ++i)
        Frame();
    ExpectTheDrawnSeaOnTheSampledOne(
        AddWater(false, 0.8f,
                 {Wave(0.6f, 30, 14, {0, 0}, false), Wave(0, 80, 10, {0, 0}, false),
                  Wave(0.5f, 0, 11, {-12, 9}, true), Wave(0.4f, -50, 0, {0, 0}, false),
                  Wave(0.3f, 120, 7, {0, 0}, false)}),
        {1.0f, 0.5f});
}

// The mirror is drawn at a third of the camera's size and stretched over the sea. Stretched
// unfiltered, a slanted edge in it is a staircase: sharp (under two pixels from a quarter to three
// quarters of the way across) and stepping sideways by most of a pixel every few rows. Filtered,
// what is left of the steps is small beside the edge's softness. Measured on the reflection of a
// slanted red board over a calm, unruffled sea at 320 x 180 (before the filter the ratio below
// was 0.43, after it 0.10).
TEST_F(WaterScene, ReflectedEdgesStayStraightAtTheMirrorsReducedSize) {
    constexpr int W = 320, H = 180;
    auto target = std::make_shared<RenderTexture>(W, H, 24);
    camera->targetTexture = target;
    camera->transform().SetPosition({0, 2, -10});
    camera->transform().SetRotation(Quat::Euler(6, 0, 0));
    Water& w = AddWater(false, 0.0f);
    ASSERT_TRUE(w.resources && w.resources->defaultSeaMaterial);
    w.resources->defaultSeaMaterial->SetFloat("_BumpScale", 0.0f);
    w.resources->defaultSeaMaterial->SetFloat("_Distortion", 0.0f);
    sun->shadows = LightShadows::None;
    auto& post = Add(Primitives::Box({2.0f, 14, 0.05f}), {0, 6, 16}, {0.95f, 0.05f, 0.05f, 1});
    post.transform().SetRotation(Quat::Euler(0, 0, 24));
    Frame();
    Frame();
    const auto px = target->ReadPixels();
    if (const char* dir = std::getenv("SKERROW_SAVE_PNG"))
        WriteRgbaPng(std::string(dir) + "/mirror_edge.png", W, H, px);
    auto red = [&](int x, int y) {
        const auto p = At(px, x, y, W);
        return static_cast<float>(p.r) - static_cast<float>(p.b);
    };
    // The horizon's row: below it only the reflection shows the post.
    const int horizon = static_cast<int>(camera->WorldToScreenPoint({0, 0, 400}).y);
    ASSERT_GT(horizon, 40);
    // On each row under the horizon: where the reflection's left edge crosses a quarter, half and
    // three quarters of the way from the sea to the post's reflected red, to a fraction of a pixel.
    std::vector<EdgeRow> edge;
    for (int y = horizon - 8; y > horizon - 60 && y > 2; --y) {
        float lo = 1e9f, hi = -1e9f;
        for (int x = 0; x < W; ++x) {
            lo = std::min(lo, red(x, y));
            hi = std::max(hi, red(x, y));
        }
        if (hi - lo < 40) continue; // no post on this row
        float at[3] = {-1, -1, -1};
        const float share[3] = {0.25f, 0.5f, 0.75f};
        for (int k = 0; k < 3; ++k) {
            const float level = lo + (hi - lo) * share[k];
            for (int x = 1; x < W && at[k] < 0; ++x)
                if (red(x - 1, y) < level && red(x, y) >= level)
                    at[k] = static_cast<float>(x - 1) + (level - red(x - 1, y)) / (red(x, y) - red(x - 1, y));
        }
        if (at[0] >= 0 && at[1] >= 0 && at[2] >= 0)
            edge.push_back({static_cast<float>(y), at[0], at[1], at[2]});
    }
    ASSERT_GE(edge.size(), 20u) << "the post's reflection is on screen";
    // A straight line through the half-way crossings; how far they stray from it, against how
    // soft the edge is: steps much smaller than the edge's own blur do not read as steps.
    const auto [slope, width, rms] = FitEdge(edge);
    std::printf("reflected edge: %zu rows, slope %.2f px/row, %.2f px wide, off the line by %.2f px rms\n",
                edge.size(), slope, width, rms);
    EXPECT_GT(std::abs(slope), 0.2) << "the edge is slanted, so a staircase would show";
    EXPECT_LT(rms / width, 0.15) << "the edge steps sideways by " << rms << " px but is only " << width
                                 << " px soft";
}
