// Headless race speed: simulated seconds per wall second of the whole game loop (scene loads,
// spawning, physics, triggers, ranking) for a spectator race of four boats on the Island.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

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
// race on a machine (the terrain, its tiles and the navigation mesh made, the cache file
// written), disk the first race of a later run (terrain and mesh read from the cache file, tiles
// made), warm a later race in the same process (all three reused).
static void BM_IslandLevelLoad(benchmark::State& state) {
    Log::SetQuiet(true);
    const int mode = static_cast<int>(state.range(0)); // 0 cold, 1 disk, 2 warm
    state.SetLabel(mode == 0 ? "cold" : mode == 1 ? "disk" : "warm");
    // A cache folder of the benchmark's own, so the cold runs can empty it.
    const std::filesystem::path cache =
        std::filesystem::temp_directory_path() / ("skerrow-bench-cache-" + std::to_string(::getpid()));
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    double wall = 0;
    for (auto _ : state) {
        if (mode < 2) IslandLevel::ClearPrepared();
        if (mode == 0) {
            std::error_code ec;
            std::filesystem::remove_all(cache, ec);
        }
        Runtime rt;
        rt.System<Audio::AudioSystem>().SetSilent();
        App::StartSpectatorRace(rt, 1, false, 3, nullptr);
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 600 && rt.activeScene().buildIndex() == 0; ++i)
            rt.Frame(1.0f / 60.0f);
        wall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["load_ms"] = wall / static_cast<double>(state.iterations());
    if (mode == 2) {
        std::error_code ec;
        std::filesystem::remove_all(cache, ec);
    }
}
BENCHMARK(BM_IslandLevelLoad)->Arg(0)->Arg(1)->Arg(2)->Iterations(5)->Unit(benchmark::kMillisecond);
