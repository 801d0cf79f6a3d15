#include <gtest/gtest.h>

#include "BoatFixture.h"
#include "boats/BoatSounds.h"

using namespace Skerrow;
using namespace BoatTest;

namespace {
// Calls the engine once per physics step, after the engine's own step has sampled the water.
struct Driver : Component {
    Engine* engine = nullptr;
    float throttle = 0, steering = 0;
    bool accelerate = true, turn = true;
    void FixedUpdate() override {
        if (accelerate) engine->Accelerate(throttle);
        if (turn) engine->Turn(steering);
    }
};
Driver& Drive(World& w, Engine& e, float throttle, float steering) {
    auto& d = w.rt.CreateObject("driver").AddComponent<Driver>();
    d.engine = &e;
    d.throttle = throttle;
    d.steering = steering;
    return d;
}
constexpr float kDt = 0.02f;
} // namespace

TEST(Engine, ThrottleIsClampedToZeroThroughOne) {
    struct Case {
        float throttle, expect;
    } cases[] = {{-1, 0}, {0, 0}, {0.5f, 0.5f}, {1, 1}, {2, 1}};
    for (const auto& c : cases) {
        World w;
        auto b = MakeBoat(w.rt);
        Drive(w, *b.engine, c.throttle, 0).turn = false;
        w.Step();
        // Thrust along the bow, as an acceleration of horsePower per unit throttle.
        EXPECT_NEAR(b.rb->velocity().z, c.expect * 18.0f * kDt, 1e-4f) << c.throttle;
        EXPECT_NEAR(b.rb->velocity().x, 0, 1e-6f) << c.throttle;
        // And the bow lifts: -throttle rad/s² about the boat's right axis.
        EXPECT_NEAR(b.rb->angularVelocity().x, -c.expect * kDt, 1e-4f) << c.throttle;
    }
}

TEST(Engine, NothingAtATenthOfAMetreAboveTheWaterButTheMotorStillSwings) {
    World w;
    auto b = MakeBoat(w.rt, {0, 0, 0}, 0, 0.1f); // propeller exactly 0.1 m above the still sea
    Drive(w, *b.engine, 1, 1);
    w.Step();
    EXPECT_FLOAT_EQ(b.engine->yHeight(), -0.1f);
    EXPECT_EQ(b.rb->velocity(), Vec3::Zero());
    EXPECT_EQ(b.rb->angularVelocity(), Vec3::Zero());
    EXPECT_LT(b.engine->currentAngle(), 0.0f); // swinging toward -60 for full right lock
    EXPECT_NEAR(Math::DeltaAngle(b.motor->transform().localEulerAngles().y, b.engine->currentAngle()), 0,
                1e-3f);

    // A hair lower and it bites.
    World w2;
    auto b2 = MakeBoat(w2.rt, {0, 0, 0}, 0, 0.099f);
    Drive(w2, *b2.engine, 1, 1);
    w2.Step();
    EXPECT_GT(b2.rb->velocity().z, 0.0f);
}

TEST(Engine, ThrustIsAlwaysLevel) {
    struct Case {
        float pitchDeg, expectForward;
    } cases[] = {{-30, 18 * kDt}, {30, 18 * kDt}, {-90, 0}}; // -90: bow straight up
    for (const auto& c : cases) {
        World w;
        auto b = MakeBoat(w.rt);
        b.root->transform().SetRotation(Quat::Euler(c.pitchDeg, 0, 0));
        b.engine->enginePosition = {0, -5, 0}; // well under water whatever the pitch
        Drive(w, *b.engine, 1, 0).turn = false;
        w.Step();
        EXPECT_NEAR(b.rb->velocity().y, 0, 1e-5f) << c.pitchDeg;
        EXPECT_NEAR(Vec2(b.rb->velocity().x, b.rb->velocity().z).Length(), c.expectForward, 1e-4f)
            << c.pitchDeg;
    }
}

TEST(Engine, SoundPitchFollowsTheSquaredSpeed) {
    struct Case {
        float speed, pitch;
    } cases[] = {{0, 0.3f}, {3, 0.3f}, {10, 1.0f}, {20, 4.0f}};
    for (const auto& c : cases) {
        World w;
        w.rt.System<Audio::AudioSystem>().SetSilent();
        auto b = MakeBoat(w.rt);
        b.motor->SetActive(false);
        auto& drone = b.motor->AddComponent<Audio::AudioSource>();
        drone.clip = BoatSounds::OutboardDrone();
        b.engine->engineSound = &drone;
        b.motor->SetActive(true);
        b.rb->SetVelocity({0, 0, c.speed});
        w.Step();
        EXPECT_NEAR(b.engine->VelocityMag, c.speed * c.speed, 1e-3f);
        EXPECT_NEAR(drone.pitch, c.pitch, 1e-5f) << c.speed;
    }
}

TEST(Engine, FullRightLockTurnsAndLeansTheBoatInItsOwnAxes) {
    World w;
    auto b = MakeBoat(w.rt, {10, 0, -5}, 35); // any heading: the torque is in the boat's axes
    Drive(w, *b.engine, 0, 1).accelerate = false;
    w.Step();
    const Vec3 local = b.root->transform().InverseTransformDirection(b.rb->angularVelocity()) / kDt;
    EXPECT_NEAR(local.x, 0, 1e-3f);
    EXPECT_NEAR(local.y, 5, 1e-3f);
    EXPECT_NEAR(local.z, -2.5f, 1e-3f);
    // Steering beyond full lock is clamped while the motor is in the water.
    World w2;
    auto b2 = MakeBoat(w2.rt);
    Drive(w2, *b2.engine, 0, 3).accelerate = false;
    w2.Step();
    EXPECT_NEAR(b2.rb->angularVelocity().y / kDt, 5, 1e-3f);
}

TEST(Engine, MotorSwingsSmoothlyTowardItsLock) {
    World w;
    auto b = MakeBoat(w.rt);
    Drive(w, *b.engine, 0, 1);
    float last = 0;
    for (int i = 0; i < 100; ++i) { // 2 s
        w.Step();
        const float a = b.engine->currentAngle();
        EXPECT_LE(a, last + 1e-5f);
        EXPECT_GE(last - a, 0.0f);
        EXPECT_LE(last - a, 10.0f * kDt + 1e-4f); // at most its 10 degrees per second
        last = a;
    }
    EXPECT_LT(last, -10.0f);
    EXPECT_GT(last, -60.0f);
}

TEST(Engine, SoundsStartAtRandomPlacesAndARestartedMotorStillWorks) {
    World w;
    w.rt.System<Audio::AudioSystem>().SetSilent();
    auto drone = BoatSounds::OutboardDrone();
    float t[2];
    for (float& ti : t) {
        auto& motor = w.rt.CreateObject("motor");
        motor.SetActive(false);
        auto& s = motor.AddComponent<Audio::AudioSource>();
        s.clip = drone;
        s.loop = true;
        motor.AddComponent<Engine>().engineSound = &s;
        motor.SetActive(true); // the engine wakes: it draws its sound's start time
        ti = s.time();
        EXPECT_GE(ti, 0.0f);
        EXPECT_LE(ti, drone->length());
    }
    EXPECT_NE(t[0], t[1]); // two boats must not drone in unison

    // Switching a motor off gives its buffer back; switching it on again must not break it.
    auto b = MakeBoat(w.rt, {0, 0, 30});
    Drive(w, *b.engine, 1, 0);
    b.engine->SetEnabled(false);
    b.engine->SetEnabled(true);
    w.Step();
    EXPECT_GT(b.rb->velocity().z, 0.0f);
}
