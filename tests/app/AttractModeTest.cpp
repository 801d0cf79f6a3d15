// The demonstration race in the windowed game (offscreen, 320 x 180): a minute without input in the
// menu loads the demonstration scene, whose DemoRun sets up the race that scene describes; a key
// press brings the menu back.
#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <cstdlib>
#include <set>

#include "app/AttractMode.h"
#include "app/WindowedGame.h"
#include "platform/core/Runtime.h"
#include "platform/input/InputSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Managers.h"
#include "race/Boat.h"
#include "race/RaceManager.h"

using namespace Skerrow;
using namespace Skerrow::App;

TEST(AttractMode, AnIdleMenuStartsTheDemonstrationSceneAndAKeyReturnsToTheMenu) {
    setenv("XDG_CONFIG_HOME", Testing::TempDir("attract").c_str(), 1);
    constexpr float kFrame = 0.05f;
    struct Seen {
        float idleAtStart = -1;      // menu seconds when the demonstration scene came up
        bool setByDemoRun = false;   // the race is the scene's own, not a menu choice
        int boats = 0, laps = 0;     // once spawned
        std::set<std::string> names; // four different crews
        bool racing = false;         // the countdown ended with the boats under way
        bool menuBack = false;
    } seen;
    int frame = 0, pressedAt = -1;
    float idle = 0;
    WindowedGameConfig c;
    c.width = 320;
    c.height = 180;
    c.seed = 3;
    c.frameTime = kFrame;
    c.maxFrames = 3000; // a safety net
    c.onFrame = [&](Runtime& rt) {
        ++frame;
        AttractMode* attract = rt.System<Managers>().Get<AttractMode>();
        if (!attract) return;
        const bool inDemo = rt.activeScene().name() == AttractMode::kDemoScene;
        // Nothing needs drawing while the menu waits: the test keeps quick on a small machine.
        rt.System<RenderSystem>().SetPaused(!inDemo);
        if (!inDemo && seen.idleAtStart < 0) idle = attract->idleSeconds();
        if (inDemo && seen.idleAtStart < 0) seen.idleAtStart = idle;
        const auto& race = RaceManager::RaceData;
        if (inDemo && race && RaceManager::Instance && !seen.boats) {
            seen.setByDemoRun = race == RaceManager::Instance->demoRaceData;
            seen.laps = race->laps;
            int spawned = 0;
            for (const BoatData& d : race->boats)
                spawned += d.Boat != nullptr;
            if (spawned == 4) {
                seen.boats = spawned;
                for (const BoatData& d : race->boats)
                    seen.names.insert(d.boatName);
            }
        }
        if (inDemo && RaceManager::RaceStarted && RaceManager::RaceTime > 1 && pressedAt < 0) {
            seen.racing = true;
            pressedAt = frame;
            InputSystem::PushKey(Key::Space, true);
            InputSystem::PushKey(Key::Space, false);
        }
        if (pressedAt > 0 && frame > pressedAt + 2 && !RaceManager::RaceData &&
            rt.activeScene().buildIndex() == 0) {
            seen.menuBack = true;
            rt.RequestQuit();
        }
    };
    EXPECT_EQ(RunWindowedGame(c), 0);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_GE(seen.idleAtStart, AttractMode::kIdleSeconds - kFrame);
    EXPECT_LT(seen.idleAtStart, AttractMode::kIdleSeconds + 1);
    EXPECT_TRUE(seen.setByDemoRun) << "the race was not the one the demonstration scene describes";
    EXPECT_EQ(seen.laps, 1);
    EXPECT_EQ(seen.boats, 4);
    EXPECT_EQ(seen.names.size(), 4u);
    EXPECT_TRUE(seen.racing);
    EXPECT_TRUE(seen.menuBack) << "a key in the demonstration did not bring the menu back";
}
