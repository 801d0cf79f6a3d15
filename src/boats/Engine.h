#pragma once
// Engine: a boat's outboard motor. Each physics step it measures how deep its propeller sits in
// the sea and the boat's squared speed; the controller's Accelerate and Turn push and turn the
// boat's rigid body while the propeller is in the water.
#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace Skerrow {

class AudioSource;
class Rigidbody;

class Engine : public Component {
public:
    Rigidbody* RB = nullptr; // the boat's body; the boat fills it in when it is created
    float VelocityMag = 0;   // squared speed of RB, m²/s², refreshed each physics step
    AudioSource* engineSound = nullptr;
    AudioSource* waterSound = nullptr;
    float steeringTorque = 5; // turning strength
    float horsePower = 18;    // thrust at full throttle, m/s²
    Vec3 enginePosition{};    // the propeller point in the motor object's local space

    /// Throttle for this physics step, 0..1 (clamped).
    void Accelerate(float modifier);
    /// Steering for this physics step, -1..1, positive to the right.
    void Turn(float modifier);
};

} // namespace Skerrow
