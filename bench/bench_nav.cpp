// Navigation mesh build on the Island's terrain, and a path query round the island.
#include <benchmark/benchmark.h>

#include "platform/nav/NavMesh.h"
#include "scenery/IslandLevel.h"
#include "scenery/IslandTerrain.h"

using namespace Skerrow;

// Generates the whole terrain anew in each iteration; DoNotOptimize keeps the compiler from
// discarding the unused result.
static void BM_IslandTerrain(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(IslandTerrain::Generate({}));
}
BENCHMARK(BM_IslandTerrain)->Unit(benchmark::kMillisecond);

static void BM_NavMeshBuild(benchmark::State& state) {
    // Made before the loop, so the timing covers the mesh build alone.
    const auto terrain = IslandTerrain::Generate({});
    const auto land = IslandLevel::LandOf(terrain);
    Nav::SeaArea sea;
    sea.min = {-400, -400};
    sea.max = {400, 400};
    // Only a pointer is stored, so land has to outlive the builds that use sea.
    sea.land = &land;
    Nav::BuildSettings settings;
    // Benchmark arguments are integers, so the cell size comes in tenths: 20 gives 2.0 and 10
    // gives 1.0.
    settings.cellSize = static_cast<float>(state.range(0)) / 10.0f;
    int polys = 0;
    for (auto _ : state) {
        auto mesh = Nav::NavMesh::Build(sea, settings);
        // A null mesh counts as 0 polygons; the last iteration's figure is the one reported.
        polys = mesh ? mesh->stats().polygons : 0;
    }
    state.counters["polygons"] = polys;
}
BENCHMARK(BM_NavMeshBuild)->Arg(20)->Arg(10)->Unit(benchmark::kMillisecond);

static void BM_NavPathRoundTheIsland(benchmark::State& state) {
    const auto terrain = IslandTerrain::Generate({});
    const auto land = IslandLevel::LandOf(terrain);
    Nav::SeaArea sea;
    sea.min = {-400, -400};
    sea.max = {400, 400};
    sea.land = &land;
    // Built once with default settings, outside the timed queries.
    auto mesh = Nav::NavMesh::Build(sea, {});
    Nav::NavPath path;
    for (auto _ : state)
        benchmark::DoNotOptimize(mesh->CalculatePath({-250, 0, 0}, {250, 0, 10}, 255, path));
    state.counters["corners"] = static_cast<double>(path.corners.size());
}
BENCHMARK(BM_NavPathRoundTheIsland)->Unit(benchmark::kMicrosecond);
