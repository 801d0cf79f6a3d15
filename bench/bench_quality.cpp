// Frames per second of the Island with four boats at 1280 x 720 per quality level, with the
// post-processing stack on and off (the difference is its cost), and with the performance
// read-outs shown. The median of the repetitions is the figure to quote; the post-processing
// step's own milliseconds come with SKERROW_RENDER_PROFILE=1.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "support/IslandBench.h"

#include "app/QualityLevels.h"
#include "diagnostics/PerformanceOverlay.h"
#include "platform/render/PostProcess.h"
#include "platform/scene/Managers.h"

using namespace Skerrow;

namespace {

Bench::IslandWorld& TheWorld() {
    [[maybe_unused]] static const bool ownPrefs = [] {
        // The quality level is stored as it changes: not in the player's own preferences.
        const auto prefs = std::filesystem::temp_directory_path() / "skerrow-bench-quality";
        std::filesystem::create_directories(prefs);
        setenv("XDG_CONFIG_HOME", prefs.c_str(), 1);
        return true;
    }();
    static Bench::IslandWorld w;
    return w;
}

void Frame(benchmark::State& state) {
    Bench::IslandWorld& w = TheWorld();
    if (!w.ok) {
        state.SkipWithError("no GL device or no scene");
        return;
    }
    const int level = static_cast<int>(state.range(0));
    const bool post = state.range(1) != 0, overlay = state.range(2) != 0;
    auto* quality = w.rt->System<Managers>().Get<App::QualityManager>();
    auto* readouts = w.rt->System<Managers>().Get<Diagnostics::PerformanceOverlay>();
    if (!quality || !readouts) {
        state.SkipWithError("the quality manager or the read-outs are missing");
        return;
    }
    quality->SetLevel(level);
    PostProcessing::enabled = post;
    readouts->SetVisible(overlay);
    for (int i = 0; i < 5; ++i) // the quality volume's profile loads a frame later
        w.Frame();
    const std::clock_t cpu0 = std::clock();
    for (auto _ : state) {
        w.Frame();
        w.device().Finish();
    }
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
    const RenderStats& s = w.rt->System<RenderSystem>().lastFrame();
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu ms (all threads)"] =
        state.iterations() ? cpuMs / static_cast<double>(state.iterations()) : 0;
    state.counters["draws"] = s.drawCalls;
    state.counters["triangles"] = static_cast<double>(s.triangles);
    for (const auto& [step, ms] : s.stepMilliseconds)
        state.counters[step] = ms;
    PostProcessing::enabled = true;
    readouts->SetVisible(false);
}

} // namespace

// Arguments: quality level (0 Low, 1 Medium, 2 High), post-processing on, read-outs shown.
BENCHMARK(Frame)
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {0}})
    ->Args({2, 1, 1})
    ->Iterations(60)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
