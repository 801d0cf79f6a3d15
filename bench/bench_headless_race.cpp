// Headless race speed: simulated seconds per wall second of the whole game loop (scene loads,
// spawning, physics, triggers, ranking) for a spectator race of four boats on the Island.
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/HeadlessRace.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"

using namespace Skerrow;

static void BM_HeadlessRace(benchmark::State& state) {
    Log::SetQuiet(true);
    Clock::PinLocalTime(Clock::LocalDateTime{2026, 12, 18, 7, 53, 12});
    App::HeadlessRaceConfig config;
    config.maxFrames = static_cast<int>(state.range(0));
    config.stuckAfter = 1e9f; // measure the loop, whether or not the boats can drive yet
    double simulated = 0, wall = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const App::HeadlessRaceOutcome out = App::RunHeadlessRace(config);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        simulated += out.results.simulatedSeconds;
    }
    state.counters["sim_s_per_wall_s"] = wall > 0 ? simulated / wall : 0;
    Clock::PinLocalTime(std::nullopt);
}
BENCHMARK(BM_HeadlessRace)->Arg(3600)->Unit(benchmark::kMillisecond);
