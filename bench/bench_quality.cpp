// Frames per second of the Island with four boats at 1280 x 720 per quality level, with the
// post-processing stack on and off (the difference is its cost), and with the performance
// read-outs shown. The median of the repetitions is the figure to quote. A table at the end
// gives, per level: median fps, main-thread CPU ms and all-threads CPU ms per frame (steadier
// than fps on a busy machine: the software rasteriser's threads are in the second), draws and
// triangles, with the load average of the machine. With SKERROW_RENDER_PROFILE=1 each step's
// GPU-finished milliseconds ("pass 450") and its CPU milliseconds over all threads
// ("cpu: pass 450") and on the rendering thread ("main: pass 450") are averaged over the frames;
// the waits between steps slow the frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/IslandBench.h"

#include "app/QualityLevels.h"
#include "diagnostics/PerformanceOverlay.h"
#include "platform/render/PostProcess.h"
#include "platform/scene/Managers.h"
#include "platform/ui/Ui.h"

using namespace Skerrow;

namespace {

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

double LoadAverage() {
    double one = 0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &one) != 1) one = 0;
        std::fclose(f);
    }
    return one;
}

// One line of the closing table per configuration; a value per repetition.
struct Row {
    std::vector<double> fps, mainMs, allMs, load;
    int draws = 0;
    long long triangles = 0;
    int casters = 0;
};
std::map<std::string, Row>& Rows() {
    static std::map<std::string, Row> rows;
    return rows;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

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
    const double load = LoadAverage();
    const std::clock_t cpu0 = std::clock();
    const double main0 = ThreadCpuMs();
    std::map<std::string, double> wallSteps, cpuSteps, mainSteps;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        w.Frame();
        const RenderStats& f = w.rt->System<RenderSystem>().lastFrame();
        for (const auto& [step, ms] : f.stepMilliseconds)
            wallSteps[step] += ms;
        for (const auto& [step, ms] : f.stepCpuMilliseconds)
            cpuSteps["cpu: " + step] += ms;
        for (const auto& [step, ms] : f.stepMainMilliseconds)
            mainSteps["main: " + step] += ms;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double n = std::max<double>(1.0, static_cast<double>(state.iterations()));
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC / n;
    const double mainMs = (ThreadCpuMs() - main0) / n;
    const RenderStats& s = w.rt->System<RenderSystem>().lastFrame();
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu ms (all threads)"] = cpuMs;
    state.counters["cpu ms (main thread)"] = mainMs;
    state.counters["draws"] = s.drawCalls;
    state.counters["triangles"] = static_cast<double>(s.triangles);
    state.counters["shadow casters"] = s.shadowCasters;
    state.counters["load"] = load;
    for (const auto& [step, ms] : wallSteps)
        state.counters[step] = ms / n;
    for (const auto& [step, ms] : cpuSteps)
        state.counters[step] = ms / n;
    for (const auto& [step, ms] : mainSteps)
        state.counters[step] = ms / n;
    Row& row =
        Rows()["Frame/" + std::to_string(level) + "/" + std::to_string(post) + "/" + std::to_string(overlay)];
    row.fps.push_back(seconds > 0 ? n / seconds : 0);
    row.mainMs.push_back(mainMs);
    row.allMs.push_back(cpuMs);
    row.load.push_back(load);
    row.draws = s.drawCalls;
    row.triangles = s.triangles;
    row.casters = s.shadowCasters;
    PostProcessing::enabled = true;
    readouts->SetVisible(false);
}

// The read-outs' own cost, without the drift of a world that keeps moving between two rows:
// blocks of frames with the read-outs shown and hidden alternate, and the difference of the
// main thread's CPU per frame is the figure. The first frames after each switch are left out
// (showing them the first time builds the panels; the GPU timing ring refills).
void Readouts(benchmark::State& state) {
    Bench::IslandWorld& w = TheWorld();
    if (!w.ok) {
        state.SkipWithError("no GL device or no scene");
        return;
    }
    auto* quality = w.rt->System<Managers>().Get<App::QualityManager>();
    auto* readouts = w.rt->System<Managers>().Get<Diagnostics::PerformanceOverlay>();
    if (!quality || !readouts) {
        state.SkipWithError("the quality manager or the read-outs are missing");
        return;
    }
    quality->SetLevel(static_cast<int>(state.range(0)));
    PostProcessing::enabled = true;
    for (int i = 0; i < 5; ++i)
        w.Frame();
    constexpr int kSettle = 3, kMeasured = 8;
    std::array<double, 2> mainMs{}, frames{}, uiVertices{}, draws{};
    std::vector<double> differences; // shown minus hidden, per pair of blocks
    int pair = 0;
    for (auto _ : state) {
        std::array<double, 2> blockMs{};
        // Alternating which comes first cancels a steady drift of the scene's cost.
        for (int k = 0; k < 2; ++k) {
            const int shown = (k + pair) % 2;
            readouts->SetVisible(shown != 0);
            for (int i = 0; i < kSettle + kMeasured; ++i) {
                const double t0 = ThreadCpuMs();
                w.Frame();
                if (i < kSettle) continue;
                const double ms = ThreadCpuMs() - t0;
                blockMs[static_cast<size_t>(shown)] += ms / kMeasured;
                mainMs[static_cast<size_t>(shown)] += ms;
                frames[static_cast<size_t>(shown)] += 1;
                uiVertices[static_cast<size_t>(shown)] += w.rt->System<UiSystem>().lastFrame().vertices;
                draws[static_cast<size_t>(shown)] += w.rt->System<RenderSystem>().lastFrame().drawCalls;
            }
        }
        differences.push_back(blockMs[1] - blockMs[0]);
        ++pair;
    }
    readouts->SetVisible(false);
    auto perFrame = [&](const std::array<double, 2>& v, int i) {
        return v[static_cast<size_t>(i)] / std::max(1.0, frames[static_cast<size_t>(i)]);
    };
    state.counters["main ms hidden"] = perFrame(mainMs, 0);
    state.counters["main ms shown"] = perFrame(mainMs, 1);
    state.counters["read-outs main ms"] = perFrame(mainMs, 1) - perFrame(mainMs, 0);
    state.counters["read-outs main ms (median pair)"] = Median(differences);
    state.counters["read-outs UI vertices"] = perFrame(uiVertices, 1) - perFrame(uiVertices, 0);
    state.counters["read-outs draws"] = perFrame(draws, 1) - perFrame(draws, 0);
    state.counters["load"] = LoadAverage();
}

} // namespace

BENCHMARK(Readouts)->DenseRange(0, 2)->Iterations(20)->Unit(benchmark::kMillisecond);

// Arguments: quality level (0 Low, 1 Medium, 2 High), post-processing on, read-outs shown.
BENCHMARK(Frame)
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {0}})
    ->Args({2, 1, 1})
    ->Iterations(60)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Arguments are level / post-processing / read-outs.
    static const char* const kLevels[] = {"Low", "Medium", "High"};
    std::printf("\n%-28s %8s %10s %10s %7s %10s %8s %6s\n", "level (median of repeats)", "fps", "main ms",
                "all ms", "draws", "triangles", "casters", "load");
    for (const auto& [name, row] : Rows()) {
        int level = 0, post = 0, overlay = 0;
        if (std::sscanf(name.c_str(), "Frame/%d/%d/%d", &level, &post, &overlay) != 3) continue;
        const std::string label = std::string(kLevels[std::clamp(level, 0, 2)]) + (post ? "" : ", no post") +
                                  (overlay ? ", read-outs" : "");
        std::printf("%-28s %8.1f %10.2f %10.1f %7d %10lld %8d %6.1f\n", label.c_str(), Median(row.fps),
                    Median(row.mainMs), Median(row.allMs), row.draws, row.triangles, row.casters,
                    Median(row.load));
    }
    return 0;
}
