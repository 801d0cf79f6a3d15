#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "boats/BoatSounds.h"

using namespace Skerrow;

namespace {
std::vector<float> Samples(const Audio::AudioClip& c) {
    std::vector<float> s;
    for (int16_t v : c.data())
        s.push_back(static_cast<float>(v) / 32767.0f);
    return s;
}
// Normalised autocorrelation at `lag`, taken round the loop.
float Autocorrelation(const std::vector<float>& s, int lag) {
    double num = 0, den = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        num += s[i] * s[(i + static_cast<size_t>(lag)) % s.size()];
        den += s[i] * s[i];
    }
    return static_cast<float>(num / den);
}
float Rms(const std::vector<float>& s) {
    double e = 0;
    for (float v : s)
        e += v * v;
    return static_cast<float>(std::sqrt(e / static_cast<double>(s.size())));
}
// The join from the last sample to the first is no bigger than an ordinary step inside the clip.
void ExpectSeamless(const std::vector<float>& s) {
    std::vector<float> steps;
    for (size_t i = 1; i < s.size(); ++i)
        steps.push_back(std::abs(s[i] - s[i - 1]));
    std::nth_element(steps.begin(), steps.begin() + steps.size() * 999 / 1000, steps.end());
    EXPECT_LE(std::abs(s.front() - s.back()), steps[steps.size() * 999 / 1000]);
}
} // namespace

TEST(BoatSounds, OutboardDroneIsASeamlessLoopPitchedAtTheFiringRate) {
    const auto clip = BoatSounds::OutboardDrone();
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->length(), 2.0f, 1e-3f);
    const auto s = Samples(*clip);
    ExpectSeamless(s);
    EXPECT_GT(Rms(s), 0.1f);
    const int period = static_cast<int>(std::lround(BoatSounds::kSampleRate / 80.0));
    EXPECT_GT(Autocorrelation(s, period), 0.5f);
    EXPECT_GT(Autocorrelation(s, period), Autocorrelation(s, period / 2) + 0.3f);
    // Made the same way every time, without touching the game's random numbers.
    EXPECT_TRUE(std::ranges::equal(clip->data(), BoatSounds::OutboardDrone()->data()));
}

TEST(BoatSounds, WaterWashIsASeamlessLoopOfNoise) {
    const auto clip = BoatSounds::WaterWash();
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->length(), 4.0f, 1e-3f);
    const auto s = Samples(*clip);
    ExpectSeamless(s);
    EXPECT_GT(Rms(s), 0.05f);
    // No tone in it: it does not repeat itself at the drone's period nor at 1/100 s.
    EXPECT_LT(std::abs(Autocorrelation(s, 276)), 0.3f);
    EXPECT_LT(std::abs(Autocorrelation(s, 220)), 0.3f);
}
