#include <gtest/gtest.h>

#include <cmath>

#include "BoatFixture.h"
#include "boats/AiController.h"
#include "platform/nav/NavMesh.h"
#include "race/WaypointGroup.h"

using namespace Skerrow;
using namespace BoatTest;

namespace {

// Open sea from -200 to 200 with a wall of land at x = 150..160 that cuts off the water beyond.
Nav::HeightGrid WalledSea() {
    Nav::HeightGrid g;
    g.origin = {-200, 0, -200};
    g.spacing = 5;
    g.width = g.depth = 81;
    g.heights.assign(81 * 81, -20.0f);
    for (int j = 0; j < g.depth; ++j)
        for (int i = 0; i < g.width; ++i) {
            const float x = g.origin.x + static_cast<float>(i) * g.spacing;
            if (x >= 150 && x <= 160) g.heights[static_cast<size_t>(j) * g.width + i] = 3;
        }
    return g;
}

struct AiWorld : World {
    WaypointGroup* track = nullptr;
    Nav::NavMeshSurface* nav = nullptr;
    TestBoat boat;
    AiController* ai = nullptr;

    /// Waypoints of half-width `width` at the given points, gates facing +x.
    explicit AiWorld(std::vector<Vec3> points, float width = 4, Vec3 boatAt = {}, float yaw = 0) {
        Nav::SeaArea sea;
        sea.min = {-200, -200};
        sea.max = {200, 200};
        Nav::BuildSettings settings;
        settings.agentRadius = 3;
        nav = &rt.CreateObject("nav").AddComponent<Nav::NavMeshSurface>(sea, settings, WalledSea());

        GameObject& t = rt.CreateObject("track");
        t.SetActive(false);
        track = &t.AddComponent<WaypointGroup>();
        for (const Vec3& p : points) {
            WaypointGroup::Waypoint wp(p, width);
            wp.rotation = Quat::Euler(0, 90, 0);
            track->AddWaypoint(wp);
        }
        t.SetActive(true);

        boat = MakeBoat(rt, boatAt, yaw);
        ai = &boat.root->AddComponent<AiController>();
    }
};

/// What the race session does at the end of the countdown.
void StartTheRace(bool flag = true) {
    RaceManager::RaceStarted = true;
    RaceManager::raceStarted.Raise(flag);
}

} // namespace

TEST(AiController, StartsOnTheRaceStartNotificationWhateverItsFlag) {
    for (bool flag : {true, false}) {
        AiWorld w({{0, 0, 50}, {0, 0, 100}});
        EXPECT_EQ(w.ai->engine, w.boat.engine); // found through the boat
        w.Step();                               // Start: subscribes
        EXPECT_FALSE(w.ai->NavPath.has_value());
        StartTheRace(flag);
        ASSERT_TRUE(w.ai->NavPath.has_value());
        EXPECT_EQ(w.ai->NavPath->status, Nav::PathStatus::Complete);
        EXPECT_EQ(w.ai->CurWp, 1);
        EXPECT_EQ(w.ai->curPoint(), 1);
        EXPECT_TRUE(w.ai->foundPath());
        EXPECT_TRUE(w.ai->IsInvoking("CalculatePath"));
    }
}

TEST(AiController, TargetsCycleThroughTheWaypointsWithFreshSidewaysOffsets) {
    const std::vector<Vec3> pts{{0, 0, 40}, {40, 0, 80}, {-40, 0, 120}};
    AiWorld w(pts, 6);
    w.Step();
    StartTheRace();
    std::vector<int> order{w.ai->CurWp};
    std::vector<float> offsets;
    for (int i = 0; i < 7; ++i) {
        const int target = (w.ai->CurWp + pts.size() - 1) % pts.size(); // the one just assigned
        const Vec3 off = w.ai->curWpPos() - pts[target];
        // Along the gate's local x (world -z here, the gate faces +x), within the half-width.
        EXPECT_NEAR(off.x, 0, 1e-4f);
        EXPECT_NEAR(off.y, 0, 1e-4f);
        EXPECT_LE(std::abs(off.z), 6.0f + 1e-4f);
        offsets.push_back(off.z);
        w.ai->AssignWp(w.track->GetWaypoint(w.ai->CurWp));
        order.push_back(w.ai->CurWp);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0, 1, 2, 0, 1, 2}));
    std::sort(offsets.begin(), offsets.end());
    EXPECT_EQ(std::unique(offsets.begin(), offsets.end()), offsets.end()); // a new draw every time
}

TEST(AiController, CornerCountsAsReachedOnlyInsideEightMetres) {
    AiWorld w({{0, 0, 60}, {0, 0, 120}}, 0); // no sideways offset: a straight path
    w.boat.rb->SetIsKinematic(true);         // stays where the test puts it
    w.Step();
    StartTheRace();
    ASSERT_TRUE(w.ai->pathPoints());
    ASSERT_EQ(w.ai->pathPoints()->size(), 2u);
    const Vec3 corner = w.ai->pathPoints()->back();
    const float frame = 1.0f / 120.0f; // no physics step, no path timer: only the corner check runs

    w.boat.root->transform().SetPosition(corner - Vec3(0, 0, 8.0f));
    w.rt.Frame(frame);
    EXPECT_EQ(w.ai->curPoint(), 1);
    EXPECT_EQ(w.ai->CurWp, 1);

    w.boat.root->transform().SetPosition(corner - Vec3(0, 0, 7.99f));
    w.rt.Frame(frame);
    // Past the last corner: on to the next waypoint, with a fresh path from here.
    EXPECT_EQ(w.ai->CurWp, 0);
    EXPECT_EQ(w.ai->curPoint(), 1);
    EXPECT_NEAR(w.ai->curWpPos().z, 120, 1e-3f);
}

TEST(AiController, CornerStraightBehindGivesNoSteeringAndAQuarterThrottle) {
    AiWorld w({{0, 0, -60}}, 0); // the boat faces +z, the waypoint lies straight astern
    w.Step();
    StartTheRace();
    ASSERT_TRUE(w.ai->pathPoints());
    const Vec3 v0 = w.boat.rb->velocity();
    w.Step();
    const Vec3 dv = w.boat.rb->velocity() - v0;
    EXPECT_NEAR(dv.z, 0.25f * w.boat.engine->horsePower * 0.02f, 1e-4f); // pushes on along its bow
    EXPECT_NEAR(w.boat.rb->angularVelocity().y, 0, 1e-6f);

    // A corner ahead and to the right: full throttle, steering by the sine of the angle.
    AiWorld w2({{30, 0, 30}}, 0);
    w2.Step();
    StartTheRace();
    const Vec3 before = w2.boat.rb->velocity();
    w2.Step();
    EXPECT_NEAR((w2.boat.rb->velocity() - before).z, w2.boat.engine->horsePower * 0.02f, 1e-3f);
    EXPECT_NEAR(w2.boat.rb->angularVelocity().y / 0.02f, 5 * std::sin(45 * Math::Deg2Rad), 0.05f);
}

TEST(AiController, IdleForThreeSecondsResetsOnceAndTheTimerStartsAgain) {
    AiWorld w({{0, 0, 60}, {0, 0, 120}});
    w.boat.rb->SetIsKinematic(true); // never moves: VelocityMag stays 0
    w.Step();
    StartTheRace();
    const float dt = 0.05f;
    std::vector<float> idle;
    for (int i = 0; i < 140; ++i) { // 7 s
        w.rt.Frame(dt);
        idle.push_back(w.ai->idleTime());
    }
    int resets = 0;
    for (size_t i = 1; i < idle.size(); ++i) {
        EXPECT_LE(idle[i], 3.0f + 2 * dt);
        if (idle[i] < idle[i - 1]) {
            ++resets;
            EXPECT_GT(idle[i - 1], 3.0f);    // only once past 3 s
            EXPECT_NEAR(idle[i], dt, 1e-5f); // and the count starts again
        }
    }
    EXPECT_EQ(resets, 2);

    // A capsized boat counts as idle even when it moves.
    w.boat.rb->SetIsKinematic(false);
    w.boat.root->transform().SetRotation(Quat::Euler(0, 0, 180));
    w.boat.rb->SetVelocity({0, 0, 5});
    w.rt.Frame(dt);
    w.rt.Frame(dt);
    EXPECT_GT(w.ai->idleTime(), 0.0f);
}

TEST(AiController, InvalidPathIsAskedForAgainEveryFrame) {
    AiWorld w({{0, 0, 60}});
    w.nav->gameObject().SetActive(false); // no navigation mesh: every query is invalid
    w.Step();
    StartTheRace();
    ASSERT_TRUE(w.ai->NavPath);
    EXPECT_EQ(w.ai->NavPath->status, Nav::PathStatus::Invalid);
    EXPECT_FALSE(w.ai->foundPath());
    EXPECT_FALSE(w.ai->pathPoints());
    w.rt.Frame(1.0f / 120);
    EXPECT_FALSE(w.ai->foundPath());
    // The mesh comes back: the very next frame's query succeeds, long before the 1 s timer.
    w.nav->gameObject().SetActive(true);
    w.rt.Frame(1.0f / 120);
    EXPECT_TRUE(w.ai->foundPath());
    EXPECT_EQ(w.ai->NavPath->status, Nav::PathStatus::Complete);
}

TEST(AiController, PartialPathLeavesThePreviousPathInForce) {
    AiWorld w({{0, 0, 60}, {180, 0, 60}}); // the second waypoint lies beyond the wall
    w.boat.rb->SetIsKinematic(true);
    w.Step();
    StartTheRace();
    ASSERT_TRUE(w.ai->pathPoints());
    const auto before = *w.ai->pathPoints();
    w.ai->AssignWp(w.track->GetWaypoint(1));
    ASSERT_TRUE(w.ai->NavPath);
    EXPECT_EQ(w.ai->NavPath->status, Nav::PathStatus::Partial);
    EXPECT_EQ(*w.ai->pathPoints(), before);
    EXPECT_EQ(w.ai->curPoint(), 1);
    EXPECT_TRUE(w.ai->foundPath());
}

TEST(AiController, DisablingStopsThePathTimerAndTheSubscription) {
    AiWorld w({{0, 0, 60}, {0, 0, 120}});
    w.Step();
    StartTheRace();
    EXPECT_TRUE(w.ai->IsInvoking("CalculatePath"));
    const size_t listeners = RaceManager::raceStarted.Count();
    w.ai->SetEnabled(false);
    EXPECT_FALSE(w.ai->IsInvoking("CalculatePath"));
    EXPECT_EQ(RaceManager::raceStarted.Count(), listeners - 1);
    w.ai->SetEnabled(true); // back on during the race: it plans again
    EXPECT_TRUE(w.ai->IsInvoking("CalculatePath"));
    EXPECT_EQ(RaceManager::raceStarted.Count(), listeners);
}
