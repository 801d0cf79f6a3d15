#pragma once
// RaceManager: the race description, whether it runs, its clock, the start notification, the lap
// limit and what happens when a boat finishes (the static part, which outlives scene loads), and
// the component that runs a race session in a level.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/scene/SceneManager.h"
#include "race/BoatData.h"
#include "race/RaceResults.h"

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
    /// Raised when the countdown to the start begins, with its length in seconds.
    static inline Event<float> countdownStarted;
    /// Raised once per race when every boat has finished, with the results in place order, just
    /// before the race ends (a spectator race unloads right after). Subscribers stay across races
    /// and scene loads: whoever adds a handler removes it.
    static inline Event<const RaceResults&> raceFinished;

    /// The standings now, in place order: for a race stopped early, and what raceFinished carries.
    /// Unfinished boats show the race time so far; without a description the results are empty.
    static RaceResults CurrentResults();

    /// RaceData->laps for a lap race, -1 without a description or for other race types.
    static int GetLapCount();
    /// A boat has completed its laps (player = roster position). In a single-player race the
    /// player's finish shows the match end on its display and puts the spectator camera on.
    /// Throws std::out_of_range for a game type outside the enumeration, and for an empty
    /// roster in a single-player race.
    static void BoatFinished(int player);
    /// Gives a boat that has just finished its final place: one behind every boat that crossed
    /// the line before it. Boats that finished in the same physics step are put in the order they
    /// crossed within it, whatever order the physics reported them in, so finished boats always
    /// hold the places 1, 2, 3 ... in crossing order. Nothing without a description.
    static void AssignFinishPlace(Skerrow::Boat& boat);

    // ---- the race session (the component in a level) -------------------------------------------

    /// The component created last (the level's, once a level is loaded; the menu has one too, for
    /// its hull list).
    static inline RaceManager* Instance = nullptr;
    /// The race a demonstration scene runs when no description exists: 4 boats, 3 laps, no roster.
    std::shared_ptr<Race> demoRaceData = std::make_shared<Race>();
    /// Roster position -> progress (laps begun + lap share), +infinity once finished.
    std::map<int, float> _boatTimes;
    /// Template addresses of the hulls to choose from.
    std::vector<std::string> boats;
    /// Templates of the player's display for pointer and gamepad play, and for touch play.
    std::string raceUiPrefab;
    std::string raceUiTouchPrefab;

    /// Seconds between the end of the intro and the start.
    static constexpr float kCountdown = 3.0f;
    /// Seconds the player has to finish once every computer boat has; then the player is ranked
    /// last as not finished (DidNotFinish), so a race always ends.
    static constexpr float kFinishGrace = 60.0f;
    /// Seconds left of that grace, negative while it does not run.
    float finishGraceLeft() const { return _graceLeft; }

    RaceManager();
    ~RaceManager() override;

    /// A fresh description for a game type: the player plus three computer boats, or four computer
    /// boats for a spectator race. The other types log "Not Implemented" and leave the roster
    /// empty. Throws std::out_of_range for a value outside the enumeration (nothing changes then).
    static void SetGameType(GameType gameType);
    /// The level's scene name from its index (std::out_of_range for an unknown level).
    static void SetLevel(int levelIndex);
    /// Hull `hull` of Instance's list for roster entry `player`; nothing without a description.
    static void SetHull(int player, int hull);
    /// Loads the level scene; the race is set up once it has loaded.
    static void LoadGame();
    /// Scene-loaded handler: runs SetupRace on Instance.
    static void Setup(Scene& scene, LoadSceneMode mode);
    /// Prepares the track, spawns the roster, makes the player's display, then starts the intro.
    Routine SetupRace();
    /// Releases the race and loads the menu (build index 0).
    static void UnloadRace();
    void Reset();

    /// The ranking step (after all per-frame updates, while the race runs).
    void LateUpdate() override;
    void Awake() override;
    void OnDestroy() override;

private:
    static void GenerateRandomBoats(int count, bool ai);
    Routine CreateBoats();
    Routine CreatePlayerUi(int player);
    static void SetupCamera(int player, bool remove);
    Routine BeginRace();
    static void EndRace();
    static void RemoveSetupListener();
    void ApplyFinishGrace(float dt);
    float _graceLeft = -1;
    static inline int resets_ = 0;
};

} // namespace Skerrow
