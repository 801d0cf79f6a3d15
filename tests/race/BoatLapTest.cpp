// Checkpoint and lap counting, driven through the track's real trigger gates.
#include <gtest/gtest.h>
#include <vector>

#include "RaceSceneFixture.h"

using namespace Skerrow;
using Skerrow::Test::RaceScene;

TEST(BoatLaps, ThreeLapRaceCountsTheStartLineFourTimesAndFinishesOnce) {
    RaceScene s({2}, 3);
    std::vector<int> lapsSeen;
    auto note = [&] {
        if (lapsSeen.empty() || lapsSeen.back() != s.boat->LapCount) lapsSeen.push_back(s.boat->LapCount);
    };
    s.DriveTo(s.Waypoint(0)); // from the grid over the line
    note();
    EXPECT_EQ(s.boat->LapCount, 1);
    EXPECT_EQ(s.boat->checkPointCount(), 0);
    ASSERT_EQ(s.boat->SplitTimes.size(), 1u);
    EXPECT_EQ(s.display.lastCheckPoint, 0);

    for (int lap = 0; lap < 3; ++lap) {
        s.DriveTo(s.Waypoint(1));
        s.DriveTo(s.Waypoint(2));
        EXPECT_EQ(s.boat->checkPointCount(), 1) << lap;
        EXPECT_EQ(s.display.lastCheckPoint, 1);
        EXPECT_FALSE(s.boat->MatchComplete);
        s.DriveTo(s.Waypoint(3));
        s.DriveTo(s.Waypoint(0));
        note();
    }
    EXPECT_EQ(lapsSeen, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(s.boat->MatchComplete);
    EXPECT_EQ(s.display.matchEnds, 1);
    EXPECT_EQ(s.display.lastLap, 4);
    ASSERT_EQ(s.boat->SplitTimes.size(), 4u);
    // Each lap of 160 m at 1 m per 0.02 s step takes about 3.2 s of race time.
    for (size_t k = 1; k < 4; ++k)
        EXPECT_NEAR(s.boat->SplitTimes[k] - s.boat->SplitTimes[k - 1], 3.2f, 0.1f) << k;

    // Finished: further gates change nothing.
    const auto splits = s.boat->SplitTimes;
    s.DriveLap();
    EXPECT_EQ(s.boat->LapCount, 4);
    EXPECT_EQ(s.boat->SplitTimes, splits);
    EXPECT_EQ(s.display.matchEnds, 1);
}

TEST(BoatLaps, SkippedCheckpointCountsNothingAndClampsTheLapShare) {
    RaceScene s({1, 2, 3}, 3);
    s.DriveTo(s.Waypoint(0));
    s.DriveTo(s.Waypoint(1));
    EXPECT_EQ(s.boat->checkPointCount(), 1);
    // Cut across the square from w1 to just before w3, missing w2's gate.
    s.rb->MovePosition({40, 0, 30});
    s.Frame();
    s.rb->MovePosition({30, 0, 40});
    s.Frame();
    s.DriveTo(s.Waypoint(3));
    EXPECT_EQ(s.boat->checkPointCount(), 1); // w3 out of order: not counted
    EXPECT_EQ(s.boat->lastCheckpoint(), s.track->WPs[3].get());
    EXPECT_EQ(s.boat->nextCheckpoint(), s.track->WPs[0].get()); // share 0: upper bound 1
    s.DriveTo({0, 0, 20});
    EXPECT_NEAR(s.boat->LapPercentage, 0.875f, 1e-3f);
    // Back beside w1 the share stays at the last checkpoint entered.
    s.rb->MovePosition({20, 0, -3});
    s.Frame();
    EXPECT_FLOAT_EQ(s.boat->LapPercentage, s.track->WPs[3]->normalizedDistance);
    // Crossing the line without w2 and w3 counted: no lap.
    s.rb->MovePosition({0, 0, 6});
    s.Frame();
    s.DriveTo(s.Waypoint(0));
    EXPECT_EQ(s.boat->LapCount, 1);
    // Going back for w2, then w3 and the line, counts the lap.
    s.rb->MovePosition({40, 0, 10});
    s.Frame();
    s.DriveTo(s.Waypoint(2));
    s.DriveTo(s.Waypoint(3));
    s.DriveTo(s.Waypoint(0));
    EXPECT_EQ(s.boat->LapCount, 2);
}

TEST(BoatLaps, StartTriggerTwiceBeforeACheckpointIsRefused) {
    RaceScene s({2}, 3);
    s.DriveTo(s.Waypoint(0));
    ASSERT_EQ(s.boat->LapCount, 1);
    s.DriveTo({0, 0, 8});  // back out over the line ...
    s.DriveTo({0, 0, -8}); // ... and in again
    EXPECT_EQ(s.boat->LapCount, 1);
    EXPECT_EQ(s.boat->SplitTimes.size(), 1u);
    EXPECT_EQ(s.boat->checkPointCount(), 0);
}

TEST(BoatLaps, CourseWithOnlyTheStartCountsEveryEntryAsALap) {
    RaceScene s({}, 3);
    for (int entry = 1; entry <= 4; ++entry) {
        s.rb->MovePosition({0, 0, 8}); // round to the front of the line without touching it
        s.Frame();
        s.DriveTo({0, 0, -8});
        EXPECT_EQ(s.boat->LapCount, entry);
    }
    EXPECT_TRUE(s.boat->MatchComplete);
    EXPECT_EQ(s.display.matchEnds, 1);
    EXPECT_EQ(s.boat->SplitTimes.size(), 4u);
}

TEST(BoatLaps, RaceWithoutALapLimitFinishesOnTheFirstCrossing) {
    RaceScene s({2}, 3);
    RaceManager::RaceData->type = RaceManager::RaceType::PointToPoint;
    s.DriveTo(s.Waypoint(0));
    EXPECT_EQ(s.boat->LapCount, 1);
    EXPECT_TRUE(s.boat->MatchComplete);
    EXPECT_EQ(s.display.matchEnds, 1);
}

TEST(BoatLaps, ReverseRaceExpectsTheCheckpointsInReverseOrder) {
    // Authored w0..w3 with checkpoints w1 and w3; reversed the course runs w0, w3, w2, w1.
    RaceScene s({1, 3}, 1, {6, 0, 0}, 40, true);
    s.DriveTo(s.Waypoint(0));
    ASSERT_EQ(s.boat->LapCount, 1);
    s.DriveLap();
    EXPECT_EQ(s.boat->LapCount, 2);
    EXPECT_TRUE(s.boat->MatchComplete);
    EXPECT_EQ(s.track->WPs[1]->index, 3);
}

TEST(BoatLaps, ForeignAndUntaggedGatesAreIgnored) {
    RaceScene s({2}, 3, {0, 0, 12});
    // A gate with another tag, and a "waypoint" gate the track did not make, both on the way in.
    for (auto [tag, z] : {std::pair{"Untagged", 8.0f}, std::pair{"waypoint", 7.0f}}) {
        GameObject& g = s.rt.CreateObject(std::string("stray_") + tag);
        g.SetTag(tag);
        g.transform().SetPosition({0, 0, z});
        auto& box = g.AddComponent<BoxCollider>();
        box.SetIsTrigger(true);
        box.SetSize({20, 50, 0.5f});
    }
    s.DriveTo({0, 0, 4.5f}, 0.25f);
    EXPECT_EQ(s.boat->LapCount, 0);
    EXPECT_EQ(s.boat->lastCheckpoint(), nullptr);
    s.DriveTo(s.Waypoint(0));
    EXPECT_EQ(s.boat->LapCount, 1);
}
