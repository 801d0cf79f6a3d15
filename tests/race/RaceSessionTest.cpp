/*
 * Takes races through RaceManager on a real Runtime, from the roster to the return to the menu.
 * SetGameType builds the shared RaceData, SetLevel and SetHull fill it in, and LoadGame switches
 * to the level, where the set-up routine spawns the boats and counts down to RaceStarted. From
 * then on LateUpdate ranks the boats and ends the race once the last one has MatchComplete. The
 * race state is static, so each test holds a guard, directly or inside Session, that clears it
 * afterwards. Boats do not drive here: the tests set progress and finishes by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "TrackFixture.h"
#include "app/AppSettings.h"
#include "platform/core/Clock.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Managers.h"
#include "platform/scene/SceneManager.h"
#include "platform/vcam/TimelineDirector.h"
#include "race/Boat.h"
#include "race/ConstantData.h"
#include "race/RaceManager.h"
#include "race/RaceViews.h"

using namespace Skerrow;
using GameType = RaceManager::GameType;

namespace {

// Starts a test with an empty log, so message checks see its own entries, and with a fixed clock,
// so the draws seeded from the time come out the same on each run. It has to be declared before
// the Runtime: it is then destroyed last, when no scene object can still use the race state.
struct SessionGuard {
    SessionGuard() {
        Log::Clear();
        Clock::PinLocalTime(Clock::LocalDateTime{2026, 12, 18, 7, 53, 12});
    }
    ~SessionGuard() {
        RaceManager::RaceData.reset();
        RaceManager::RaceStarted = false;
        RaceManager::RaceTime = 0;
        RaceManager::raceStarted.RemoveAll();
        ConstantData::ResetPalette();
        Clock::PinLocalTime(std::nullopt);
    }
};

// The heads-up display arrives with later work; this stand-in records what the session asks of it.
struct RecordingDisplay : Component, RaceDisplay {
    // Static because the display is created from a template inside the level, where the tests hold
    // no pointer to it, and because the counts must outlive that scene. Session zeroes them, since
    // they would otherwise carry over from one test to the next.
    static inline int setups = 0, matchEnds = 0, lastPlayer = -1;
    void Setup(int player) override {
        ++setups;
        lastPlayer = player;
    }
    void MatchEnd() override { ++matchEnds; }
    void UpdatePlaceCounter(int) override {}
    void UpdateSpeed(float) override {}
    void UpdateLapCounter(int) override {}
    void UpdateCheckPoint(int) override {}
};

/// A menu and one level, the way the game lays them out: AppSettings with the main camera made
/// first, a session component in both scenes, a square course in the level and, on request, an
/// intro timeline. The hulls carry a Boat and nothing else, so the tests decide how boats fare.
struct Session {
    // Members are destroyed in reverse order, so the guard comes first to run last, and the two
    // references follow the Runtime that owns what they refer to.
    SessionGuard guard;
    Runtime rt;
    SceneManager& scenes = rt.System<SceneManager>();
    Assets& assets = rt.System<Assets>();
    float introSeconds = -1; // < 0: no intro object
    bool introHasDirector = true;
    float loadedAt = -1; // when the level's scene-loaded notification came

    // Order matters here: templates and build list are registered first, then the managers are
    // created, and only then is the menu loaded.
    Session() {
        RecordingDisplay::setups = RecordingDisplay::matchEnds = 0;
        RecordingDisplay::lastPlayer = -1;
        assets.RegisterTemplate("AppSettings", [](GameObject& root) {
            // The root stays inactive until its camera child is tagged and attached, so
            // AppSettings comes up with the main camera in place. The mask starts with layer 0
            // alone, which later tests use as the value without a player layer.
            root.SetActive(false);
            GameObject& cam = root.runtime().CreateObject("Main Camera", &root.scene());
            cam.SetTag("MainCamera");
            cam.transform().SetParent(&root.transform(), false);
            cam.AddComponent<Camera>().cullingMask = Layers::Bit(0);
            root.AddComponent<AppSettings>();
            root.SetActive(true);
        });
        assets.RegisterTemplate("hullA", [](GameObject& root) { root.AddComponent<Boat>(); });
        assets.RegisterTemplate("hullB", [](GameObject& root) { root.AddComponent<Boat>(); });
        assets.RegisterTemplate("RaceUi", [](GameObject& root) { root.AddComponent<RecordingDisplay>(); });
        assets.RegisterTemplate("LoadingScreen", [](GameObject&) {});
        // Position in this list is the build index: the menu is 0 and the level is 1. The level is
        // built when it loads, not here, so a test can still change the intro settings after
        // constructing Session.
        scenes.SetBuildList({{"MainMenu", [this](Scene&) { AddSession(); }},
                             {"level_Island", [this](Scene&) { BuildLevel(); }}});
        rt.System<Managers>().Register("AppSettings");
        EXPECT_TRUE(rt.System<Managers>().CreateAll());
        scenes.LoadSceneNow(0);
        // Added after the menu has loaded and filtered by index, so loadedAt stays negative until
        // the level arrives.
        scenes.sceneLoaded.Add([this](Scene& s, LoadSceneMode) {
            if (s.buildIndex() == 1) loadedAt = rt.time();
        });
    }
    void AddSession() {
        // Both scenes get their own component, because the static calls take the hull names from
        // the session that is present.
        RaceManager& rm = rt.CreateObject("RaceManager").AddComponent<RaceManager>();
        rm.boats = {"hullA", "hullB"};
        rm.raceUiPrefab = "RaceUi";
    }
    void BuildLevel() {
        AddSession();
        Skerrow::Test::MakeSquare(rt, {2});
        // Zero still creates the intro object; only a negative value leaves it out.
        if (introSeconds >= 0) {
            GameObject& intro = rt.CreateObject("Intro");
            intro.SetTag("introCameras");
            if (introHasDirector) intro.AddComponent<TimelineDirector>().duration = introSeconds;
        }
    }
    void Frame() { rt.Frame(1.0f / 60.0f); }
    /// Runs frames until pred holds (at most `seconds` of game time); false when it never did.
    template <class P>
    bool RunUntil(P pred, float seconds = 30) {
        // The limit is game time, so a slow machine does not change the outcome. The predicate is
        // tested before the limit, so one that already holds runs no frame.
        const float until = rt.time() + seconds;
        while (!pred()) {
            if (rt.time() > until) return false;
            Frame();
        }
        return true;
    }
    // The pointers belong to the level and are good only while it is loaded. An entry whose boat
    // has not spawned yet comes back as null, and RaceData must exist.
    std::vector<Boat*> Boats() const {
        std::vector<Boat*> out;
        for (const BoatData& d : RaceManager::RaceData->boats)
            out.push_back(d.Boat);
        return out;
    }
};

} // namespace

TEST(RaceSession, RankingByProgressTiesToTheLaterBoatFinishedBoatsKeepTheirPlace) {
    SessionGuard guard;
    Runtime rt;
    RaceManager& rm = rt.CreateObject("session").AddComponent<RaceManager>();
    struct Case {
        std::vector<float> progress; // laps begun + lap share; negative: finished
        std::vector<int> placesBefore;
        std::vector<int> places;
    };
    // In the first case boat 3 leads with 2.1, boats 0 and 2 tie at 1.2, and the later boat 2
    // takes second, leaving boat 0 third and boat 1 last. In the fourth, boats 0 and 2 have
    // finished and keep 2 and 1, while the tied boats 1 and 3 share out 4 and 3.
    const Case cases[] = {
        {{1.2f, 0.7f, 1.2f, 2.1f}, {0, 0, 0, 0}, {3, 4, 2, 1}},
        {{-1, 0.5f, 1.5f, 1.0f}, {1, 0, 0, 0}, {1, 4, 2, 3}},
        {{2.4f, 1.9f, 0.0f, 0.0f}, {0, 0, 0, 0}, {1, 2, 4, 3}},
        {{-1, 1.0f, -1, 1.0f}, {2, 0, 1, 0}, {2, 4, 1, 3}},
    };
    for (const Case& c : cases) {
        // Boats of earlier cases stay in the Runtime; a new description keeps them out of this
        // ranking.
        RaceManager::RaceData = std::make_shared<RaceManager::Race>();
        RaceManager::RaceStarted = true;
        std::vector<Boat*> boats;
        for (size_t k = 0; k < c.progress.size(); ++k) {
            Boat& b = rt.CreateObject("boat").AddComponent<Boat>();
            b.Place = c.placesBefore[k];
            if (c.progress[k] < 0) {
                b.MatchComplete = true;
            } else {
                // Splits the number into whole laps and the share of the current one: 2.1 becomes
                // LapCount 2 and LapPercentage 0.1.
                b.LapCount = static_cast<int>(c.progress[k]);
                b.LapPercentage = c.progress[k] - static_cast<float>(b.LapCount);
            }
            BoatData d;
            d.SetController(&b.gameObject(), &b);
            RaceManager::RaceData->boats.push_back(d);
            boats.push_back(&b);
        }
        // Called directly, with no frame run, so one ranking step is all that happens between
        // setting the boats up and reading their places.
        rm.LateUpdate();
        for (size_t k = 0; k < boats.size(); ++k)
            EXPECT_EQ(boats[k]->Place, c.places[k]) << "roster position " << k;
        // Each case leaves at least one boat unfinished, so the ranking step must not end the
        // race.
        EXPECT_TRUE(RaceManager::RaceStarted);
        EXPECT_EQ(rm._boatTimes.size(), 4u);
        // A finished boat is entered as infinity, above any running boat's progress, so those
        // still racing are placed behind it.
        if (c.progress[0] < 0) {
            EXPECT_EQ(rm._boatTimes[0], std::numeric_limits<float>::infinity());
        }
    }
}

TEST(RaceSession, GameTypesBuildTheirRosters) {
    SessionGuard guard;
    Runtime rt;
    RaceManager& rm = rt.CreateObject("session").AddComponent<RaceManager>();
    // SetGameType and SetHull are static but choose from this list, so it must be filled before
    // they are called.
    rm.boats = {"hullA", "hullB"};

    RaceManager::SetGameType(GameType::Singleplayer);
    // Holding the old description keeps it alive, so the later comparison of pointers cannot be
    // misled by a reused address.
    auto race = RaceManager::RaceData;
    ASSERT_TRUE(race);
    EXPECT_EQ(race->boatCount, 4);
    EXPECT_EQ(race->laps, 3);
    ASSERT_EQ(race->boats.size(), 4u);
    EXPECT_TRUE(race->boats[0].human);
    // The player's name and hull stay blank here; the menu supplies them before the race is
    // loaded.
    EXPECT_TRUE(race->boats[0].boatName.empty());
    EXPECT_TRUE(race->boats[0].boatPrefab.empty());
    for (size_t i = 1; i < 4; ++i) {
        const BoatData& d = race->boats[i];
        EXPECT_FALSE(d.human);
        EXPECT_NE(std::find(ConstantData::AiNames.begin(), ConstantData::AiNames.end(), d.boatName),
                  ConstantData::AiNames.end());
        EXPECT_TRUE(d.boatPrefab == "hullA" || d.boatPrefab == "hullB") << d.boatPrefab;
        EXPECT_GT(d.livery.primaryColor.a, 0.0f);
    }
    // Position 1 holds the first computer boat here because the player takes 0. In the spectator
    // roster the first computer boat is at 0, so the two are compared across different positions.
    const std::string firstAi = race->boats[1].boatName;

    RaceManager::SetGameType(GameType::Spectator);
    ASSERT_NE(RaceManager::RaceData, race); // a fresh description
    ASSERT_EQ(RaceManager::RaceData->boats.size(), 4u);
    for (const BoatData& d : RaceManager::RaceData->boats)
        EXPECT_FALSE(d.human);
    // The same clock gives the same computer boats: the first one of each roster is drawn alike.
    EXPECT_EQ(RaceManager::RaceData->boats[0].boatName, firstAi);

    // These types still replace the description and record the chosen game, but leave the roster
    // empty and log a message.
    for (GameType g : {GameType::LocalMultiplayer, GameType::Multiplayer, GameType::Benchmark}) {
        Log::Clear();
        RaceManager::SetGameType(g);
        EXPECT_TRUE(Log::Contains("Not Implemented"));
        EXPECT_TRUE(RaceManager::RaceData->boats.empty());
        EXPECT_EQ(RaceManager::RaceData->game, g);
    }

    // The value is checked before anything is replaced, so a refused type leaves the current
    // description as it was.
    auto before = RaceManager::RaceData;
    EXPECT_THROW(RaceManager::SetGameType(static_cast<GameType>(5)), std::out_of_range);
    EXPECT_THROW(RaceManager::SetGameType(static_cast<GameType>(-1)), std::out_of_range);
    EXPECT_EQ(RaceManager::RaceData, before);

    // Level and hull choices, as the menu makes them.
    RaceManager::SetGameType(GameType::Singleplayer);
    RaceManager::SetLevel(0);
    EXPECT_EQ(RaceManager::RaceData->level, "level_Island");
    EXPECT_THROW(RaceManager::SetLevel(3), std::out_of_range);
    RaceManager::SetHull(0, 1);
    EXPECT_EQ(RaceManager::RaceData->boats[0].boatPrefab, "hullB");
    // Two hulls make 2 the first bad hull index, and four boats make 4 the first bad roster
    // position.
    EXPECT_THROW(RaceManager::SetHull(0, 2), std::out_of_range);
    EXPECT_THROW(RaceManager::SetHull(4, 0), std::out_of_range);
    RaceManager::RaceData.reset();
    RaceManager::SetHull(0, 1); // no description: nothing happens
    EXPECT_FALSE(RaceManager::RaceData);
}

TEST(RaceSession, AnInvalidGameTypeFailsSetUpAndEnd) {
    Session s;
    RaceManager::SetGameType(GameType::Spectator);
    // Written straight into the description because SetGameType would refuse it; this way the bad
    // value reaches the set-up routine.
    RaceManager::RaceData->game = static_cast<GameType>(9);
    RaceManager::SetLevel(0);
    RaceManager::LoadGame();
    Log::Clear();
    // SetupRace's error ends its routine (and is logged); the race never starts.
    ASSERT_TRUE(s.RunUntil([&] { return s.loadedAt >= 0; }));
    // The predicate never holds, so this just runs five more seconds, longer than the three-second
    // countdown. The false result is expected and dropped.
    s.RunUntil([] { return false; }, 5);
    EXPECT_FALSE(RaceManager::RaceStarted);
    bool logged = false;
    for (const auto& e : Log::Entries())
        logged |= e.text.find("is not a GameType") != std::string::npos;
    EXPECT_TRUE(logged);
    // The finish of a boat and the end of a race refuse it the same way.
    EXPECT_THROW(RaceManager::BoatFinished(0), std::out_of_range);
    // Forced on, with all spawned boats marked complete, so that LateUpdate reaches the end of the
    // race, where the game type is looked at again.
    RaceManager::RaceStarted = true;
    for (const BoatData& d : RaceManager::RaceData->boats)
        if (d.Boat) d.Boat->MatchComplete = true;
    EXPECT_THROW(RaceManager::Instance->LateUpdate(), std::out_of_range);
}

TEST(RaceSession, SpectatorRaceStartsThreeSecondsAfterSetUpAndReturnsToTheMenu) {
    Session s;
    RaceManager::SetGameType(GameType::Spectator);
    RaceManager::SetLevel(0);
    RaceManager::RaceData->laps = 1;
    int startEvents = 0;
    // Adding the bool counts the calls that pass true; a call with false would leave the count
    // alone.
    RaceManager::raceStarted.Add([&](bool b) { startEvents += b; });
    RaceManager::LoadGame();

    // All four boats spawn, one after another, on the grid.
    ASSERT_TRUE(s.RunUntil([] {
        // Boats spawn in roster order, so a controller on the last entry means all four are there.
        // The earlier checks keep back() off a missing or empty roster.
        return RaceManager::RaceData && !RaceManager::RaceData->boats.empty() &&
               RaceManager::RaceData->boats.back().Boat;
    }));
    const float setUpAt = s.rt.time();
    auto boats = s.Boats();
    ASSERT_EQ(boats.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(boats[i]->gameObject().name(), RaceManager::RaceData->boats[i].boatName);
        EXPECT_EQ(boats[i]->playerIndex(), static_cast<int>(i));
    }
    EXPECT_EQ(RaceManager::Instance->_boatTimes.size(), 4u);

    ASSERT_TRUE(s.RunUntil([] { return RaceManager::RaceStarted; }));
    const float startedAt = s.rt.time();
    // The tolerance of 0.05 s is three frames at 60 per second.
    EXPECT_NEAR(startedAt - setUpAt, 3.0f, 0.05f);
    EXPECT_EQ(startEvents, 1);
    // The clock starts with the ranking step of the frame in which the countdown ended.
    EXPECT_FLOAT_EQ(RaceManager::RaceTime, 1.0f / 60.0f);
    // No display in a spectator race, and no player camera layer.
    EXPECT_EQ(RecordingDisplay::setups, 0);
    EXPECT_EQ(AppSettings::MainCamera->cullingMask, Layers::Bit(0));

    // Sixty frames after the first tick the clock reads 61/60, about 1.017, which is inside the
    // 0.02 allowed.
    for (int i = 0; i < 60; ++i)
        s.Frame();
    EXPECT_NEAR(RaceManager::RaceTime, 1.0f, 0.02f);

    // Boats finish one by one; the race ends with the last and the menu comes back at once. The
    // finish announces the results, which outlive the roster that the unload clears.
    std::vector<RaceResults> announced;
    // The handler refers to a local and the guard does not clear raceFinished, so the token is
    // kept to remove it by hand.
    const auto token = RaceManager::raceFinished.Add([&](const RaceResults& r) {
        EXPECT_TRUE(RaceManager::RaceStarted); // before the race ends
        announced.push_back(r);
    });
    // Roster order is running order: boat 0 leads.
    const std::vector<std::vector<float>> splits = {{1, 31, 58}, {1, 29, 61}, {2, 30, 70}, {2, 33, 64}};
    for (size_t i = 0; i < 4; ++i) {
        boats[i]->SplitTimes = splits[i];
        // Lap counts 3, 2, 1 and 0 put the boats in roster order. The frame that follows ranks
        // them while all are still running, which fixes the places 1 to 4 that they keep once
        // finished.
        boats[i]->LapCount = 3 - static_cast<int>(i);
    }
    s.Frame();
    for (size_t i = 0; i < 3; ++i) {
        boats[i]->MatchComplete = true;
        s.Frame();
        EXPECT_TRUE(RaceManager::RaceStarted);
    }
    EXPECT_TRUE(announced.empty());
    // Copied because the ending frame drops RaceData. The boat pointers in the copy are not to be
    // used after that; only names and hulls are read.
    const std::vector<BoatData> roster = RaceManager::RaceData->boats;
    boats[3]->MatchComplete = true;
    s.Frame();
    RaceManager::raceFinished.Remove(token);
    EXPECT_FALSE(RaceManager::RaceStarted);
    EXPECT_FALSE(RaceManager::RaceData);
    EXPECT_EQ(RaceManager::RaceTime, 0.0f);
    ASSERT_EQ(announced.size(), 1u);
    const RaceResults& r = announced[0];
    EXPECT_EQ(r.level, "level_Island");
    EXPECT_EQ(r.laps, 1);
    ASSERT_EQ(r.boats.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const BoatResult& b = r.boats[i];
        EXPECT_EQ(b.place, static_cast<int>(i) + 1);
        EXPECT_EQ(b.name, roster[i].boatName);
        EXPECT_EQ(b.hull, roster[i].boatPrefab);
        EXPECT_TRUE(b.hull == "hullA" || b.hull == "hullB") << b.hull;
        EXPECT_TRUE(b.finished);
        EXPECT_FALSE(b.human);
        EXPECT_EQ(b.splitTimes, splits[i]);
        // A boat's time is its last split, not the race clock: 58 for boat 0, although the clock
        // has run for little more than a second.
        EXPECT_EQ(b.time, splits[i].back());
    }
    // The best lap is the smallest gap between neighbouring splits. Boat 0 has 31 - 1 = 30 and 58
    // - 31 = 27, boat 1 has 28 and 32.
    EXPECT_EQ(r.boats[0].bestLap, 27.0f);
    EXPECT_EQ(r.boats[1].bestLap, 28.0f);
    // The end of the race also drops the raceStarted handlers, so the one added above is not
    // carried into the next race.
    EXPECT_TRUE(RaceManager::raceStarted.Empty());
    ASSERT_TRUE(s.RunUntil([&] { return s.rt.activeScene().buildIndex() == 0; }, 2));
    // The menu has a session component too; running it for half a second shows that it does not
    // move the clock without a race.
    for (int i = 0; i < 30; ++i)
        s.Frame();
    EXPECT_EQ(RaceManager::RaceTime, 0.0f);
    EXPECT_EQ(s.rt.Find("LoadingScreen"), nullptr);
}

TEST(RaceSession, TheIntroTimelinePlaysOutBeforeTheCountdown) {
    Session s;
    // Has to be set before LoadGame, because the level reads it while being built.
    s.introSeconds = 2.0f;
    RaceManager::SetGameType(GameType::Spectator);
    RaceManager::SetLevel(0);
    RaceManager::LoadGame();
    ASSERT_TRUE(s.RunUntil([&] { return s.loadedAt >= 0; }));
    // Looked up as soon as the level is loaded and kept, so its state can be checked after the
    // set-up has switched it off.
    GameObject* intro = s.rt.FindWithTag("introCameras");
    ASSERT_NE(intro, nullptr);
    ASSERT_TRUE(s.RunUntil([] { return RaceManager::RaceStarted; }));
    // Two seconds of timeline plus three of countdown, measured from the moment the level was
    // loaded.
    EXPECT_NEAR(s.rt.time() - s.loadedAt, 5.0f, 0.05f);
    EXPECT_FALSE(intro->activeSelf());
}

TEST(RaceSession, AnIntroObjectWithoutATimelineIsLeftAlone) {
    Session s;
    // Zero is enough to have the object built; with no director on it, set-up has no timeline to
    // play and leaves the object active.
    s.introSeconds = 0;
    s.introHasDirector = false;
    RaceManager::SetGameType(GameType::Spectator);
    RaceManager::SetLevel(0);
    RaceManager::LoadGame();
    ASSERT_TRUE(s.RunUntil([] { return RaceManager::RaceStarted; }));
    GameObject* intro = s.rt.FindWithTag("introCameras");
    ASSERT_NE(intro, nullptr);
    EXPECT_TRUE(intro->activeSelf());
}

TEST(RaceSession, SinglePlayerFinishShowsTheEndWhileTheOthersRaceOn) {
    Session s;
    RaceManager::SetGameType(GameType::Singleplayer);
    RaceManager::SetLevel(0);
    // The player's roster entry starts without a hull, so one is chosen here before the level
    // spawns the boats.
    RaceManager::SetHull(0, 0);
    RaceManager::RaceData->boats[0].boatName = "Player";
    RaceManager::LoadGame();
    ASSERT_TRUE(s.RunUntil([] { return RaceManager::RaceStarted; }));
    EXPECT_EQ(RecordingDisplay::setups, 1);
    EXPECT_EQ(RecordingDisplay::lastPlayer, 0);
    auto boats = s.Boats();
    ASSERT_NE(boats[0]->RaceUi, nullptr);
    EXPECT_EQ(boats[1]->RaceUi, nullptr);
    const LayerMask player1 = Layers::Bit(Layers::NameToLayer("Player1"));
    // The player's layer is added to the camera's mask, not put in place of it; the end of the
    // race takes it away again.
    EXPECT_EQ(AppSettings::MainCamera->cullingMask, Layers::Bit(0) | player1);

    // The player crosses the line first: the display shows the match end at once.
    boats[0]->MatchComplete = true;
    RaceManager::BoatFinished(0);
    EXPECT_EQ(RecordingDisplay::matchEnds, 1);
    // Remembered to show that later rankings of the three running boats do not move the finished
    // player.
    const int playerPlace = boats[0]->Place;
    for (int i = 0; i < 30; ++i)
        s.Frame();
    EXPECT_TRUE(RaceManager::RaceStarted);
    EXPECT_EQ(boats[0]->Place, playerPlace);
    // A computer boat's finish changes nothing on the display.
    boats[1]->MatchComplete = true;
    RaceManager::BoatFinished(1);
    // No BoatFinished call for this boat: the session decides from MatchComplete alone whether
    // anyone is still racing.
    boats[2]->MatchComplete = true;
    s.Frame();
    EXPECT_TRUE(RaceManager::RaceStarted);
    EXPECT_EQ(RecordingDisplay::matchEnds, 1);
    const float before = RaceManager::RaceTime;

    boats[3]->MatchComplete = true;
    s.Frame();
    EXPECT_FALSE(RaceManager::RaceStarted);
    // The ending frame still counts; after it the clock stands.
    const float raceTime = RaceManager::RaceTime;
    EXPECT_FLOAT_EQ(raceTime, before + 1.0f / 60.0f);
    EXPECT_EQ(AppSettings::MainCamera->cullingMask, Layers::Bit(0));
    // The results stay up until the player leaves: nothing is unloaded, the clock stands still.
    for (int i = 0; i < 30; ++i)
        s.Frame();
    // Unlike a spectator race, this one stays in the level with its RaceData until UnloadRace is
    // called.
    EXPECT_EQ(s.rt.activeScene().buildIndex(), 1);
    ASSERT_TRUE(RaceManager::RaceData);
    EXPECT_FLOAT_EQ(RaceManager::RaceTime, raceTime);

    // The finish control.
    RaceManager::UnloadRace();
    // UnloadRace clears the description and the clock at once, while the menu scene follows within
    // the next frames.
    EXPECT_FALSE(RaceManager::RaceData);
    EXPECT_EQ(RaceManager::RaceTime, 0.0f);
    ASSERT_TRUE(s.RunUntil([&] { return s.rt.activeScene().buildIndex() == 0; }, 2));
}

TEST(RaceSession, ADemonstrationSceneRunsItsOwnRace) {
    SessionGuard guard;
    Runtime rt;
    rt.System<Assets>().RegisterTemplate("hullA", [](GameObject& root) { root.AddComponent<Boat>(); });
    Skerrow::Test::MakeSquare(rt);
    RaceManager& rm = rt.CreateObject("session").AddComponent<RaceManager>();
    // The scene fills demoRaceData itself and never calls SetGameType, so RaceData is still empty
    // when the routine starts and the demonstration roster is taken instead.
    for (const char* name : {"Demo A", "Demo B"}) {
        BoatData d;
        d.boatName = name;
        d.boatPrefab = "hullA";
        rm.demoRaceData->boats.push_back(d);
    }
    rm.demoRaceData->boatCount = 2;
    rm.StartRoutine(rm.SetupRace());
    // 240 frames are four seconds, enough for the three-second countdown.
    for (int i = 0; i < 60 * 4; ++i)
        rt.Frame(1.0f / 60.0f);
    // Compares pointers: the race runs on the component's own description, not on a copy.
    EXPECT_EQ(RaceManager::RaceData, rm.demoRaceData);
    EXPECT_TRUE(RaceManager::RaceStarted);
    EXPECT_NE(rt.Find("Demo B"), nullptr);
}

TEST(RaceSession, LoadGameWithAnUnknownLevelLoadsNothing) {
    Session s;
    RaceManager::SetGameType(GameType::Spectator);
    // Set directly, since SetLevel accepts only indices of the level table and could not produce
    // an unknown name.
    RaceManager::RaceData->level = "level_Atlantis";
    RaceManager::LoadGame();
    for (int i = 0; i < 10; ++i)
        s.Frame();
    // The failed load leaves the menu running, and the log names the scene that was asked for.
    EXPECT_EQ(s.rt.activeScene().buildIndex(), 0);
    EXPECT_TRUE(Log::Contains("cannot load scene 'level_Atlantis': it is not in the build list"));
}
