#pragma once
// Small tracks for the race tests.
#include <initializer_list>
#include <set>

#include "platform/core/Runtime.h"
#include "race/WaypointGroup.h"

namespace Skerrow::Test {

/// A track object tagged "waypoint" with waypoints at `points` (indices in list order, each 5 m
/// wide, gates facing along +z) and the given list positions marked as checkpoints.
inline WaypointGroup& MakeTrack(Runtime& rt, std::initializer_list<Vec3> points,
                                std::set<int> checkpoints = {}, bool loop = true) {
    GameObject& go = rt.CreateObject("track");
    go.SetTag("waypoint");
    auto& track = go.AddComponent<WaypointGroup>();
    track.loop = loop;
    int i = 0;
    for (const Vec3& p : points) {
        WaypointGroup::Waypoint wp(p, 5);
        wp.index = i;
        wp.isCheckpoint = checkpoints.contains(i);
        track.AddWaypoint(wp);
        ++i;
    }
    track.length = track.CalculateTrackDistance();
    return track;
}

/// A 10 m square run anticlockwise from the origin: (0,0,0) (10,0,0) (10,0,10) (0,0,10).
inline WaypointGroup& MakeSquare(Runtime& rt, std::set<int> checkpoints = {}) {
    return MakeTrack(rt, {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, std::move(checkpoints));
}

} // namespace Skerrow::Test
