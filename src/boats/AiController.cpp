#include "boats/AiController.h"

#include <algorithm>

#include "boats/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "race/Boat.h"
#include "race/RaceManager.h"

namespace Skerrow {
namespace {
constexpr int kAllAreas = 255; // areas 0 to 7
constexpr const char* kPathTimer = "CalculatePath";
} // namespace

void AiController::Start() {
    _started = true;
    Subscribe();
}

void AiController::OnEnable() {
    BaseController::OnEnable();
    // Switched back on after a pause: listen again, and pick the path timer up where the race is.
    if (_started) Subscribe();
    if (_racing) StartPathTimer();
}

void AiController::OnDisable() {
    StopAllRoutines();
    // The repeating path query belongs to the running controller as much as its routines do:
    // left running, it would fire its missed calls in a burst when the controller came back.
    CancelInvoke(kPathTimer);
    if (_raceToken) RaceManager::raceStarted.Remove(_raceToken);
    _raceToken = 0;
}

void AiController::Subscribe() {
    if (!_raceToken) _raceToken = RaceManager::raceStarted.Add([this](bool start) { StartRace(start); });
}

void AiController::StartPathTimer() {
    CancelInvoke(kPathTimer);
    InvokeRepeating(
        kPathTimer, [this] { CalculatePath(); }, 1.0f, 1.0f);
}

void AiController::StartRace(bool) {
    WaypointGroup* track = WaypointGroup::Instance();
    if (!track || track->count() == 0) return;
    _racing = true;
    AssignWp(track->GetWaypoint(0));
    StartPathTimer();
}

void AiController::AssignWp(const WaypointGroup::Waypoint* wp) {
    if (!wp) return;
    const float r = Random::Value();
    const Vec3 offset = Vec3(-1, 0, 0) * ((2.0f * r - 1.0f) * wp->width);
    _curWpPos = wp->point + wp->rotation * offset;
    const WaypointGroup* track = WaypointGroup::Instance();
    const int n = track ? track->count() : 0;
    CurWp = n > 0 ? (CurWp + 1) % n : 0;
    CalculatePath();
}

void AiController::CalculatePath() {
    NavPath.emplace();
    Nav::Navigation::CalculatePath(transform().position(), _curWpPos, kAllAreas, *NavPath);
    switch (NavPath->status) {
    case Nav::PathStatus::Complete:
        _pathPoint = NavPath->corners;
        _curPoint = 1; // corner 0 is where the boat is
        _foundPath = true;
        break;
    case Nav::PathStatus::Invalid:
        _foundPath = false; // keep steering at the old corners; asked again every frame
        break;
    case Nav::PathStatus::Partial:
        break; // the old path stays in force
    }
}

void AiController::LateUpdate() {
    if (NavPath && NavPath->status == Nav::PathStatus::Invalid) CalculatePath();

    if (_pathPoint && _curPoint < static_cast<int>(_pathPoint->size()) && _foundPath) {
        if (Vec3::Distance(transform().position(), (*_pathPoint)[static_cast<size_t>(_curPoint)]) <
            kCornerReached) {
            ++_curPoint;
            if (_curPoint >= static_cast<int>(_pathPoint->size()))
                if (WaypointGroup* track = WaypointGroup::Instance()) AssignWp(track->GetWaypoint(CurWp));
        }
    }

    if (RaceManager::RaceStarted) {
        if (_idleTime > kIdleLimit) {
            _idleTime = 0;
            if (controller) controller->ResetPosition();
        }
        const bool slow = engine && engine->VelocityMag < kIdleSpeedSqr;
        if (slow || transform().up().y < 0)
            _idleTime += Time::deltaTime();
        else
            _idleTime = 0;
    }
}

void AiController::FixedUpdate() {
    if (!_pathPoint || _curPoint >= static_cast<int>(_pathPoint->size()) || !engine) return;
    const Vec3 pos = transform().position();
    const Vec3 d = ((*_pathPoint)[static_cast<size_t>(_curPoint)] - pos).Normalized();
    const Vec3 f = transform().forward();
    // Positive when the corner lies to the right; its size is the sine of the angle off the bow.
    const float s = Math::Clamp(Vec3::Cross(f, d).y, -1.0f, 1.0f);
    engine->Turn(s);
    engine->Accelerate(Vec3::Dot(f, d) > 0 ? 1.0f : 0.25f);
}

} // namespace Skerrow
