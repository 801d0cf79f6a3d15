// Soak: 100 three-lap headless races back to back in one process, all with the same seed and clock.
// Reports the peak resident memory, the resident memory after the first and the last race, its
// growth per race (over all races and over the second half, where a leak would still show once
// the allocator has settled), and how many races gave results (the whole results JSON) other than
// the first.
// Run: build/bench_soak (about two minutes); SKERROW_SOAK_RACES=N changes the count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/HeadlessRace.h"
#include "app/ResultsReport.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"

using namespace Skerrow;

namespace {
// Resident and peak resident set of this process, in MB.
double ResidentMb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field)) / 1024.0;
    return 0;
}
} // namespace

static void BM_Soak(benchmark::State& state) {
    Log::SetQuiet(true);
    Clock::PinLocalTime(Clock::LocalDateTime{2026, 2, 3, 4, 5, 6});
    const char* env = std::getenv("SKERROW_SOAK_RACES");
    const int races = env ? std::max(1, std::atoi(env)) : 100;
    App::HeadlessRaceConfig config;
    config.laps = 3;
    config.seed = 2;
    for (auto _ : state) {
        std::string first;
        int differing = 0, failed = 0;
        double afterFirst = 0, atHalf = 0, afterLast = 0, largestRace = 0, previous = ResidentMb("VmRSS:");
        for (int i = 0; i < races; ++i) {
            const App::HeadlessRaceOutcome out = App::RunHeadlessRace(config);
            const std::string json = App::ResultsToJson(out.results);
            if (!out.failure.empty()) ++failed;
            if (i == 0)
                first = json;
            else if (json != first)
                ++differing;
            const double now = ResidentMb("VmRSS:");
            if (i == 0) afterFirst = now;
            if (i == races / 2) atHalf = now;
            afterLast = now;
            largestRace = std::max(largestRace, now - previous);
            previous = now;
        }
        state.counters["races"] = races;
        state.counters["failed"] = failed;
        state.counters["differing"] = differing;
        state.counters["peak_rss_mb"] = ResidentMb("VmHWM:");
        state.counters["rss_after_first_mb"] = afterFirst;
        state.counters["rss_after_last_mb"] = afterLast;
        state.counters["rss_growth_per_race_kb"] =
            races > 1 ? (afterLast - afterFirst) * 1024 / (races - 1) : 0;
        // The allocator keeps some memory it was given in the first races; a leak keeps growing.
        const int secondHalf = races - 1 - races / 2;
        state.counters["rss_growth_per_race_second_half_kb"] =
            secondHalf > 0 ? (afterLast - atHalf) * 1024 / secondHalf : 0;
        state.counters["largest_race_growth_mb"] = largestRace;
    }
    Clock::PinLocalTime(std::nullopt);
}
BENCHMARK(BM_Soak)->Iterations(1)->Unit(benchmark::kSecond);
