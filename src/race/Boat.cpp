/*
 * Runs one boat through a race: its driver, paint, lap counting, hold on the starting slot, camera
 * zoom and return to the track. Setup assigns the player index that FixedUpdate needs to find the
 * slot, and until RaceStarted is set the boat is drawn towards it. Waypoint triggers feed
 * EnteredCheckPoint, which accepts gates only in order and turns crossings of gate 0 into laps and
 * finally a finish. Update turns the same gates into a lap percentage for the race display.
 */
#include "race/Boat.h"

#include <cmath>
#include <exception>

#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "race/ConstantData.h"
#include "race/RaceManager.h"
#include "race/RaceViews.h"

namespace Skerrow {

const int Boat::LiveryPrimary = PropertyToID("_Color1");
const int Boat::LiveryTrim = PropertyToID("_Color2");

namespace {
// Column 2 of the matrix is taken as forward and column 1 as up; the translation plays no part.
Quat RotationOf(const Mat4& m) {
    const Vec4 f = m.GetColumn(2), u = m.GetColumn(1);
    return Quat::LookRotation({f.x, f.y, f.z}, {u.x, u.y, u.z});
}
} // namespace

Boat::Boat() = default;
Boat::~Boat() = default;

Rigidbody* Boat::body() const {
    if (engine && engine->motorBody()) return engine->motorBody();
    return gameObject().GetComponent<Rigidbody>();
}

// Can be called repeatedly: an engine that already has a motor body keeps it. Awake, Start and
// Setup all call it because the engine may be assigned at different moments.
void Boat::LinkEngine() {
    if (engine && !engine->motorBody()) engine->SetMotorBody(gameObject().GetComponent<Rigidbody>());
}

void Boat::Awake() {
    // ResetPosition later takes its height from here.
    _spawnPosition = transform().localToWorldMatrix();
    LinkEngine();
}

void Boat::Start() {
    // A template may set `engine` after the boat was created; give it the body now.
    LinkEngine();
}

void Boat::Setup(int player, bool isHuman, const BoatLivery& livery) {
    // Players count from 1 and slots from 0, so player 2 uses index 1 and the layer "Player2".
    _playerIndex = player - 1;
    LinkEngine();
    if (cam) {
        const int layer = Layers::NameToLayer("Player" + std::to_string(player));
        if (layer >= 0)
            cam->gameObject().SetLayer(layer);
        else
            Log::Warning("Boat: no camera layer for player " + std::to_string(player));
    }
    SetupController(isHuman);
    Colorize(livery);
}

void Boat::SetupController(bool isHuman) {
    const BoatControllerFactory& factory = BoatControllerFactory::Current();
    if (!factory.make || !factory.isKind) {
        // Static, so the warning appears once for all boats together.
        static bool told = false;
        if (!told) Log::Warning("Boat: no controller makers are registered; boats race without drivers");
        told = true;
        return;
    }
    if (_controller) {
        // A controller of the right kind is kept, so calling Setup again does not replace the
        // driver.
        if (factory.isKind(*_controller, isHuman)) return;
        gameObject().runtime().Destroy(*_controller); // goes at the end of the frame
    }
    _controller = &factory.make(gameObject(), isHuman);
}

void Boat::Colorize(const BoatLivery& livery) {
    auto paint = [](MeshRenderer* r, int property, const ColorRGBA& c) {
        if (!r) return;
        if (auto m = r->material()) m->SetColor(property, c);
    };
    paint(boatRenderer, LiveryPrimary, livery.primaryColor);
    paint(engineRenderer, LiveryPrimary, livery.primaryColor);
    paint(boatRenderer, LiveryTrim, livery.trimColor);
    paint(engineRenderer, LiveryTrim, livery.trimColor);
}

void Boat::Colorize(const ColorRGBA& primaryColor, const ColorRGBA& trimColor, bool random) {
    BoatLivery livery{primaryColor, trimColor};
    // The random colours replace both arguments, which is why ColorizeInvoke can pass any colours.
    if (random) {
        livery.primaryColor = ConstantData::GetRandomPaletteColor();
        livery.trimColor = ConstantData::GetRandomPaletteColor();
    }
    Colorize(livery);
}

void Boat::ColorizeInvoke() {
    Colorize(ColorRGBA::Black(), ColorRGBA::Black(), true);
}

void Boat::Update() {
    UpdateLaps();
    if (RaceUi) {
        RaceUi->UpdatePlaceCounter(Place);
        // The engine reports squared speed; the lower bound of 0 keeps a negative value from
        // turning into NaN under the root.
        RaceUi->UpdateSpeed(engine ? std::sqrt(std::max(engine->squaredSpeed(), 0.0f)) : 0.0f);
    }
}

void Boat::UpdateLaps() {
    if (WaypointGroup* track = WaypointGroup::Instance()) {
        const float p = track->GetPercentageAroundTrack(transform().position());
        const float lo = _lastCheckpoint ? _lastCheckpoint->normalizedDistance : 0.0f;
        // A next checkpoint at distance 0 is the start line, which ends the lap at 1 rather than
        // 0. Between gates at 0.25 and 0.5, a measured 0.6 is held to 0.5 and a measured 0.2 to
        // 0.25, so progress cannot run past a gate that was not taken.
        const float hi = _nextCheckpoint && _nextCheckpoint->normalizedDistance > 0.001f
                             ? _nextCheckpoint->normalizedDistance
                             : 1.0f;
        LapPercentage = p < lo ? lo : (p > hi ? hi : p);
    }
    if (RaceUi) RaceUi->UpdateLapCounter(LapCount);
}

void Boat::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag("waypoint") || MatchComplete) return;
    WaypointGroup* track = WaypointGroup::Instance();
    auto* box = dynamic_cast<BoxCollider*>(&other);
    if (!track || !box) return;
    WaypointGroup::Waypoint* wp = track->GetTriggersWaypoint(box);
    if (!wp) return;
    const int index = track->GetWaypointIndex(wp);
    // Index 0 is let through even when it is not marked as a checkpoint, because it counts laps.
    if (index != 0 && !wp->isCheckpoint) return; // plain waypoints are not counted
    // These two bound LapPercentage and follow the gate just touched, while _lastCheckPointIndex
    // moves only once EnteredCheckPoint accepts the order.
    _lastCheckpoint = wp;
    _nextCheckpoint = track->GetNextCheckpoint(index);
    EnteredCheckPoint(index);
}

void Boat::EnteredCheckPoint(int index) {
    WaypointGroup* track = WaypointGroup::Instance();
    if (!track) return;
    // Out of order, missed or the same one again: counts for nothing.
    if (index != track->GetWaypointIndex(track->GetNextCheckpoint(_lastCheckPointIndex))) {
        if (index == 0 && RaceUi && RaceManager::RaceStarted && !MatchComplete) RaceUi->StartLineWithoutLap();
        return;
    }
    _lastCheckPointIndex = index;
    ++_checkPointCount;
    if (RaceUi) RaceUi->UpdateCheckPoint(_checkPointCount);
    if (index != 0) return;

    ++LapCount;
    SplitTimes.push_back(RaceManager::RaceTime);
    // The test is "greater than" because the crossing that opens the first lap counts too. If
    // LapCount starts at 0, a three-lap race ends on the fourth counted crossing.
    if (LapCount > RaceManager::GetLapCount()) {
        try {
            RaceManager::BoatFinished(_playerIndex);
        } catch (const std::exception& e) {
            // A broken race description must not take the frame loop down; the boat still finishes.
            Log::Error(std::string("Boat: finishing failed: ") + e.what());
        }
        // Set after the catch, so the boat finishes even if BoatFinished threw. From here on
        // OnTriggerEnter ignores further gates.
        MatchComplete = true;
        // Measured before AssignFinishPlace receives the boat, so the crossing data is already
        // filled in by then.
        finishCrossing = MeasureCrossing(*track);
        RaceManager::AssignFinishPlace(*this);
    } else {
        _checkPointCount = 0;
        if (RaceUi) RaceUi->UpdateCheckPoint(0);
    }
}

// Orders boats that finish within the same physics step by how long ago they passed the line. A
// boat 0.5 m past at 10 m/s crossed 0.05 s ago and beats one 0.6 m past at 20 m/s, which crossed
// 0.03 s ago. Distance decides only when a time is missing or equal, and full equality returns
// false both ways.
bool Boat::CrossedBefore(const FinishCrossing& a, const FinishCrossing& b) {
    if (a.stepTime != b.stepTime) return a.stepTime < b.stepTime;
    if (a.timed && b.timed && a.secondsEarly != b.secondsEarly) return a.secondsEarly > b.secondsEarly;
    return a.metresPast > b.metresPast;
}

Boat::FinishCrossing Boat::MeasureCrossing(const WaypointGroup& track) const {
    FinishCrossing c;
    c.stepTime = gameObject().runtime().fixedTime();
    const WaypointGroup::Waypoint* line = track.GetWaypoint(0);
    const Rigidbody* rb = body();
    if (!line) return c;
    // The gate's forward axis points along the authored direction; a reverse race runs through it
    // the other way.
    Vec3 along = line->rotation * Vec3::Forward();
    if (track.Reverse) along = along * -1.0f;
    const Vec3 pos = rb ? rb->position() : transform().position();
    // Signed distance from the gate's plane along the racing direction; sideways offset has no
    // influence.
    c.metresPast = Vec3::Dot(pos - line->point, along);
    const float speed = rb ? Vec3::Dot(rb->velocity(), along) : 0.0f;
    // Dividing by a speed near zero, or by a backward one, would give a meaningless time, so such
    // crossings stay untimed and are compared by distance.
    if (speed > 0.05f) {
        c.timed = true;
        c.secondsEarly = c.metresPast / speed;
    }
    return c;
}

void Boat::FixedUpdate() {
    // The hold applies only before the start; afterwards the boat moves freely.
    if (RaceManager::RaceStarted) return;
    WaypointGroup* track = WaypointGroup::Instance();
    Rigidbody* rb = body();
    if (!track || !rb || _playerIndex < 0 ||
        _playerIndex >= static_cast<int>(track->StartingPositions.size()))
        return;
    const Mat4& slot = track->StartingPositions[static_cast<size_t>(_playerIndex)];
    const Vec3 slotPos = slot.GetPosition();
    const Vec3 pos = rb->position();
    // Pull the boat back towards its slot, sideways only.
    rb->AddForce(Vec3{slotPos.x - pos.x, 0, slotPos.z - pos.z} * 0.25f);
    const Vec4 f = slot.GetColumn(2);
    // With a fixed step of 0.02 s this blends 0.002 per step, turning the boat through roughly a
    // tenth of the remaining angle each second.
    const Vec3 forward = Vec3::Slerp(rb->rotation() * Vec3::Forward(), {f.x, f.y, f.z},
                                     0.1f * gameObject().runtime().fixedDeltaTime());
    if (forward.SqrLength() > 1e-8f) rb->MoveRotation(Quat::LookRotation(forward, Vec3::Up()));
}

void Boat::LateUpdate() {
    if (!cam) return;
    // Reaches 1 at a squared speed of 200, a speed of about 14.1. At speed 10, t is 0.5, the
    // smooth curve also gives 0.5 and the target view is 90 degrees, within a range of 80 to 100.
    const float t = Math::Clamp01(0.005f * (engine ? engine->squaredSpeed() : 0.0f));
    const float target = 80.0f + 20.0f * (3 * t * t - 2 * t * t * t);
    // _camFovVel carries the rate of change between frames, which SmoothDamp needs for a smooth
    // approach; INFINITY leaves that rate uncapped.
    cam->fieldOfView = Math::SmoothDamp(cam->fieldOfView, target, _camFovVel, 0.5f, INFINITY,
                                        gameObject().runtime().deltaTime());
}

void Boat::ResetPosition() {
    WaypointGroup* track = WaypointGroup::Instance();
    Rigidbody* rb = body();
    if (!track || !rb) return;
    const Mat4 m = track->GetClosestPointOnWaypoint(rb->position());
    // Both velocities are cleared, otherwise the boat would carry its old motion on from the new
    // place.
    rb->SetVelocity(Vec3::Zero());
    rb->SetAngularVelocity(Vec3::Zero());
    const Vec3 at = m.GetPosition();
    // Only x and z come from the track; the height is the one the boat had at Awake.
    rb->SetPosition({at.x, _spawnPosition.GetPosition().y, at.z});
    rb->SetRotation(RotationOf(m));
    // Raised last, so listeners find the boat already moved and at rest.
    positionReset.Raise(*this);
}

} // namespace Skerrow
