// The track's order, checkpoint walk and geometric queries.
#include <gtest/gtest.h>

#include "TrackFixture.h"
#include "race/CourseData.h"
#include "race/WaypointGroup.h"

using namespace Skerrow;
using Skerrow::Test::MakeSquare;
using Skerrow::Test::MakeTrack;
using Waypoint = WaypointGroup::Waypoint;

namespace {
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
} // namespace

TEST(WaypointGroup, TrackDistanceSharesOnClosedAndOpenCourses) {
    Runtime rt;
    WaypointGroup& closed = MakeSquare(rt);
    EXPECT_FLOAT_EQ(closed.CalculateTrackDistance(), 40);
    // The closing segment's share is missing from the last waypoint of a closed course.
    EXPECT_FLOAT_EQ(closed.WPs[1]->normalizedDistance, 0.25f);
    EXPECT_FLOAT_EQ(closed.WPs[3]->normalizedDistance, 0.75f);
    EXPECT_EQ(WaypointGroup::Instance(), &closed);

    WaypointGroup& open = MakeTrack(rt, {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, {}, false);
    EXPECT_FLOAT_EQ(open.CalculateTrackDistance(), 30);
    EXPECT_FLOAT_EQ(open.WPs[3]->normalizedDistance, 1.0f);
    EXPECT_EQ(WaypointGroup::Instance(), &open); // the track created last
}

TEST(WaypointGroup, ReverseKeepsTheStartAndRunsTheRestBackwards) {
    Runtime rt;
    WaypointGroup& track =
        MakeTrack(rt, {{0, 0, 0}, {10, 0, 0}, {20, 0, 10}, {10, 0, 20}, {0, 0, 10}}, {2, 4});
    std::vector<Waypoint*> authored;
    std::vector<float> shares;
    for (auto& wp : track.WPs) {
        authored.push_back(wp.get());
        shares.push_back(wp->normalizedDistance);
    }
    track.Setup(true);
    ASSERT_EQ(track.count(), 5);
    const std::vector<Waypoint*> expected = {authored[0], authored[4], authored[3], authored[2], authored[1]};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(track.WPs[k].get(), expected[k]) << k;
        EXPECT_EQ(track.WPs[k]->index, expected[k]->index); // authored indices stay
    }
    // Checkpoint keys are the new list positions: w4 at 1, w2 at 3.
    std::vector<int> keys;
    for (const auto& [k, wp] : track.checkpointPairs())
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(track.checkpointPairs().at(1), authored[4]);
    // Shares follow the running order, so they rise along the reversed course and a boat's lap
    // share (and with it the ranking) grows as it goes round.
    for (int k = 1; k < 5; ++k)
        EXPECT_GT(track.WPs[k]->normalizedDistance, track.WPs[k - 1]->normalizedDistance) << k;
    EXPECT_NEAR(track.WPs[1]->normalizedDistance, 1 - shares[4], 1e-5f);
    // A fifth of the way from w3 to w2, which now run third and fourth.
    const float s = track.WPs[2]->normalizedDistance, e = track.WPs[3]->normalizedDistance;
    EXPECT_NEAR(track.GetPercentageAroundTrack({12, 0, 18}), s + 0.2f * (e - s), 1e-4f);
}

TEST(WaypointGroup, WrappedLookupsAndTheCheckpointWalk) {
    Runtime rt;
    WaypointGroup& track =
        MakeTrack(rt, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {20, 0, 10}, {10, 0, 10}, {0, 0, 10}}, {2, 4});
    track.Setup(false);
    const int n = track.count();
    EXPECT_EQ(track.GetWaypoint(-1), track.WPs[n - 1].get());
    EXPECT_EQ(track.GetWaypoint(n), track.WPs[0].get());
    EXPECT_EQ(track.GetWaypoint(2 * n + 1), track.WPs[1].get());
    EXPECT_EQ(track.GetWaypoint(-n - 2), track.WPs[n - 2].get());
    EXPECT_EQ(track.GetNextWaypoint(track.WPs[n - 1].get()), track.WPs[0].get());
    EXPECT_EQ(track.GetPreviousWaypoint(track.WPs[0].get()), track.WPs[n - 1].get());

    Waypoint stranger({0, 0, 0}, 1);
    EXPECT_EQ(track.GetWaypointIndex(&stranger), -1);
    EXPECT_EQ(track.GetTriggersWaypoint(nullptr), nullptr);

    // (from list position, expected list position of the next checkpoint)
    const std::pair<int, int> walk[] = {{-1, 0}, {0, 2}, {1, 2}, {2, 4}, {3, 4}, {4, 0}, {5, 0}};
    for (const auto& [from, to] : walk)
        EXPECT_EQ(track.GetWaypointIndex(track.GetNextCheckpoint(from)), to) << "after " << from;
    EXPECT_EQ(track.GetNextCheckpoint(&stranger), track.WPs[0].get());
}

TEST(WaypointGroup, ClosestWaypointAndPathTieRules) {
    Runtime rt;
    // w0 at the origin between w3 (behind, -x) and w1 (ahead, +x).
    WaypointGroup& track = MakeTrack(rt, {{0, 0, 0}, {10, 0, 0}, {10, 0, 30}, {-10, 0, 0}});
    // Equidistant waypoints: the one earlier in the list wins.
    EXPECT_EQ(track.GetClosestWaypoint({5, 0, 0}), track.WPs[0].get());
    EXPECT_EQ(track.GetClosestWaypoint({0, 0, 0}), track.WPs[0].get());

    // A point as near to the segment ahead as to the one behind takes the one behind: (p, c).
    std::pair<Waypoint*, Waypoint*> seg;
    ExpectNear(track.GetClosestPointOnPath({0, 0, 5}, seg), {0, 0, 0});
    EXPECT_EQ(seg.first, track.WPs[3].get());
    EXPECT_EQ(seg.second, track.WPs[0].get());
    // Nearer the segment ahead: (c, n).
    ExpectNear(track.GetClosestPointOnPath({3, 0, 1}, seg), {3, 0, 0});
    EXPECT_EQ(seg.first, track.WPs[0].get());
    EXPECT_EQ(seg.second, track.WPs[1].get());

    ExpectNear(WaypointGroup::FindNearestPointOnLine({1, 2, 3}, {1, 2, 3}, {9, 9, 9}), {1, 2, 3});
    ExpectNear(WaypointGroup::FindNearestPointOnLine({0, 0, 0}, {10, 0, 0}, {-5, 3, 0}), {0, 0, 0});
    ExpectNear(WaypointGroup::FindNearestPointOnLine({0, 0, 0}, {10, 0, 0}, {15, 3, 0}), {10, 0, 0});
}

TEST(WaypointGroup, PercentageAroundTrackCountsTheSegmentIntoTheStartAsEndingAtOne) {
    Runtime rt;
    WaypointGroup& track = MakeSquare(rt);
    track.Setup(false);
    EXPECT_NEAR(track.GetPercentageAroundTrack({5, 0, -1}), 0.125f, 1e-5f);
    EXPECT_NEAR(track.GetPercentageAroundTrack({11, 0, 5}), 0.375f, 1e-5f);
    EXPECT_NEAR(track.GetPercentageAroundTrack({-1, 0, 4}), 0.9f, 1e-5f); // w3 -> w0, e counts as 1
    // A stored length too short for the geometry clamps within the segment.
    track.length = 1;
    EXPECT_NEAR(track.GetPercentageAroundTrack({5, 0, -1}), 0.25f, 1e-5f);
    track.length = 0; // bad data: no fraction, no NaN
    EXPECT_FLOAT_EQ(track.GetPercentageAroundTrack({5, 0, -1}), 0.0f);
}

TEST(WaypointGroup, StartGridForwardAndReversed) {
    Runtime rt;
    WaypointGroup& track = MakeTrack(rt, {{0, 0, 0}, {0, 0, 50}, {30, 0, 25}});
    track.WPs[0]->rotation = Quat::Identity();
    track.Setup(false);
    const Vec3 forward[] = {{3, 1, -4}, {-3, 1, -9}, {3, 1, -14}, {-3, 1, -19}};
    for (int i = 0; i < 4; ++i) {
        ExpectNear(track.StartingPositions[i].GetPosition(), forward[i]);
        const Vec4 f = track.StartingPositions[i].GetColumn(2);
        ExpectNear({f.x, f.y, f.z}, {0, 0, 1});
    }

    Runtime rt2;
    WaypointGroup& back = MakeTrack(rt2, {{0, 0, 0}, {0, 0, 50}, {30, 0, 25}});
    back.WPs[0]->rotation = Quat::Identity();
    back.Setup(true);
    ExpectNear(back.StartingPositions[1].GetPosition(), {3, 1, 9});
    ExpectNear(back.StartingPositions[0].GetPosition(), {-3, 1, 4});
    const Vec4 f = back.StartingPositions[0].GetColumn(2);
    ExpectNear({f.x, f.y, f.z}, {0, 0, -1});
}

TEST(WaypointGroup, ResetPlacementFacesAlongTheCourse) {
    auto facing = [](const Mat4& m) {
        const Vec4 f = m.GetColumn(2);
        return Vec3{f.x, f.y, f.z};
    };
    // (point, reversed, expected position, expected facing) on the 10 m square.
    struct Case {
        Vec3 point;
        bool reversed;
        Vec3 at, facing;
    };
    const Case cases[] = {
        {{3, 4, -2}, false, {3, 0, 0}, {1, 0, 0}},  // beside the first side, a little up
        {{-1, 0, 3}, false, {0, 0, 3}, {0, 0, -1}}, // on the side into the start line
        {{2, 0, -1}, false, {2, 0, 0}, {1, 0, 0}},  // just past the start line
        {{11, 0, 7}, false, {10, 0, 7}, {0, 0, 1}},
        {{3, 4, -2}, true, {3, 0, 0}, {-1, 0, 0}}, // reversed: the same line, the other way
        {{-1, 0, 3}, true, {0, 0, 3}, {0, 0, 1}},
        {{2, 0, -1}, true, {2, 0, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        Runtime rt;
        WaypointGroup& track = MakeSquare(rt);
        track.Setup(c.reversed);
        const Mat4 m = track.GetClosestPointOnWaypoint(c.point);
        ExpectNear(m.GetPosition(), c.at);
        ExpectNear(facing(m), c.facing);
    }
}

// Every segment of the shipped course, both ways round: a reset anywhere beside a segment faces
// along the course, and one on the segment's middle lands on it facing exactly along it.
TEST(WaypointGroup, ResetsOnTheIslandFaceAlongTheCourseInBothDirections) {
    std::string error;
    const auto course = LoadCourseContent("courses/Island.json", &error);
    ASSERT_TRUE(course) << error;
    for (const bool reversed : {false, true}) {
        Runtime rt;
        WaypointGroup& track = rt.CreateObject("track").AddComponent<WaypointGroup>();
        track.SetCourse(*course);
        track.Setup(reversed);
        const int n = track.count();
        for (int k = 0; k < n; ++k) {
            const Waypoint& a = *track.WPs[static_cast<size_t>(k)];
            const Waypoint& b = *track.WPs[static_cast<size_t>((k + 1) % n)];
            Vec3 along = b.point - a.point;
            along.y = 0;
            along = along.Normalized();
            const Vec3 side = Vec3::Cross(Vec3::Up(), along);
            for (const float f : {0.1f, 0.5f, 0.9f}) {
                for (const float offset : {-0.5f, 0.0f, 0.5f}) {
                    Vec3 p = a.point + (b.point - a.point) * f + side * (offset * a.width);
                    const Mat4 m = track.GetClosestPointOnWaypoint(p);
                    const Vec4 fw = m.GetColumn(2);
                    const float dot = Vec3::Dot({fw.x, fw.y, fw.z}, along);
                    const std::string where = (reversed ? "reverse" : "forward") + std::string(" segment ") +
                                              std::to_string(k) + " at " + std::to_string(f) + "/" +
                                              std::to_string(offset);
                    EXPECT_GT(dot, 0.5f) << where;
                    if (f == 0.5f && offset == 0.0f) {
                        EXPECT_GT(dot, 0.9999f) << where;
                        p.y = 0;
                        ExpectNear(m.GetPosition(), p, 1e-2f);
                    }
                }
            }
        }
    }
}

TEST(WaypointGroup, CoursesWithTooFewWaypointsStaySafe) {
    Runtime rt;
    WaypointGroup& empty = MakeTrack(rt, {});
    empty.Setup(true);
    EXPECT_EQ(empty.GetWaypoint(0), nullptr);
    EXPECT_EQ(empty.GetClosestWaypoint({1, 0, 1}), nullptr);
    EXPECT_EQ(empty.GetNextCheckpoint(0), nullptr);
    EXPECT_FLOAT_EQ(empty.GetPercentageAroundTrack({1, 0, 1}), 0);
    EXPECT_FLOAT_EQ(empty.CalculateTrackDistance(), 0);

    WaypointGroup& one = MakeTrack(rt, {{4, 2, 4}});
    one.Setup(false);
    EXPECT_EQ(one.GetWaypoint(7), one.WPs[0].get());
    EXPECT_FLOAT_EQ(one.GetPercentageAroundTrack({1, 0, 1}), 0);
    ExpectNear(one.GetClosestPointOnWaypoint({0, 0, 0}).GetPosition(), {4, 0, 4});
}
