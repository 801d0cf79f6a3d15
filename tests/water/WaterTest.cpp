/*
 * Drives the Water component through a Runtime and checks what it hands on. Enabling it generates
 * or copies at most ten waves, passes them to the GerstnerWavesJobs sampler and puts heights,
 * textures, keywords and wave data into ShaderGlobals. WaterFixture enables the component as soon
 * as it is added; WaterPublishing adds it to an inactive object so that a test can edit it first.
 * Log, Random and ShaderGlobals are reached through static calls, so the fixtures or the tests
 * reset what they depend on.
 */
#include <cmath>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "platform/render/ComputeBuffer.h"
#include "platform/render/ShaderGlobals.h"
#include "platform/render/Texture.h"
#include "platform/scene/Resources.h"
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
        // Some tests search the log for a message, and an entry left by an earlier test would
        // satisfy them.
        Log::Clear();
    }

    // A water object configured before it is enabled; empty resources spare generating the
    // default textures and meshes.
    Water& MakeWater(std::shared_ptr<WaterSurfaceData> surface = std::make_shared<WaterSurfaceData>(),
                     std::shared_ptr<WaterSettingsData> settings = std::make_shared<WaterSettingsData>()) {
        // The object is active, so AddComponent enables Water at once; surface, settings and
        // resources therefore go in as constructor arguments.
        GameObject& go = rt.CreateObject("Water");
        go.transform().SetPosition({0, 0.5f, 0});
        return go.AddComponent<Water>(std::move(surface), std::move(settings),
                                      std::make_shared<WaterSystem::WaterResources>());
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
        // The draws must keep this order, amplitude, direction, wavelength, since each takes the
        // next number of the sequence. For i = 3 the size factor is 1, so the amplitude lies
        // between 1.5 x 0.8 = 1.2 and 1.5 x 1.2 = 1.8.
        const float a = Random::Range(0.8f, 1.2f), d = Random::Range(-90.0f, 90.0f),
                    l = Random::Range(0.6f, 1.4f);
        EXPECT_NEAR(waves[i].amplitude, 1.5f * factors[i] * a, 1e-5f) << i;
        EXPECT_NEAR(waves[i].direction, 45 + d, 1e-4f) << i;
        EXPECT_NEAR(waves[i].wavelength, 5 * factors[i] * l, 1e-5f) << i;
        EXPECT_EQ(waves[i].onmiDir, 0.0f);
        EXPECT_EQ(waves[i].origin, Vec2(0, 0));
    }
    // The sampler took the same set.
    EXPECT_TRUE(GerstnerWavesJobs::Initialized());
    EXPECT_EQ(Water::Instance(), &water);
}

TEST_F(WaterFixture, GenerationRepeatsAndLeavesTheGamesRandomSequenceAlone) {
    // Three numbers are noted from seed 99, then the sequence restarts and Water is created after
    // the first. If generation left its own seed behind, or put 99 back, the next draw would not
    // be the second number.
    Random::InitState(99);
    const float first = Random::Value(), second = Random::Value(), third = Random::Value();
    Random::InitState(99);
    EXPECT_EQ(Random::Value(), first);
    Water& water = MakeWater();
    // Copied, so that the comparison is with the values from before SetupWaves ran again.
    const std::vector<Wave> once(water.Waves().begin(), water.Waves().end());
    water.SetupWaves(false);
    EXPECT_EQ(std::vector<Wave>(water.Waves().begin(), water.Waves().end()), once);
    EXPECT_EQ(Random::Value(), second);
    EXPECT_EQ(Random::Value(), third);
}

TEST_F(WaterFixture, AHugeGeneratedWaveCountMakesOnlyTheWavesTheSeaUses) {
    // Two billion asked for would have been 48 GB of waves before the cut to ten.
    auto huge = std::make_shared<WaterSurfaceData>();
    huge->_basicWaveSettings.numWaves = 2000000000;
    Log::Clear();
    Water& water = MakeWater(huge);
    ASSERT_EQ(water.Waves().size(), 10u);
    for (const Wave& w : water.Waves())
        EXPECT_TRUE(std::isfinite(w.amplitude) && w.amplitude > 0);
    // The cut is not silent: the warning must carry the number asked for.
    bool warned = false;
    for (const auto& e : Log::Entries())
        warned |= e.text.find("2000000000 waves asked for") != std::string::npos;
    EXPECT_TRUE(warned);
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
    // The mean of the amplitudes 1, 2 and 3, not the largest of them.
    EXPECT_FLOAT_EQ(water.maxWaveHeight(), 2.0f);
    EXPECT_FLOAT_EQ(water.waveHeight(), 0.5f);

    // Twenty vectors serve ten waves: entry i holds amplitude, direction, wavelength and onmiDir,
    // entry 10 + i the origin. Wave 1 is therefore found at 1 and 11.
    const auto data = water.GetWaveData();
    EXPECT_EQ(data[1], Vec4(2, 90, 6, 1));
    EXPECT_EQ(data[11], Vec4(3, 4, 0, 0));
    // With three waves, entry 3 is the first unused one and 19 the very last; both must read zero.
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
    // Water holds the same settings object, so the change reaches the next SetWaves without
    // another enable.
    settings->refType = static_cast<ReflectionType>(7);
    EXPECT_THROW(water.SetWaves(), std::out_of_range);
    // Enabling with such settings logs the error instead of taking the game down.
    GameObject& go = rt.CreateObject("Water 2");
    go.AddComponent<Water>(std::make_shared<WaterSurfaceData>(), settings,
                           std::make_shared<WaterSystem::WaterResources>());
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
    // Compared by address: the reflection must point into the shared settings, so that an edit
    // there reaches it without a copy.
    EXPECT_EQ(planar->m_settings.get(), &settings->planarSettings);
    EXPECT_TRUE(planar->enabled());

    auto cube = std::make_shared<WaterSettingsData>();
    cube->refType = ReflectionType::Cubemap;
    EXPECT_FALSE(MakeWater(std::make_shared<WaterSurfaceData>(), cube).planarReflections()->enabled());
}

TEST_F(WaterFixture, SchedulesTheWaveJobAfterEveryFramesUpdates) {
    MakeWater();
    // Its call to UpdateSamplePoints also completes a job still in flight. UpdateHeights schedules
    // nothing until that has happened, so one such call per frame lets one job per frame through.
    struct Floater : Component {
        std::vector<Vec3> pts{{1, 0, 1}}, heights{{0, 0, 0}};
        void Update() override {
            GerstnerWavesJobs::UpdateSamplePoints(pts, GetInstanceID());
            GerstnerWavesJobs::GetData(GetInstanceID(), heights);
        }
    };
    auto& f = rt.CreateObject("floater").AddComponent<Floater>();
    // Results lag: frame 1 registers, frame 2 reads heights for zero-filled slots, and from frame
    // 3 on they belong to the floater's own point. Five frames are past that delay.
    for (int i = 0; i < 5; ++i)
        rt.Frame(1.0f / 60);
    EXPECT_EQ(GerstnerWavesJobs::ScheduledCount(), 5);
    EXPECT_NE(f.heights[0].y, 0.0f);
    rt.Quit(); // releases the sampler's buffers
    GerstnerWavesJobs::UpdateSamplePoints(f.pts, f.GetInstanceID());
    // After Quit the sampler calls have no effect, so the 7s must come back untouched instead of
    // heights or zeros.
    std::vector<Vec3> out(1, Vec3(7, 7, 7));
    GerstnerWavesJobs::GetData(f.GetInstanceID(), out);
    EXPECT_EQ(out[0], Vec3(7, 7, 7));
}

namespace {

// Resources with a foam ramp whose red channel is its u coordinate, so sampling can be checked.
std::shared_ptr<WaterSystem::WaterResources> RampResources() {
    auto r = std::make_shared<WaterSystem::WaterResources>();
    r->defaultFoamRamp = std::make_shared<Texture2D>(256, 1);
    // Red has to reach 1 at the last texel, number 255, hence the division by 255 and not by the
    // width.
    for (int x = 0; x < 256; ++x)
        r->defaultFoamRamp->SetPixel(x, 0, ColorRGBA(x / 255.0f, 0.5f, 0, 1));
    // With a repeating ramp, sampling at u = 0 would blend in the last texel, whose red is 1.
    r->defaultFoamRamp->SetWrapMode(TextureWrapMode::Clamp);
    r->defaultFoamMap = std::make_shared<Texture2D>(4, 4);
    r->defaultSurfaceMap = std::make_shared<Texture2D>(4, 4);
    return r;
}

// What bilinear sampling of that ramp gives at u (texel centres at (i + 0.5) / 256, clamped).
ColorRGBA FoamRampAt(float u) {
    // At u = 0.5 red is (128 - 0.5) / 255 = 0.5. At u = 0 the quotient is slightly negative and at
    // u = 1 slightly above 1, hence the clamp.
    return {Math::Clamp01((u * 256 - 0.5f) / 255), 0.5f, 0, 1};
}

class WaterPublishing : public WaterFixture {
protected:
    void SetUp() override {
        WaterFixture::SetUp();
        ShaderGlobals::Reset();
    }
    Water& Make(std::function<void(Water&, WaterSurfaceData&, WaterSettingsData&)> configure) {
        GameObject& go = rt.CreateObject("Water");
        // Inactive before AddComponent, so that enabling, and with it the publishing, waits for
        // SetActive(true) after configure has run. On an active object the unconfigured values
        // would be published first.
        go.SetActive(false);
        go.transform().SetPosition({0, 0.5f, 0});
        auto surface = std::make_shared<WaterSurfaceData>();
        auto settings = std::make_shared<WaterSettingsData>();
        Water& w = go.AddComponent<Water>(surface, settings);
        w.resources = RampResources();
        configure(w, *surface, *settings);
        go.SetActive(true);
        return w;
    }
};

} // namespace

TEST_F(WaterPublishing, WaveValuesReachTheGlobalTableOnBothPaths) {
    for (bool vectorArray : {false, true}) {
        // Drops what the first path published, so that the second is judged by its own values.
        ShaderGlobals::Reset();
        Water& w = Make([&](Water& water, WaterSurfaceData& s, WaterSettingsData&) {
            water.computeOverride = vectorArray;
            s._customWaves = true;
            s._waves = {Wave(1, 0, 10, {0, 0}, false), Wave(2, 90, 6, {3, 4}, true),
                        Wave(3, 180, 8, {0, 0}, false)};
        });
        const PropertySheet& g = ShaderGlobals::Values();
        const KeywordSet& k = ShaderGlobals::Keywords();
        EXPECT_FLOAT_EQ(g.GetFloat("_WaveHeight"), 0.5f);
        EXPECT_FLOAT_EQ(g.GetFloat("_MaxWaveHeight"), 2.0f);
        EXPECT_FLOAT_EQ(g.GetFloat("_MaxDepth"), 40.0f);
        EXPECT_EQ(g.GetInt("_WaveCount"), 3);
        EXPECT_EQ(g.GetTexture("_FoamMap"), w.resources->defaultFoamMap);
        EXPECT_EQ(g.GetTexture("_SurfaceMap"), w.resources->defaultSurfaceMap);
        EXPECT_TRUE(k.IsEnabled("_REFLECTION_PLANARREFLECTION"));
        EXPECT_FALSE(k.IsEnabled("_REFLECTION_CUBEMAP") || k.IsEnabled("_REFLECTION_PROBES"));
        EXPECT_EQ(k.IsEnabled("USE_STRUCTURED_BUFFER"), !vectorArray);
        if (!vectorArray) {
            const auto buffer = g.GetBuffer("_WaveDataBuffer");
            ASSERT_NE(buffer, nullptr);
            // There is room for ten waves though three are in use. The stride is six floats of
            // four bytes, amplitude, direction, wavelength, onmiDir and the two of origin, so the
            // buffer has 10 x 24 = 240 bytes.
            EXPECT_EQ(buffer->count(), 10);
            EXPECT_EQ(buffer->stride(), 24);
            std::vector<Wave> expected(10);
            // Three waves overwrite the front; the other seven stay default-constructed, so the
            // unused part of the buffer is compared as well.
            std::copy(w.Waves().begin(), w.Waves().end(), expected.begin());
            ASSERT_EQ(buffer->bytes().size(), 240u);
            EXPECT_EQ(std::memcmp(buffer->bytes().data(), expected.data(), 240), 0);
        } else {
            const auto data = w.GetWaveData();
            EXPECT_EQ(g.GetVectorArray("waveData"), std::vector<Vec4>(data.begin(), data.end()));
        }
    }
}

TEST_F(WaterPublishing, ReflectionKeywordsFollowTheType) {
    for (auto [type, on] : {std::pair{ReflectionType::Cubemap, "_REFLECTION_CUBEMAP"},
                            {ReflectionType::ReflectionProbe, "_REFLECTION_PROBES"},
                            {ReflectionType::PlanarReflection, "_REFLECTION_PLANARREFLECTION"}}) {
        // The globals are not reset between the types, so enabling one keyword has to switch the
        // other two off. The init capture is needed because lambdas could not capture a structured
        // binding before C++20.
        Make([t = type](Water&, WaterSurfaceData&, WaterSettingsData& s) { s.refType = t; });
        for (const char* kw : {"_REFLECTION_CUBEMAP", "_REFLECTION_PROBES", "_REFLECTION_PLANARREFLECTION"})
            EXPECT_EQ(ShaderGlobals::Keywords().IsEnabled(kw), std::string(kw) == on) << kw;
    }
}

TEST_F(WaterPublishing, ColourRampRowsByFoamType) {
    struct Case {
        int foamType;
        std::function<ColorRGBA(float t, const WaterSurfaceData&)> foam;
    };
    // Row 2 by foam type: 0 samples the default ramp at t, 1 sends t through the basicFoam curve
    // first, and 2 gives opaque black. The unknown type 7 leaves the row transparent, so alpha
    // alone separates it from type 2.
    const std::vector<Case> cases{
        {0, [](float t, const WaterSurfaceData&) { return FoamRampAt(t); }},
        {1, [](float t,
               const WaterSurfaceData& s) { return FoamRampAt(s._foamSettings.basicFoam.Evaluate(t)); }},
        {2, [](float, const WaterSurfaceData&) { return ColorRGBA(0, 0, 0, 1); }},
        {7, [](float, const WaterSurfaceData&) { return ColorRGBA(0, 0, 0, 0); }},
    };
    for (const Case& c : cases) {
        // Will point into the surface that Water keeps alive, which is why it can still be read
        // after Make returns.
        WaterSurfaceData* data = nullptr;
        Water& w = Make([&](Water&, WaterSurfaceData& s, WaterSettingsData&) {
            s._foamSettings.foamType = c.foamType;
            s._absorptionRamp = Math::Gradient({{ColorRGBA(1, 0, 0, 1), 0}, {ColorRGBA(0, 0, 1, 1), 1}}, {});
            s._scatterRamp = Math::Gradient({{ColorRGBA(0, 1, 0, 1), 0}, {ColorRGBA(0, 0, 0, 1), 1}}, {});
            data = &s;
        });
        const auto ramp = w.rampTexture();
        ASSERT_NE(ramp, nullptr);
        EXPECT_EQ(ShaderGlobals::Values().GetTexture("_AbsorptionScatteringRamp"), ramp);
        ASSERT_EQ(ramp->width(), 128);
        ASSERT_EQ(ramp->height(), 4);
        EXPECT_EQ(ramp->wrapMode(), TextureWrapMode::Clamp);
        EXPECT_FALSE(ramp->mipChain());
        for (int x : {0, 37, 64, 127}) {
            // Divided by the width, not by the width less one, so the last column stands for 127 /
            // 128 = 0.992 and the end of a gradient is not quite reached.
            const float t = x / 128.0f;
            SCOPED_TRACE("foam type " + std::to_string(c.foamType) + ", x " + std::to_string(x));
            auto near = [](ColorRGBA a, ColorRGBA b) {
                // The margin is two and a half steps of an 8-bit channel, about 0.0098, to absorb
                // rounding. Row 3 needs none, as it holds plain zeros.
                return std::fabs(a.r - b.r) <= 2.5f / 255 && std::fabs(a.g - b.g) <= 2.5f / 255 &&
                       std::fabs(a.b - b.b) <= 2.5f / 255 && std::fabs(a.a - b.a) <= 2.5f / 255;
            };
            EXPECT_TRUE(near(ramp->GetPixel(x, 0), data->_absorptionRamp.Evaluate(t)));
            EXPECT_TRUE(near(ramp->GetPixel(x, 1), data->_scatterRamp.Evaluate(t)));
            EXPECT_TRUE(near(ramp->GetPixel(x, 2), c.foam(t, *data)))
                << ramp->GetPixel(x, 2).r << " vs " << c.foam(t, *data).r;
            EXPECT_EQ(ramp->GetPixel(x, 3), ColorRGBA(0, 0, 0, 0));
        }
    }
}

TEST_F(WaterPublishing, CleanupReleasesTheWaveBufferAndKeepsTheRamp) {
    Water& w = Make([](Water&, WaterSurfaceData&, WaterSettingsData&) {});
    // Held by the test so that the release shows as IsValid() turning false: Water frees the
    // buffer explicitly and does not wait for the last owner to let go.
    const auto buffer = w.waveBuffer();
    ASSERT_NE(buffer, nullptr);
    w.SetEnabled(false);
    EXPECT_FALSE(buffer->IsValid());
    EXPECT_EQ(w.waveBuffer(), nullptr);
    EXPECT_NE(w.rampTexture(), nullptr);
    w.SetEnabled(true);
    EXPECT_NE(w.waveBuffer(), nullptr);
}

TEST_F(WaterPublishing, ResourcesComeFromTheStoreByNameElseTheGeneratedSet) {
    auto mine = RampResources();
    // Registered before AddComponent, because the lookup happens while the component is being
    // added and enabled.
    rt.System<Resources>().Register<WaterSystem::WaterResources>("WaterResources", [mine] { return mine; });
    GameObject& a = rt.CreateObject("Water A");
    EXPECT_EQ(
        a.AddComponent<Water>(std::make_shared<WaterSurfaceData>(), std::make_shared<WaterSettingsData>())
            .resources,
        mine);

    // Something of another type under that name counts as none.
    rt.System<Resources>().Register<std::string>("WaterResources",
                                                 [] { return std::make_shared<std::string>("x"); });
    GameObject& b = rt.CreateObject("Water B");
    const auto& res =
        b.AddComponent<Water>(std::make_shared<WaterSurfaceData>(), std::make_shared<WaterSettingsData>())
            .resources;
    // The fallback is a generated set with its own foam ramp; the resources the first Water found
    // must not come back.
    ASSERT_NE(res, nullptr);
    EXPECT_NE(res, mine);
    EXPECT_NE(res->defaultFoamRamp, nullptr);
}
