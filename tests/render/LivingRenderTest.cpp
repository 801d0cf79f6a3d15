// Lines, particles, level-of-detail groups, light maps and the time of day on a real (software) GL context.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "GLScene.h"
#include "platform/core/Layers.h"
#include "platform/render/LODGroup.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Assets.h"
#include "scenery/DayNight.h"
#include "water/WakeGenerator.h"
#include "water/Water.h"
#include "water/WaterSystemFeature.h"

using namespace Skerrow;
using Skerrow::Test::GLScene;

namespace {

double Brightness(const std::vector<uint8_t>& px, int x0, int y0, int x1, int y1, int w) {
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
            sum += px[i] + px[i + 1] + px[i + 2];
            ++n;
        }
    return sum / (3.0 * n);
}

} // namespace

TEST(LineStrip, WidthColourAndTextureFollowTheLength) {
    Runtime rt;
    auto& lr = rt.CreateObject("Line").AddComponent<LineRenderer>();
    lr.alignment = LineAlignment::TransformZ;
    lr.transform().SetRotation(Quat::Euler(90, 0, 0)); // flat on the ground
    lr.widthCurve = Math::AnimationCurve({{0, 1}, {1, 3}});
    lr.colorGradient = Math::Gradient({{{1, 0, 0, 1}, 0}, {{0, 0, 1, 1}, 1}}, {{1, 0}, {1, 1}});
    const Vec3 pts[] = {{0, 0, 0}, {0, 0, 2}, {0, 0, 2}, {0, 0, 4}};
    lr.SetPositions(pts);
    for (LineTextureMode mode : {LineTextureMode::Stretch, LineTextureMode::Tile}) {
        lr.textureMode = mode;
        lr.SetPosition(0, {0, 0, 0}); // marks the strip changed
        const Mesh* m = lr.drawMesh();
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->vertexCount(), 8);
        EXPECT_EQ(m->triangleCount(), 6u);
        EXPECT_FLOAT_EQ(m->uv2()[0].x, 0.5f); // half of width 1 at the start
        EXPECT_FLOAT_EQ(m->uv2()[7].x, 1.5f); // half of width 3 at the end
        EXPECT_FLOAT_EQ(m->uv()[7].x, mode == LineTextureMode::Tile ? 4.0f : 1.0f);
        EXPECT_GT(m->colors()[0].r, 0.99f);
        EXPECT_GT(m->colors()[7].b, 0.99f);
        // Flat facing: the side lies across the line in the ground plane, even at the repeated point.
        for (const Vec4& t : m->tangents())
            EXPECT_NEAR(std::fabs(t.x), 1.0f, 1e-4f);
        for (const Vec3& p : m->vertices())
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
    }
    lr.SetPositionCount(1);
    EXPECT_EQ(lr.drawMesh(), nullptr) << "a single point draws nothing";
}

TEST(Particles, SameSeedSameParticlesCappedAndColouredOverLife) {
    auto run = [](uint32_t seed) {
        Runtime rt;
        auto& ps = rt.CreateObject("Spray").AddComponent<ParticleSystem>();
        ps.randomSeed = seed;
        ps.main.maxParticles = 30;
        ps.main.startLifetime = 1;
        ps.emission.rateOverTime = 100;
        ps.colorOverLifetime = Math::Gradient({{{1, 1, 1, 1}, 0}}, {{1, 0}, {0, 1}});
        for (int i = 0; i < 5; ++i)
            ps.Simulate(0.1f);
        std::vector<Vec3> out;
        for (const Particle& p : ps.particles())
            out.push_back(p.position);
        EXPECT_EQ(ps.particleCount(), 30);
        const Mesh* m = ps.drawMesh();
        EXPECT_EQ(m->vertexCount(), 120);
        // The oldest particle has faded more than the newest.
        EXPECT_LT(m->colors().front().a, m->colors().back().a);
        return out;
    };
    const auto a = run(7), b = run(7), c = run(8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(LevelOfDetail, ScreenShareChoosesTheLevelWithTheBias) {
    const std::vector<LOD> lods{{0.5f, {}}, {0.1f, {}}, {0.01f, {}}};
    struct Case {
        float share;
        int maxLevel;
        int level;
    };
    for (const Case c : {Case{0.6f, 0, 0}, Case{0.3f, 0, 1}, Case{0.05f, 0, 2}, Case{0.005f, 0, -1},
                         Case{0.6f, 1, 1}, Case{0.6f, 3, -1}})
        EXPECT_EQ(LODGroup::LevelFor(lods, c.share, c.maxLevel), c.level) << c.share << " max " << c.maxLevel;
    // 10 m at 100 m through 60 degrees covers about 8.7 % of the height. A larger bias keeps detail
    // further off (the mirror's half bias and Low's 0.6 must simplify sooner, not later); 0 is held
    // above nothing so groups do not all vanish.
    EXPECT_NEAR(LODGroup::RelativeHeight(10, 100, 60, 1), 0.0866f, 1e-3f);
    EXPECT_NEAR(LODGroup::RelativeHeight(10, 100, 60, 0.5f), 0.5f * 0.0866f, 1e-3f);
    EXPECT_NEAR(LODGroup::RelativeHeight(10, 100, 60, 3.0f), 3 * 0.0866f, 1e-3f);
    EXPECT_GT(LODGroup::RelativeHeight(10, 100, 60, 0.0f), 0.0f);
}

TEST_F(GLScene, LevelOfDetailShowsOneLevelPerCameraDistance) {
    auto& near = Add(Primitives::Box({2, 2, 2}), {0, 1, 0}, {1, 0, 0, 1});
    auto& far = Add(Primitives::Box({2, 2, 2}), {0, 1, 0}, {0, 0, 1, 1});
    auto& go = runtime->CreateObject("Group");
    auto& lod = go.AddComponent<LODGroup>();
    lod.SetLODs({{0.3f, {&near}}, {0.02f, {&far}}});
    camera->transform().SetPosition({0, 1, -5});
    Frame();
    EXPECT_EQ(lod.currentLevel(), 0);
    EXPECT_TRUE(far.forceHidden);
    camera->transform().SetPosition({0, 1, -30});
    Frame();
    EXPECT_EQ(lod.currentLevel(), 1);
    EXPECT_TRUE(near.forceHidden);
    EXPECT_FALSE(far.forceHidden);
}

TEST_F(GLScene, NightIsDarkerThanNoonAndTheSunFollowsTheTime) {
    camera->transform().SetPosition({0, 2, -6});
    camera->transform().SetRotation(Quat::Euler(10, 0, 0));
    RenderSettings::sun = sun;
    Add(Primitives::Grid(40, 40, 2, 2), {0, 0, 6}, {0.8f, 0.75f, 0.6f, 1});
    auto& go = runtime->CreateObject("DayNight");
    go.SetActive(false);
    auto& dn = go.AddComponent<DayNightController>();
    std::string error;
    auto g = LoadDayNightGradients("sky/DayNight.json", &error);
    ASSERT_TRUE(g) << error;
    dn.SetGradients(*g);
    dn._sun = sun;
    dn._skybox = std::make_shared<Material>(Shader::Find("Skerrow/Sky"));
    RenderSettings::skybox = dn._skybox;
    go.SetActive(true);
    auto look = [&](float t) {
        dn.SetTimeOfDay(t, false);
        Frame();
        return Pixels();
    };
    const auto noon = look(0.5f), dusk = look(0.73f), night = look(0.02f);
    if (const char* dir = std::getenv("SKERROW_SAVE_PNG")) {
        WriteRgbaPng(std::string(dir) + "/tod_noon.png", kW, kH, noon);
        WriteRgbaPng(std::string(dir) + "/tod_night.png", kW, kH, night);
    }
    const double sky[3] = {Brightness(noon, 0, kH - 12, kW, kH, kW), Brightness(dusk, 0, kH - 12, kW, kH, kW),
                           Brightness(night, 0, kH - 12, kW, kH, kW)};
    const double ground[2] = {Brightness(noon, 0, 0, kW, 12, kW), Brightness(night, 0, 0, kW, 12, kW)};
    EXPECT_GT(sky[0], sky[2] + 60) << "sky: noon " << sky[0] << ", night " << sky[2];
    EXPECT_GT(ground[0], ground[1] + 40) << "ground: noon " << ground[0] << ", night " << ground[1];
    EXPECT_GT(sky[1], sky[2]);
    // Stars: single bright pixels in the night sky (they are compiled in only after dark).
    int stars = 0;
    for (int y = kH - 12; y < kH; ++y)
        for (int x = 1; x + 1 < kW; ++x) {
            const auto l = At(night, x - 1, y), c = At(night, x, y), r = At(night, x + 1, y);
            stars += c.r + c.g + c.b > 60 + (l.r + l.g + l.b + r.r + r.g + r.b) / 2;
        }
    EXPECT_GE(stars, 3) << "stars in the night sky";
    // The sun rises in the morning and sets in the evening on opposite sides.
    dn.SetTimeOfDay(0.3f, false);
    const Vec3 morning = sun->direction();
    dn.SetTimeOfDay(0.7f, false);
    const Vec3 evening = sun->direction();
    EXPECT_LT(morning.y, 0);
    EXPECT_LT(evening.y, 0);
    EXPECT_LT(
        Vec3::Dot(Vec3(morning.x, 0, morning.z).Normalized(), Vec3(evening.x, 0, evening.z).Normalized()),
        -0.5f);
}

TEST_F(GLScene, WakeBrightensTheSeaBehindAMovingBoat) {
    runtime->SetTimeScale(1);
    camera->transform().SetPosition({0, 7, -6});
    camera->transform().SetRotation(Quat::Euler(50, 0, 0));
    camera->farClipPlane = 400;
    sun->shadows = LightShadows::None;
    auto& water = runtime->CreateObject("Water");
    water.SetActive(false);
    water.SetLayer(Layers::NameToLayer("Water"));
    auto surface = WaterSystem::Data::WaterSurfaceData::Load("water/IslandSurfaceData.json");
    surface->_basicWaveSettings.amplitude = 0.2f;
    water.AddComponent<WaterSystem::Water>(surface, std::make_shared<WaterSystem::Data::WaterSettingsData>());
    water.SetActive(true);
    auto feature = std::make_shared<WaterSystem::WaterSystemFeature>();
    RenderPipeline::AddFeature(feature);
    WaterSystem::RegisterWakeLineTemplate(runtime->System<Assets>());
    auto& boat = runtime->CreateObject("Boat");
    boat.SetActive(false);
    auto& wake = boat.AddComponent<WaterSystem::WakeGenerator>();
    wake.wakes.push_back({{0.8f, 0, -2}, {}}); // a hull's two, as the boat templates have them
    wake.wakes.push_back({{0.7f, 0, 1}, {}});
    boat.transform().SetPosition({0, 0, -6});
    boat.SetActive(true);
    for (int i = 0; i < 3; ++i)
        Frame();
    ASSERT_EQ(wake._lrs.size(), 4u);
    const auto before = Pixels();
    for (int i = 0; i < 60; ++i) { // 12 m a second along +z
        boat.transform().SetPosition(boat.transform().position() + Vec3(0, 0, 0.2f));
        Frame();
    }
    const auto after = Pixels();
    if (const char* dir = std::getenv("SKERROW_SAVE_PNG")) {
        WriteRgbaPng(std::string(dir) + "/wake_before.png", kW, kH, before);
        WriteRgbaPng(std::string(dir) + "/wake_after.png", kW, kH, after);
    }
    RenderPipeline::RemoveFeature(feature.get());
    // The boat is now at z = 6; its trail lies along x = 0 from z = -6 to 4.
    const Vec3 a = camera->WorldToScreenPoint({0, 0, -2}), b = camera->WorldToScreenPoint({0, 0, 2});
    // The trails drift apart into a V: take the sea 4 m either side of the track.
    const int x0 = std::max(0, static_cast<int>(camera->WorldToScreenPoint({-4, 0, 2}).x)),
              x1 = std::min(kW, static_cast<int>(camera->WorldToScreenPoint({4, 0, 2}).x));
    const int y0 = static_cast<int>(std::min(a.y, b.y)), y1 = static_cast<int>(std::max(a.y, b.y));
    ASSERT_GT(y1, y0);
    // Foam is white against the blue-green sea: count the pixels there far brighter than the sea was.
    const double sea = Brightness(before, x0, y0, x1, y1, kW);
    auto foamy = [&](const std::vector<uint8_t>& px) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += Brightness(px, x, y, x + 1, y + 1, kW) > sea + 20;
        return n;
    };
    const int was = foamy(before), is = foamy(after);
    EXPECT_LE(was, 2);
    EXPECT_GE(is, 6) << "foamy pixels behind the boat: " << was << " -> " << is << " of "
                     << (x1 - x0) * (y1 - y0);
}

TEST_F(GLScene, LightMappedSurfacesAreDarkerWhereTheMapIsDark) {
    // Light from the sky only, so the map's share of sky is all that differs.
    sun->intensity = 0;
    RenderSettings::ambientSkyColor = RenderSettings::ambientEquatorColor = {0.9f, 0.9f, 0.9f, 1};
    auto map = std::make_shared<Texture2D>(2, 1, TextureFormat::R8);
    map->SetFilterMode(FilterMode::Point);
    map->SetWrapMode(TextureWrapMode::Clamp);
    map->SetPixel(0, 0, {0.1f, 0.1f, 0.1f, 1}); // west: little sky
    map->SetPixel(1, 0, {1, 1, 1, 1});          // east: open sky
    map->Apply();
    LightmapSettings::lightmaps = {map};
    camera->transform().SetPosition({0, 10, 0});
    camera->transform().SetRotation(Quat::Euler(90, 0, 0));  // straight down, +x to the right
    const Vec4 worldToMap{1.0f / 20, 1.0f / 20, 0.5f, 0.5f}; // x, z in -10..10 to 0..1
    struct Case {
        const char* what;
        int index;
        Vec4 st;
        double westOverEast; // left half / right half of the frame
    };
    const Case cases[] = {
        {"world-mapped ground", 0, worldToMap, 0.5},
        {"no light map", -1, worldToMap, 1.0},
        {"index past the maps", 3, worldToMap, 1.0},
        {"one dark texel for the whole renderer", 0, {0, 0, 0.25f, 0.5f}, 1.0},
    };
    MeshRenderer& ground = Add(Primitives::Grid(20, 20, 1, 1), {0, 0, 0}, {0.8f, 0.8f, 0.8f, 1});
    double openSky = 0;
    for (const Case& c : cases) {
        ground.lightmapIndex = c.index;
        ground.lightmapScaleOffset = c.st;
        Frame();
        const auto px = Pixels();
        const double west = Brightness(px, 4, 8, kW / 2 - 4, kH - 8, kW);
        const double east = Brightness(px, kW / 2 + 4, 8, kW - 4, kH - 8, kW);
        if (c.westOverEast < 0.9)
            EXPECT_LT(west, east * c.westOverEast) << c.what << ": " << west << " vs " << east;
        else
            EXPECT_NEAR(west, east, 2.0) << c.what;
        if (c.index == -1) openSky = east;
        if (c.st.x == 0 && c.index == 0) {
            EXPECT_LT(east, openSky * 0.6) << c.what;
        }
    }
}
