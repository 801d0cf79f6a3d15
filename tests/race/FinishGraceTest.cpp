// A race always ends: once every computer boat has finished, the player has a minute, then is
// ranked last as not finished, in the standings, the table and the JSON.
#include <gtest/gtest.h>

#include "RaceSceneFixture.h"
#include "app/ResultsReport.h"
#include "race/Boat.h"
#include "race/RaceManager.h"

namespace Skerrow::Test {
namespace {

// A one-lap race with a player and three computer boats, without track or physics. Finishes are
// written straight into the boats, and the session reacts to them as frames run.
struct GraceRace {
    Runtime rt;
    RaceManager* session = nullptr;
    std::vector<Boat*> boats;
    RecordingDisplay display;

    GraceRace() {
        session = &rt.CreateObject("RaceManager").AddComponent<RaceManager>();
        RaceManager::RaceData = std::make_shared<RaceManager::Race>();
        RaceManager::RaceData->game = RaceManager::GameType::Singleplayer;
        RaceManager::RaceData->laps = 1;
        for (int i = 0; i < 4; ++i) {
            GameObject& go = rt.CreateObject(i == 0 ? "Player" : "Computer" + std::to_string(i));
            Boat& b = go.AddComponent<Boat>();
            BoatData d;
            d.boatName = go.name();
            d.human = i == 0;
            d.SetController(&go, &b);
            RaceManager::RaceData->boats.push_back(d);
            boats.push_back(&b);
        }
        // Only the player's boat has a display, so a match end counted there belongs to the
        // player.
        boats[0]->RaceUi = &display;
        RaceManager::RaceStarted = true;
    }
    ~GraceRace() { ResetRaceState(); }
    // Marks a boat as finished by hand, with two splits: the start crossing and the end of its
    // single lap.
    void Finish(int i, int place, float at) {
        boats[static_cast<size_t>(i)]->SplitTimes = {1.0f, at};
        boats[static_cast<size_t>(i)]->MatchComplete = true;
        boats[static_cast<size_t>(i)]->Place = place;
    }
    // Runs frames of 0.05 s until the given time has passed. The small margin keeps rounding from
    // adding one frame more.
    void Seconds(float s) {
        for (float t = 0; t < s - 1e-4f; t += rt.deltaTime())
            rt.Frame(0.05f);
    }
};

TEST(FinishGrace, ThePlayerIsRankedLastAsDnfAMinuteAfterTheLastComputerBoat) {
    GraceRace race;
    std::optional<RaceResults> results;
    const int token = RaceManager::raceFinished.Add([&](const RaceResults& r) { results = r; });
    race.Finish(1, 1, 90);
    race.Finish(2, 2, 95);
    race.Seconds(30);
    // A negative value means that the countdown has not begun.
    EXPECT_LT(race.session->finishGraceLeft(), 0); // a computer boat still races: no clock yet
    race.Finish(3, 3, 99);
    race.Seconds(59);
    EXPECT_FALSE(race.boats[0]->MatchComplete);
    // 59 of the 60 seconds are gone; the tolerance takes up the frame steps.
    EXPECT_NEAR(race.session->finishGraceLeft(), 1.0f, 0.3f);
    // Carries the total to 61 seconds, just past the limit.
    race.Seconds(2);
    // The listener writes to a local variable, so it must be removed before this test returns.
    RaceManager::raceFinished.Remove(token);
    EXPECT_TRUE(race.boats[0]->DidNotFinish);
    EXPECT_EQ(race.boats[0]->Place, 4);
    EXPECT_EQ(race.display.matchEnds, 1); // the results table comes up
    ASSERT_TRUE(results.has_value());
    const BoatResult& last = results->boats.back();
    EXPECT_EQ(last.name, "Player");
    EXPECT_EQ(last.place, 4);
    EXPECT_FALSE(last.finished);
    EXPECT_TRUE(last.dnf);
    EXPECT_NE(App::FormatResultsTable(*results).find("Player           --:--.---  DNF"), std::string::npos)
        << App::FormatResultsTable(*results);
    EXPECT_NE(App::ResultsToJson(*results).find("\"dnf\": true"), std::string::npos);
    EXPECT_FALSE(RaceManager::RaceStarted); // the race is over
}

TEST(FinishGrace, APlayerWhoFinishesInTimeIsRankedNormally) {
    GraceRace race;
    race.Finish(1, 1, 90);
    race.Finish(2, 2, 95);
    race.Finish(3, 3, 99);
    race.Seconds(40);
    race.Finish(0, 4, 140);
    // 70 seconds after the last computer boat, beyond the minute: a clock still running would have
    // marked the player as not finished by now.
    race.Seconds(30);
    EXPECT_FALSE(race.boats[0]->DidNotFinish);
    EXPECT_EQ(race.boats[0]->Place, 4);
}

} // namespace
} // namespace Skerrow::Test
