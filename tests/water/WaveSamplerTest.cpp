#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "water/GerstnerKernel.h"
#include "water/GerstnerWavesJobs.h"

using Skerrow::Vec2;
using Skerrow::Vec3;
using WaterSystem::GerstnerWavesJobs;
using WaterSystem::Data::Wave;

namespace {

const std::vector<Wave> kWaves{Wave(1.2f, 20, 9, {0, 0}, false), Wave(0.7f, 100, 5, {0, 0}, false),
                               Wave(0.5f, 0, 7, {30, 40}, true)};

// The value the job computes for one point at one time.
void Expected(Vec3 p, float t, Vec3& d, Vec3& n) {
    std::vector<WaterSystem::Kernel::PreparedWave> storage(kWaves.size());
    const auto set = WaterSystem::Kernel::Prepare(kWaves, t, storage.data());
    WaterSystem::Kernel::Evaluate(set, &p, &d, &n, 1);
}

class WaveSampler : public ::testing::Test {
protected:
    Skerrow::Runtime rt; // owns the sampler the tests drive
    void SetUp() override {
        Skerrow::Log::SetQuiet(true);
        GerstnerWavesJobs::Init(kWaves);
    }
};

} // namespace

TEST_F(WaveSampler, FirstCallRegistersWithoutCopyingAndResultsLagOneFrame) {
    const std::vector<Vec3> a{{10, 0, -4}, {-3, 1, 8}}, b{{50, 0, 60}, {-70, 2, 5}};
    std::vector<Vec3> h(2, Vec3(9, 9, 9)), n(2, Vec3(9, 9, 9));

    // Frame 1: registration only; the zero-filled results come back.
    GerstnerWavesJobs::UpdateSamplePoints(a, 7);
    ASSERT_NE(GerstnerWavesJobs::Find(7), nullptr);
    GerstnerWavesJobs::GetData(7, h, n);
    EXPECT_EQ(h[0], Vec3());
    EXPECT_EQ(n[1], Vec3());
    GerstnerWavesJobs::UpdateHeights(1.0f);

    // Frame 2: the job of frame 1 ran on the zero-filled slots, i.e. at x = z = 0.
    GerstnerWavesJobs::UpdateSamplePoints(a, 7);
    GerstnerWavesJobs::GetData(7, h, n);
    Vec3 d, nn;
    Expected({0, 0, 0}, 1.0f, d, nn);
    EXPECT_EQ(h[0], d);
    EXPECT_EQ(n[1], nn);
    GerstnerWavesJobs::UpdateHeights(2.0f);

    // Frame 3: results for a's points at frame 2's time, although b is copied now.
    GerstnerWavesJobs::UpdateSamplePoints(b, 7);
    GerstnerWavesJobs::GetData(7, h, n);
    for (int i = 0; i < 2; ++i) {
        Expected(a[i], 2.0f, d, nn);
        EXPECT_EQ(h[i], d) << i;
        EXPECT_EQ(n[i], nn) << i;
    }
    GerstnerWavesJobs::UpdateHeights(3.0f);

    // Without the normal array only the displacements are copied.
    GerstnerWavesJobs::UpdateSamplePoints(b, 7);
    std::vector<Vec3> h2(2), untouched(2, Vec3(5, 5, 5));
    GerstnerWavesJobs::GetData(7, h2);
    Expected(b[1], 3.0f, d, nn);
    EXPECT_EQ(h2[1], d);
    // An unregistered key copies nothing.
    GerstnerWavesJobs::GetData(12345, untouched, untouched);
    EXPECT_EQ(untouched[0], Vec3(5, 5, 5));
}

TEST_F(WaveSampler, CapacityRefusesTheRegistrationThatWouldReach4096) {
    std::vector<Vec3> big(4000), rest(95), one(1);
    GerstnerWavesJobs::UpdateSamplePoints(big, 1);
    GerstnerWavesJobs::UpdateSamplePoints(rest, 2);
    EXPECT_EQ(GerstnerWavesJobs::PositionCount(), 4095);
    GerstnerWavesJobs::UpdateSamplePoints(one, 3);
    EXPECT_EQ(GerstnerWavesJobs::Find(3), nullptr);
    EXPECT_EQ(GerstnerWavesJobs::PositionCount(), 4095);
    // Refused silently: its arrays keep their contents, and it is tried again on the next call.
    std::vector<Vec3> mine(1, Vec3(1, 2, 3));
    GerstnerWavesJobs::GetData(3, mine, mine);
    EXPECT_EQ(mine[0], Vec3(1, 2, 3));
    GerstnerWavesJobs::UpdateSamplePoints(one, 3);
    EXPECT_EQ(GerstnerWavesJobs::Find(3), nullptr);
    // The ranges are consecutive from slot 0.
    EXPECT_EQ(GerstnerWavesJobs::Find(1)->first, 0);
    EXPECT_EQ(GerstnerWavesJobs::Find(2)->first, 4000);
    EXPECT_EQ(GerstnerWavesJobs::Find(2)->end, 4095);
}

TEST_F(WaveSampler, OneJobInFlightAtATime) {
    std::vector<Vec3> pts(100);
    GerstnerWavesJobs::UpdateSamplePoints(pts, 1);
    GerstnerWavesJobs::UpdateHeights(0.5f);
    GerstnerWavesJobs::UpdateHeights(0.5f); // nobody completed the first: nothing new
    EXPECT_EQ(GerstnerWavesJobs::ScheduledCount(), 1);
    EXPECT_TRUE(GerstnerWavesJobs::Processing());
    GerstnerWavesJobs::UpdateSamplePoints(pts, 1); // completes it
    EXPECT_FALSE(GerstnerWavesJobs::Processing());
    GerstnerWavesJobs::UpdateHeights(1.0f);
    EXPECT_EQ(GerstnerWavesJobs::ScheduledCount(), 2);
}

TEST_F(WaveSampler, PoolResultsEqualSingleThreadedOnesWhateverTheScheduling) {
    std::vector<Vec3> pts;
    for (int i = 0; i < 3000; ++i)
        pts.push_back({std::fmod(i * 7.31f, 400.0f) - 200, 0, std::fmod(i * 3.17f, 400.0f) - 200});
    GerstnerWavesJobs::UpdateSamplePoints(pts, 1);
    GerstnerWavesJobs::UpdateSamplePoints(pts, 1);
    std::vector<Vec3> expectD(pts.size()), expectN(pts.size());
    std::vector<WaterSystem::Kernel::PreparedWave> storage(kWaves.size());
    const auto set = WaterSystem::Kernel::Prepare(kWaves, 4.25f, storage.data());
    WaterSystem::Kernel::Evaluate(set, pts.data(), expectD.data(), expectN.data(),
                                  static_cast<int>(pts.size()));
    for (int run = 0; run < 5; ++run) {
        GerstnerWavesJobs::UpdateHeights(4.25f);
        GerstnerWavesJobs::UpdateSamplePoints(pts, 1);
        std::vector<Vec3> d(pts.size()), n(pts.size());
        GerstnerWavesJobs::GetData(1, d, n);
        ASSERT_EQ(d, expectD) << run;
        ASSERT_EQ(n, expectN) << run;
    }
}

TEST_F(WaveSampler, AfterCleanupCallsFindNoBuffersAndDoNothing) {
    std::vector<Vec3> pts(10), out(10, Vec3(4, 4, 4));
    GerstnerWavesJobs::UpdateSamplePoints(pts, 1);
    GerstnerWavesJobs::UpdateHeights(1);
    GerstnerWavesJobs::Cleanup();
    GerstnerWavesJobs::UpdateSamplePoints(pts, 1);
    GerstnerWavesJobs::UpdateHeights(2);
    GerstnerWavesJobs::GetData(1, out, out);
    EXPECT_EQ(out[0], Vec3(4, 4, 4));
    EXPECT_TRUE(GerstnerWavesJobs::Initialized()); // stays set: Init runs once per run
}

TEST_F(WaveSampler, UnregisteredSlotsAreReusedSoRaceAfterRaceNeverRunsOut) {
    std::vector<Vec3> a(100, Vec3(1, 0, 1)), b(50), c(30);
    GerstnerWavesJobs::UpdateSamplePoints(a, 1);
    GerstnerWavesJobs::UpdateSamplePoints(b, 2);
    GerstnerWavesJobs::UpdateSamplePoints(c, 3);
    GerstnerWavesJobs::UpdateSamplePoints(a, 1);
    GerstnerWavesJobs::UpdateHeights(1.0f);
    GerstnerWavesJobs::Unregister(1); // completes the job first
    EXPECT_EQ(GerstnerWavesJobs::Find(1), nullptr);
    // A smaller newcomer takes the front of the freed range, which reads zero until its results.
    std::vector<Vec3> d(60), out(60, Vec3(7, 7, 7));
    GerstnerWavesJobs::UpdateSamplePoints(d, 4);
    EXPECT_EQ(GerstnerWavesJobs::Find(4)->first, 0);
    GerstnerWavesJobs::GetData(4, out);
    EXPECT_EQ(out[0], Vec3());
    // Freeing the top range lowers the job's range; neighbours merge.
    GerstnerWavesJobs::Unregister(3);
    EXPECT_EQ(GerstnerWavesJobs::PositionCount(), 150);
    GerstnerWavesJobs::Unregister(2);
    GerstnerWavesJobs::Unregister(4);
    EXPECT_EQ(GerstnerWavesJobs::PositionCount(), 0);

    // A thousand races of five floaters each, every one destroyed at the end of its race.
    for (int race = 0; race < 1000; ++race) {
        for (int boat = 0; boat < 5; ++boat) {
            std::vector<Vec3> hull(48 + boat);
            const int key = 1000 + race * 10 + boat;
            GerstnerWavesJobs::UpdateSamplePoints(hull, key);
            ASSERT_NE(GerstnerWavesJobs::Find(key), nullptr) << "race " << race;
        }
        for (int boat = 0; boat < 5; ++boat)
            GerstnerWavesJobs::Unregister(1000 + race * 10 + boat);
    }
    EXPECT_EQ(GerstnerWavesJobs::PositionCount(), 0);
}

TEST_F(WaveSampler, DestroyingTheOwnerGivesItsSlotsBack) {
    auto& boat = rt.CreateObject("boat");
    struct Sampler : Skerrow::Component {};
    auto& engine = boat.AddComponent<Sampler>();
    std::vector<Vec3> hull(40), prop(1);
    GerstnerWavesJobs::UpdateSamplePoints(hull, boat.GetInstanceID());
    GerstnerWavesJobs::UpdateSamplePoints(prop, engine.GetInstanceID());
    EXPECT_EQ(GerstnerWavesJobs::PositionCount(), 41);
    const int boatKey = boat.GetInstanceID(), engineKey = engine.GetInstanceID();
    rt.Destroy(boat);
    rt.Frame(0.01f);
    EXPECT_EQ(GerstnerWavesJobs::Find(boatKey), nullptr);
    EXPECT_EQ(GerstnerWavesJobs::Find(engineKey), nullptr);
    EXPECT_EQ(GerstnerWavesJobs::PositionCount(), 0);
}

TEST_F(WaveSampler, EachRuntimeHasItsOwnSamplerAndItsEndCompletesTheJob) {
    std::vector<Vec3> points(100, Vec3{3, 0, -2});
    GerstnerWavesJobs::UpdateSamplePoints(points, 1);
    {
        Skerrow::Runtime other; // a second game in the same process starts from nothing
        EXPECT_FALSE(GerstnerWavesJobs::Initialized());
        EXPECT_EQ(GerstnerWavesJobs::Find(1), nullptr);
        GerstnerWavesJobs::Init(kWaves);
        GerstnerWavesJobs::UpdateSamplePoints(points, 2);
        GerstnerWavesJobs::UpdateSamplePoints(points, 2);
        GerstnerWavesJobs::UpdateHeights(1.0f);
        EXPECT_TRUE(GerstnerWavesJobs::Processing());
    } // its job is completed and its buffers go with it
    EXPECT_TRUE(GerstnerWavesJobs::Initialized());
    ASSERT_NE(GerstnerWavesJobs::Find(1), nullptr);
    EXPECT_EQ(GerstnerWavesJobs::Find(2), nullptr);
    EXPECT_EQ(GerstnerWavesJobs::PositionCount(), 100);
    EXPECT_FALSE(GerstnerWavesJobs::Processing());
}
