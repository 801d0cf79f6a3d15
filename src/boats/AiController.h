#pragma once
// AiController: drives a computer opponent. From the race start it aims at the waypoints in turn
// at a random sideways offset, follows navigation-mesh paths to them with throttle and steering,
// and puts a stuck or capsized boat back on the course.
#include <vector>

#include "boats/BaseController.h"
#include "platform/math/Math.h"
#include "race/WaypointGroup.h"

namespace Skerrow {

class AiController : public BaseController {
public:
    int CurWp = 0; // index of the waypoint to aim at next

    /// Handler of RaceManager::raceStarted; the flag is ignored.
    void StartRace(bool start);
    /// Makes wp the current target.
    void AssignWp(const WaypointGroup::Waypoint* wp);
    /// Queries a new path to the current aim point.
    void CalculatePath();
};

} // namespace Skerrow
