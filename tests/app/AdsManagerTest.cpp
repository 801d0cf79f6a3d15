// When the game shows its house advert: only when the player leaves a finished single-player race
// through the results' continue control, only with the setting on and without --no-ads, never
// headless; and the race unloads in that same frame whether or not a card is up.
#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <cstdlib>

#include "app/AdsManager.h"
#include "app/GameSettings.h"
#include "app/WindowedGame.h"
#include "platform/ads/AdService.h"
#include "platform/core/Log.h"
#include "platform/core/Prefs.h"
#include "platform/core/Runtime.h"
#include "platform/input/InputSystem.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/SceneManager.h"
#include "race/RaceManager.h"
#include "ui/RaceUI.h"

using namespace Skerrow;
using namespace Skerrow::App;

namespace {

struct Game {
    explicit Game(bool window) {
        if (window) {
            DeviceConfig c;
            c.offscreen = true;
            c.width = 320;
            c.height = 180;
            device = GraphicsDevice::Create(c);
            rt.System<RenderSystem>();
        }
        rt.System<SceneManager>().SetBuildList(
            {{"MainMenu", [](Scene&) {}}, {"level_Island", [](Scene&) {}}});
        rt.CreateObject("ads").AddComponent<AdsManager>();
        rt.Frame(1 / 60.0f);
    }
    ~Game() {
        rt.Quit();
        RaceManager::RaceData.reset();
    }
    /// What the results' continue control does, in a single-player race.
    void FinishMatch() {
        RaceManager::SetGameType(RaceManager::GameType::Singleplayer);
        rt.CreateObject("hud").AddComponent<UI::RaceUI>().FinishMatch();
    }
    bool CardUp() { return rt.System<AdService>().showing(); }
    std::unique_ptr<GraphicsDevice> device;
    Runtime rt;
};

class Ads : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", Testing::TempDir("ads-manager").c_str(), 1);
        AdsManager::disabledByCommandLine = false;
    }
    void TearDown() override {
        AdsManager::disabledByCommandLine = false;
        unsetenv("XDG_CONFIG_HOME");
    }
    static void StoreSetting(bool on) {
        Prefs prefs(Prefs::DefaultPath());
        GameSettings s = ReadGameSettings(prefs);
        s.ads = on;
        ASSERT_TRUE(SaveGameSettings(prefs, s));
    }
};

TEST_F(Ads, OnlyTheSettingWithAWindowAndWithoutNoAdsShowsTheCardAfterARace) {
    struct Case {
        const char* name;
        bool stored, setting, noAds, window, shown;
    };
    const Case cases[] = {
        {"nothing stored: off on desktop", false, false, false, true, false},
        {"turned on", true, true, false, true, true},
        {"turned off again", true, false, false, true, false},
        {"on, but --no-ads", true, true, true, true, false},
        {"on, headless", true, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored) StoreSetting(c.setting);
        AdsManager::disabledByCommandLine = c.noAds;
        Game game(c.window);
        game.FinishMatch();
        EXPECT_EQ(game.CardUp(), c.shown);
        EXPECT_FALSE(RaceManager::RaceData) << "the race was not released in the same frame";
        game.rt.Frame(1 / 60.0f);
        EXPECT_EQ(game.rt.activeScene().buildIndex(), 0) << "the menu did not load under the card";
        EXPECT_EQ(game.CardUp(), c.shown) << "the card went with the race scene";
    }
}

// Spectator and demonstration races end by unloading straight away, and the pause menu's quit
// does the same: none of them goes through the results' continue control, so none shows a card.
TEST_F(Ads, ARaceLeftAnyOtherWayShowsNoCard) {
    StoreSetting(true);
    Game game(true);
    RaceManager::SetGameType(RaceManager::GameType::Spectator);
    RaceManager::UnloadRace();
    game.rt.Frame(1 / 60.0f);
    EXPECT_FALSE(game.CardUp());
}

// Esc quits from the menu; over the card it only skips the card (after 3 s) and quits nothing.
TEST_F(Ads, EscOverTheCardInTheMenuSkipsItWithoutQuittingTheGame) {
    StoreSetting(true);
    int frame = 0, shownAt = -1, closedAt = -1;
    WindowedGameConfig c;
    c.width = 320;
    c.height = 180;
    c.frameTime = 0.1f;
    c.maxFrames = 200;
    c.onFrame = [&](Runtime& rt) {
        ++frame;
        rt.System<RenderSystem>().SetPaused(true); // nothing needs drawing: quicker on a small machine
        AdService& ads = rt.System<AdService>();
        if (shownAt < 0 && frame == 5 && ads.Show(AdsManager::kPlacement)) shownAt = frame;
        if (shownAt < 0) return;
        if (frame == shownAt + 10 || frame == shownAt + 40 || frame == shownAt + 50) {
            InputSystem::PushKey(Key::Escape, true);
            InputSystem::PushKey(Key::Escape, false);
        }
        if (closedAt < 0 && !ads.showing()) closedAt = frame;
    };
    EXPECT_EQ(RunWindowedGame(c), 0);
    ASSERT_GT(shownAt, 0);
    EXPECT_EQ(closedAt, shownAt + 41) << "the Esc at 1 s closed the card, or the one at 4 s did not";
    EXPECT_EQ(frame, shownAt + 51) << "the game quit on an Esc that went to the card, or not on the next";
}

TEST_F(Ads, TheGameIdentifierIsASettingWithTheDefaultForABadValue) {
    EXPECT_EQ(AdsManager::GameIdSetting(Prefs(Prefs::DefaultPath())), AdsManager::kDefaultGameId);
    struct Case {
        const char* stored;
        const char* used;
    };
    for (const Case& c : {Case{"4444444", "4444444"}, Case{"44444", AdsManager::kDefaultGameId},
                          Case{"44a4444", AdsManager::kDefaultGameId}}) {
        Prefs(Prefs::DefaultPath()).SetString(kAdsGameIdPref, c.stored);
        Log::Clear();
        Game game(true);
        EXPECT_EQ(game.rt.System<AdService>().gameId(), c.used) << c.stored;
        int warnings = 0;
        for (const Log::Entry& e : Log::Entries())
            warnings += e.level == Log::Level::Warning && e.text.find(kAdsGameIdPref) != std::string::npos;
        EXPECT_EQ(warnings, c.stored == std::string(c.used) ? 0 : 1) << c.stored;
    }
}

} // namespace
