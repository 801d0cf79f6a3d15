/*
 * Checks how a BuoyantObject splits its box into voxels, turns depth under the water into lift and
 * drag, and moves its body or transform with the sea. Most tests follow one order: make a sea if
 * one is needed, build an inactive floater, set its fields, activate it, then run frames and read
 * the result. Slicing and the single voxel force need no sea, since they are read after activation
 * or called directly. Longer runs check that bodies settle, stay finite on waves and repeat
 * exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/physics/Physics.h"
#include "water/BuoyantObject.h"
#include "water/GerstnerWavesJobs.h"
#include "water/LocalToWorldJob.h"
#include "water/Water.h"

using namespace Skerrow;
using WaterSystem::BuoyancyType;
using WaterSystem::BuoyantObject;
using WaterSystem::DebugDrawing;
using WaterSystem::GerstnerWavesJobs;
using WaterSystem::Water;
using WaterSystem::Data::WaterSettingsData;
using WaterSystem::Data::WaterSurfaceData;

namespace {

bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// GoogleTest builds a new fixture for each test, so the runtime starts empty every time.
class Buoyancy : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is static and outlives the fixture. Clearing it keeps lines from an earlier test
        // out of the checks that search it or ask whether it is empty.
        Log::SetQuiet(true);
        Log::Clear();
    }

    /// A sea: calm (no waves) or the Island's waves.
    void MakeSea(bool calm) {
        auto surface = WaterSurfaceData::Load("water/IslandSurfaceData.json");
        surface->_customWaves = calm; // its list is empty: a flat sea
        rt.CreateObject("Water").AddComponent<Water>(surface, std::make_shared<WaterSettingsData>(),
                                                     std::make_shared<WaterSystem::WaterResources>());
    }

    /// An inactive object with a box collider (and a body of `mass` when mass > 0), so the
    /// buoyancy can be configured before Activate enables it.
    BuoyantObject& Floater(const std::string& name, BuoyancyType type, Vec3 size, Vec3 center = {},
                           float mass = 0, Vec3 position = {}) {
        GameObject& go = rt.CreateObject(name);
        go.SetActive(false);
        go.transform().SetPosition(position);
        auto& box = go.AddComponent<BoxCollider>();
        box.SetSize(size);
        box.SetCenter(center);
        // A mass of 0 leaves the body out, which suits the kinds that only move the transform.
        if (mass > 0) go.AddComponent<Rigidbody>().SetMass(mass);
        return go.AddComponent<BuoyantObject>(type);
    }

    void Frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i)
            rt.Frame(dt);
    }

    Runtime rt;
};

} // namespace

TEST_F(Buoyancy, SlicingABoxAtTheOriginGivesItsEightCentresAndVolume) {
    BuoyantObject& b = Floater("hull", BuoyancyType::NonPhysicalVoxel, {1, 0.5f, 2});
    b.voxelResolution = 0.5f;
    GameObject& go = b.gameObject();
    // An arbitrary pose, so a grid cut along world axes or in scaled units would not match the
    // expected local centres.
    const Vec3 pos(3.3f, 1.7f, -2.1f), scale(2, 1, 0.5f);
    const Quat rot = Quat::Euler(10, 33, 5);
    go.transform().SetPositionAndRotation(pos, rot);
    go.transform().SetLocalScale(scale);
    go.SetActive(true);

    // The box gives 2 x 1 x 4 cells of 0.5, with centres half a cell in from the faces. The order
    // is part of the check: x changes slowest and z fastest.
    const std::vector<Vec3> expected{{-0.25f, 0, -0.75f}, {-0.25f, 0, -0.25f}, {-0.25f, 0, 0.25f},
                                     {-0.25f, 0, 0.75f},  {0.25f, 0, -0.75f},  {0.25f, 0, -0.25f},
                                     {0.25f, 0, 0.25f},   {0.25f, 0, 0.75f}};
    EXPECT_EQ(b.voxels(), expected);
    EXPECT_FLOAT_EQ(b.volume, 1.0f);
    // The pose comes back exactly.
    EXPECT_EQ(go.transform().position(), pos);
    // Compared exactly, so slicing may not leave even a rounding error in the transform.
    EXPECT_EQ(go.transform().rotation(), rot);
    EXPECT_EQ(go.transform().localScale(), scale);
}

TEST_F(Buoyancy, SlicingABoxAwayFromTheOriginStretchesTheGridToTheOrigin) {
    BuoyantObject& b = Floater("pontoon", BuoyancyType::NonPhysicalVoxel, {1, 1, 1}, {3, 0, 0});
    b.voxelResolution = 0.5f;
    b.gameObject().SetActive(true);
    // The box itself spans 2.5 to 3.5 in x, but the bounds start at 0. The grid is thus 7 x 2 x 2
    // = 28 points, of which the 8 inside the box, at x = 2.75 and 3.25, remain.
    EXPECT_FLOAT_EQ(b.voxelBounds().min().x, 0.0f);
    EXPECT_FLOAT_EQ(b.voxelBounds().max().x, 3.5f);
    ASSERT_EQ(b.voxels().size(), 8u); // the grid points between the origin and the box are dropped
    for (const Vec3& v : b.voxels()) {
        EXPECT_TRUE(v.x == 2.75f || v.x == 3.25f) << v.x;
        EXPECT_TRUE(std::fabs(v.y) == 0.25f && std::fabs(v.z) == 0.25f);
    }
    EXPECT_FLOAT_EQ(b.volume, 1.0f); // min(3.5 x 1 x 1, 8 x 0.125)
}

TEST_F(Buoyancy, MissingColliderAndBodyAreAddedWithTheirLogLines) {
    GameObject& go = rt.CreateObject("Crate");
    go.SetActive(false);
    BuoyantObject& b = go.AddComponent<BuoyantObject>(BuoyancyType::PhysicalVoxel);
    go.SetActive(true);
    EXPECT_TRUE(Log::Contains("Buoyancy:Object \"Crate\" had no coll. BoxCollider has been added."));
    EXPECT_TRUE(Log::Contains("Buoyancy:Object \"Crate\" had no Rigidbody. Rigidbody has been added."));
    // Looks at the object as well, since the log lines alone do not show that the components are
    // there.
    EXPECT_NE(go.GetComponent<BoxCollider>(), nullptr);
    EXPECT_NE(b.rigidbody(), nullptr);
    EXPECT_EQ(b.voxels().size(), 8u); // a 1 m box at 0.51 m: 2 x 2 x 2
}

TEST_F(Buoyancy, VoxelForceByDepth) {
    BuoyantObject& b = Floater("probe", BuoyancyType::PhysicalVoxel, {0.5f, 0.5f, 0.5f}, {}, 100);
    // One cell as large as the box, so a single voxel carries the whole lift.
    b.voxelResolution = 0.5f;
    b.gameObject().SetActive(true);
    ASSERT_EQ(b.voxels().size(), 1u);
    const float A = b.localArchimedesForce().y;
    // Density times gravity times the volume of 0.5 cubed: about 1226 N for the fully submerged
    // voxel.
    EXPECT_FLOAT_EQ(A, 1000 * 9.81f * 0.125f);
    struct Case {
        const char* name;
        // The height of the voxel's centre and the height of the water at that point.
        float y, h;
        Vec3 v;
        float expectK; // -1: no force
    };
    const float nan = std::nanf("");
    // The submerged share k is depth plus r, held to at most 1, with r equal to the resolution of
    // 0.5. A centre at the surface gives 0 + 0.5 = 0.5, and one 5 m down gives 5.5, cut to 1. At
    // exactly r above the water k is 0 and no force may act.
    for (const Case& c :
         {Case{"exactly r above the surface", 2.5f, 2.0f, {}, -1}, Case{"above it", 4, 0, {}, -1},
          Case{"water height not a number", 0, nan, {}, -1}, Case{"centre at the surface", 1, 1, {}, 0.5f},
          Case{"deep, moving", -5, 0, {1, -2, 0}, 1}}) {
        SCOPED_TRACE(c.name);
        float s = 0;
        // Starts with a position that no case uses, so the check below shows that the call writes
        // it even when there is no force.
        DebugDrawing d{{9, 9, 9}, {}, 0};
        b.BuoyancyForce({0, c.y, 0}, c.v, c.h, s, d);
        EXPECT_EQ(d.Position, Vec3(0, c.y, 0));
        if (c.expectK < 0) {
            EXPECT_EQ(d.Force, Vec3());
            EXPECT_EQ(s, 0.0f);
        } else {
            // Lift grows with the square root of k, about 867 N at k = 0.5. The damping is mass
            // times Dampner against the velocity, so the sinking case gets extra upward force.
            const Vec3 f = Vec3(0, A * std::sqrt(c.expectK), 0) - c.v * (100 * BuoyantObject::Dampner);
            EXPECT_NEAR(d.Force.x, f.x, 1e-3f);
            EXPECT_NEAR(d.Force.y, f.y, 1e-2f);
            EXPECT_FLOAT_EQ(s, c.expectK);
        }
    }
}

TEST_F(Buoyancy, ImmersedAtRestTheVoxelForcesSumToTheDisplacedWeight) {
    MakeSea(true);
    // The top of the hull is at -9.5, far deeper than a voxel, so the whole volume counts as
    // submerged.
    BuoyantObject& b = Floater("sub", BuoyancyType::PhysicalVoxel, {2, 1, 3}, {}, 500, {0, -10, 0});
    b.gameObject().SetActive(true);
    rt.Frame(0.02f); // one physics step, before the body has moved
    Vec3 sum;
    // Adds up the force recorded for each voxel. The body is still at rest, so damping adds
    // nothing and the sum is pure lift.
    for (const DebugDrawing& d : b.debugInfo())
        sum += d.Force;
    EXPECT_NEAR(sum.y, BuoyantObject::WaterDensity * 9.81f * b.volume, 0.5f);
    EXPECT_NEAR(sum.x, 0, 1e-3f);
    EXPECT_NEAR(sum.z, 0, 1e-3f);
}

TEST_F(Buoyancy, OutOfTheWaterTheSubmergedShareAndDragsDecay) {
    MakeSea(true);
    // At 50 m up no voxel touches the water, so only the decay from the value set below is at
    // work.
    BuoyantObject& b = Floater("gull", BuoyancyType::PhysicalVoxel, {1, 1, 1}, {}, 10, {0, 50, 0});
    b.gameObject().GetComponent<Rigidbody>()->SetDrag(0.2f);
    b.gameObject().GetComponent<Rigidbody>()->SetAngularDrag(0.1f);
    b.gameObject().SetActive(true);
    b.PercentSubmerged = 0.8f;
    rt.Frame(0.02f);
    // Each step keeps three quarters of the share: 0.8, then 0.6, then 0.45.
    EXPECT_FLOAT_EQ(b.PercentSubmerged, 0.6f);
    rt.Frame(0.02f);
    EXPECT_FLOAT_EQ(b.PercentSubmerged, 0.45f);
    const Rigidbody& rb = *b.rigidbody();
    // Linear drag grows by its base value times ten times the share, 0.2 * 4.5, giving 1.1.
    // Angular drag grows by half the share itself, giving 0.325.
    EXPECT_FLOAT_EQ(rb.drag(), 0.2f + 0.2f * 4.5f);
    EXPECT_FLOAT_EQ(rb.angularDrag(), 0.1f + 0.45f * 0.5f);
    for (const DebugDrawing& d : b.debugInfo())
        EXPECT_EQ(d.Force, Vec3());
}

TEST_F(Buoyancy, SettlesAtASteadyDraftInCalmWater) {
    MakeSea(true);
    BuoyantObject& b = Floater("barge", BuoyancyType::PhysicalVoxel, {2, 1, 4}, {}, 2000, {0, 0.5f, 0});
    b.gameObject().GetComponent<Rigidbody>()->SetDrag(0.1f);
    b.gameObject().SetActive(true);
    const Rigidbody& rb = *b.rigidbody();
    Frames(50 * 60); // 50 s
    const float y = rb.position().y;
    // Ten more seconds must move the barge by no more than 2 mm, which tells a settled draft from
    // a slow bob or drift.
    Frames(10 * 60);
    EXPECT_NEAR(rb.position().y, y, 2e-3f);
    EXPECT_LT(rb.velocity().Length(), 0.01f);
    // The voxels are two layers of 0.51 m, centres 0.255 m below and above the body's. A voxel
    // pushes with sqrt(k) of its share, k = its depth + r, so the 2000 kg rest on the lower layer
    // (half of the 8 m^3) at sqrt(k) = 2000 / 4000, k = 0.25: centre at 0.51 - 0.25 + 0.255.
    EXPECT_NEAR(y, 0.515f, 5e-3f);
    // The up axis is still vertical, so the barge floats level.
    EXPECT_NEAR(rb.transform().up().y, 1.0f, 1e-3f);
}

TEST_F(Buoyancy, BodiesRideTheIslandWavesForTenMinutes) {
    MakeSea(false);
    std::vector<BuoyantObject*> boats{
        &Floater("boat", BuoyancyType::PhysicalVoxel, {1.5f, 0.8f, 4}, {}, 900, {0, 0.3f, 0}),
        &Floater("keeled boat", BuoyancyType::PhysicalVoxel, {1.5f, 0.8f, 4}, {}, 900, {-20, 0.3f, -6}),
        &Floater("dinghy", BuoyancyType::PhysicalVoxel, {1, 0.5f, 2}, {}, 150, {12, 0.3f, 8}),
        &Floater("barrel", BuoyancyType::Physical, {0.6f, 0.9f, 0.6f}, {}, 60, {-9, 0, 5}),
    };
    // Set before activation, like the volume below. The lower centre of mass makes this boat
    // differ from the first in balance, not in size or mass.
    boats[1]->centerOfMass = {0, -0.3f, 0};
    boats[3]->volume = 0.25f; // the single-point kind takes its volume as configured
    for (auto* b : boats) {
        b->gameObject().GetComponent<Rigidbody>()->SetDrag(0.2f);
        b->gameObject().SetActive(true);
    }
    // Start beyond any real height, so the first sample replaces both.
    float lowest = 1e9f, highest = -1e9f;
    for (int second = 0; second < 600; ++second) {
        Frames(60);
        for (auto* b : boats) {
            const Vec3 p = b->rigidbody()->position();
            // Must come before the minimum and maximum: a NaN compares false, so std::min and
            // std::max would keep the old value and the bounds at the end would still pass.
            ASSERT_TRUE(Finite(p) && Finite(b->rigidbody()->velocity()))
                << b->gameObject().name() << " at " << second;
            lowest = std::min(lowest, p.y);
            highest = std::max(highest, p.y);
        }
    }
    // The Island's waves rise and fall by about 0.8 m: nothing sank or flew off.
    EXPECT_GT(lowest, -2.0f);
    EXPECT_LT(highest, 2.5f);
}

TEST_F(Buoyancy, TheSameSceneGivesTheSameMotionEveryRun) {
    // Each run has its own runtime, water and boat, so nothing but the code can link the two
    // results.
    auto run = [&] {
        Runtime local;
        auto surface = std::make_shared<WaterSurfaceData>();
        local.CreateObject("Water").AddComponent<Water>(surface, std::make_shared<WaterSettingsData>(),
                                                        std::make_shared<WaterSystem::WaterResources>());
        GameObject& go = local.CreateObject("boat");
        go.SetActive(false);
        go.transform().SetPosition({3, 0.2f, -4});
        go.AddComponent<BoxCollider>().SetSize({1.5f, 0.8f, 4});
        go.AddComponent<Rigidbody>().SetMass(900);
        auto& b = go.AddComponent<BuoyantObject>(BuoyancyType::PhysicalVoxel);
        go.SetActive(true);
        for (int i = 0; i < 600; ++i)
            local.Frame(1.0f / 60);
        // Returns copies, because the runtime and the boat in it end with this call.
        return std::make_pair(b.rigidbody()->position(), b.rigidbody()->rotation());
    };
    const auto first = run(), second = run();
    // Exact equality after 600 frames, since even a tiny difference in the order of the sums could
    // grow over the run.
    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(first.second, second.second);
}

TEST_F(Buoyancy, NonPhysicalSitsOnTheSurface) {
    MakeSea(false);
    BuoyantObject& buoy = Floater("buoy", BuoyancyType::NonPhysical, {0.5f, 1, 0.5f}, {}, 0, {7, 0, -3});
    buoy.waterLevelOffset = 0.2f;
    buoy.gameObject().SetActive(true);
    // Gives the height samples time to arrive before they are read.
    Frames(3);
    ASSERT_EQ(buoy.Heights().size(), 1u);
    const float h = buoy.Heights()[0].y; // placed by next frame's update
    EXPECT_NE(h, 0.0f);                  // sampled at its own position, not the world origin
    Frames(1);
    EXPECT_FLOAT_EQ(buoy.transform().position().y, h + 0.2f);
    // Only the height follows the water; the buoy keeps its place in x.
    EXPECT_FLOAT_EQ(buoy.transform().position().x, 7.0f);
}

TEST_F(Buoyancy, ReEnablingSetsUpAgainAndAnUnknownKindIsLogged) {
    MakeSea(true);
    BuoyantObject& b = Floater("float", BuoyancyType::PhysicalVoxel, {1, 1, 1}, {}, 50);
    b.gameObject().SetActive(true);
    Frames(2);
    b.SetEnabled(false);
    // The setup runs a second time and must replace the old voxels and sample points: 8 of each,
    // not 16.
    b.SetEnabled(true);
    Frames(2);
    EXPECT_EQ(b.voxels().size(), 8u);
    EXPECT_EQ(b.samplePoints().Length(), 8);

    // The value 9 stands for no known kind. The object must survive activation and frames, leave a
    // line in the log and make no voxels.
    BuoyantObject& bad = Floater("odd", static_cast<BuoyancyType>(9), {1, 1, 1}, {}, 50);
    bad.gameObject().SetActive(true);
    Frames(2);
    EXPECT_FALSE(Log::Entries().empty());
    EXPECT_TRUE(bad.voxels().empty());
}
