#pragma once
// A small physics scene for the boat tests: a track with real trigger gates, one boat body with a
// Boat component, and the static race state set up for a single-player race. Boats are moved by
// teleporting their body a little each physics step, so they enter the gates as a driven boat does.
#include <memory>
#include <set>

#include "TrackFixture.h"
#include "boats/BaseController.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "race/Boat.h"
#include "race/ConstantData.h"
#include "race/RaceManager.h"
#include "race/RaceViews.h"

namespace Skerrow::Test {

// The HUD arrives with later work; this stand-in records what the boat tells its display.
struct RecordingDisplay : RaceDisplay {
    int matchEnds = 0;
    int lastLap = -1, lastCheckPoint = -99, lastPlace = -1;
    float lastSpeed = -1;
    void Setup(int) override {}
    void MatchEnd() override { ++matchEnds; }
    void UpdatePlaceCounter(int place) override { lastPlace = place; }
    void UpdateSpeed(float v) override { lastSpeed = v; }
    void UpdateLapCounter(int lap) override { lastLap = lap; }
    void UpdateCheckPoint(int n) override { lastCheckPoint = n; }
};

/// Puts the static race state back (it outlives scenes, and the tests share one process).
inline void ResetRaceState() {
    RaceManager::RaceData.reset();
    RaceManager::RaceStarted = false;
    RaceManager::RaceTime = 0;
    RaceManager::raceStarted.RemoveAll();
    ConstantData::ResetPalette();
}

struct RaceScene {
    static constexpr float kStep = 0.02f;
    Runtime rt;
    WaypointGroup* track = nullptr;
    GameObject* boatObject = nullptr;
    Boat* boat = nullptr;
    Rigidbody* rb = nullptr;
    RecordingDisplay display;

    /// A square of `side` metres with the given checkpoints, a race of `laps` laps already running
    /// and the boat (the player, roster position 0) at `spawn`.
    explicit RaceScene(std::set<int> checkpoints, int laps = 3, Vec3 spawn = {0, 0, 6}, float side = 40,
                       bool reversed = false) {
        RegisterBoatControllers();
        rt.SetFixedDeltaTime(kStep);
        rt.System<PhysicsWorld>().SetGravity({0, 0, 0});
        track = &MakeSquare(rt, std::move(checkpoints), side);
        track->Setup(reversed);
        SpawnBoat(spawn);
        RaceManager::RaceData = std::make_shared<RaceManager::Race>();
        RaceManager::RaceData->laps = laps;
        RaceManager::RaceData->reversed = reversed;
        RaceManager::RaceData->boats.resize(1);
        RaceManager::RaceData->boats[0].SetController(boatObject, boat);
        boat->RaceUi = &display;
        RaceManager::RaceStarted = true;
    }
    RaceScene(const RaceScene&) = delete;
    ~RaceScene() { ResetRaceState(); }

    void SpawnBoat(const Vec3& at) {
        boatObject = &rt.CreateObject("boat");
        boatObject->transform().SetPosition(at);
        rb = &boatObject->AddComponent<Rigidbody>();
        rb->SetUseGravity(false);
        boatObject->AddComponent<BoxCollider>().SetSize({2, 1, 4});
        boat = &boatObject->AddComponent<Boat>();
    }

    /// One frame of one physics step; the race clock runs as the race session runs it.
    void Frame() {
        rt.Frame(kStep);
        if (RaceManager::RaceStarted) RaceManager::RaceTime += kStep;
    }
    /// Moves the boat in straight steps of `step` metres to `target`, one step per frame.
    void DriveTo(const Vec3& target, float step = 1.0f) {
        for (;;) {
            const Vec3 d = target - rb->position();
            const float len = d.Length();
            rb->MovePosition(len <= step ? target : rb->position() + d * (step / len));
            Frame();
            if (len <= step) return;
        }
    }
    Vec3 Waypoint(int listPosition) const { return track->WPs[static_cast<size_t>(listPosition)]->point; }
    /// Drives one lap in list order from the start, ending on the start waypoint.
    void DriveLap() {
        for (int k = 1; k <= track->count(); ++k)
            DriveTo(Waypoint(k % track->count()));
    }
};

} // namespace Skerrow::Test
