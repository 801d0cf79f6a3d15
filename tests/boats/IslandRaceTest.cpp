// Whole spectator races on the Island, driven by nothing but the computer drivers, the engines,
// the buoyancy and the waves.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/HeadlessRace.h"
#include "boats/AiController.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "race/RaceManager.h"
#include "scenery/IslandTerrain.h"
#include "water/GerstnerWavesJobs.h"

using namespace Skerrow;
using namespace Skerrow::App;

namespace {

/// Watches every boat for the whole race: resets, leaving the water, numbers gone bad.
struct Observations {
    std::vector<GameObject*> boats;
    std::vector<int> resets;
    std::vector<float> lastIdle;
    float lowest = 0, highest = 0; // boat heights while racing, metres
    float shallowest = -1000;      // sea-bed height under a boat while racing (above 0: on land)
    bool finite = true;
};

class RaceObserver : public Component {
public:
    Observations* seen = nullptr;
    const IslandTerrain* terrain = nullptr;
    void Update() override {
        if (!RaceManager::RaceStarted) return;
        for (size_t i = 0; i < seen->boats.size(); ++i) {
            GameObject* b = seen->boats[i];
            if (!b || b->destroyed()) continue;
            const Vec3 p = b->transform().position();
            const Vec3 v = b->GetComponent<Rigidbody>()->velocity();
            seen->finite &= std::isfinite(p.x + p.y + p.z + v.x + v.y + v.z);
            seen->lowest = std::min(seen->lowest, p.y);
            seen->highest = std::max(seen->highest, p.y);
            seen->shallowest = std::max(seen->shallowest, terrain->HeightAt(p.x, p.z));
            // A reset is the moment the idle count passes 3 s and drops back.
            if (const auto* ai = b->GetComponent<AiController>()) {
                if (seen->lastIdle[i] > AiController::kIdleLimit && ai->idleTime() < seen->lastIdle[i])
                    ++seen->resets[i];
                seen->lastIdle[i] = ai->idleTime();
            }
        }
    }
};

struct PinnedClock {
    PinnedClock() { Clock::PinLocalTime(Clock::LocalDateTime{2026, 12, 18, 7, 53, 12}); }
    ~PinnedClock() { Clock::PinLocalTime(std::nullopt); }
};

HeadlessRaceOutcome Race(int laps, bool reversed, int seed, Observations& seen,
                         const IslandTerrain& terrain) {
    HeadlessRaceConfig c;
    c.laps = laps;
    c.reversed = reversed;
    c.seed = seed;
    c.onStart = [&](Runtime& rt) {
        auto& o = rt.CreateObject("[Race Observer]", &rt.persistentScene()).AddComponent<RaceObserver>();
        o.seen = &seen;
        o.terrain = &terrain;
    };
    c.onBoatSpawned = [&](GameObject& boat, int) {
        seen.boats.push_back(&boat);
        seen.resets.push_back(0);
        seen.lastIdle.push_back(0);
    };
    return RunHeadlessRace(c);
}

// Two three-lap races take about two seconds in an optimised build on two cores, and forty under
// AddressSanitizer in a debug build: the sanitized build runs only the one-lap race below.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

} // namespace

TEST(IslandRace, ComputerBoatsLapCleanlyAndTheSameSeedGivesTheSameRace) {
    if (kSanitized) GTEST_SKIP() << "too slow under the sanitizers; the one-lap race runs there";
    Log::SetQuiet(true);
    PinnedClock clock;
    const IslandTerrain terrain = IslandTerrain::Generate({});
    Observations first, second;
    const HeadlessRaceOutcome a = Race(3, false, 11, first, terrain);
    ASSERT_TRUE(a.failure.empty()) << a.failure;
    EXPECT_TRUE(a.finished);
    EXPECT_TRUE(a.backToMenu);
    ASSERT_EQ(a.results.boats.size(), 4u);
    for (const BoatResult& b : a.results.boats) {
        EXPECT_TRUE(b.finished) << b.name;
        EXPECT_EQ(b.splitTimes.size(), 4u) << b.name;
        // A lap of about 1.4 km at racing speed: between one and three minutes.
        EXPECT_GT(b.bestLap, 60.0f) << b.name;
        EXPECT_LT(b.bestLap, 180.0f) << b.name;
    }
    ASSERT_EQ(first.boats.size(), 4u);
    for (int r : first.resets)
        EXPECT_LE(r, 2);
    EXPECT_TRUE(first.finite);
    EXPECT_GT(first.lowest, -2.5f);     // never dragged under
    EXPECT_LT(first.highest, 2.5f);     // never flung into the air
    EXPECT_LT(first.shallowest, -1.0f); // never aground, let alone ashore

    const HeadlessRaceOutcome b = Race(3, false, 11, second, terrain);
    EXPECT_EQ(ResultsToJson(a.results), ResultsToJson(b.results));
}

TEST(IslandRace, OneLapTheOtherWayRound) {
    Log::SetQuiet(true);
    PinnedClock clock;
    const IslandTerrain terrain = IslandTerrain::Generate({});
    Observations seen;
    const HeadlessRaceOutcome out = Race(1, true, 3, seen, terrain);
    ASSERT_TRUE(out.failure.empty()) << out.failure;
    EXPECT_TRUE(out.finished);
    for (const BoatResult& b : out.results.boats)
        EXPECT_TRUE(b.finished) << b.name;
    for (int r : seen.resets)
        EXPECT_LE(r, 1);
    EXPECT_TRUE(seen.finite);
    EXPECT_LT(seen.shallowest, -1.0f);
}
