/*
 * Every draw goes through Next, which advances one shared state, so the order of calls decides
 * what each caller gets. A first use without a seed acts as InitState(0).
 */
#include "platform/core/Random.h"

#include <cmath>

namespace Skerrow::Random {
namespace {
State g_state;
bool g_seeded = false;

uint32_t Next() {
    if (!g_seeded) InitState(0);
    uint32_t t = g_state.s0 ^ (g_state.s0 << 11);
    g_state.s0 = g_state.s1;
    g_state.s1 = g_state.s2;
    g_state.s2 = g_state.s3;
    g_state.s3 = g_state.s3 ^ (g_state.s3 >> 19) ^ t ^ (t >> 8);
    return g_state.s3;
}
} // namespace

void InitState(int seed) {
    // Spread the seed over the state with a Mersenne-style recurrence so nearby seeds differ.
    uint32_t s = static_cast<uint32_t>(seed);
    g_state.s0 = s;
    g_state.s1 = s = 1812433253u * s + 1u;
    g_state.s2 = s = 1812433253u * s + 1u;
    g_state.s3 = s = 1812433253u * s + 1u;
    // Xorshift maps an all-zero state to itself and would return 0 forever.
    if ((g_state.s0 | g_state.s1 | g_state.s2 | g_state.s3) == 0) g_state.s3 = 1;
    g_seeded = true;
}
State GetState() {
    if (!g_seeded) InitState(0);
    return g_state;
}
void SetState(const State& s) {
    g_state = s;
    g_seeded = true;
}
int Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // The difference is taken in 64 bits because it can pass INT_MAX: -2000000000 to 2000000000
    // spans 4000000000, which still fits uint32_t.
    const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(minInclusive + static_cast<int64_t>(Next() % span));
}
float Value() {
    // Uses 23 random bits, which a float holds exactly, so both 0 and 1 can occur.
    return (Next() & 0x7FFFFF) / static_cast<float>(0x7FFFFF);
}
float Range(float min, float max) {
    return min + (max - min) * Value();
}
Vec3 InsideUnitSphere() {
    for (;;) {
        const Vec3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        // Points in the cube's corners are redrawn, which keeps the distribution even.
        if (p.SqrLength() <= 1.0f) return p;
    }
}
Vec3 OnUnitSphere() {
    for (;;) {
        const Vec3 p = InsideUnitSphere();
        // Very short vectors are redrawn, as normalizing them would be imprecise or divide by
        // zero.
        if (p.SqrLength() > 1e-6f) return p.Normalized();
    }
}
Vec2 InsideUnitCircle() {
    for (;;) {
        const Vec2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.SqrLength() <= 1.0f) return p;
    }
}

} // namespace Skerrow::Random
