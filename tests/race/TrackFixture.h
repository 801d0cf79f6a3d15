#pragma once
// Small tracks for the race tests.
#include <initializer_list>
#include <set>
#include <vector>

#include "platform/core/Runtime.h"
#include "race/WaypointGroup.h"

namespace Skerrow::Test {

/// A track object tagged "waypoint" with waypoints at `points` (indices in list order, 5 m
/// half-width, gates facing along the course) and the given list positions marked as checkpoints.
inline WaypointGroup& MakeTrack(Runtime& rt, std::initializer_list<Vec3> points,
                                std::set<int> checkpoints = {}, bool loop = true) {
    GameObject& go = rt.CreateObject("track");
    go.SetTag("waypoint");
    auto& track = go.AddComponent<WaypointGroup>();
    track.loop = loop;
    const std::vector<Vec3> pts(points);
    const int n = static_cast<int>(pts.size());
    for (int i = 0; i < n; ++i) {
        WaypointGroup::Waypoint wp(pts[i], 5);
        wp.index = i;
        wp.isCheckpoint = checkpoints.contains(i);
        // The gate faces along the course: from the previous waypoint towards the next.
        const Vec3 along = pts[(i + 1) % n] - pts[(i + n - 1) % n];
        if (n > 1 && along.Length() > 0) wp.rotation = Quat::LookRotation(along.Normalized());
        track.AddWaypoint(wp);
    }
    track.length = track.CalculateTrackDistance();
    return track;
}

/// A square of side `side` run from the origin: (0,0,0) (s,0,0) (s,0,s) (0,0,s).
inline WaypointGroup& MakeSquare(Runtime& rt, std::set<int> checkpoints = {}, float side = 10) {
    return MakeTrack(rt, {{0, 0, 0}, {side, 0, 0}, {side, 0, side}, {0, 0, side}}, std::move(checkpoints));
}

} // namespace Skerrow::Test
