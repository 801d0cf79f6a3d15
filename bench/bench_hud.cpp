// The race HUD's cost at 1280 x 720 on this machine's GL (llvmpipe without a GPU): the whole race
// frame with the HUD on and off in one run, the UI's own CPU time per frame (layout and draw-list
// building), the draw calls it adds, and the heap allocations of one steady HUD frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "support/AllocationCounter.h"
#include "support/IslandBench.h"

#include "platform/render/Camera.h"
#include "platform/render/Overlay.h"
#include "platform/scene/Assets.h"
#include "platform/ui/Ui.h"
#include "race/Boat.h"
#include "race/RaceManager.h"
#include "ui/RaceUI.h"
#include "ui/RaceUiContent.h"

using namespace Skerrow;

namespace {

// The Island on the grid with the first boat's HUD on it, as a player of that boat would see it.
struct World : Bench::IslandWorld {
    GameObject* hud = nullptr;
    World() {
        if (!ok) return;
        ok = false;
        Boat* first = RaceManager::RaceData && !RaceManager::RaceData->boats.empty()
                          ? RaceManager::RaceData->boats[0].Boat
                          : nullptr;
        hud = rt->System<Assets>().Instantiate(UI::kRaceUiTemplate);
        auto* ui = hud ? hud->GetComponent<UI::RaceUI>() : nullptr;
        if (!ui || !first) return;
        first->RaceUi = ui;
        ui->Setup(0);
        ui->SetGameplayUi(true);
        for (int i = 0; i < 10; ++i)
            Frame();
        ok = view.ready();
    }
};

World& TheWorld() {
    static World w;
    return w;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Frames alternate between HUD on and HUD off, so both see the same scene and the same load on a
// shared machine; the figures are the medians of each half.
void BM_RaceHudOnAgainstOff(benchmark::State& state) {
    World& w = TheWorld();
    if (!w.ok) {
        state.SkipWithError("no GL device, scene or HUD");
        return;
    }
    std::vector<double> on, off, uiMs;
    int hudDraws = 0, sceneDraws = 0, widgets = 0;
    for (auto _ : state) {
        for (const bool hud : {true, false}) {
            w.hud->SetActive(hud);
            const auto t0 = std::chrono::steady_clock::now();
            w.Frame();
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            const RenderStats& s = w.rt->System<RenderSystem>().lastFrame();
            if (hud) {
                on.push_back(ms);
                uiMs.push_back(w.rt->System<UiSystem>().lastFrame().cpuMilliseconds);
                hudDraws = s.overlayDrawCalls;
                sceneDraws = s.drawCalls - s.overlayDrawCalls;
                widgets = w.rt->System<UiSystem>().lastFrame().widgets;
            } else {
                off.push_back(ms);
            }
        }
    }
    w.hud->SetActive(true);
    const double mOn = Median(on), mOff = Median(off);
    state.counters["fps hud on"] = mOn > 0 ? 1000.0 / mOn : 0;
    state.counters["fps hud off"] = mOff > 0 ? 1000.0 / mOff : 0;
    state.counters["ms added"] = mOn - mOff;
    state.counters["hud cpu ms"] = Median(uiMs);
    state.counters["hud draws"] = hudDraws;
    state.counters["scene draws"] = sceneDraws;
    state.counters["hud widgets"] = widgets;
}

// The same alternation with every camera off: what drawing the HUD itself costs the rasteriser.
void BM_HudOverEmptyFrame(benchmark::State& state) {
    World& w = TheWorld();
    if (!w.ok) {
        state.SkipWithError("no GL device, scene or HUD");
        return;
    }
    std::vector<Camera*> cams;
    for (Camera* c : w.rt->FindObjectsOfType<Camera>()) {
        c->SetEnabled(false);
        cams.push_back(c);
    }
    std::vector<double> on, off;
    for (auto _ : state) {
        for (const bool hud : {true, false}) {
            w.hud->SetActive(hud);
            const auto t0 = std::chrono::steady_clock::now();
            w.rt->Frame(1.0f / 60.0f);
            (hud ? on : off)
                .push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    for (Camera* c : cams)
        c->SetEnabled(true);
    w.hud->SetActive(true);
    state.counters["ms hud on"] = Median(on);
    state.counters["ms hud off"] = Median(off);
}

// The HUD painted into a frame that draws nothing: layout, texts and draw lists alone.
struct NullFrame final : OverlayFrame {
    int width() const override { return 1280; }
    int height() const override { return 720; }
    void Draw(std::span<const OverlayVertex>, std::span<const uint16_t>,
              std::span<const OverlayCommand>) override {}
};

void BM_HudLayoutAndText(benchmark::State& state) {
    World& w = TheWorld();
    if (!w.ok) {
        state.SkipWithError("no GL device, scene or HUD");
        return;
    }
    NullFrame frame;
    Overlay::PaintAll(frame); // warm: buffers at their size
    Overlay::PaintAll(frame);
    long allocations = 0;
    float t = 30.0f;
    auto* ui = w.hud->GetComponent<UI::RaceUI>();
    for (auto _ : state) {
        // A frame's worth of changing texts, as the race writes them.
        t += 1.0f / 60.0f;
        RaceManager::RaceTime = t;
        ui->LateUpdate();
        const long before = Bench::allocations.load();
        Overlay::PaintAll(frame);
        allocations += Bench::allocations.load() - before;
    }
    state.counters["allocations per paint"] =
        state.iterations() ? static_cast<double>(allocations) / static_cast<double>(state.iterations()) : 0.0;
    state.counters["labels"] = w.rt->System<UiSystem>().lastFrame().labels;
}

} // namespace

BENCHMARK(BM_RaceHudOnAgainstOff)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6.0);
BENCHMARK(BM_HudOverEmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_HudLayoutAndText)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
