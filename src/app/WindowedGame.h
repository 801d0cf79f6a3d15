#pragma once
// `skerrow` with no options: the game in a window. The main menu, then single-player races on the
// Island against three computer boats (or spectator races), back to the menu after each race; the
// results table also goes to stdout. Esc pauses a race (or quits from the menu); F11 switches
// between the window and fullscreen.
#include <functional>
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "ui/MenuChoices.h"

namespace Skerrow {
class Prefs;
class Runtime;
} // namespace Skerrow

namespace Skerrow::App {

// The stored choices and their keys are the menu's (ui/MenuChoices.h).
using UI::kBoatPrimaryColorPref;
using UI::kBoatTrimColorPref;
using UI::kBoatTypePref;
using UI::kPlayerNamePref;
using UI::kRaceLapsPref;
using UI::kRaceReversedPref;
using UI::RaceChoice;
using UI::ReadRaceChoice;

/// What the main menu does to start a single-player race, in a runtime whose menu scene is loaded:
/// game type, level, laps and direction, the player's name, hull and livery, then LoadGame.
/// `seed` seeds the race's own random draws. False with the reason when it cannot start.
bool StartSingleplayerRace(const RaceChoice& choice, int seed, std::string* error);

struct WindowedGameConfig {
    int width = 1280, height = 720; // window size, pixels
    bool fullscreen = false;
    std::optional<int> laps;          // overrides the stored lap count
    bool reverse = false;             // races reversed whatever is stored
    std::optional<int> seed;          // the race's random draws (default: from the clock)
    int maxFrames = -1;               // stop after this many frames (-1: until the player quits)
    bool sizeFromCommandLine = false; // the size wins over the stored window size
    /// Straight into a single-player race from the stored choices, without the menu (and into the
    /// next one after each race).
    bool skipMenu = false;
    /// > 0: every frame advances the game by this many seconds, as fast as it can (tests).
    float frameTime = 0;
    /// Called with the fresh runtime before the game is set up in it (tests add components here).
    std::function<void(Runtime&)> onStart;
    /// Called after every frame, before it is presented.
    std::function<void(Runtime&)> onFrame;
};

/// Opens the window and plays until the player quits (or maxFrames). 0 after a clean quit, 1 with
/// the reason on stderr when the window or the race cannot be set up.
int RunWindowedGame(const WindowedGameConfig& config);

/// From the command line: --size, --fullscreen, --laps, --reverse, --seed, --frames.
int RunWindowedGame(const Options& options);

} // namespace Skerrow::App
