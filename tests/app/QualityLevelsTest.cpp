// Quality levels: names, the stored level, and what a level changes in the renderer.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <gtest/gtest.h>

#include "support/TempDir.h"

#include "app/CommandLine.h"
#include "app/QualityLevels.h"
#include "platform/core/Prefs.h"
#include "platform/core/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/PostProcess.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Managers.h"
#include "platform/scene/Resources.h"
#include "scenery/TerrainDetail.h"

using namespace Skerrow;
using namespace Skerrow::App;

TEST(QualityLevels, NamesOnTheCommandLineAndStoredValues) {
    EXPECT_EQ(QualityIndexByName("low"), 0);
    EXPECT_EQ(QualityIndexByName("Medium"), 1);
    EXPECT_EQ(QualityIndexByName("HIGH"), 2);
    EXPECT_EQ(QualityIndexByName("ultra"), std::nullopt);
    EXPECT_EQ(QualityIndexByName(""), std::nullopt);
    EXPECT_EQ(ParseCommandLine({"--quality", "medium"}).options.quality, 1);
    EXPECT_EQ(ParseCommandLine({"--quality=ultra"}).error,
              "--quality needs low, medium or high, not 'ultra'");
    EXPECT_EQ(ParseCommandLine({}).options.quality, -1);

    const auto dir = Testing::TempDir("quality-prefs");
    Prefs prefs(dir / "prefs.json");
    EXPECT_EQ(StoredQualityLevel(prefs), kDefaultQualityLevel); // nothing stored, no device
    // With nothing stored the game starts Low when the CPU draws the frames.
    for (const auto& [renderer, software] : {std::pair{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
                                             {"softpipe", true},
                                             {"AMD Radeon RX 6600 (radeonsi, navi23)", false},
                                             {"", false}}) {
        DeviceInfo info;
        info.renderer = renderer;
        EXPECT_EQ(info.software(), software) << renderer;
    }
    for (const auto& [stored, level] : {std::pair{0, 0}, {2, 2}, {3, 2}, {-1, 2}}) {
        prefs.SetInt(kQualityLevelPref, stored);
        EXPECT_EQ(StoredQualityLevel(prefs), level) << stored;
    }
    // Each step down costs less on every count.
    const auto& q = QualityLevels();
    for (size_t i = 1; i < q.size(); ++i) {
        EXPECT_LE(q[i - 1].shadowMapSize, q[i].shadowMapSize);
        EXPECT_GE(q[i - 1].reflectionDivisor, q[i].reflectionDivisor);
        EXPECT_LT(q[i - 1].renderScale, q[i].renderScale);
        EXPECT_LT(q[i - 1].seaDensity, q[i].seaDensity);
        EXPECT_LT(q[i - 1].lodBias, q[i].lodBias);
        EXPECT_LT(q[i - 1].shadowDistance, q[i].shadowDistance);
        // A pass a lower level draws, every higher level draws too.
        EXPECT_LE(q[i - 1].mirror, q[i].mirror);
        EXPECT_LE(q[i - 1].caustics, q[i].caustics);
        EXPECT_LE(q[i - 1].hdr, q[i].hdr);
        EXPECT_LE(q[i - 1].sunShadows, q[i].sunShadows);
        EXPECT_LE(q[i - 1].seaShadows, q[i].seaShadows);
        EXPECT_LE(q[i - 1].seaFineShading, q[i].seaFineShading);
    }
}

// Bloom picks out what is brighter than white: over an 8-bit scene, where nothing is, it would
// cost its passes and a read per window pixel for a faint glow round white paint. A level's
// post profile blooms only if the level draws a floating-point scene.
TEST(QualityLevels, OnlyALevelWithAFloatingPointSceneBlooms) {
    const auto& q = QualityLevels();
    for (size_t i = 0; i < q.size(); ++i) {
        std::string name = q[i].name, error;
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        const auto profile = PostProfile::Load(Resources::ContentDir() / "post" / (name + ".json"), &error);
        ASSERT_TRUE(profile) << error;
        if (profile->bloom.active) {
            EXPECT_TRUE(q[i].hdr) << name << " blooms an 8-bit scene";
        }
    }
    EXPECT_TRUE(q.back().hdr) << "the top level keeps the bright glints for its bloom";
}

TEST(QualityLevels, ASmallWindowRendersAtLeastItsMinimumLines) {
    struct Case {
        float level, cap;
        int height;
        float scale;
    };
    for (const Case& c : {Case{0.55f, 1.0f, 720, 0.55f},      // a level's share where lines are spare
                          Case{0.55f, 1.0f, 480, 0.75f},      // 360 of 480 lines
                          Case{0.55f, 1.0f, 360, 1.0f},       // a phone-sized window: full size
                          Case{0.55f, 1.0f, 200, 1.0f},       // never above the window itself
                          Case{0.9f, 0.5f, 2160, 0.45f},      // under the application's cap
                          Case{0.55f, 0.25f, 2160, 1.0f / 6}, // 360 of the cap's 540 lines
                          Case{0.55f, 1.0f, 0, 0.55f}}) {     // no window yet
        EXPECT_NEAR(QualityRenderScale(c.level, c.cap, c.height), c.scale, 1e-5f)
            << c.level << " " << c.cap << " " << c.height;
    }
}

TEST(QualityLevels, TheManagerFollowsTheStoredLevelAndScalesTheGameCameras) {
    const auto dir = Testing::TempDir("quality-manager");
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    DeviceConfig c;
    c.offscreen = true;
    c.width = 320; // tall enough that each level's own share of the window applies
    c.height = 720;
    auto device = GraphicsDevice::Create(c);
    RenderPipeline::settings() = PipelineSettings{};
    {
        Runtime rt;
        rt.System<RenderSystem>();
        rt.System<Prefs>().SetInt(kQualityLevelPref, 1);
        QualityManager::RegisterTemplate(rt);
        rt.System<Managers>().Register(QualityManager::kTemplateAddress);
        ASSERT_TRUE(rt.System<Managers>().CreateAll());
        rt.CreateObject("Camera").AddComponent<Camera>();
        rt.Frame(1.0f / 60.0f);
        EXPECT_EQ(QualitySettings::qualityLevel, 1);
        EXPECT_EQ(RenderPipeline::settings().mainLightShadowmapResolution, QualityLevels()[1].shadowMapSize);
        EXPECT_FLOAT_EQ(RenderPipeline::settings().renderScale, QualityLevels()[1].renderScale);

        // The settings panel stores a new level: the next frame renders with it.
        rt.System<Prefs>().SetInt(kQualityLevelPref, 0);
        rt.Frame(1.0f / 60.0f);
        rt.Frame(1.0f / 60.0f);
        EXPECT_EQ(QualitySettings::qualityLevel, 0);
        EXPECT_EQ(RenderPipeline::settings().mainLightShadowmapResolution, QualityLevels()[0].shadowMapSize);
        EXPECT_FLOAT_EQ(RenderPipeline::settings().renderScale, QualityLevels()[0].renderScale);
        EXPECT_FLOAT_EQ(QualitySettings::lodBias, QualityLevels()[0].lodBias);
        EXPECT_FLOAT_EQ(RenderPipeline::settings().shadowDistance, QualityLevels()[0].shadowDistance);
        EXPECT_EQ(RenderPipeline::settings().supportsHDR, QualityLevels()[0].hdr);
        EXPECT_EQ(TerrainDetail::castShadows, QualityLevels()[0].terrainShadows);
        EXPECT_EQ(RenderPipeline::settings().supportsMainLightShadows, QualityLevels()[0].sunShadows);

        // A level set in code is stored for the next run.
        rt.System<Managers>().Get<QualityManager>()->SetLevel(2);
        EXPECT_EQ(Prefs(dir / "skerrow" / "prefs.json").GetInt(kQualityLevelPref, -1), 2);
        EXPECT_EQ(TerrainDetail::castShadows, QualityLevels()[2].terrainShadows);
        EXPECT_EQ(RenderPipeline::settings().supportsMainLightShadows, QualityLevels()[2].sunShadows);
        rt.Quit();
    }
    RenderPipeline::settings() = PipelineSettings{};
    QualitySettings::Reset();
    TerrainDetail::castShadows = true;
    unsetenv("XDG_CONFIG_HOME");
}
