// A whole headless spectator race on the Island: four computer boats, three laps, from the level
// load to the return to the menu. Reports simulated seconds per wall second and where the time
// goes: physics (the Bullet step and its trigger checks), buoyancy (the voxel forces and their
// local-to-world jobs), wave sampling (the frame's Gerstner job) and the rest (engines, drivers,
// race state, the level load, the loop itself).
//
// The OneCore run pins the process to one CPU before the job system starts, so the wave job runs
// on the main thread; a probe system completes it right after it is scheduled, which leaves its
// whole cost under its own name. The AllCores run uses every core the machine has; the job system
// keeps the CPUs it started with, so run it in a process of its own (--benchmark_filter=AllCores).
#include <benchmark/benchmark.h>
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/HeadlessRace.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "water/GerstnerWavesJobs.h"

using namespace Skerrow;

namespace {

bool g_pinned = false;

/// Copies the runtime's profile when the race is over, before the runtime goes.
struct ProfileKeeper : Component {
    std::vector<Runtime::ProfileEntry>* out = nullptr;
    void OnApplicationQuit() override { *out = gameObject().runtime().Profile(); }
};

/// Completes the wave job as soon as the frame has scheduled it (see the top of the file).
struct WaveProbe : RuntimeSystem {
    explicit WaveProbe(Runtime&) {}
    void AfterLateUpdate() override { WaterSystem::GerstnerWavesJobs::CompleteJobs(); }
};

struct Shares {
    double physics = 0, buoyancy = 0, waves = 0;
};

Shares Classify(const std::vector<Runtime::ProfileEntry>& profile) {
    Shares s;
    for (const auto& e : profile) {
        if (e.type.find("PhysicsWorld") != std::string::npos)
            s.physics += e.seconds;
        else if (e.type.find("BuoyantObject") != std::string::npos)
            s.buoyancy += e.seconds;
        else if (e.type.find("WaveProbe") != std::string::npos)
            s.waves += e.seconds;
    }
    return s;
}

struct RaceRun {
    App::HeadlessRaceOutcome outcome;
    double wall = 0;
    std::vector<Runtime::ProfileEntry> profile;
};

RaceRun Race(bool profiled, bool probeWaves) {
    RaceRun run;
    App::HeadlessRaceConfig config;
    config.laps = 3;
    config.seed = 5;
    config.onStart = [&](Runtime& rt) {
        if (!profiled) return;
        rt.SetProfiling(true);
        if (probeWaves) rt.System<WaveProbe>();
        rt.CreateObject("[Profile Keeper]", &rt.persistentScene()).AddComponent<ProfileKeeper>().out =
            &run.profile;
    };
    const auto t0 = std::chrono::steady_clock::now();
    run.outcome = App::RunHeadlessRace(config);
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return run;
}

// The speed is timed without the profiling (which costs a few per cent); the shares come from one
// more, profiled race.
void RunRaces(benchmark::State& state, bool probeWaves) {
    Log::SetQuiet(true);
    Clock::PinLocalTime(Clock::LocalDateTime{2026, 12, 18, 7, 53, 12});
    double simulated = 0, wall = 0;
    bool finished = true;
    for (auto _ : state) {
        const RaceRun r = Race(false, false);
        wall += r.wall;
        simulated += r.outcome.results.simulatedSeconds;
        finished = finished && r.outcome.finished;
    }
    const RaceRun p = Race(true, probeWaves);
    const Shares s = Classify(p.profile);
    state.counters["sim_s_per_wall_s"] = wall > 0 ? simulated / wall : 0;
    state.counters["physics_share"] = s.physics / p.wall;
    state.counters["buoyancy_share"] = s.buoyancy / p.wall;
    if (probeWaves) state.counters["waves_share"] = s.waves / p.wall;
    state.counters["rest_share"] = 1.0 - (s.physics + s.buoyancy + s.waves) / p.wall;
    state.counters["all_finished"] = finished && p.outcome.finished ? 1 : 0;
    if (std::getenv("SKERROW_BENCH_PROFILE"))
        for (const auto& e : p.profile)
            std::fprintf(stderr, "%8.1f ms %8ld calls  %s\n", e.seconds * 1e3, e.calls, e.type.c_str());
    Clock::PinLocalTime(std::nullopt);
}

} // namespace

static void BM_IslandRace_OneCore(benchmark::State& state) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
    g_pinned = true;
    RunRaces(state, true);
}
// First, so that the job system starts with the single CPU.
BENCHMARK(BM_IslandRace_OneCore)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_IslandRace_AllCores(benchmark::State& state) {
    if (g_pinned) {
        state.SkipWithError(
            "the job system already runs on one CPU: run this alone, --benchmark_filter=AllCores");
        return;
    }
    RunRaces(state, false);
}
BENCHMARK(BM_IslandRace_AllCores)->Unit(benchmark::kMillisecond)->Iterations(3);
