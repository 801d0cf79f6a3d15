// Scenery that follows the sea and dresses the level: buoys, windsurfers, boat foam, spin, grid
// placement, hues and light-map placement.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "platform/render/LODGroup.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Assets.h"
#include "scenery/Decoration.h"
#include "scenery/WaveFollowers.h"
#include "water/GerstnerWavesJobs.h"

using namespace Skerrow;
using WaterSystem::GerstnerWavesJobs;

namespace {

// Gives each test a fresh runtime on a quiet log. The log and the wave sampler are reached through
// static calls and not through the runtime member, so SetUp resets both before a test adds objects
// and steps them with Frame.
class Scenery : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        Log::Clear();
        // With no waves the sea is flat at height 0, which the heights expected in the tests below
        // rest on.
        GerstnerWavesJobs::Init(std::vector<WaterSystem::Data::Wave>{}); // the runtime's own sampler
    }
    // One frame of the game: updates, then the sampling job as the water schedules it.
    void Frame(float dt = 0.1f) {
        rt.Frame(dt);
        // Sampling comes after the updates, so a sample point moved during this frame is evaluated
        // at its new place, and components read the result in the next frame.
        GerstnerWavesJobs::UpdateHeights();
    }
    // Children sit 10 apart along x and start 0.5 above the flat sea, so a buoy that ends at
    // height 0 must have been moved there.
    GameObject& Line(int children) {
        GameObject& go = rt.CreateObject("Buoys");
        for (int i = 0; i < children; ++i) {
            GameObject& c = rt.CreateObject("Buoy");
            c.transform().SetParent(&go.transform(), false);
            c.transform().SetLocalPosition({static_cast<float>(i) * 10, 0.5f, 0});
        }
        return go;
    }
    // Built anew with the fixture and before SetUp runs, so no object carries over from one test
    // to the next.
    Runtime rt;
};

} // namespace

// A line gives one buoy fewer than it has children. Each buoy starts a triangle with the next two,
// counted modulo the number of buoys: with four, buoy 2 gives 2, 3, 0 and buoy 3 gives 3, 0, 1.
TEST_F(Scenery, BuoyLineOfFiveChildrenHasFourBuoysAndWrappingTriangles) {
    GameObject& go = Line(5);
    auto& bm = go.AddComponent<BuoyManager>();
    Frame();
    ASSERT_EQ(bm._buoys.size(), 4u);
    EXPECT_EQ(bm._mesh->GetIndices(0), (std::vector<uint32_t>{0, 1, 2, 1, 2, 3, 2, 3, 0, 3, 0, 1}));
    // Flat sea: the buoys settle at the water's height, upright.
    for (int i = 0; i < 3; ++i)
        Frame();
    for (Transform* b : bm._buoys) {
        EXPECT_FLOAT_EQ(b->position().y, 0.0f);
        // An up.y above 0.99 allows a tilt of about 8 degrees at most.
        EXPECT_GT(b->up().y, 0.99f);
    }
}

// One, two and three children give zero, one and two buoys. Fewer than three distinct corners can
// only span triangles of no area, so emitting from the mesh must not divide by that area.
TEST_F(Scenery, ShortBuoyLinesStillDrawAndEmitWithoutNaN) {
    for (int children : {1, 2, 3}) {
        GameObject& go = Line(children);
        GameObject& fx = rt.CreateObject("Foam");
        auto& ps = fx.AddComponent<ParticleSystem>();
        ps.shape.shapeType = ParticleSystemShapeType::Mesh;
        ps.main.simulationSpace = ParticleSystemSimulationSpace::World;
        // Continuous emission is off so that the particles counted below come from Emit alone.
        ps.emission.enabled = false;
        auto& bm = go.AddComponent<BuoyManager>();
        bm.ps = &ps;
        Frame();
        ps.Emit(20);
        EXPECT_EQ(bm._buoys.size(), static_cast<size_t>(children - 1));
        EXPECT_EQ(bm._mesh->GetIndices(0).size(), static_cast<size_t>(children - 1) * 3);
        for (const Particle& p : ps.particles())
            EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y) &&
                        std::isfinite(p.position.z));
        // A single child leaves no buoys and so no triangles to emit from: the 20 requested
        // particles are then dropped, not placed at some default point.
        EXPECT_EQ(ps.particleCount(), children > 1 ? 20 : 0) << children << " children";
    }
}

TEST_F(Scenery, WindsurferRisesToTheWaterThenSinksAtAQuarterRate) {
    GameObject& go = rt.CreateObject("Surfers");
    GameObject& s = rt.CreateObject("Surfer");
    s.transform().SetPosition({5, -0.1f, 5});
    auto& wm = go.AddComponent<WindsurferManager>();
    wm.surfers = {&s.transform()};
    std::vector<float> ys;
    for (int i = 0; i < 6; ++i) {
        Frame(0.05f);
        ys.push_back(s.transform().position().y);
    }
    // -0.1 below a flat sea: up by 0.05 a frame until above it, then down by 0.0125.
    EXPECT_NEAR(ys[0], -0.05f, 1e-5f);
    EXPECT_NEAR(ys[1], 0.0f, 1e-5f);
    // At exactly the water's height the surfer no longer counts as below it, so it sinks by 0.25 *
    // 0.05 = 0.0125. That puts it under again, and the next frame lifts it by 0.05 to 0.0375.
    EXPECT_NEAR(ys[2], -0.0125f, 1e-5f);
    EXPECT_NEAR(ys[3], 0.0375f, 1e-5f);
    EXPECT_NEAR(ys[4], 0.025f, 1e-5f);
    EXPECT_EQ(s.transform().position().x, 5.0f);
}

TEST_F(Scenery, SamplerWithoutRoomLeavesHeightsAndWarnsOnce) {
    // Fill the sampler, then ask for more.
    const std::vector<Vec3> filler(GerstnerWavesJobs::kCapacity - 2);
    // This leaves two free places, too few for the four buoys of the line added next.
    GerstnerWavesJobs::UpdateSamplePoints(filler, 999);
    GameObject& go = Line(5);
    auto& bm = go.AddComponent<BuoyManager>();
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(bm._heights[0], Vec3());
    int warnings = 0;
    for (const auto& e : Log::Entries())
        warnings += e.level == Log::Level::Warning && e.text.find("no room") != std::string::npos;
    // Three frames have run, yet one warning is expected: a lasting shortage must not fill the
    // log. SetUp cleared the log, so earlier tests add nothing to the count.
    EXPECT_EQ(warnings, 1);
}

// Left and right both give a quarter turn because the angle has no sign. The height part of the
// heading is ignored: {0, 0.3, -1} gives a full pi, where the tilted vector itself would give
// about 2.85. Straight up leaves no horizontal heading and gives 0.
TEST(BoatFoam, StartRotationIsTheUnsignedAngleFromWorldForward) {
    struct Case {
        Vec3 forward;
        float radians;
    };
    for (const Case c :
         {Case{{1, 0, 0}, std::numbers::pi_v<float> / 2}, Case{{-1, 0, 0}, std::numbers::pi_v<float> / 2},
          Case{{0, 0, 1}, 0}, Case{{0, 0.3f, -1}, std::numbers::pi_v<float>}, Case{{0, 1, 0}, 0}})
        EXPECT_NEAR(BoatFoamGenerator::StartRotationFor(c.forward), c.radians, 1e-4f)
            << c.forward.x << "," << c.forward.y << "," << c.forward.z;
}

// The boat is turned 90 degrees, so the emitter's local offset of -2 along z becomes -2 along
// world x: 10 - 2 = 8. Its height comes from waterLevel, not from the boat's 1.5.
TEST(BoatFoam, EmitterStaysAtWaterLevelUnderTheBoat) {
    Runtime rt;
    GameObject& boat = rt.CreateObject("Boat");
    boat.transform().SetPositionAndRotation({10, 1.5f, 20}, Quat::Euler(0, 90, 0));
    GameObject& fx = rt.CreateObject("Foam");
    // Kept inactive until the boat and particle system are set, so the generator never becomes
    // active without them.
    fx.SetActive(false);
    fx.transform().SetParent(&boat.transform(), false);
    fx.transform().SetLocalPosition({0, 0, -2});
    auto& ps = fx.AddComponent<ParticleSystem>();
    auto& gen = fx.AddComponent<BoatFoamGenerator>();
    gen.boatTransform = &boat.transform();
    gen.ps = &ps;
    gen.waterLevel = 0.1f;
    fx.SetActive(true);
    rt.Frame(0.1f);
    const Vec3 p = fx.transform().position();
    EXPECT_NEAR(p.x, 8, 1e-4f); // two metres behind a boat heading +x
    EXPECT_NEAR(p.y, 0.1f, 1e-5f);
    EXPECT_NEAR(p.z, 20, 1e-4f);
    EXPECT_NEAR(ps.main.startRotation, std::numbers::pi_v<float> / 2, 1e-4f);
}

// The parent is turned by 30 degrees to tell two rules apart: the copies take its rotation, but
// their offsets stay along the world axes.
TEST(Decoration, GridSpawnerPlacesNineCopiesAtItsOffsetsAndNothingWhenEmpty) {
    Runtime rt;
    rt.System<Assets>().RegisterTemplate("Post", [](GameObject&) {});
    GameObject& go = rt.CreateObject("Grid");
    go.SetActive(false);
    go.transform().SetPositionAndRotation({100, 2, 50}, Quat::Euler(0, 30, 0));
    go.AddComponent<GridSpawner>().spawnedObject = "Post";
    go.SetActive(true);
    rt.Frame(0.1f);
    ASSERT_EQ(go.transform().childCount(), 9);
    int k = 0;
    // Children are expected column by column: x changes in the outer loop, z in the inner one.
    for (float x : {0.0f, 3.0f, 6.0f})
        for (float z : {0.0f, -8.0f, -16.0f}) {
            // The index moves on here, so failure messages count the copies from one.
            const Transform* c = go.transform().GetChild(k++);
            EXPECT_LT((c->position() - Vec3(100 + x, 2, 50 + z)).Length(), 1e-3f) << k;
            EXPECT_LT(Quat::Angle(c->rotation(), go.transform().rotation()), 0.01f);
        }
    // A zero or negative count must yield no children rather than fail.
    for (auto [cols, rows, what] : {std::tuple{0, 3, "Post"}, {3, -1, "Post"}, {3, 3, ""}}) {
        GameObject& g = rt.CreateObject("Grid");
        g.SetActive(false);
        auto& gs = g.AddComponent<GridSpawner>();
        gs.columns = cols, gs.rows = rows, gs.spawnedObject = what;
        g.SetActive(true);
        rt.Frame(0.1f);
        EXPECT_EQ(g.transform().childCount(), 0);
    }
}

// Ten frames of 0.1 s make one second, which at 90 degrees a second about y turns forward from +z
// to +x.
TEST(Decoration, GenericRotationTurnsAQuarterTurnPerSecond) {
    Runtime rt;
    GameObject& go = rt.CreateObject("Lantern");
    go.AddComponent<GenericRotation>().rotationVector = {0, 90, 0};
    for (int i = 0; i < 10; ++i)
        rt.Frame(0.1f);
    EXPECT_NEAR(go.transform().forward().x, 1.0f, 1e-3f);
}

TEST(Decoration, RandomHueIsSharedByItsRenderersAndLeavesTheGameGeneratorAlone) {
    Runtime rt;
    auto base = std::make_shared<Material>(nullptr, "Leaves");
    GameObject& go = rt.CreateObject("Palm");
    go.SetActive(false);
    auto& a = rt.CreateObject("A").AddComponent<MeshRenderer>();
    auto& b = rt.CreateObject("B").AddComponent<MeshRenderer>();
    a.SetSharedMaterial(base);
    b.SetSharedMaterial(base);
    // The null in the middle must be skipped without ending the loop: the renderer after it still
    // has to get the hue.
    go.AddComponent<RandomHue>().renderers = {&a, nullptr, &b};
    Random::InitState(42);
    const Random::State before = Random::GetState();
    // The hue is applied on activation, with no frame run, so the renderers have to be listed
    // before this. A draw from the shared generator in here would change the state saved just
    // above.
    go.SetActive(true);
    EXPECT_EQ(Random::GetState(), before);
    const float h = a.sharedMaterial()->GetFloat("_Hue");
    EXPECT_EQ(b.sharedMaterial()->GetFloat("_Hue"), h);
    EXPECT_NE(a.sharedMaterial(), base) << "each renderer gets its own copy";
    EXPECT_FALSE(base->HasProperty("_Hue"));
}

// Renderers are paired by their index within a level: r[2] takes from r[0] and r[3] from r[1].
// This too happens on activation, so the levels are set first.
TEST(Decoration, LodLightmapsCopyLevelZeroPlacementDown) {
    Runtime rt;
    GameObject& go = rt.CreateObject("Tree");
    go.SetActive(false);
    std::vector<MeshRenderer*> r;
    for (int i = 0; i < 5; ++i)
        r.push_back(&rt.CreateObject("R").AddComponent<MeshRenderer>());
    r[0]->lightmapIndex = 3;
    r[0]->lightmapScaleOffset = {0.5f, 0.5f, 0.25f, 0};
    r[1]->lightmapIndex = 4;
    auto& lod = go.AddComponent<LODGroup>();
    lod.SetLODs({{0.5f, {r[0], r[1]}}, {0.2f, {r[2], r[3]}}, {0.05f, {r[4]}}});
    go.AddComponent<LodLightmaps>();
    go.SetActive(true);
    EXPECT_EQ(r[2]->lightmapIndex, 3);
    EXPECT_EQ(r[2]->lightmapScaleOffset, Vec4(0.5f, 0.5f, 0.25f, 0));
    EXPECT_EQ(r[3]->lightmapIndex, 4);
    EXPECT_EQ(r[4]->lightmapIndex, 3) << "level 2 has one renderer: it takes renderer 0's";
}

TEST(Decoration, VegetationGivesEveryRendererItsOwnPosition) {
    Runtime rt;
    GameObject& root = rt.CreateObject("Plants");
    root.SetActive(false);
    GameObject& palm = rt.CreateObject("Palm");
    palm.transform().SetParent(&root.transform(), false);
    palm.transform().SetPosition({4, 1, 2});
    GameObject& leaf = rt.CreateObject("Leaf");
    leaf.transform().SetParent(&palm.transform(), false);
    // This is a world position, 5 above the palm. The expected 6 therefore differs both from the
    // leaf's local height and from its parent's height of 1.
    leaf.transform().SetPosition({4, 6, 2});
    auto& r0 = palm.AddComponent<MeshRenderer>();
    auto& r1 = leaf.AddComponent<MeshRenderer>();
    root.AddComponent<VegetationSystem>();
    root.SetActive(true);
    rt.Frame(0.1f);
    EXPECT_EQ(r0.propertyBlock().GetVector("_Position"), Vec4(4, 1, 2, 0));
    EXPECT_EQ(r1.propertyBlock().GetVector("_Position"), Vec4(4, 6, 2, 0));
}
