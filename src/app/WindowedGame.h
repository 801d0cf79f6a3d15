#pragma once
// `skerrow` with no options: the game in a window. Single-player races on the Island against three
// computer boats, one after another, set up from the player's stored choices the way the main menu
// sets a race up. After each race the results table goes to stdout and the next race starts.
// Esc or closing the window quits; F11 switches between the window and fullscreen.
#include <functional>
#include <optional>
#include <string>

#include "app/CommandLine.h"

namespace Skerrow {
class Prefs;
class Runtime;
} // namespace Skerrow

namespace Skerrow::App {

/// Preference keys. The first four are the main menu's boat choices; the last two hold the
/// race choices the menu would otherwise offer (a lap count of 1, 3, 6 or 9, and 1 for reversed).
inline constexpr const char* kPlayerNamePref = "PLAYER_NAME";
inline constexpr const char* kBoatTypePref = "BOAT_TYPE";
inline constexpr const char* kBoatPrimaryColorPref = "BOAT_PRIMARY_COLOR";
inline constexpr const char* kBoatTrimColorPref = "BOAT_TRIM_COLOR";
inline constexpr const char* kRaceLapsPref = "RACE_LAPS";
inline constexpr const char* kRaceReversedPref = "RACE_REVERSED";

/// What the player races with: a name, a hull index, two palette indexes, laps and direction.
struct RaceChoice {
    std::string name = "Player";
    int hull = 0;
    int primaryColor = 7; // red
    int trimColor = 0;    // white
    int laps = 3;
    bool reversed = false;
};

/// The stored choices, each brought into range: a hull or palette index outside the list, a lap
/// count the menu does not offer, a direction other than 0 or 1, or a blank name gives the default
/// (and a log line saying so). Names lose control characters and are cut to 16 characters.
RaceChoice ReadRaceChoice(const Prefs& prefs, int hullCount, int paletteSize);

/// What the main menu does to start a single-player race, in a runtime whose menu scene is loaded:
/// game type, level, laps and direction, the player's name, hull and livery, then LoadGame.
/// `seed` seeds the race's own random draws. False with the reason when it cannot start.
bool StartSingleplayerRace(const RaceChoice& choice, int seed, std::string* error);

struct WindowedGameConfig {
    int width = 1280, height = 720; // window size, pixels
    bool fullscreen = false;
    std::optional<int> laps; // overrides the stored lap count
    bool reverse = false;    // races reversed whatever is stored
    std::optional<int> seed; // the race's random draws (default: from the clock)
    int maxFrames = -1;      // stop after this many frames (-1: until the player quits)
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
