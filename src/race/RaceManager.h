#pragma once
// RaceManager: the race description, whether it runs, its clock, the start notification, the lap
// limit and what happens when a boat finishes (the static part, which outlives scene loads), and
// the component that runs a race session in a level.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "race/BoatData.h"

namespace Skerrow {

class RaceManager : public Component {
public:
    enum class GameType : int32_t {
        Singleplayer = 0,
        LocalMultiplayer = 1,
        Multiplayer = 2,
        Spectator = 3,
        Benchmark = 4
    };
    /// Only Race has a lap limit.
    enum class RaceType : int32_t { Race = 0, PointToPoint = 1, TimeTrial = 2 };

    /// The description of one race.
    class Race {
    public:
        GameType game = GameType::Singleplayer;
        RaceType type = RaceType::Race;
        int boatCount = 4; // equals the roster size: places count down from it
        std::string level; // the level's scene, e.g. "level_Island"
        int laps = 3;
        bool reversed = false;
        std::vector<BoatData> boats; // roster order; 0 is the player in a single-player race
    };

    // ---- the static race state: lives for the whole run ----------------------------------------

    /// The countdown is over and the race runs.
    static inline bool RaceStarted = false;
    /// The current description; null until the menu sets a game type or the set-up falls back
    /// to the scene's demonstration race.
    static inline std::shared_ptr<Race> RaceData;
    /// Seconds since the start, advanced after every frame while RaceStarted.
    static inline float RaceTime = 0;
    /// Raised once per race, with true, when it starts.
    static inline Event<bool> raceStarted;

    /// RaceData->laps for a lap race, -1 without a description or for other race types.
    static int GetLapCount();
    /// A boat has completed its laps (player = roster position). In a single-player race the
    /// player's finish shows the match end on its display and puts the spectator camera on.
    /// Throws std::out_of_range for a game type outside the enumeration, and for an empty
    /// roster in a single-player race.
    static void BoatFinished(int player);

    // ---- the race session (the component in a level) -------------------------------------------
};

} // namespace Skerrow
