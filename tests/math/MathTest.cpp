/*
 * Pins down the conventions of the math library: Euler order and sign, matrix layout, angle
 * wrapping, damping and curve interpolation. Rotation tests turn known vectors and compare the
 * results, as two quaternions, or two sets of Euler angles, can describe the same turn. The
 * damping tests pass the same velocity variable from call to call, since SmoothDamp carries its
 * state there.
 */
#include <gtest/gtest.h>

#include "platform/math/Math.h"

using namespace Skerrow;
using namespace Skerrow::Math;

namespace {
void ExpectVec(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
} // namespace

TEST(Quat, EulerAppliesZThenXThenYAndPositiveYawTurnsForwardToRight) {
    ExpectVec(Quat::Euler(0, 90, 0) * Vec3::Forward(), Vec3::Right());
    ExpectVec(Quat::Euler(90, 0, 0) * Vec3::Forward(), Vec3::Down()); // pitch down
    // z first, then x, then y: roll 90 then yaw 90 moves +x (rolled to +y) to stay +y.
    ExpectVec(Quat::Euler(0, 90, 90) * Vec3::Right(), Vec3::Up());
    const Quat q = Quat::Euler(30, 40, 50);
    // The rightmost factor acts first, so this spells out roll 50 about forward, pitch 30 about
    // right, then yaw 40 about up.
    const Quat manual = Quat::AngleAxis(40, Vec3::Up()) * Quat::AngleAxis(30, Vec3::Right()) *
                        Quat::AngleAxis(50, Vec3::Forward());
    ExpectVec(q * Vec3(1, 2, 3), manual * Vec3(1, 2, 3));
}

TEST(Quat, EulerAnglesRoundTripIncludingNegativesAndGimbal) {
    struct Case {
        Vec3 in, out;
    };
    const Case cases[] = {
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, -20, -30}, {350, 340, 330}},
        {{0, 370, 0}, {0, 10, 0}},
        {{90, 45, 0}, {90, 45, 0}}, // gimbal: roll folds into yaw
    };
    for (const auto& c : cases) {
        const Vec3 e = Quat::Euler(c.in).EulerAngles();
        ExpectVec(Quat::Euler(e) * Vec3(0.3f, 0.5f, 0.8f), Quat::Euler(c.in) * Vec3(0.3f, 0.5f, 0.8f), 2e-3f);
        // Negative angles come back in the range 0 to 360, so -10 reads 350. At pitch 90 yaw and
        // roll turn about the same axis, so the triple is not unique and only the rotation above
        // is compared.
        if (c.in.x != 90) ExpectVec(e, c.out, 2e-3f);
    }
}

TEST(Quat, LookRotationEdgeCases) {
    ExpectVec(Quat::LookRotation({1, 0, 0}) * Vec3::Forward(), {1, 0, 0});
    ExpectVec(Quat::LookRotation({1, 0, 0}) * Vec3::Up(), {0, 1, 0});
    EXPECT_EQ(Quat::LookRotation({0, 0, 0}), Quat::Identity());
    // Forward parallel to up still gives a valid rotation looking that way.
    const Quat straightUp = Quat::LookRotation({0, 1, 0});
    ExpectVec(straightUp * Vec3::Forward(), {0, 1, 0});
    EXPECT_NEAR((straightUp * Vec3::Up()).Length(), 1.0f, 1e-4);
    ExpectVec(Quat::LookRotation({0, 0, -1}) * Vec3::Right(), {-1, 0, 0});
}

TEST(Quat, SlerpEndpointsShortestPathAndOpposites) {
    // Yaw 10 and yaw 350 are 20 degrees apart through 0 and 340 the other way, so the midpoint
    // must be yaw 0.
    const Quat a = Quat::Euler(0, 10, 0), b = Quat::Euler(0, 350, 0);
    ExpectVec(Quat::Slerp(a, b, 0) * Vec3::Forward(), a * Vec3::Forward());
    ExpectVec(Quat::Slerp(a, b, 1) * Vec3::Forward(), b * Vec3::Forward());
    ExpectVec(Quat::Slerp(a, b, 0.5f) * Vec3::Forward(), Vec3::Forward());     // through 0, not 180
    ExpectVec(Quat::Slerp(a, b, 2.0f) * Vec3::Forward(), b * Vec3::Forward()); // clamped
    const Vec3 mid = Vec3::Slerp({1, 0, 0}, {-1, 0, 0}, 0.5f);
    EXPECT_NEAR(mid.Length(), 1.0f, 1e-4);
    EXPECT_NEAR(mid.x, 0.0f, 1e-4);
    // Length is interpolated as well as direction: halfway between 2 and 4 is 3, and at 45 degrees
    // each component is 3 / sqrt(2) = sqrt(4.5).
    ExpectVec(Vec3::Slerp({2, 0, 0}, {0, 0, 4}, 0.5f), Vec3(std::sqrt(4.5f), 0, std::sqrt(4.5f)));
}

TEST(Mat4, TrsInverseAndTransforms) {
    const Mat4 m = Mat4::TRS({1, 2, 3}, Quat::Euler(0, 90, 0), {2, 2, 2});
    // Scale, rotate, move: (0, 0, 1) becomes (0, 0, 2), yaw 90 makes it (2, 0, 0), and the
    // translation gives (3, 2, 3). MultiplyVector leaves out the last step.
    ExpectVec(m.MultiplyPoint3x4({0, 0, 1}), {3, 2, 3});
    ExpectVec(m.MultiplyVector({0, 0, 1}), {2, 0, 0});
    ExpectVec(m.Inverse().MultiplyPoint3x4(m.MultiplyPoint3x4({4, 5, 6})), {4, 5, 6});
    EXPECT_EQ(m.GetColumn(3), Vec4(1, 2, 3, 1));
    ExpectVec(m.GetColumn(2).xyz().Normalized(), {1, 0, 0}); // column 2 is forward
}

TEST(Scalar, RepeatPingPongDeltaAngle) {
    EXPECT_FLOAT_EQ(Repeat(7.5f, 5), 2.5f);
    EXPECT_FLOAT_EQ(Repeat(-1, 5), 4);
    // 7 is 2 past the turning point at 5, so it comes back to 3.
    EXPECT_FLOAT_EQ(PingPong(7, 5), 3);
    EXPECT_FLOAT_EQ(PingPong(3, 5), 3);
    EXPECT_FLOAT_EQ(DeltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(DeltaAngle(10, 350), -20);
    EXPECT_FLOAT_EQ(DeltaAngle(0, 180), 180);
}

TEST(SmoothDamp, ReachesTargetWithoutOvershootAndHonoursMaxSpeed) {
    for (float dt : {0.001f, 0.02f, 0.1f, 1.0f}) {
        float v = 0, x = 0;
        for (int i = 0; i < 2000; ++i) {
            x = SmoothDamp(x, 10, v, 0.3f, dt);
            ASSERT_LE(x, 10.0f) << "dt " << dt;
        }
        EXPECT_NEAR(x, 10, 1e-3) << "dt " << dt;
    }
    float v = 0;
    EXPECT_FLOAT_EQ(SmoothDamp(5, 5, v, 0.3f, 0.02f), 5); // at target: stays
    EXPECT_FLOAT_EQ(SmoothDamp(3, 9, v, 0.3f, 0.0f), 3);  // no time: no move
    v = 0;
    const float step = SmoothDamp(0, 1000, v, 1.0f, 2.0f, 0.1f);
    EXPECT_LE(step, 2.0f * 1.0f); // change limited to maxSpeed * smoothTime
    // The decay follows 1 / (1 + x + 0.48x^2 + 0.235x^3).
    v = 0;
    // The rate is 2 / 0.5 = 4, so x is 0.4, decay about 0.670 and temp -0.4, and the result is
    // about 1 - 1.4 * 0.670 = 0.062.
    const float x = 2.0f / 0.5f * 0.1f;
    const float decay = 1.0f / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float temp = (0 + 4.0f * -1.0f) * 0.1f;
    EXPECT_NEAR(SmoothDamp(0, 1, v, 0.5f, 0.1f), 1 + (-1 + temp) * decay, 1e-6);
}

TEST(SmoothDamp, AngleFormGoesTheShortWay) {
    float v = 0, a = 350;
    for (int i = 0; i < 500; ++i)
        a = SmoothDampAngle(a, 10, v, 0.2f, 0.02f);
    EXPECT_NEAR(a, 370, 1e-2); // reached 10 by going up through 360
}

TEST(Curves, KeyframesFlatTangentsAndGradient) {
    const AnimationCurve c = AnimationCurve::EaseInOut(0, 0, 2, 10);
    EXPECT_FLOAT_EQ(c.Evaluate(-1), 0);
    EXPECT_FLOAT_EQ(c.Evaluate(1), 5);
    EXPECT_FLOAT_EQ(c.Evaluate(3), 10);
    // A straight line would give 1 here; the flat start keeps the curve below it.
    EXPECT_LT(c.Evaluate(0.2f), 0.2f * 5); // eases in
    EXPECT_FLOAT_EQ(AnimationCurve::Linear(0, 0, 1, 4).Evaluate(0.25f), 1);
    const Gradient g({{ColorRGBA::Black(), 0}, {ColorRGBA::White(), 1}}, {{1, 0}, {0, 1}});
    const ColorRGBA mid = g.Evaluate(0.5f);
    EXPECT_NEAR(mid.r, 0.5f, 1e-5);
    EXPECT_NEAR(mid.a, 0.5f, 1e-5);
}
