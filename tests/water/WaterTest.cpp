#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "water/GerstnerWavesJobs.h"
#include "water/Water.h"

using namespace Skerrow;
using WaterSystem::GerstnerWavesJobs;
using WaterSystem::PlanarReflections;
using WaterSystem::Water;
using WaterSystem::Data::ReflectionType;
using WaterSystem::Data::WaterSettingsData;
using WaterSystem::Data::WaterSurfaceData;
using WaterSystem::Data::Wave;

namespace {

class WaterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        Log::Clear();
        GerstnerWavesJobs::ResetForTests();
    }
    void TearDown() override { GerstnerWavesJobs::ResetForTests(); }

    // A water object configured before it is enabled.
    Water& MakeWater(std::shared_ptr<WaterSurfaceData> surface = std::make_shared<WaterSurfaceData>(),
                     std::shared_ptr<WaterSettingsData> settings = std::make_shared<WaterSettingsData>()) {
        GameObject& go = rt.CreateObject("Water");
        go.transform().SetPosition({0, 0.5f, 0});
        return go.AddComponent<Water>(std::move(surface), std::move(settings));
    }

    Runtime rt;
};

} // namespace

TEST_F(WaterFixture, DefaultSurfaceGeneratesSixDirectionalWavesFromSeed3234) {
    Water& water = MakeWater();
    const auto waves = water.Waves();
    ASSERT_EQ(waves.size(), 6u);
    // Wave i is drawn from a generator seeded with 3234 + i, with the size factor lerp(0.5, 1.5, i / 6).
    const float factors[] = {0.5f, 0.6666667f, 0.8333333f, 1.0f, 1.1666667f, 1.3333334f};
    for (int i = 0; i < 6; ++i) {
        Random::InitState(3234 + i);
        const float a = Random::Range(0.8f, 1.2f), d = Random::Range(-90.0f, 90.0f),
                    l = Random::Range(0.6f, 1.4f);
        EXPECT_NEAR(waves[i].amplitude, 1.5f * factors[i] * a, 1e-5f) << i;
        EXPECT_NEAR(waves[i].direction, 45 + d, 1e-4f) << i;
        EXPECT_NEAR(waves[i].wavelength, 5 * factors[i] * l, 1e-5f) << i;
        EXPECT_EQ(waves[i].onmiDir, 0.0f);
        EXPECT_EQ(waves[i].origin, Vec2(0, 0));
    }
    // The sampler took the same set.
    EXPECT_TRUE(GerstnerWavesJobs::Initialized);
    EXPECT_EQ(Water::Instance(), &water);
}

TEST_F(WaterFixture, GenerationRepeatsAndLeavesTheGamesRandomSequenceAlone) {
    Random::InitState(99);
    const float first = Random::Value(), second = Random::Value(), third = Random::Value();
    Random::InitState(99);
    EXPECT_EQ(Random::Value(), first);
    Water& water = MakeWater();
    const std::vector<Wave> once(water.Waves().begin(), water.Waves().end());
    water.SetupWaves(false);
    EXPECT_EQ(std::vector<Wave>(water.Waves().begin(), water.Waves().end()), once);
    EXPECT_EQ(Random::Value(), second);
    EXPECT_EQ(Random::Value(), third);
}

TEST_F(WaterFixture, CustomWavesAreCopiedAndCutToTen) {
    auto surface = std::make_shared<WaterSurfaceData>();
    surface->_customWaves = true;
    surface->_waves = {Wave(1, 0, 10, {0, 0}, false), Wave(2, 90, 6, {3, 4}, true),
                       Wave(3, 180, 8, {0, 0}, false)};
    Water& water = MakeWater(surface);
    surface->_waves[0].amplitude = 42; // later edits do not reach the running set
    ASSERT_EQ(water.Waves().size(), 3u);
    EXPECT_EQ(water.Waves()[0].amplitude, 1.0f);
    EXPECT_FLOAT_EQ(water.maxWaveHeight(), 2.0f);
    EXPECT_FLOAT_EQ(water.waveHeight(), 0.5f);

    const auto data = water.GetWaveData();
    EXPECT_EQ(data[1], Vec4(2, 90, 6, 1));
    EXPECT_EQ(data[11], Vec4(3, 4, 0, 0));
    EXPECT_EQ(data[3], Vec4(0, 0, 0, 0));
    EXPECT_EQ(data[19], Vec4(0, 0, 0, 0));

    surface->_waves.assign(12, Wave(1, 0, 10, {0, 0}, false));
    water.SetupWaves(true);
    EXPECT_EQ(water.Waves().size(), 10u);
    surface->_waves.clear();
    water.SetWaves();
    EXPECT_EQ(water.maxWaveHeight(), 0.0f); // an empty set is a flat sea, not 0 / 0
}

TEST_F(WaterFixture, ReflectionTypeOutOfRangeFailsSetWaves) {
    auto settings = std::make_shared<WaterSettingsData>();
    Water& water = MakeWater(std::make_shared<WaterSurfaceData>(), settings);
    settings->refType = static_cast<ReflectionType>(7);
    EXPECT_THROW(water.SetWaves(), std::out_of_range);
    // Enabling with such settings logs the error instead of taking the game down.
    GameObject& go = rt.CreateObject("Water 2");
    go.AddComponent<Water>(std::make_shared<WaterSurfaceData>(), settings);
    bool logged = false;
    for (const auto& e : Log::Entries())
        logged |= e.level == Log::Level::Error && e.text.find("reflection type 7") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(WaterFixture, SharesThePlanarSettingsAndEnablesTheReflectionOnlyForPlanar) {
    auto settings = std::make_shared<WaterSettingsData>();
    Water& water = MakeWater(std::make_shared<WaterSurfaceData>(), settings);
    PlanarReflections* planar = water.planarReflections();
    ASSERT_NE(planar, nullptr);
    EXPECT_EQ(planar->m_settings.get(), &settings->planarSettings);
    EXPECT_TRUE(planar->enabled());

    auto cube = std::make_shared<WaterSettingsData>();
    cube->refType = ReflectionType::Cubemap;
    EXPECT_FALSE(MakeWater(std::make_shared<WaterSurfaceData>(), cube).planarReflections()->enabled());
}

TEST_F(WaterFixture, SchedulesTheWaveJobAfterEveryFramesUpdates) {
    MakeWater();
    struct Floater : Component {
        std::vector<Vec3> pts{{1, 0, 1}}, heights{{0, 0, 0}};
        void Update() override {
            GerstnerWavesJobs::UpdateSamplePoints(pts, GetInstanceID());
            GerstnerWavesJobs::GetData(GetInstanceID(), heights);
        }
    };
    auto& f = rt.CreateObject("floater").AddComponent<Floater>();
    for (int i = 0; i < 5; ++i)
        rt.Frame(1.0f / 60);
    EXPECT_EQ(GerstnerWavesJobs::ScheduledCount(), 5);
    EXPECT_NE(f.heights[0].y, 0.0f);
    rt.Quit(); // releases the sampler's buffers
    GerstnerWavesJobs::UpdateSamplePoints(f.pts, f.GetInstanceID());
    std::vector<Vec3> out(1, Vec3(7, 7, 7));
    GerstnerWavesJobs::GetData(f.GetInstanceID(), out);
    EXPECT_EQ(out[0], Vec3(7, 7, 7));
}
