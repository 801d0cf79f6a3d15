// Frame time of the Island with four boats at 1280 x 720 on this machine's GL (llvmpipe when there
// is no GPU), with every pass on, with the living scenery (wakes, foam, clouds, buoys, shore and
// plants, the light map and the reflection probe) off, and with the reflection or the caustics
// (and effects) passes off; and a frame that re-captures the reflection probe, as a change of the
// time of day does.
// Reports frames per second (the median of the repetitions is the figure to quote), draw calls
// and triangles per frame.
#include <benchmark/benchmark.h>

#include <ctime>
#include <utility>
#include <vector>

#include "support/IslandBench.h"

#include "platform/render/ReflectionProbe.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Texture.h"
#include "race/Boat.h"
#include "water/PlanarReflections.h"
#include "water/WakeGenerator.h"
#include "water/WaterSystemFeature.h"

using namespace Skerrow;

namespace {

Bench::IslandWorld& TheWorld() {
    static Bench::IslandWorld w;
    return w;
}

// The living scenery (see scenery/IslandDressing) and the boats' wakes, foam and lamps, on or off.
void SetLiving(Runtime& rt, bool on) {
    static std::vector<std::shared_ptr<Texture2D>> stored; // the light maps while off
    if (!on && !LightmapSettings::lightmaps.empty()) stored = std::exchange(LightmapSettings::lightmaps, {});
    if (on && !stored.empty()) LightmapSettings::lightmaps = std::exchange(stored, {});
    // Kept: Find only sees active objects, and the root must be found again to turn it back on.
    static GameObject* root = nullptr;
    if (GameObject* found = rt.Find("Scenery")) root = found;
    if (root) root->SetActive(on);
    for (auto* w : rt.FindObjectsOfType<WaterSystem::WakeGenerator>())
        w->SetEnabled(on);
    for (Boat* b : rt.FindObjectsOfType<Boat>())
        for (const char* part : {"Foam", "Lamps"})
            if (Transform* t = b->transform().Find(part)) t->gameObject().SetActive(on);
}

void Frame(benchmark::State& state, bool reflection, bool caustics, bool living = true,
           bool capture = false) {
    Bench::IslandWorld& w = TheWorld();
    if (!w.ok) {
        state.SkipWithError("no GL device or no scene");
        return;
    }
    std::vector<WaterSystem::PlanarReflections*> mirrors;
    for (auto* c : w.rt->FindObjectsOfType<WaterSystem::PlanarReflections>())
        mirrors.push_back(c);
    for (auto* m : mirrors)
        m->SetEnabled(reflection);
    w.drawing.waterFeature().isActive = caustics;
    SetLiving(*w.rt, living);
    // CPU time of every thread (the rasteriser's included): steadier than frame time on a busy
    // machine, so the figure to compare changes by.
    const std::clock_t cpu0 = std::clock();
    ReflectionProbe* probe = w.rt->FindObjectOfType<ReflectionProbe>();
    if (capture && !probe) {
        state.SkipWithError("no reflection probe");
        return;
    }
    for (auto _ : state) {
        if (capture) probe->RenderProbe();
        w.Frame();
    }
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
    const RenderStats& s = w.rt->System<RenderSystem>().lastFrame();
    state.counters["cpu ms (all threads)"] =
        state.iterations() ? cpuMs / static_cast<double>(state.iterations()) : 0.0;
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws"] = s.drawCalls;
    state.counters["triangles"] = static_cast<double>(s.triangles);
    state.counters["cameras"] = s.cameras;
    // SKERROW_RENDER_PROFILE=1: where the frame goes.
    for (const auto& [step, ms] : s.stepMilliseconds)
        state.counters[step] = ms;
    for (auto* m : mirrors)
        m->SetEnabled(true);
    w.drawing.waterFeature().isActive = true;
    SetLiving(*w.rt, true);
}

void BM_IslandAllPasses(benchmark::State& s) {
    Frame(s, true, true);
}
void BM_IslandAllPassesNoLivingScenery(benchmark::State& s) {
    Frame(s, true, true, false);
}
void BM_IslandFrameWithProbeCapture(benchmark::State& s) {
    Frame(s, true, true, true, true);
}
void BM_IslandNoReflection(benchmark::State& s) {
    Frame(s, false, true);
}
void BM_IslandNoCausticsOrEffects(benchmark::State& s) {
    Frame(s, true, false);
}
void BM_IslandNeither(benchmark::State& s) {
    Frame(s, false, false);
}

} // namespace

BENCHMARK(BM_IslandAllPasses)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_IslandAllPassesNoLivingScenery)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_IslandFrameWithProbeCapture)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_IslandNoReflection)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_IslandNoCausticsOrEffects)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_IslandNeither)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
