#include "boats/Engine.h"

#include <algorithm>

#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "platform/physics/Physics.h"
#include "water/GerstnerWavesJobs.h"

namespace Skerrow {
namespace {
constexpr float kDryLimit = -0.1f; // the propeller may be this far above the water and still bite

/// Forces at the centre of mass need no transform synchronisation: the motor's swing, which
/// changes a transform every step, would otherwise make every force resynchronise the world.
struct NoSync {
    bool was = Physics::autoSyncTransforms();
    NoSync() { Physics::SetAutoSyncTransforms(false); }
    ~NoSync() { Physics::SetAutoSyncTransforms(was); }
};

void StartAtRandomPlace(Audio::AudioSource* s) {
    // Boats that start together must not drone in unison.
    if (s && s->clip) s->SetTime(Random::Range(0.0f, s->clip->length()));
}
} // namespace

void Engine::Awake() {
    StartAtRandomPlace(engineSound);
    StartAtRandomPlace(waterSound);
    _guid = GetInstanceID();
    _point = Jobs::NativeArray<Vec3>(1);
}

void Engine::OnEnable() {
    // Disabling gave the buffer back; a motor that is switched on again needs a new one.
    if (!_point.IsCreated()) _point = Jobs::NativeArray<Vec3>(1);
}

void Engine::FixedUpdate() {
    if (RB) VelocityMag = RB->velocity().SqrLength(); // without a body there is nothing to measure
    if (engineSound) engineSound->pitch = std::max(VelocityMag * 0.01f, 0.3f);
    _point[0] = transform().TransformPoint(enginePosition);
    WaterSystem::GerstnerWavesJobs::UpdateSamplePoints(_point, _guid);
    WaterSystem::GerstnerWavesJobs::GetData(_guid, _heights, _normals);
    _yHeight = _heights[0].y - _point[0].y;
}

void Engine::Accelerate(float modifier) {
    const float t = Math::Clamp(modifier, 0.0f, 1.0f);
    _throttle = t;
    if (_yHeight <= kDryLimit || !RB) return;
    Vec3 d = RB->transform().forward();
    d.y = 0;
    d = d.Normalized(); // zero when the bow points straight up or down
    NoSync quiet;
    RB->AddForce(d * (t * horsePower), ForceMode::Acceleration);
    // Throttle lifts the bow: about the boat's right axis, +z towards +y.
    RB->AddRelativeTorque(Vec3(-t, 0, 0), ForceMode::Acceleration);
}

void Engine::Turn(float modifier) {
    float t = modifier;
    if (_yHeight > kDryLimit) {
        t = Math::Clamp(modifier, -1.0f, 1.0f);
        // Yaw towards the turn, and lean into it with half that roll.
        if (RB)
            RB->AddRelativeTorque(Vec3(0, steeringTorque, -0.5f * steeringTorque) * t,
                                  ForceMode::Acceleration);
    }
    // The motor swings opposite to the bow: full right lock shows -60 degrees. The spring gets the
    // length of the physics step, so the swing runs at up to its 10 degrees per second.
    _currentAngle =
        Math::SmoothDampAngle(_currentAngle, t * -60.0f, _turnVel, 0.5f, 10.0f, Time::fixedDeltaTime());
    transform().SetLocalEulerAngles({0, _currentAngle, 0});
}

void Engine::OnDisable() {
    _point.Dispose();
}

} // namespace Skerrow
