/*
 * Checks how stored race choices are read, then plays a whole short game offscreen from such
 * choices. The first test gives each row a preferences file of its own and compares both the
 * returned choice and the warnings. The second writes preferences into a temporary config
 * directory, and its frame hook then watches the race, presses a key and quits. The race data is
 * gone once the game returns, so the hook copies what it sees into a local record, and the
 * expectations run on that record afterwards.
 */
#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/AppSettings.h"
#include "app/WindowedGame.h"
#include "boats/HumanController.h"
#include "platform/core/Log.h"
#include "platform/core/Prefs.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Camera.h"
#include "platform/vcam/CameraBrain.h"
#include "race/Boat.h"
#include "race/ConstantData.h"
#include "race/RaceManager.h"

using namespace Skerrow;
using namespace Skerrow::App;
namespace fs = std::filesystem;

namespace {

using Testing::TempDir;

// Notes that the quit notification reached a component. The flag is static so that the test can
// read it after the game has returned, without holding on to the component.
class QuitWatcher : public Component {
public:
    static inline bool quit = false;
    void OnApplicationQuit() override { quit = true; }
};

} // namespace

// Stored values come from a hand-edited file or an older game with more hulls: every one that is
// out of range falls back to its default with a log line; the good ones are kept.
TEST(WindowedGame, StoredChoicesAreBroughtIntoRange) {
    // One row: what goes into the preferences, the choice expected back, and the text to look for
    // in the log.
    struct Case {
        const char* what;
        std::function<void(Prefs&)> store;
        RaceChoice expected;
        const char* logged; // part of the warning, or null for none
    };
    // The order is name, hull, primary colour, trim colour, laps, reversed. Most rows store one
    // bad value and expect exactly this set back.
    const RaceChoice defaults{"Player", 0, 7, 0, 3, false};
    const Case cases[] = {
        {"nothing stored", [](Prefs&) {}, defaults, nullptr},
        {"all good",
         [](Prefs& p) {
             // All six values differ from their defaults, so a fallback in any of them would show.
             p.SetString(kPlayerNamePref, "Marit");
             p.SetInt(kBoatTypePref, 1);
             p.SetInt(kBoatPrimaryColorPref, 31);
             p.SetInt(kBoatTrimColorPref, 5);
             p.SetInt(kRaceLapsPref, 9);
             p.SetInt(kRaceReversedPref, 1);
         },
         {"Marit", 1, 31, 5, 9, true},
         nullptr},
        {"hull past the list", [](Prefs& p) { p.SetInt(kBoatTypePref, 2); }, defaults, "BOAT_TYPE = 2"},
        {"negative colour", [](Prefs& p) { p.SetInt(kBoatPrimaryColorPref, -1); }, defaults,
         "BOAT_PRIMARY_COLOR = -1"},
        {"colour past the palette", [](Prefs& p) { p.SetInt(kBoatTrimColorPref, 32); }, defaults,
         "BOAT_TRIM_COLOR = 32"},
        {"lap count not offered", [](Prefs& p) { p.SetInt(kRaceLapsPref, 4); }, defaults, "RACE_LAPS = 4"},
        {"direction neither 0 nor 1", [](Prefs& p) { p.SetInt(kRaceReversedPref, 2); }, defaults,
         "RACE_REVERSED = 2"},
        {"blank name", [](Prefs& p) { p.SetString(kPlayerNamePref, "  \t "); }, defaults, "is blank"},
        {"control characters and a long name",
         [](Prefs& p) { p.SetString(kPlayerNamePref, " Ann\x1b[2J\nMarie-Th\xc3\xa9r\xc3\xa8se Long "); },
         {"Ann[2JMarie-Th\xc3\xa9r", 0, 7, 0, 3, false},
         nullptr},
    };
    const fs::path dir = TempDir("race-choice");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this a row could start with the values that an earlier row left in the file.
        fs::remove(dir / "prefs.json");
        Prefs prefs(dir / "prefs.json");
        c.store(prefs);
        // Cleared after storing, so that only lines logged by the read itself are searched.
        Log::Clear();
        // With 2 hulls and 32 colours, hull 1 and colour 31 are the last valid indices, and hull 2
        // and colour 32 the first refused.
        const RaceChoice got = ReadRaceChoice(prefs, 2, 32);
        // In the long-name row the outer space and the control characters go, and the rest is cut
        // to "Ann[2JMarie-Thér". That is 16 characters in 17 bytes, with no two-byte letter split.
        EXPECT_EQ(got.name, c.expected.name);
        EXPECT_EQ(got.hull, c.expected.hull);
        EXPECT_EQ(got.primaryColor, c.expected.primaryColor);
        EXPECT_EQ(got.trimColor, c.expected.trimColor);
        EXPECT_EQ(got.laps, c.expected.laps);
        EXPECT_EQ(got.reversed, c.expected.reversed);
        bool found = false;
        // The test of c.logged comes first because find must not be given a null pointer.
        for (const auto& e : Log::Entries())
            found |= c.logged && e.level == Log::Level::Warning && e.text.find(c.logged) != std::string::npos;
        EXPECT_EQ(found, c.logged != nullptr);
    }
    // A one-colour palette (the swatch failed to load) still gives colours inside it.
    Prefs empty(dir / "none.json");
    // The usual default colour 7 lies outside a palette of one, so index 0 is expected instead.
    EXPECT_EQ(ReadRaceChoice(empty, 1, 1).primaryColor, 0);
}

// The game on SDL's offscreen driver, tiny, straight into a race (no menu): a single-player race is
// set up from the stored choices with the player's boat under the keyboard, it opens with the
// fly-through, C switches to the race camera, which keeps that boat in view, and the application's
// quit ends the game after that frame.
TEST(WindowedGame, SetsUpTheRaceFollowsThePlayerAndQuitsOnEscape) {
    const fs::path config = TempDir("windowed-config");
    // This has to be set before DefaultPath is called below, so that the test writes its choices
    // where the game will read them.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    {
        // The block ends this Prefs object before the game starts.
        Prefs prefs(Prefs::DefaultPath());
        prefs.SetString(kPlayerNamePref, "Skipper");
        prefs.SetInt(kBoatTypePref, 7); // no such hull: the first one is raced
        prefs.SetInt(kBoatPrimaryColorPref, 21);
    }
    QuitWatcher::quit = false;

    // Filled in by the frame hook. A frame number of -1 means the event has not happened yet.
    struct Seen {
        int frames = 0, playerFrame = -1, escapeFrame = -1;
        std::string name;
        BoatLivery livery;
        int laps = 0;
        bool human = false, steeredByKeyboard = false, inView = false;
        std::string introShot, raceShot;
    } seen;
    WindowedGameConfig c;
    c.width = 96;
    c.height = 54;
    // No lap count is stored, which would mean 3 laps, so seeing 1 in the race shows that this
    // setting wins.
    c.laps = 1;
    c.seed = 3;
    c.maxFrames = 400; // a safety net: the test quits long before
    c.skipMenu = true;
    c.onStart = [](Runtime& rt) {
        rt.CreateObject("quit watcher", &rt.persistentScene()).AddComponent<QuitWatcher>();
    };
    c.onFrame = [&seen](Runtime&) {
        // Counted before the early return, so the total covers the frames before the boat exists
        // and can be compared with escapeFrame.
        ++seen.frames;
        const auto& race = RaceManager::RaceData;
        if (!race || race->boats.empty() || !race->boats[0].BoatObject) return;
        const BoatData& player = race->boats[0];
        // Taken once, on the first frame that has a boat object. The later steps are timed from
        // this frame.
        if (seen.playerFrame < 0) {
            seen.playerFrame = seen.frames;
            seen.name = player.boatName;
            seen.livery = player.livery;
            seen.laps = race->laps;
            seen.human = player.human;
            // The cast gives null for any other kind of controller, and the check on Boat guards
            // the call while there is none.
            seen.steeredByKeyboard = player.Boat && dynamic_cast<HumanController*>(player.Boat->controller());
        }
        // Gives the name of the active virtual camera, or "none" without a brain or an active
        // camera, so a failed check prints something readable.
        auto live = [] {
            const CameraBrain* brain = Camera::main()->gameObject().GetComponent<CameraBrain>();
            const VirtualCameraBase* cam = brain ? brain->ActiveVirtualCamera() : nullptr;
            return cam ? cam->gameObject().name() : std::string("none");
        };
        // The opening shot is read before the key goes down, so the press cannot affect it. The
        // key is released one frame later, and the new shot is read three frames after the press.
        if (seen.frames == seen.playerFrame + 1) {
            seen.introShot = live();
            InputSystem::PushKey(Key::C, true);
        }
        if (seen.frames == seen.playerFrame + 2) InputSystem::PushKey(Key::C, false);
        if (seen.frames == seen.playerFrame + 4) {
            seen.raceShot = live();
            const Vec3 v = Camera::main()->WorldToViewportPoint(player.BoatObject->transform().position());
            // A positive z means in front of the camera. The boat must be in the middle 60% of the
            // width but may be at any height in the picture.
            seen.inView = v.z > 0 && v.x > 0.2f && v.x < 0.8f && v.y > 0 && v.y < 1;
            // Called from inside the hook, so this frame should be the last one counted.
            AppSettings::Instance->ExitGame();
            seen.escapeFrame = seen.frames;
        }
    };
    Log::Clear();
    EXPECT_EQ(RunWindowedGame(c), 0);
    // Done before the assertions, because a failing ASSERT leaves the test at once and the
    // variable would stay set for later tests.
    unsetenv("XDG_CONFIG_HOME");

    ASSERT_GE(seen.playerFrame, 0) << "the player's boat never spawned";
    EXPECT_EQ(seen.name, "Skipper");
    EXPECT_EQ(seen.livery.primaryColor, ConstantData::GetPaletteColor(21));
    // No trim colour was stored, so this is the default, index 0.
    EXPECT_EQ(seen.livery.trimColor, ConstantData::GetPaletteColor(0));
    EXPECT_EQ(seen.laps, 1);
    EXPECT_TRUE(seen.human);
    EXPECT_TRUE(seen.steeredByKeyboard);
    // rfind with position 0 only matches at the start, so any name beginning with "Intro" passes.
    EXPECT_EQ(seen.introShot.rfind("Intro", 0), 0u) << seen.introShot;
    EXPECT_EQ(seen.raceShot, "RaceCamera");
    EXPECT_TRUE(seen.inView) << "the camera does not show the player's boat";
    EXPECT_TRUE(Log::Contains("Quitting"));
    EXPECT_EQ(seen.frames, seen.escapeFrame) << "the game did not stop after the frame that quit";
    EXPECT_TRUE(QuitWatcher::quit);
    EXPECT_FALSE(RaceManager::RaceData) << "the race state outlived the game";
}
