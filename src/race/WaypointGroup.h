#pragma once
// WaypointGroup: the course of one level. An ordered list of waypoints (list position 0 is the
// start and finish line, some others are checkpoints); for a race it lays a trigger gate across
// the course at every waypoint, spawns a marker at the start and at each checkpoint, and lays out
// the four-slot start grid. Boats and computer opponents query it for the nearest waypoint, the
// nearest point on the course line, the share of the lap done and where to put a stray boat back.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace Skerrow {

class BoxCollider;
struct CourseData;

class WaypointGroup : public Component {
public:
    class Waypoint {
    public:
        Waypoint() = default;
        Waypoint(const Vec3& position, float radius) : point(position), width(radius) {}

        Vec3 point{};                     // on the course centre line, metres
        float width = 0;                  // half-width of the course here, metres
        Quat rotation = Quat::Identity(); // the gate; local +z points along the authored direction
        int index = 0;                    // authored sequence number; never changed by a race
        bool isCheckpoint = false;
        BoxCollider* Trigger = nullptr; // made by Setup
        float normalizedDistance = 0;   // share of the course length from position 0, 0..1
    };

    WaypointGroup();
    ~WaypointGroup() override;

    // Authoring data; the race never reads these.
    int waypointGroupId = 0;
    ColorRGBA waypointColour{1, 235 / 255.0f, 4 / 255.0f, 1};
    bool raceStarted = false;

    bool loop = true;     // the last waypoint leads back to the first
    bool Reverse = false; // set by Setup
    /// One transform per grid slot (column 3 the position, column 2 forward); filled by Setup.
    std::array<Mat4, 4> StartingPositions;
    /// The course in running order (reordered by Setup for a reverse race). Waypoints are
    /// compared by identity, so they are held by pointer and keep their address.
    std::vector<std::unique_ptr<Waypoint>> WPs;
    /// Course length in metres as authored; the denominator of GetPercentageAroundTrack.
    float length = 0;
    /// Asset address of the checkpoint marker's template.
    std::string checkpoint;

    /// The current track, or null.
    static WaypointGroup* Instance() { return instance_; }

    /// Replaces the waypoints, length and loop flag with a loaded course and recomputes the
    /// waypoints' shares.
    void SetCourse(const CourseData& course);
    /// Appends a waypoint (authoring, tests); returns it.
    Waypoint& AddWaypoint(const Waypoint& wp);

    /// Prepares the track for one race: direction, trigger gates, markers, start grid.
    void Setup(bool reversed);
    /// Fills normalizedDistance (position 0 is left as it is) and returns the course length.
    float CalculateTrackDistance();

    int count() const { return static_cast<int>(WPs.size()); }
    /// The waypoint at a wrapped list position: -1 is the last, count() the first. Null only on
    /// an empty course.
    Waypoint* GetWaypoint(int index) const;
    /// List position of wp (by identity), -1 when it is not on this course.
    int GetWaypointIndex(const Waypoint* wp) const;
    /// The waypoint whose gate this is, or null for a volume the track did not make.
    Waypoint* GetTriggersWaypoint(const BoxCollider* trigger) const;
    Waypoint* GetNextWaypoint(const Waypoint* wp) const { return GetWaypoint(GetWaypointIndex(wp) + 1); }
    Waypoint* GetPreviousWaypoint(const Waypoint* wp) const { return GetWaypoint(GetWaypointIndex(wp) - 1); }
    /// The first checkpoint (or the start) at a list position after `index`; the start waypoint
    /// when there is none.
    Waypoint* GetNextCheckpoint(int index) const;
    Waypoint* GetNextCheckpoint(const Waypoint* wp) const { return GetNextCheckpoint(GetWaypointIndex(wp)); }
    /// A random point within `width` of a waypoint (draws from the global generator).
    Vec3 GetWaypointDestination(int index) const;
    /// The nearest waypoint; on equal distance the one earlier in the list.
    Waypoint* GetClosestWaypoint(const Vec3& point) const;
    static Vec3 FindNearestPointOnLine(const Vec3& start, const Vec3& end, const Vec3& point);
    /// The nearest point on the course line near `point`, and its segment as (earlier, later).
    Vec3 GetClosestPointOnPath(const Vec3& point, std::pair<Waypoint*, Waypoint*>& wpIndices) const;
    /// Share of the lap done at `point`, 0..1.
    float GetPercentageAroundTrack(const Vec3& point) const;
    /// Where to put a boat back on the course near `point`: the nearest point of the course line
    /// (at height 0), facing along that segment in the race's direction.
    Mat4 GetClosestPointOnWaypoint(const Vec3& point) const;

    const std::vector<BoxCollider*>& triggers() const { return _triggers; }
    const std::map<int, Waypoint*>& checkpointPairs() const { return _checkpointPairs; }

    void Awake() override;
    void OnDestroy() override;

private:
    std::array<Mat4, 4>& GetStartPositions();
    Routine CreateCheckpoint(Waypoint* wp, bool start);

    std::map<const BoxCollider*, Waypoint*> _triggerPairs;
    std::map<int, Waypoint*> _checkpointPairs;
    std::vector<BoxCollider*> _triggers;
    static inline WaypointGroup* instance_ = nullptr;
};

} // namespace Skerrow
