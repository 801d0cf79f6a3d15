// Headless race speed: simulated seconds per wall second of the whole game loop (scene loads,
// spawning, physics, triggers, ranking) for a spectator race of four boats on the Island.
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/HeadlessRace.h"
#include "platform/audio/Audio.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "scenery/IslandLevel.h"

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

// Level load: from the menu's request to the Island being the active scene. Cold is the first
// race of a process (the terrain, its tiles and the navigation mesh made), warm a later one (all
// three reused).
static void BM_IslandLevelLoad(benchmark::State& state) {
    Log::SetQuiet(true);
    const bool warm = state.range(0) != 0;
    double wall = 0;
    for (auto _ : state) {
        if (!warm) IslandLevel::ClearPrepared();
        Runtime rt;
        rt.System<Audio::AudioSystem>().SetSilent();
        App::StartSpectatorRace(rt, 1, false, 3, nullptr);
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 600 && rt.activeScene().buildIndex() == 0; ++i)
            rt.Frame(1.0f / 60.0f);
        wall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["load_ms"] = wall / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IslandLevelLoad)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);
