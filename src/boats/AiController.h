#pragma once
// AiController: drives a computer opponent. From the race start it aims at the waypoints in turn
// at a random sideways offset, follows navigation-mesh paths to them with throttle and steering,
// and puts a stuck or capsized boat back on the course.
#include <optional>
#include <vector>

#include "boats/BaseController.h"
#include "platform/core/Event.h"
#include "platform/math/Math.h"
#include "platform/nav/NavMesh.h"
#include "race/WaypointGroup.h"

namespace Skerrow {

class AiController : public BaseController {
public:
    /// Result of the last path query; none before the first.
    std::optional<Nav::NavPath> NavPath;
    int CurWp = 0; // index of the waypoint to aim at next

    static constexpr float kCornerReached = 8.0f; // metres
    static constexpr float kIdleLimit = 3.0f;     // seconds slow or capsized before a reset
    static constexpr float kIdleSpeedSqr = 0.15f; // m²/s²: below about 0.39 m/s counts as idle

    /// Handler of RaceManager::raceStarted; the flag is ignored.
    void StartRace(bool start);
    /// Makes wp the current target (null is ignored).
    void AssignWp(const WaypointGroup::Waypoint* wp);
    /// Queries a new path to the current aim point.
    void CalculatePath();

    // Read-only views for tests and overlays.
    const std::optional<std::vector<Vec3>>& pathPoints() const { return _pathPoint; }
    int curPoint() const { return _curPoint; }
    const Vec3& curWpPos() const { return _curWpPos; }
    bool foundPath() const { return _foundPath; }
    float idleTime() const { return _idleTime; }

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void LateUpdate() override;
    void FixedUpdate() override;

private:
    void Subscribe();
    void StartPathTimer();
    std::optional<std::vector<Vec3>> _pathPoint; // corners of the last complete path
    Vec3 _curWpPos{};                            // aim point: a waypoint shifted sideways
    int _curPoint = 0;                           // corner being steered at
    bool _foundPath = false;
    float _idleTime = 0;
    bool _started = false; // Start has run
    bool _racing = false;  // StartRace has run
    Event<bool>::Token _raceToken = 0;
};

} // namespace Skerrow
