/*
 * Checks the Gerstner kernel, which turns waves, a time and an array of points into one
 * displacement and one unit normal per point. Prepare condenses the waves and the time into a set,
 * using storage the caller provides, and Evaluate or EvaluateWith then runs that set over the
 * points; Sample wraps both steps. Results are held against a double-precision formula, against
 * the same range cut into pieces, and between the wide and the baseline build.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "water/GerstnerKernel.h"

using Skerrow::Vec2;
using Skerrow::Vec3;
using WaterSystem::Data::Wave;
namespace K = WaterSystem::Kernel;

namespace {

struct Result {
    std::vector<Vec3> pos, normal;
};

Result Sample(const std::vector<Wave>& waves, const std::vector<Vec3>& points, double t, bool wide = true) {
    // One element more than the waves need, so that data() points at real storage even for an
    // empty set.
    std::vector<K::PreparedWave> storage(waves.size() + 1);
    const K::PreparedSet set = K::Prepare(waves, t, storage.data());
    Result r{std::vector<Vec3>(points.size()), std::vector<Vec3>(points.size())};
    K::EvaluateWith(wide, set, points.data(), r.pos.data(), r.normal.data(), static_cast<int>(points.size()));
    return r;
}

// The formula evaluated in double, with the per-wave constants rounded to float the way the job
// defines them (k from the float 6.28318, c and Q in float).
void Reference(const std::vector<Wave>& waves, Vec3 p, double t, double D[3], double Nrm[3]) {
    const double N = static_cast<double>(waves.size());
    double S[3] = {0, 0, 0};
    D[0] = D[1] = D[2] = 0;
    for (const Wave& w : waves) {
        const float kf = 6.28318f / w.wavelength;
        const double k = kf, c = std::sqrt(9.8f * kf);
        const double A = w.amplitude, m = w.onmiDir;
        // Q x A x k is 0.8 / N for one wave and 0.8 for the whole set, so the bracket in S[1]
        // below stays at or above 1 - 0.8 / N and the normal keeps pointing up.
        const double Q = 0.8 / (A * k * N);
        const double a = static_cast<double>(w.direction * 0.0174532924f);
        // m blends the heading: 0 follows the wave's direction, 1 points away from its origin. At
        // the origin of a wave with m = 1 the length is 0 and the division breaks down, so this
        // formula is not meant for that point.
        double dx = std::sin(a) * (1 - m) + (p.x - w.origin.x) * m;
        double dz = std::cos(a) * (1 - m) + (p.z - w.origin.y) * m;
        const double len = std::sqrt(dx * dx + dz * dz);
        dx /= len;
        dz /= len;
        const double th = k * (dx * (p.x - w.origin.x * m) + dz * (p.z - w.origin.y * m)) - c * t;
        D[0] += Q * A * dx * std::cos(th);
        D[2] += Q * A * dz * std::cos(th);
        D[1] += A * std::sin(th) / N;
        // The last factor weights a wave's share of the normal by its amplitude; the common 1 / N
        // drops out when the sum is scaled to length 1.
        S[0] -= dx * k * A * std::cos(th) * A / N;
        S[2] -= dz * k * A * std::cos(th) * A / N;
        S[1] += (1 - Q * k * A * std::sin(th)) * A / N;
    }
    const double l = std::sqrt(S[0] * S[0] + S[1] * S[1] + S[2] * S[2]);
    for (int i = 0; i < 3; ++i)
        Nrm[i] = S[i] / l;
}

// A directional set with the spread of the Island's: sizes from half to one and a half times
// the base, directions all round.
std::vector<Wave> SomeWaves(int n) {
    std::vector<Wave> w;
    for (int i = 0; i < n; ++i) {
        // f starts at 0.5 and ends one step short of 1.5; with n = 6 the last is 1.333. Nothing
        // here is random, so a failure repeats.
        const float f = 0.5f + static_cast<float>(i) / n;
        w.emplace_back(1.5f * f * (0.85f + 0.05f * (i % 5)), 45.0f - 80.0f + 37.0f * i,
                       5.0f * f * (0.7f + 0.1f * (i % 7)), Vec2{}, false);
    }
    return w;
}

std::vector<Vec3> CoursePoints(int n) {
    std::vector<Vec3> p;
    // For n = 512, neither 37 nor 91 shares a factor with n, so x and z both run through the 512
    // steps once, in different orders, across a square 500 wide.
    for (int i = 0; i < n; ++i)
        p.push_back(
            {-250.0f + 500.0f * ((i * 37) % n) / n, 0.3f * (i % 5), -250.0f + 500.0f * ((i * 91) % n) / n});
    return p;
}

} // namespace

TEST(WaveKernel, ReferenceWaveAtOriginInBothBuilds) {
    const std::vector<Wave> waves{Wave(1, 0, 10, {0, 0}, false)};
    for (bool wide : {true, false}) {
        const Result r = Sample(waves, {{0, 0, 0}}, 0.0, wide);
        // Worked by hand: k = 0.628318 and the phase is 0, so y = 0 and z = Q = 0.8 / k = 1.27324.
        // The unscaled normal (0, 1, -0.628318) has length 1.18101, which gives 0.84673 and
        // -0.53202.
        EXPECT_NEAR(r.pos[0].x, 0, 1e-6);
        EXPECT_NEAR(r.pos[0].y, 0, 1e-6);
        EXPECT_NEAR(r.pos[0].z, 1.27324, 1e-5);
        EXPECT_NEAR(r.normal[0].x, 0, 1e-6);
        EXPECT_NEAR(r.normal[0].y, 0.84673, 1e-5);
        EXPECT_NEAR(r.normal[0].z, -0.53202, 1e-5);
    }
}

TEST(WaveKernel, MatchesDoublePrecisionAfterAnHourOfGameClock) {
    // Directional sets, and one with an omni-directional and a blended wave.
    std::vector<Wave> mixed = SomeWaves(4);
    mixed.emplace_back(0.8f, 0, 6, Vec2{40, -30}, true);
    Wave half(0.5f, 120, 9, Vec2{-60, 10}, false);
    // The constructor takes a bool, so a value between directional and omni-directional has to be
    // written to the field.
    half.onmiDir = 0.5f;
    mixed.push_back(half);
    for (const auto& waves : {SomeWaves(6), SomeWaves(10), mixed}) {
        // After an hour the phase of a wave of length 10 has run to about 2.48 x 3600 = 8933
        // radians, where neighbouring floats lie about 0.001 apart. That is coarser than the limit
        // of 5e-4 below.
        for (double t : {0.0, 3600.0}) {
            const auto pts = CoursePoints(512);
            for (bool wide : {true, false}) {
                const Result r = Sample(waves, pts, t, wide);
                double worstD = 0, worstN = 0;
                for (size_t i = 0; i < pts.size(); ++i) {
                    double D[3], Nr[3];
                    Reference(waves, pts[i], t, D, Nr);
                    const float got[3] = {r.pos[i].x, r.pos[i].y, r.pos[i].z};
                    const float gotN[3] = {r.normal[i].x, r.normal[i].y, r.normal[i].z};
                    for (int c = 0; c < 3; ++c) {
                        worstD = std::max(worstD, std::fabs(got[c] - D[c]));
                        worstN = std::max(worstN, std::fabs(gotN[c] - Nr[c]));
                    }
                }
                EXPECT_LE(worstD, 5e-4)
                    << waves.size() << " waves, t = " << t << (wide ? " wide" : " baseline");
                EXPECT_LE(worstN, 2e-4)
                    << waves.size() << " waves, t = " << t << (wide ? " wide" : " baseline");
            }
        }
    }
}

TEST(WaveKernel, DegenerateWavesAndPointsGiveFiniteResults) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<Wave> waves;
        Vec3 point;
    };
    const Wave good(1, 30, 8, {0, 0}, false);
    // Several of these upset a step of the formula: wavelength 0 divides by zero in k, a negative
    // one puts a negative number under the root for c, amplitude 0 divides by zero in Q, and a
    // point at an omni wave's origin has no direction to normalise.
    const std::vector<Case> cases{
        {"empty set", {}, {3, 0, 4}},
        {"zero amplitude", {Wave(0, 0, 10, {0, 0}, false), good}, {1, 0, 2}},
        {"zero wavelength", {Wave(1, 0, 0, {0, 0}, false), good}, {1, 0, 2}},
        {"negative wavelength", {Wave(1, 0, -5, {0, 0}, false), good}, {1, 0, 2}},
        {"not-a-number amplitude", {Wave(nan, 0, 10, {0, 0}, false), good}, {1, 0, 2}},
        {"infinite direction", {Wave(1, inf, 10, {0, 0}, false), good}, {1, 0, 2}},
        {"point at an omni wave's origin", {Wave(1, 0, 10, {5, 7}, true)}, {5, 0, 7}},
        {"point at the origin of a lone omni wave at 0", {Wave(2, 0, 4, {0, 0}, true)}, {0, 0, 0}},
        {"point far away", {good}, {1e9f, 0, -1e9f}},
        {"point not a number", {good}, {nan, 0, 1}},
    };
    for (const Case& c : cases) {
        for (bool wide : {true, false}) {
            const Result r = Sample(c.waves, {c.point}, 12.5, wide);
            const Vec3 d = r.pos[0], n = r.normal[0];
            SCOPED_TRACE(c.name);
            for (float v : {d.x, d.y, d.z, n.x, n.y, n.z})
                EXPECT_TRUE(std::isfinite(v));
            // The normal must stay usable even when no wave contributes: length 1, not a zero
            // vector.
            EXPECT_NEAR(n.Length(), 1.0f, 1e-5f);
        }
    }
    // An empty set is a flat sea: no displacement, the normal straight up.
    const Result flat = Sample({}, {{3, 0, 4}}, 1.0);
    EXPECT_EQ(flat.pos[0], Vec3(0, 0, 0));
    EXPECT_EQ(flat.normal[0], Vec3(0, 1, 0));
    // At an omni wave's origin the water only rises and falls.
    const Result centre = Sample({Wave(1, 0, 10, {5, 7}, true)}, {{5, 0, 7}}, 0.3);
    EXPECT_EQ(centre.pos[0].x, 0.0f);
    EXPECT_EQ(centre.pos[0].z, 0.0f);
    EXPECT_NE(centre.pos[0].y, 0.0f);
}

TEST(WaveKernel, ResultOfAPointDoesNotDependOnHowTheRangeIsCut) {
    const auto waves = SomeWaves(7);
    const auto pts = CoursePoints(203);
    const Result whole = Sample(waves, pts, 77.7);
    std::vector<K::PreparedWave> storage(waves.size());
    const K::PreparedSet set = K::Prepare(waves, 77.7, storage.data());
    // Apart from 1, none of these sizes divides 203: 32 leaves 11 points and 13 leaves 8, so short
    // last pieces are covered too.
    for (int chunk : {1, 3, 8, 13, 32}) {
        std::vector<Vec3> pos(pts.size()), nrm(pts.size());
        for (int b = 0; b < static_cast<int>(pts.size()); b += chunk) {
            const int n = std::min(chunk, static_cast<int>(pts.size()) - b);
            K::Evaluate(set, pts.data() + b, pos.data() + b, nrm.data() + b, n);
        }
        for (size_t i = 0; i < pts.size(); ++i) {
            ASSERT_EQ(pos[i], whole.pos[i]) << "chunk " << chunk << " point " << i;
            ASSERT_EQ(nrm[i], whole.normal[i]) << "chunk " << chunk << " point " << i;
        }
    }
}

// The two builds must agree to the bit, or the same seed races differently on another CPU.
TEST(WaveKernel, TheTwoBuildsAgreeBitForBit) {
    if (!K::WideBuildAvailable()) GTEST_SKIP() << "this CPU runs the baseline build only";
    std::vector<Wave> mixed = SomeWaves(10);
    mixed.emplace_back(0.4f, 30.0f, 7.0f, Vec2{12, -40}, true); // omni-directional
    Wave blended(0.3f, 100.0f, 9.0f, Vec2{-60, 25}, false);
    blended.onmiDir = 0.35f; // between directional and omni
    mixed.push_back(blended);
    struct Case {
        const char* name;
        std::vector<Wave> waves;
        double time;
    };
    for (const Case& c : {Case{"six directional waves", SomeWaves(6), 12.5},
                          Case{"ten waves after an hour", SomeWaves(10), 3600.0 + 1.0 / 60},
                          Case{"directional, omni and blended", mixed, 987.654}}) {
        const auto pts = CoursePoints(4097); // a ragged tail in both lane widths
        const Result wide = Sample(c.waves, pts, c.time, true);
        const Result base = Sample(c.waves, pts, c.time, false);
        for (size_t i = 0; i < pts.size(); ++i) {
            // Compared as bytes because == on floats would accept 0 against -0, which already
            // counts as a difference here.
            ASSERT_EQ(std::memcmp(&wide.pos[i], &base.pos[i], sizeof(Vec3)), 0) << c.name << ", point " << i;
            ASSERT_EQ(std::memcmp(&wide.normal[i], &base.normal[i], sizeof(Vec3)), 0)
                << c.name << ", point " << i;
        }
    }
}
