#pragma once
// The summed Gerstner wave evaluation behind GerstnerWavesJobs, split in two halves:
//
//   Prepare: once per frame on the main thread, turns the packed wave set and the game time into
//            per-wave constants (the time term reduced modulo 2 pi in double, so the float angles
//            stay small after hours of play).
//   Evaluate: the hot loop, on the worker threads. Eight points at a time in structure-of-arrays
//            form, all waves accumulated in registers, a branch-free sine and cosine. An AVX2+FMA
//            build and a baseline x86-64 build are compiled from the same source
//            (GerstnerKernelBody.inc); the faster one the CPU supports is chosen at start-up.
//            Both do the same operations in the same order, without fused multiply-adds (the
//            build says -ffp-contract=off), so they give bit-identical results.
//
// Safe results where the formula has none: a wave with zero (or non-finite) amplitude, a
// wavelength that is not a positive finite number, or other non-finite fields contributes
// nothing; a point exactly at an omni-directional wave's origin gets no horizontal push from it
// (it just rises and falls); an empty wave set, or any result that would not be finite, gives a
// zero displacement and the up normal. The results for a point depend only on that point, never
// on which batch or thread evaluated it.
#include <span>

#include "platform/math/Math.h"
#include "water/data/Wave.h"

namespace WaterSystem::Kernel {

/// Constants of one wave for one frame. Directional waves use the first block only.
struct PreparedWave {
    // phase angle in half turns (angle / pi): kx * x + kz * z - phase (directional)
    float kx, kz, phase;
    // displacement: D.x += hx cos, D.z += hz cos, D.y += vy sin
    float hx, hz, vy;
    // normal sum: S.x += nx cos, S.z += nz cos, S.y += ny sin (plus the sum of A / N)
    float nx, nz, ny;
    // blended or omni-directional waves: the direction depends on the point (k also in half turns)
    int general;
    float k, m, bx, bz, ox, oz, qa, w;
};

struct PreparedSet {
    const PreparedWave* waves = nullptr;
    int count = 0;
    float baseNy = 0; // the sum of A / N over the contributing waves
};

/// Fills `out` (room for waves.size() records) with the constants of the waves that contribute
/// at `time` seconds and returns the set. `skipped`, when given, receives how many waves were
/// left out as degenerate.
PreparedSet Prepare(std::span<const Data::Wave> waves, double time, PreparedWave* out,
                    int* skipped = nullptr);

/// Displacement and unit normal for `count` points. Any count; the arrays must not overlap.
void Evaluate(const PreparedSet& set, const Skerrow::Vec3* positions, Skerrow::Vec3* outPosition,
              Skerrow::Vec3* outNormal, int count);

/// The same with a chosen build, for benchmarks and tests: false for the baseline build.
void EvaluateWith(bool wide, const PreparedSet& set, const Skerrow::Vec3* positions,
                  Skerrow::Vec3* outPosition, Skerrow::Vec3* outNormal, int count);
/// True when the CPU runs the AVX2+FMA build.
bool WideBuildAvailable();

} // namespace WaterSystem::Kernel
