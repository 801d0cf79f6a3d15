// Final places at a close finish: boats driven through the real finish gate, the session ranking
// the rest after every frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "RaceSceneFixture.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "race/Boat.h"
#include "race/RaceManager.h"

using namespace Skerrow;

namespace {

struct Racer {
    const char* name;
    float x;   // across the incoming segment
    float gap; // metres still to go before the boat's body reaches the gate
};

} // namespace

// The start gate of a square course lies on the corner's bisector, so boats side by side on the
// last segment disagree by metres about their lap share: B leads by share while A is nearer the
// line. C and D reach the gate inside one physics step, C first; the table runs them in both
// roster orders, so whichever the physics reports first, C must still be ahead.
TEST(FinishPlaces, FollowTheOrderOfCrossingEvenWithinOnePhysicsStep) {
    const Racer a{"A", 1.5f, 1.25f}, b{"B", -3.0f, 3.25f}, c{"C", 0.0f, 5.15f}, d{"D", -1.5f, 5.35f};
    const std::vector<Racer> rosters[] = {{a, b, c, d}, {a, b, d, c}, {d, c, b, a}};
    for (const auto& roster : rosters) {
        Skerrow::Test::ResetRaceState();
        Runtime rt;
        constexpr float kStep = 0.05f, kSpeed = 10.0f; // half a metre per step
        rt.SetFixedDeltaTime(kStep);
        rt.System<PhysicsWorld>().SetGravity({0, 0, 0});
        WaypointGroup& track = Skerrow::Test::MakeSquare(rt, {}, 40);
        track.Setup(false);
        rt.CreateObject("session").AddComponent<RaceManager>();
        RaceManager::RaceData = std::make_shared<RaceManager::Race>();
        RaceManager::RaceData->type = RaceManager::RaceType::PointToPoint; // the first crossing finishes
        RaceManager::RaceData->game = RaceManager::GameType::Benchmark;
        // A 1 m cube moving -z starts to overlap the 45-degree gate once z <= x + 1.354.
        for (const Racer& r : roster) {
            GameObject& go = rt.CreateObject(r.name);
            go.transform().SetPosition({r.x, 0, r.x + 1.354f + r.gap});
            auto& rb = go.AddComponent<Rigidbody>();
            rb.SetUseGravity(false);
            rb.SetVelocity({0, 0, -kSpeed});
            go.AddComponent<BoxCollider>().SetSize({1, 1, 1});
            Boat& boat = go.AddComponent<Boat>();
            BoatData data;
            data.boatName = r.name;
            data.SetController(&go, &boat);
            RaceManager::RaceData->boats.push_back(data);
            boat.Setup(static_cast<int>(RaceManager::RaceData->boats.size()), false, {});
        }
        RaceManager::RaceStarted = true;

        std::vector<Boat*> boats;
        for (const BoatData& data : RaceManager::RaceData->boats)
            boats.push_back(data.Boat);
        auto boatNamed = [&](const char* name) {
            for (const BoatData& data : RaceManager::RaceData->boats)
                if (data.boatName == name) return data.Boat;
            return static_cast<Boat*>(nullptr);
        };
        auto placeOf = [&](const char* name) { return boatNamed(name)->Place; };
        bool sawLeaderByShare = false;
        for (int frame = 0; frame < 40 && RaceManager::RaceStarted; ++frame) {
            rt.Frame(kStep);
            // Before anyone finishes, B leads by lap share although A reaches the line first.
            if (std::none_of(boats.begin(), boats.end(), [](Boat* x) { return x->MatchComplete; }))
                sawLeaderByShare = sawLeaderByShare || placeOf("B") == 1;
            // The places are a permutation of 1..4 in every frame, not only at the end.
            std::vector<int> places;
            for (Boat* x : boats)
                places.push_back(x->Place);
            std::sort(places.begin(), places.end());
            if (frame > 0) {
                EXPECT_EQ(places, (std::vector<int>{1, 2, 3, 4})) << "frame " << frame;
            }
        }
        EXPECT_TRUE(sawLeaderByShare);
        ASSERT_FALSE(RaceManager::RaceStarted) << "every boat should have finished";
        for (Boat* x : boats)
            EXPECT_TRUE(x->MatchComplete);
        EXPECT_EQ(placeOf("A"), 1);
        EXPECT_EQ(placeOf("B"), 2);
        EXPECT_EQ(placeOf("C"), 3);
        EXPECT_EQ(placeOf("D"), 4);
        // The fixture really puts C and D through the gate in one step.
        auto crossingOf = [&](const char* name) { return boatNamed(name)->finishCrossing; };
        EXPECT_EQ(crossingOf("C").stepTime, crossingOf("D").stepTime);
        EXPECT_LT(crossingOf("A").stepTime, crossingOf("B").stepTime);
        Skerrow::Test::ResetRaceState();
    }
}
