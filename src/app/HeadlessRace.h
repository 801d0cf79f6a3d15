#pragma once
// The headless spectator race: the race set up the way the main menu sets it up, the level loaded,
// the frame loop run on a simulated clock until the race has ended and the menu is back (or a
// limit is hit), with the results the race announces when it finishes.
#include <functional>
#include <string>

#include "app/ResultsReport.h"

namespace Skerrow {
class GameObject;
class Runtime;
} // namespace Skerrow

namespace Skerrow::App {

struct HeadlessRaceConfig {
    int laps = 1;
    bool reversed = false;
    int seed = 0;
    float frameTime = 1.0f / 60.0f; // simulated seconds per frame
    /// Stop after this many frames (-1: run until the race ends). Stopping here is not a failure.
    int maxFrames = -1;
    /// Simulated seconds after which an unfinished race counts as failed (<= 0: 60 + 600 per lap).
    float timeLimit = 0;
    /// Race seconds after the start by which some boat must have left its grid slot.
    float stuckAfter = 20;
    /// Called once per boat as soon as it has spawned (tests attach a course follower here).
    std::function<void(GameObject& boat, int rosterIndex)> onBoatSpawned;
    /// Called once with the fresh runtime, before the game is set up in it (tests add systems here).
    std::function<void(Runtime&)> onStart;
};

struct HeadlessRaceOutcome {
    bool finished = false;       // every boat finished and the race ended
    bool backToMenu = false;     // build index 0 was loaded again afterwards
    bool stoppedAtFrame = false; // maxFrames reached first
    std::string failure;         // why it failed, empty on success
    int frames = 0;
    RaceResults results;
};

HeadlessRaceOutcome RunHeadlessRace(const HeadlessRaceConfig& config);

/// Sets a spectator race up in `rt` as the menu would and starts loading the level: registers the
/// game's scenes and templates, creates the managers, loads the menu, describes the race and calls
/// RaceManager::LoadGame. The caller runs the frames (with or without rendering). False with the
/// reason in `error` when the race cannot be set up.
bool StartSpectatorRace(Runtime& rt, int laps, bool reversed, int seed, std::string* error);

} // namespace Skerrow::App
