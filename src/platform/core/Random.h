#pragma once
// platform/core/Random: the one global seedable generator (xorshift128). Its state can be saved
// and restored, so a subsystem can draw a private sequence without disturbing the game's.
#include <cstdint>

#include "platform/math/Math.h"

namespace Skerrow::Random {

struct State {
    uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    bool operator==(const State&) const = default;
};

void InitState(int seed);
State GetState();
void SetState(const State& s);

/// Integer in [minInclusive, maxExclusive); returns min when max <= min.
int Range(int minInclusive, int maxExclusive);
/// Float in [min, max] (order-insensitive).
float Range(float min, float max);
/// Float in [0, 1].
float Value();
Vec3 InsideUnitSphere();
Vec3 OnUnitSphere();
Vec2 InsideUnitCircle();

} // namespace Skerrow::Random
