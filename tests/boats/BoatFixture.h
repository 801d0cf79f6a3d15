#pragma once
// A small world for engine and controller tests: real physics, a flat sea (the wave sampler with
// no waves, so the surface is y = 0 everywhere), and a bare boat: a box body without gravity, so
// nothing but the engine moves it, and the motor on a child object at the stern.
#include <cmath>

#include "boats/BaseController.h"
#include "boats/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "platform/physics/Physics.h"
#include "race/Boat.h"
#include "race/RaceManager.h"
#include "water/GerstnerWavesJobs.h"

namespace BoatTest {

using namespace Skerrow;

struct World {
    Runtime rt;
    World() {
        Log::SetQuiet(true);
        RegisterBoatControllers();
        WaterSystem::GerstnerWavesJobs::Init({});
        rt.SetFixedDeltaTime(0.02f);
        Random::InitState(1234);
        RaceManager::RaceStarted = false;
    }
    ~World() { RaceManager::RaceStarted = false; }
    /// Exactly one physics step (and one frame).
    void Step() { rt.Frame(rt.fixedDeltaTime()); }
    void Frames(int n, float dt) {
        for (int i = 0; i < n; ++i)
            rt.Frame(dt);
    }
};

struct TestBoat {
    GameObject* root = nullptr;
    GameObject* motor = nullptr;
    Rigidbody* rb = nullptr;
    Engine* engine = nullptr;
    Boat* boat = nullptr;
};

/// A boat at `position` facing `yawDeg`, its propeller `propellerY` metres below the boat's origin
/// (the motor object sits at the stern, at the origin's height).
inline TestBoat MakeBoat(Runtime& rt, const Vec3& position = {}, float yawDeg = 0, float propellerY = -0.5f,
                         bool withBoat = true) {
    TestBoat b;
    b.root = &rt.CreateObject("boat");
    b.root->transform().SetPositionAndRotation(position, Quat::Euler(0, yawDeg, 0));
    auto& box = b.root->AddComponent<BoxCollider>();
    box.SetSize({2, 1, 4});
    b.rb = &b.root->AddComponent<Rigidbody>();
    b.rb->SetUseGravity(false);
    b.rb->SetMass(500);
    b.rb->SetDrag(0);
    b.rb->SetAngularDrag(0);
    b.rb->SetMaxAngularVelocity(100);

    b.motor = &rt.CreateObject("motor");
    b.motor->SetActive(false); // configure before the engine wakes
    b.motor->transform().SetParent(&b.root->transform(), false);
    b.motor->transform().SetLocalPosition({0, 0, -2});
    b.engine = &b.motor->AddComponent<Engine>();
    b.engine->enginePosition = {0, propellerY, 0};
    b.engine->RB = b.rb;
    b.motor->SetActive(true);
    if (withBoat) {
        b.boat = &b.root->AddComponent<Boat>();
        b.boat->engine = b.engine;
    }
    return b;
}

} // namespace BoatTest
