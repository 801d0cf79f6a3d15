#pragma once
// One Gerstner wave. The packed 24-byte layout is shared by the wave sampling job and the water
// shaders' wave buffer, so the field order and widths must not change.
#include <cstddef>
#include <type_traits>

#include "platform/math/Math.h"

namespace WaterSystem::Data {

struct Wave {
    float amplitude = 0;    // metres
    float direction = 0;    // degrees; the unit direction on the water plane is (sin d, cos d) in (x, z)
    float wavelength = 0;   // crest to crest, metres
    Skerrow::Vec2 origin{}; // world (x, z) centre of an omni-directional wave
    float onmiDir = 0;      // 1 radial, 0 directional; the wave formula blends linearly between them

    constexpr Wave() = default;
    constexpr Wave(float amp, float dir, float length, Skerrow::Vec2 org, bool omni)
        : amplitude(amp), direction(dir), wavelength(length), origin(org), onmiDir(omni ? 1.0f : 0.0f) {}
    constexpr bool operator==(const Wave&) const = default;
};

static_assert(sizeof(Wave) == 24, "Wave is six packed 32-bit floats");
static_assert(std::is_trivially_copyable_v<Wave> && std::is_standard_layout_v<Wave>);
static_assert(offsetof(Wave, wavelength) == 8 && offsetof(Wave, origin) == 12 &&
              offsetof(Wave, onmiDir) == 20);

} // namespace WaterSystem::Data
