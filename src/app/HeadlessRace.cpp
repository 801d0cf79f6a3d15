#include "app/HeadlessRace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "app/GameContent.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "platform/scene/Managers.h"
#include "platform/scene/SceneManager.h"
#include "race/Boat.h"
#include "race/RaceManager.h"

namespace Skerrow::App {
namespace {

/// Watches the race from the persistent scene: keeps the results the race announces when it
/// finishes, and how far the boats have got from the grid (a race whose boats cannot drive is
/// stopped, not waited for).
class RaceWatcher : public Component {
public:
    std::optional<RaceResults> results;
    bool started = false;
    float maxMove = 0; // furthest any boat got from where it stood at the start, metres
    float raceTimeSeen = 0;
    std::vector<Vec3> startPositions;

    void Awake() override {
        token_ = RaceManager::raceFinished.Add([this](const RaceResults& r) { results = r; });
    }
    void OnDestroy() override { RaceManager::raceFinished.Remove(token_); }

    void Update() override {
        const auto& race = RaceManager::RaceData;
        if (!race || !RaceManager::RaceStarted) return;
        if (!started) {
            started = true;
            for (const BoatData& d : race->boats)
                startPositions.push_back(d.BoatObject ? d.BoatObject->transform().position() : Vec3{});
        }
        raceTimeSeen = RaceManager::RaceTime;
        for (size_t k = 0; k < race->boats.size() && k < startPositions.size(); ++k)
            if (const GameObject* boat = race->boats[k].BoatObject)
                maxMove = std::max(maxMove, (boat->transform().position() - startPositions[k]).Length());
    }

    /// Every boat of the finished race crossed the line.
    bool AllFinished() const {
        return results && !results->boats.empty() &&
               std::all_of(results->boats.begin(), results->boats.end(),
                           [](const BoatResult& b) { return b.finished; });
    }

private:
    Event<const RaceResults&>::Token token_ = 0;
};

// The race state outlives scenes and runtimes; a run starts and leaves it clean, also after a
// race that never ended.
void ClearRaceState() {
    RaceManager::RaceStarted = false;
    RaceManager::RaceData.reset();
    RaceManager::RaceTime = 0;
    RaceManager::raceStarted.RemoveAll();
}

} // namespace

bool StartSpectatorRace(Runtime& rt, int laps, bool reversed, int seed, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    ClearRaceState();
    RegisterGameContent(rt);
    if (!rt.System<Managers>().CreateAll()) return fail("the application settings could not be created");
    SceneManager& sm = rt.System<SceneManager>();
    if (!sm.LoadSceneNow(0)) return fail("the menu scene could not be loaded");

    // What the menu does for a spectator race.
    RaceManager::SetGameType(RaceManager::GameType::Spectator);
    RaceManager::SetLevel(0);
    RaceManager::RaceData->laps = laps;
    RaceManager::RaceData->reversed = reversed;
    // The roster draws reseed the generator from the clock; the race's own draws start from the seed.
    Random::InitState(seed);
    const std::string level = RaceManager::RaceData->level;
    if (sm.GetBuildIndexByName(level) < 0) return fail("the level '" + level + "' is not in the build list");
    RaceManager::LoadGame();
    return true;
}

HeadlessRaceOutcome RunHeadlessRace(const HeadlessRaceConfig& cfg) {
    HeadlessRaceOutcome out;
    out.results.laps = cfg.laps;
    out.results.reversed = cfg.reversed;
    out.results.seed = cfg.seed;
    Runtime rt;
    rt.System<Audio::AudioSystem>().SetSilent(); // nobody listens; the sources still keep time
    rt.SetUnseen(true);                          // nor watches: no camera work, no trails
    if (cfg.onStart) cfg.onStart(rt);
    // In the persistent scene before the race is set up, so it sees the first frame of the race.
    RaceWatcher& watcher =
        rt.CreateObject("[Race Watcher]", &rt.persistentScene()).AddComponent<RaceWatcher>();
    if (!StartSpectatorRace(rt, cfg.laps, cfg.reversed, cfg.seed, &out.failure)) {
        ClearRaceState();
        return out;
    }
    out.results.level = RaceManager::RaceData->level;

    const float limit = cfg.timeLimit > 0 ? cfg.timeLimit : 60.0f + 600.0f * static_cast<float>(cfg.laps);
    std::vector<bool> announced;
    for (;;) {
        if (cfg.maxFrames >= 0 && out.frames >= cfg.maxFrames) {
            out.stoppedAtFrame = true;
            break;
        }
        rt.Frame(cfg.frameTime);
        ++out.frames;

        if (const auto& race = RaceManager::RaceData) {
            announced.resize(race->boats.size(), false);
            for (size_t k = 0; k < race->boats.size(); ++k)
                if (!announced[k] && race->boats[k].BoatObject) {
                    announced[k] = true;
                    if (cfg.onBoatSpawned) cfg.onBoatSpawned(*race->boats[k].BoatObject, static_cast<int>(k));
                }
        }
        if (watcher.started && !RaceManager::RaceData) {
            out.finished = watcher.AllFinished();
            if (rt.activeScene().buildIndex() == 0) {
                out.backToMenu = true;
                break;
            }
        }
        if (watcher.started && RaceManager::RaceStarted && watcher.raceTimeSeen >= cfg.stuckAfter &&
            watcher.maxMove < 2.0f) {
            char msg[200];
            std::snprintf(msg, sizeof msg,
                          "no boat has left the start grid %.0f s after the start: the boats cannot drive",
                          cfg.stuckAfter);
            out.failure = msg;
            break;
        }
        if (rt.time() > limit) {
            char msg[160];
            std::snprintf(msg, sizeof msg, "the race did not finish within %.0f simulated seconds", limit);
            out.failure = msg;
            break;
        }
        if (rt.quitRequested()) {
            out.failure = "the game quit during the race";
            break;
        }
    }
    if (out.failure.empty() && !out.stoppedAtFrame && !out.finished)
        out.failure = "the race ended unfinished";
    if (out.failure.empty() && out.finished && !out.backToMenu) out.failure = "the menu did not come back";

    // A race stopped before its end reports the standings it had reached.
    if (watcher.results)
        out.results.boats = watcher.results->boats;
    else if (watcher.started && RaceManager::RaceData)
        out.results.boats = RaceManager::CurrentResults().boats;
    out.results.simulatedSeconds = rt.time();
    rt.Quit();
    ClearRaceState();
    return out;
}

} // namespace Skerrow::App
