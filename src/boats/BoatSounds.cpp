#include "boats/BoatSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/math/Math.h"

namespace Skerrow::BoatSounds {
namespace {

constexpr float kTwoPi = 2.0f * Math::PI;

// A private generator, so making the clips does not move the game's random sequence.
struct Noise {
    uint32_t state;
    float Next() { // uniform in [-1, 1]
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state & 0xffffff) / static_cast<float>(0x7fffff) - 1.0f;
    }
};

/// One-pole low-pass run round the loop twice, so the filter's state at the end matches the
/// start and the loop has no click.
void LowPassLoop(std::vector<float>& s, float cutoffHz, int rate) {
    const float a = 1.0f - std::exp(-kTwoPi * cutoffHz / static_cast<float>(rate));
    float y = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (float& v : s) {
            y += a * (v - y);
            if (pass == 1) v = y;
        }
}

void Normalise(std::vector<float>& s, float peak) {
    float m = 0;
    for (float v : s)
        m = std::max(m, std::abs(v));
    if (m > 0)
        for (float& v : s)
            v *= peak / m;
}

constexpr float kDroneSeconds = 2.0f;
constexpr float kWashSeconds = 4.0f;

std::vector<float> DroneSamples(int rate) {
    constexpr float kSeconds = kDroneSeconds;
    const int n = static_cast<int>(kSeconds * static_cast<float>(rate));
    // All frequencies are multiples of 1 / kSeconds = 0.5 Hz, so each tone closes the loop.
    constexpr float kFiring = 80.0f;
    std::vector<float> out(static_cast<size_t>(n));
    Noise rng{0x51f15eedu};
    float phases[16];
    for (float& p : phases)
        p = (rng.Next() + 1.0f) * Math::PI;

    std::vector<float> exhaust(out.size());
    for (float& v : exhaust)
        v = rng.Next();
    LowPassLoop(exhaust, 1800.0f, rate);

    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        float tone = 0;
        for (int k = 1; k <= 16; ++k) {
            // A buzzy spectrum: odd harmonics a little stronger, falling off with order.
            const float amp = (k % 2 ? 1.0f : 0.6f) / std::pow(static_cast<float>(k), 0.9f);
            tone += amp * std::sin(kTwoPi * kFiring * static_cast<float>(k) * t + phases[k - 1]);
        }
        // Each firing is a pulse: sharpen the envelope at the firing rate, and let every other
        // stroke run weaker (the putter), with a slow 2 Hz wander of the revs' loudness.
        const float cycle = 0.5f + 0.5f * std::cos(kTwoPi * kFiring * t);
        const float pulse = 0.55f + 0.45f * cycle * cycle;
        const float putter = 0.85f + 0.15f * std::sin(kTwoPi * kFiring * 0.5f * t + phases[3]);
        const float wander = 0.93f + 0.07f * std::sin(kTwoPi * 2.0f * t);
        out[static_cast<size_t>(i)] =
            (0.8f * tone * pulse * putter + 0.9f * exhaust[static_cast<size_t>(i)] * pulse) * wander;
    }
    Normalise(out, 0.8f);
    return out;
}

std::vector<float> WashSamples(int rate) {
    constexpr float kSeconds = kWashSeconds;
    const int n = static_cast<int>(kSeconds * static_cast<float>(rate));
    Noise rng{0xa11ce5edu};
    std::vector<float> hiss(static_cast<size_t>(n)), rumble(static_cast<size_t>(n));
    for (size_t i = 0; i < hiss.size(); ++i) {
        hiss[i] = rng.Next();
        rumble[i] = rng.Next();
    }
    // Hiss: noise with its lowest and highest parts taken off (a band round 400 Hz to 3 kHz).
    std::vector<float> low = hiss;
    LowPassLoop(low, 400.0f, rate);
    for (size_t i = 0; i < hiss.size(); ++i)
        hiss[i] -= low[i];
    LowPassLoop(hiss, 3000.0f, rate);
    LowPassLoop(rumble, 180.0f, rate);

    // Splashes: a few soft bursts at fixed places round the loop.
    const float splashAt[] = {0.35f, 1.3f, 2.2f, 3.05f, 3.7f};
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        // Swells with whole cycles in the clip: 0.5 Hz and 1.25 Hz.
        const float swell =
            0.7f + 0.2f * std::sin(kTwoPi * 0.5f * t) + 0.1f * std::sin(kTwoPi * 1.25f * t + 1.0f);
        float splash = 0;
        for (float at : splashAt) {
            float d = std::abs(t - at);
            d = std::min(d, kSeconds - d); // round the loop
            splash += std::exp(-d * d / (2 * 0.06f * 0.06f));
        }
        out[static_cast<size_t>(i)] = swell * (hiss[static_cast<size_t>(i)] * (1.0f + 0.8f * splash) +
                                               1.5f * rumble[static_cast<size_t>(i)]);
    }
    Normalise(out, 0.7f);
    return out;
}

int SampleCount(float seconds, int rate) {
    return static_cast<int>(seconds * static_cast<float>(rate));
}

} // namespace

// Deferred: the samples are made when a device first plays the clip, never in a silent run.
std::shared_ptr<Audio::AudioClip> OutboardDrone(int rate) {
    return Audio::AudioClip::Deferred("OutboardDrone", SampleCount(kDroneSeconds, rate), rate,
                                      [rate] { return DroneSamples(rate); });
}

std::shared_ptr<Audio::AudioClip> WaterWash(int rate) {
    return Audio::AudioClip::Deferred("WaterWash", SampleCount(kWashSeconds, rate), rate,
                                      [rate] { return WashSamples(rate); });
}

} // namespace Skerrow::BoatSounds
