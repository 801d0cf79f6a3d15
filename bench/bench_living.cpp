// Main-thread CPU cost per frame of the living sea and scenery with four boats racing in
// circles: their wakes (four trails each) and foam emitters, and the Island's buoy lines,
// windsurfers and turning props, with the strips and quads rebuilt as a drawn frame would.
// Time is per frame. Counter: allocs_per_frame (heap allocations per frame once warmed up: the
// wakes and particles must make none).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "support/AllocationCounter.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Assets.h"
#include "scenery/IslandDressing.h"
#include "scenery/WaveFollowers.h"
#include "water/GerstnerWavesJobs.h"
#include "water/WakeGenerator.h"

using namespace Skerrow;

namespace {

struct World {
    Runtime rt;
    std::vector<Transform*> boats;
    World(int boatCount, bool scenery) {
        Log::SetQuiet(true);
        WaterSystem::GerstnerWavesJobs::Init(std::vector<WaterSystem::Data::Wave>{
            {0.4f, 20, 12, {0, 0}, false}, {0.3f, 80, 7, {0, 0}, false}});
        WaterSystem::RegisterWakeLineTemplate(rt.System<Assets>());
        for (int i = 0; i < boatCount; ++i) {
            GameObject& b = rt.CreateObject("Boat");
            b.SetActive(false);
            auto& w = b.AddComponent<WaterSystem::WakeGenerator>();
            w.wakes.push_back({{0.76f, 0, -2.4f}, {}});
            w.wakes.push_back({{0.66f, 0, 0.96f}, {}});
            GameObject& fx = rt.CreateObject("Foam");
            fx.SetActive(false);
            fx.transform().SetParent(&b.transform(), false);
            fx.transform().SetLocalPosition({0, 0, -1.6f});
            auto& ps = fx.AddComponent<ParticleSystem>();
            ps.main.simulationSpace = ParticleSystemSimulationSpace::World;
            ps.main.startLifetime = 1.2f;
            ps.main.maxParticles = 80;
            ps.emission.rateOverTime = 16;
            ps.shape.shapeType = ParticleSystemShapeType::Box;
            auto& gen = fx.AddComponent<BoatFoamGenerator>();
            gen.boatTransform = &b.transform();
            gen.ps = &ps;
            fx.SetActive(true);
            b.SetActive(true);
            boats.push_back(&b.transform());
        }
        if (scenery) {
            IslandDressing::Options o;
            for (int i = 0; i < 16; ++i) {
                const float a = 6.2831853f * static_cast<float>(i) / 16;
                o.courseGates.push_back({std::cos(a) * 220, 0, std::sin(a) * 220});
                o.gateWidths.push_back(9);
            }
            o.vegetation = false; // placed once; costs nothing per frame
            IslandDressing::Dress(rt, o);
        }
        for (int i = 0; i < 400; ++i)
            Step(i);
    }
    void Step(int frame) {
        const float t = static_cast<float>(frame) / 60.0f;
        for (size_t i = 0; i < boats.size(); ++i) {
            const float a = t * 0.08f + static_cast<float>(i) * 0.3f, r = 210.0f + static_cast<float>(i) * 4;
            boats[i]->SetPositionAndRotation({std::cos(a) * r, 0, std::sin(a) * r},
                                             Quat::LookRotation({-std::sin(a), 0, std::cos(a)}));
        }
        rt.Frame(1.0f / 60.0f);
        WaterSystem::GerstnerWavesJobs::UpdateHeights();
        // What drawing the frame would ask of them.
        for (Renderer* r : Renderer::all())
            if (dynamic_cast<LineRenderer*>(r) || dynamic_cast<ParticleSystem*>(r)) (void)r->drawMesh();
    }
};

void Run(benchmark::State& state, int boats, bool scenery) {
    World w(boats, scenery);
    int frame = 400;
    long allocs = 0;
    for (auto _ : state) {
        const long before = Bench::allocations.load();
        w.Step(frame++);
        allocs += Bench::allocations.load() - before;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocs) / static_cast<double>(state.iterations());
}

// The runtime's frame alone (its own allocations included): subtract it from the others.
void BM_EmptyFrame(benchmark::State& s) {
    Run(s, 0, false);
}
void BM_WakesAndFoamFourBoats(benchmark::State& s) {
    Run(s, 4, false);
}
void BM_WakesFoamAndIslandScenery(benchmark::State& s) {
    Run(s, 4, true);
}

} // namespace

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WakesAndFoamFourBoats)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WakesFoamAndIslandScenery)->Unit(benchmark::kMicrosecond);
