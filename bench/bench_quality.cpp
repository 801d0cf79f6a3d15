// Frames per second of the Island with four boats at 1280 x 720 per quality level, with the
// post-processing stack on and off (the difference is its cost), and with the performance
// read-outs shown. The median of the repetitions is the figure to quote; the post-processing
// step's own milliseconds come with SKERROW_RENDER_PROFILE=1.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

#include "app/QualityLevels.h"
#include "app/Screenshot.h"
#include "diagnostics/PerformanceOverlay.h"
#include "platform/core/Runtime.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/PostProcess.h"
#include "platform/render/Render.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Managers.h"
#include "water/WaterSystemFeature.h"

using namespace Skerrow;

namespace {

struct World {
    std::unique_ptr<GraphicsDevice> device;
    std::unique_ptr<Runtime> rt;
    std::shared_ptr<WaterSystem::WaterSystemFeature> feature;
    App::IslandView view;
    bool ok = false;
};

World& TheWorld() {
    static World w = [] {
        World made;
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // The quality level is stored as it changes: not in the player's own preferences.
        const auto prefs = std::filesystem::temp_directory_path() / "skerrow-bench-quality";
        std::filesystem::create_directories(prefs);
        setenv("XDG_CONFIG_HOME", prefs.c_str(), 1);
        DeviceConfig c;
        c.offscreen = true;
        c.width = 1280;
        c.height = 720;
        try {
            made.device = GraphicsDevice::Create(c);
        } catch (const DeviceError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return made;
        }
        made.feature = App::InstallWaterFeature();
        made.rt = std::make_unique<Runtime>();
        made.rt->System<RenderSystem>();
        std::string error;
        if (!made.view.Start(*made.rt, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return made;
        }
        for (int i = 0; i < 180; ++i) {
            made.view.BeforeFrame(*made.rt, "race");
            made.rt->Frame(1.0f / 60.0f);
        }
        made.ok = made.view.ready();
        return made;
    }();
    return w;
}

void Frame(benchmark::State& state) {
    World& w = TheWorld();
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
    for (int i = 0; i < 5; ++i) { // the quality volume's profile loads a frame later
        w.view.BeforeFrame(*w.rt, "race");
        w.rt->Frame(1.0f / 60.0f);
    }
    const std::clock_t cpu0 = std::clock();
    for (auto _ : state) {
        w.view.BeforeFrame(*w.rt, "race");
        w.rt->Frame(1.0f / 60.0f);
        w.device->Finish();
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
