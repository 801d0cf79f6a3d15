// The wave sampler's hot loop against a bare loop of glibc's vectorised sinf and cosf over the
// same number of point-waves, measured in the same run so the ratio is like for like.
//
// Reported counters: ns_per_pw (nanoseconds per point-wave), ratio (to the bare loop of the same
// wave count), main_us (what the main thread spends per frame scheduling and completing the job).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/jobs/Jobs.h"
#include "water/GerstnerKernel.h"
#include "water/GerstnerWavesJobs.h"
#include "water/Water.h"

// GCC calls libmvec's _ZGVdN8v_sinf / _ZGVdN8v_cosf only for functions declared this way
// (glibc's own declarations need _OPENMP, which -fopenmp-simd does not define). Without `const`
// GCC 12 takes the calls (built with -fno-builtin-sinf) to clobber memory and vectorises nothing.
extern "C" {
#pragma omp declare simd notinbranch
__attribute__((const)) float sinf(float);
#pragma omp declare simd notinbranch
__attribute__((const)) float cosf(float);
}

namespace {

using Skerrow::Vec3;
using WaterSystem::Data::Wave;
using Clock = std::chrono::steady_clock;

constexpr int kPoints = 4096;

// The Island's generated wave set with `count` waves.
std::vector<Wave> IslandWaves(int count) {
    Skerrow::Log::SetQuiet(true);
    Skerrow::Runtime rt;
    auto surface = WaterSystem::Data::WaterSurfaceData::Load("water/IslandSurfaceData.json");
    surface->_basicWaveSettings.numWaves = count;
    auto& go = rt.CreateObject("water");
    auto& water =
        go.AddComponent<WaterSystem::Water>(surface, std::make_shared<WaterSystem::Data::WaterSettingsData>(),
                                            std::make_shared<WaterSystem::WaterResources>());
    std::vector<Wave> waves(water.Waves().begin(), water.Waves().end());
    return waves;
}

std::vector<Vec3> CoursePoints() {
    std::vector<Vec3> p(kPoints);
    unsigned s = 12345;
    auto next = [&] {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / 16777216.0f;
    };
    for (auto& v : p)
        v = {next() * 400 - 200, next() * 2 - 1, next() * 400 - 200};
    return p;
}

// Phases of the same magnitude as the job's: k * dot(d, p) - phase over the course.
std::vector<float> Phases(const std::vector<Wave>& waves) {
    const auto pts = CoursePoints();
    std::vector<float> x;
    x.reserve(pts.size() * waves.size());
    for (const Vec3& p : pts)
        for (const Wave& w : waves) {
            const float k = 6.28318f / w.wavelength, a = w.direction * 0.0174532924f;
            x.push_back(k * (std::sin(a) * p.x + std::cos(a) * p.z) - 1.234f);
        }
    return x;
}

__attribute__((noinline)) void BareSinCos(const float* x, float* s, float* c, int n) {
    for (int i = 0; i < n; ++i) {
        s[i] = ::sinf(x[i]);
        c[i] = ::cosf(x[i]);
    }
}

// Best of several timed passes, ns per element.
double BareNsPerElement(int waves) {
    const auto x = Phases(IslandWaves(waves));
    std::vector<float> s(x.size()), c(x.size());
    double best = 1e30;
    for (int rep = 0; rep < 2000; ++rep) {
        const auto t0 = Clock::now();
        BareSinCos(x.data(), s.data(), c.data(), static_cast<int>(x.size()));
        benchmark::DoNotOptimize(s.data());
        benchmark::DoNotOptimize(c.data());
        best = std::min(best, std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
    }
    return best / static_cast<double>(x.size());
}

double BareCached(int waves) {
    static double cache[11] = {};
    if (cache[waves] == 0) cache[waves] = BareNsPerElement(waves);
    return cache[waves];
}

void BM_BareSinCos(benchmark::State& state) {
    const int waves = static_cast<int>(state.range(0));
    const auto x = Phases(IslandWaves(waves));
    std::vector<float> s(x.size()), c(x.size());
    double elapsed = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        BareSinCos(x.data(), s.data(), c.data(), static_cast<int>(x.size()));
        benchmark::DoNotOptimize(s.data());
        benchmark::DoNotOptimize(c.data());
        elapsed += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    }
    state.counters["ns_per_pw"] =
        elapsed / static_cast<double>(state.iterations()) / static_cast<double>(x.size());
    state.counters["best_ns_per_pw"] = BareCached(waves);
}

struct JobFixture {
    std::vector<Wave> waves;
    Skerrow::Jobs::NativeArray<Vec3> pos{kPoints}, outPos{kPoints}, outNormal{kPoints};
    Skerrow::Jobs::NativeArray<WaterSystem::Kernel::PreparedWave> prepared;
    WaterSystem::GerstnerWavesJobs::HeightJob job;

    explicit JobFixture(int count) : waves(IslandWaves(count)), prepared(count) {
        const auto pts = CoursePoints();
        pos.CopyFrom(pts);
        job.WaveData = waves;
        job.Position = pos.AsSpan();
        job.OutPosition = outPos.AsSpan();
        job.OutNormal = outNormal.AsSpan();
        job.OffsetLength[1] = kPoints;
    }
};

// The whole frame's work on one thread: per-wave constants, then every batch of 32 in turn. Each
// iteration also runs the bare loop over the same number of point-waves, so the two share the
// machine's state; the ratio compares their best passes (the least disturbed by other load).
void BM_WaveJobSingleThread(benchmark::State& state) {
    const int waves = static_cast<int>(state.range(0));
    JobFixture f(waves);
    const auto x = Phases(f.waves);
    std::vector<float> bs(x.size()), bc(x.size());
    double elapsed = 0, best = 1e30, bareBest = 1e30;
    float t = 3600;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        f.job.Time = t;
        f.job.Prepare(f.prepared.data());
        for (int b = 0; b < kPoints; b += WaterSystem::GerstnerWavesJobs::kBatchSize)
            f.job.Execute(b, b + WaterSystem::GerstnerWavesJobs::kBatchSize);
        benchmark::DoNotOptimize(f.outPos.data());
        const auto t1 = Clock::now();
        state.PauseTiming();
        BareSinCos(x.data(), bs.data(), bc.data(), static_cast<int>(x.size()));
        benchmark::DoNotOptimize(bs.data());
        const auto t2 = Clock::now();
        state.ResumeTiming();
        const double pass = std::chrono::duration<double, std::nano>(t1 - t0).count();
        elapsed += pass;
        best = std::min(best, pass);
        bareBest = std::min(bareBest, std::chrono::duration<double, std::nano>(t2 - t1).count());
        t += 1.0f / 60;
    }
    const double pw = static_cast<double>(kPoints) * waves;
    state.counters["ns_per_pw"] = elapsed / static_cast<double>(state.iterations()) / pw;
    state.counters["best_ns_per_pw"] = best / pw;
    state.counters["bare_best_ns_per_pw"] = bareBest / pw;
    state.counters["ratio"] = best / bareBest;
    state.counters["avx2"] = WaterSystem::Kernel::WideBuildAvailable() ? 1 : 0;
}

// The baseline (pre-AVX2) build of the same loop, for the record.
void BM_WaveJobBaselineBuild(benchmark::State& state) {
    const int waves = static_cast<int>(state.range(0));
    JobFixture f(waves);
    f.job.Time = 3600;
    f.job.Prepare(f.prepared.data());
    double elapsed = 0, best = 1e30;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int b = 0; b < kPoints; b += WaterSystem::GerstnerWavesJobs::kBatchSize)
            WaterSystem::Kernel::EvaluateWith(false, f.job.Prepared, f.pos.data() + b, f.outPos.data() + b,
                                              f.outNormal.data() + b,
                                              WaterSystem::GerstnerWavesJobs::kBatchSize);
        benchmark::DoNotOptimize(f.outPos.data());
        const double pass = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        elapsed += pass;
        best = std::min(best, pass);
    }
    const double pw = static_cast<double>(kPoints) * waves;
    state.counters["ns_per_pw"] = elapsed / static_cast<double>(state.iterations()) / pw;
    state.counters["ratio"] = best / pw / BareCached(waves);
}

// The real service on the worker pool: 4095 registered points (the most it takes), one
// UpdateHeights per "frame", completed by the next caller. Reports the wall time per frame of
// job work and what the main thread itself spends scheduling and completing.
void BM_WaveJobPool(benchmark::State& state) {
    using WaterSystem::GerstnerWavesJobs;
    const int waves = static_cast<int>(state.range(0));
    const auto w = IslandWaves(waves);
    Skerrow::Runtime rt; // owns a fresh sampler
    GerstnerWavesJobs::Init(w);
    auto pts = CoursePoints();
    pts.resize(GerstnerWavesJobs::kCapacity - 1);
    GerstnerWavesJobs::UpdateSamplePoints(pts, 1);
    GerstnerWavesJobs::UpdateSamplePoints(pts, 1);
    double wall = 0, main = 0;
    float t = 3600;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        GerstnerWavesJobs::UpdateHeights(t);
        const auto t1 = Clock::now();
        GerstnerWavesJobs::CompleteJobs();
        wall += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        main += std::chrono::duration<double, std::nano>(t1 - t0).count();
        t += 1.0f / 60;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ns_per_pw"] = wall / n / (static_cast<double>(pts.size()) * waves);
    state.counters["schedule_us"] = main / n / 1000;
    state.counters["threads"] = Skerrow::Jobs::MaxConcurrency();
}

// The hand-off as a frame sees it: schedule after the updates, let the frame's other work run
// (here a 2 ms sleep), then the next caller completes an already finished job.
void BM_WaveJobHandoff(benchmark::State& state) {
    using WaterSystem::GerstnerWavesJobs;
    const auto w = IslandWaves(10);
    Skerrow::Runtime rt; // owns a fresh sampler
    GerstnerWavesJobs::Init(w);
    auto pts = CoursePoints();
    pts.resize(GerstnerWavesJobs::kCapacity - 1);
    GerstnerWavesJobs::UpdateSamplePoints(pts, 1);
    double schedule = 0, complete = 0;
    float t = 3600;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        GerstnerWavesJobs::UpdateHeights(t);
        const auto t1 = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto t2 = Clock::now();
        GerstnerWavesJobs::UpdateSamplePoints(pts, 1);
        const auto t3 = Clock::now();
        schedule += std::chrono::duration<double, std::micro>(t1 - t0).count();
        complete += std::chrono::duration<double, std::micro>(t3 - t2).count();
        t += 1.0f / 60;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["schedule_us"] = schedule / n;
    state.counters["complete_and_copy_us"] = complete / n;
}

// For comparison with the hand-off: what waking an idle pool for an empty job costs the caller.
void BM_EmptyJobAfterIdle(benchmark::State& state) {
    double schedule = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto t0 = Clock::now();
        Skerrow::Jobs::JobHandle h = Skerrow::Jobs::Schedule([] {});
        const auto t1 = Clock::now();
        h.Complete();
        schedule += std::chrono::duration<double, std::micro>(t1 - t0).count();
    }
    state.counters["schedule_us"] = schedule / static_cast<double>(state.iterations());
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Where the pool starts to pay: the real service with N points and 10 waves, run inline on the
// caller (mode 0) or always on every core's pool (mode 1). wall_us is the caller's wait per frame,
// cpu_us the CPU time of all threads per frame (what the pool's spinning costs the rest of the
// machine). Frames come 1 ms apart, as a game's would, so the workers go idle between them.
void BM_WaveJobInlineCrossover(benchmark::State& state) {
    using WaterSystem::GerstnerWavesJobs;
    const int points = static_cast<int>(state.range(0));
    const bool pool = state.range(1) != 0;
    const auto w = IslandWaves(10);
    Skerrow::Runtime rt; // owns a fresh sampler
    GerstnerWavesJobs::Init(w);
    auto pts = CoursePoints();
    pts.resize(static_cast<size_t>(points));
    GerstnerWavesJobs::UpdateSamplePoints(pts, 1);
    GerstnerWavesJobs::UpdateSamplePoints(pts, 1);
    Skerrow::Jobs::SetInlineBelow(pool ? 0 : 1 << 30);
    double wall = 0, cpu = 0;
    float t = 3600;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double c0 = ProcessCpuSeconds();
        const auto t0 = Clock::now();
        GerstnerWavesJobs::UpdateHeights(t);
        GerstnerWavesJobs::CompleteJobs();
        wall += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        // The pool's workers keep spinning after the job; a frame's 1 ms sleep bounds it.
        cpu += (ProcessCpuSeconds() - c0) * 1e6;
        t += 1.0f / 60;
    }
    Skerrow::Jobs::SetInlineBelow(Skerrow::Jobs::kDefaultInlineBelow);
    const double n = static_cast<double>(state.iterations());
    state.counters["wall_us"] = wall / n;
    state.counters["cpu_us"] = cpu / n;
}

} // namespace

BENCHMARK(BM_BareSinCos)->Arg(6)->Arg(10);
BENCHMARK(BM_WaveJobSingleThread)->Arg(6)->Arg(10);
BENCHMARK(BM_WaveJobBaselineBuild)->Arg(6)->Arg(10);
BENCHMARK(BM_WaveJobPool)->Arg(6)->Arg(10)->UseRealTime();
BENCHMARK(BM_WaveJobHandoff)->Iterations(200)->UseRealTime();
BENCHMARK(BM_WaveJobInlineCrossover)
    ->ArgsProduct({{512, 1024, 2048, 4095}, {0, 1}})
    ->Iterations(300)
    ->UseRealTime();
BENCHMARK(BM_EmptyJobAfterIdle)->Iterations(200)->UseRealTime();
