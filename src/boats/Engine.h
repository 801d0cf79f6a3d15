#pragma once
// Engine: a boat's outboard motor. Each physics step it measures how deep its propeller sits in
// the sea and the boat's squared speed, and pitches the motor sound with speed; the controller's
// Accelerate and Turn push and turn the boat's rigid body while the propeller is in the water (or
// less than 0.1 m above it). It sits on the motor's own object, a child of the boat, and swings
// that object with the steering.
//
// Configure the sounds and enginePosition before the component wakes: build the motor object
// inactive, add and set up the components, then activate it.
#include <array>

#include "platform/audio/Audio.h"
#include "platform/core/Object.h"
#include "platform/jobs/NativeArray.h"
#include "platform/math/Math.h"
#include "race/RaceViews.h"

namespace Skerrow {

class Rigidbody;

class Engine : public Component, public BoatMotor {
public:
    Rigidbody* RB = nullptr;                   // the boat's body; the boat fills it in when it is created
    float VelocityMag = 0;                     // squared speed of RB, m²/s², refreshed each physics step
    Audio::AudioSource* engineSound = nullptr; // the motor's drone
    Audio::AudioSource* waterSound = nullptr;  // the wash along the hull
    float steeringTorque = 5;                  // turning strength, rad/s² of yaw at full lock
    float horsePower = 18;                     // thrust at full throttle, m/s²
    Vec3 enginePosition{};                     // the propeller point in the motor object's local space

    /// Throttle for this physics step, 0..1 (clamped); there is no reverse.
    void Accelerate(float modifier);
    /// Steering for this physics step, -1..1, positive to the right.
    void Turn(float modifier);

    /// Water height at the propeller minus the propeller's height, metres (positive: under water).
    float yHeight() const { return _yHeight; }
    /// The throttle last asked for, 0..1 (what the propeller's turning shows).
    float throttle() const { return _throttle; }
    /// The motor's displayed steering angle about its vertical axis, degrees.
    float currentAngle() const { return _currentAngle; }
    /// The propeller's world position as sampled in the last physics step.
    Vec3 propellerPoint() const { return _point.IsCreated() && _point.Length() ? _point[0] : Vec3{}; }

    Rigidbody* motorBody() const override { return RB; }
    void SetMotorBody(Rigidbody* body) override { RB = body; }
    float squaredSpeed() const override { return VelocityMag; }

    void Awake() override;
    void OnEnable() override;
    void FixedUpdate() override;
    void OnDisable() override;

private:
    Jobs::NativeArray<Vec3> _point; // world position of the propeller point
    std::array<Vec3, 1> _heights{}; // sampled surface displacement there
    std::array<Vec3, 1> _normals{}; // sampled surface normal
    int _guid = 0;                  // this component's key in the wave sampler
    float _yHeight = 0;
    float _throttle = 0;
    float _turnVel = 0;      // rate state of the steering-angle smoothing, degrees per second
    float _currentAngle = 0; // degrees
};

} // namespace Skerrow
