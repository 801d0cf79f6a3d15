#include "water/GerstnerKernel.h"

#include <cmath>
#include <cstring>

namespace WaterSystem::Kernel {

PreparedSet Prepare(std::span<const Data::Wave> waves, double time, PreparedWave* out, int* skipped) {
    constexpr double kTwoPi = 6.283185307179586, kPi = kTwoPi / 2;
    constexpr float kInvPi = static_cast<float>(1 / kPi);
    const float count = static_cast<float>(waves.size());
    if (!std::isfinite(time)) time = 0;
    PreparedSet set{out, 0, 0};
    int bad = 0;
    for (const Data::Wave& wave : waves) {
        const float A = wave.amplitude, L = wave.wavelength, m = wave.onmiDir;
        const float k = 6.28318f / L;
        const float c = std::sqrt(9.8f * k);
        const float Q = 0.8f / (A * k * count);
        const float a = wave.direction * 0.0174532924f;
        const bool ok = std::isfinite(A) && A != 0 && std::isfinite(L) && L > 0 && std::isfinite(k) &&
                        std::isfinite(c) && std::isfinite(Q) && std::isfinite(a) && std::isfinite(m) &&
                        std::isfinite(wave.origin.x) && std::isfinite(wave.origin.y);
        if (!ok) {
            ++bad;
            continue;
        }
        PreparedWave& p = out[set.count++];
        p = {};
        // c * t grows without bound; reduced here in double, the float angles stay small. The
        // kernel works in half turns (angle / pi), so the constants of the angle are divided by pi.
        p.phase = static_cast<float>(std::fmod(static_cast<double>(c) * time, kTwoPi) / kPi);
        const float aN = A / count;
        p.vy = aN;
        p.ny = -Q * k * A * aN;
        p.qa = Q * A;
        p.w = k * A * aN;
        set.baseNy += aN;
        const float sa = std::sin(a), ca = std::cos(a);
        if (m == 0) {
            const Skerrow::Vec2 d = Skerrow::Vec2(sa, ca).Normalized();
            p.kx = k * d.x * kInvPi;
            p.kz = k * d.y * kInvPi;
            p.hx = p.qa * d.x;
            p.hz = p.qa * d.y;
            p.nx = -p.w * d.x;
            p.nz = -p.w * d.y;
        } else {
            p.general = 1;
            p.k = k * kInvPi;
            p.m = m;
            p.bx = sa * (1 - m);
            p.bz = ca * (1 - m);
            p.ox = wave.origin.x;
            p.oz = wave.origin.y;
        }
    }
    if (skipped) *skipped = bad;
    return set;
}

} // namespace WaterSystem::Kernel

// The vector helpers are always inlined, so no 32-byte vector crosses a call in the baseline
// build; GCC warns about the ABI of such calls all the same (at the end of the file, so the
// warning stays off for the whole file).
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#define KERNEL_NS baseline
#define KERNEL_LANES 4
#include "water/GerstnerKernelBody.inc"
#undef KERNEL_LANES
#undef KERNEL_NS

// The wide build is compiled for AVX2 whatever the rest of the program targets; it only runs
// where the CPU has it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif
#define KERNEL_NS avx2
#define KERNEL_LANES 8
#include "water/GerstnerKernelBody.inc"
#undef KERNEL_LANES
#undef KERNEL_NS
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace WaterSystem::Kernel {

namespace {

// Decided once, on first use (a function-local static, so no start-up order to worry about).
bool CpuHasAvx2() {
    static const bool wide = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return wide;
}
} // namespace

bool WideBuildAvailable() {
    return CpuHasAvx2();
}

void Evaluate(const PreparedSet& set, const Skerrow::Vec3* positions, Skerrow::Vec3* outPosition,
              Skerrow::Vec3* outNormal, int count) {
    EvaluateWith(true, set, positions, outPosition, outNormal, count);
}

void EvaluateWith(bool wide, const PreparedSet& set, const Skerrow::Vec3* positions,
                  Skerrow::Vec3* outPosition, Skerrow::Vec3* outNormal, int count) {
    (wide && CpuHasAvx2() ? avx2::Evaluate : baseline::Evaluate)(set, positions, outPosition, outNormal,
                                                                 count);
}

} // namespace WaterSystem::Kernel
