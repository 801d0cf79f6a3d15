#pragma once
// The parameters a random wave set is generated from (see Water::SetupWaves).

namespace WaterSystem::Data {

class BasicWaves {
public:
    int numWaves = 6;     // waves to generate
    float amplitude = 0;  // base amplitude, metres
    float direction = 0;  // base direction, degrees
    float wavelength = 0; // base wavelength, metres

    BasicWaves(float amp, float dir, float len) : amplitude(amp), direction(dir), wavelength(len) {}
};

} // namespace WaterSystem::Data
