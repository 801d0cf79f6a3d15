/*
 * Runs a race from the choice of game type to the return to scene 0. SetGameType creates the
 * shared RaceData, SetLevel and SetHull fill it in, and LoadGame requests the level and registers
 * Setup, which starts SetupRace on the level's session object. That routine spawns the boats,
 * prepares the view and starts BeginRace, whose countdown ends by setting RaceStarted. LateUpdate
 * then ranks the boats and keeps the clock until the race ends. RaceData can vanish while a
 * routine waits, so routines check it again after waiting.
 */
#include "race/RaceManager.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Camera.h"
#include "platform/scene/Assets.h"
#include "platform/scene/SceneServices.h"
#include "platform/vcam/TimelineDirector.h"
#include "race/Boat.h"
#include "race/ConstantData.h"
#include "race/RaceViews.h"
#include "race/WaypointGroup.h"

namespace Skerrow {

int RaceManager::GetLapCount() {
    if (RaceData && RaceData->type == RaceType::Race) return RaceData->laps;
    return -1;
}

RaceResults RaceManager::CurrentResults() {
    RaceResults r;
    if (!RaceData) return r;
    r.level = RaceData->level;
    r.laps = RaceData->laps;
    r.reversed = RaceData->reversed;
    r.simulatedSeconds = RaceTime;
    for (const BoatData& d : RaceData->boats) {
        BoatResult b;
        b.name = d.boatName;
        b.hull = d.boatPrefab;
        b.human = d.human;
        // A boat that never spawned is still listed, with its name, hull and the default result
        // values.
        if (const Skerrow::Boat* boat = d.Boat) {
            b.place = boat->Place;
            b.finished = boat->MatchComplete && !boat->DidNotFinish;
            b.dnf = boat->DidNotFinish;
            b.splitTimes = boat->SplitTimes;
            // A finisher's time is its last split: splits of 0.5, 41.2 and 80.9 give 80.9. Others,
            // including boats ranked as not finished, get the race clock so far.
            b.time = b.finished && !b.splitTimes.empty() ? b.splitTimes.back() : RaceTime;
        }
        r.boats.push_back(std::move(b));
    }
    SortAndComplete(r);
    return r;
}

// player is the roster index, from 0, not the number from 1 that Boat::Setup takes. The game type
// is checked first, so an unknown one throws whichever boat finished.
void RaceManager::BoatFinished(int player) {
    if (!RaceData) return;
    switch (RaceData->game) {
    case GameType::Singleplayer:
        break;
    case GameType::LocalMultiplayer:
    case GameType::Multiplayer:
    case GameType::Spectator:
    case GameType::Benchmark:
        return;
    default:
        throw std::out_of_range("game type " + std::to_string(static_cast<int32_t>(RaceData->game)) +
                                " is not a GameType");
    }
    if (player != 0) return; // only the human's finish changes what the player sees
    Skerrow::Boat* boat = RaceData->boats.at(0).Boat;
    // Both are absent headless and before the display or camera exist; then nothing is shown.
    if (boat && boat->RaceUi) boat->RaceUi->MatchEnd();
    if (SpectatorCamera* camera = SpectatorCamera::Instance()) camera->EnableSpectatorMode();
}

// Places a finisher by crossing order, not by the order in which crossings were found. If A was
// given place 1 and B, found later in the same step, crossed earlier, A moves to 2 and B gets 1.
void RaceManager::AssignFinishPlace(Skerrow::Boat& boat) {
    if (!RaceData) return;
    int ahead = 0;
    for (const BoatData& d : RaceData->boats) {
        Skerrow::Boat* other = d.Boat;
        if (!other || other == &boat || !other->MatchComplete) continue;
        if (Skerrow::Boat::CrossedBefore(other->finishCrossing, boat.finishCrossing))
            ++ahead;
        else
            ++other->Place; // found first in this step, but crossed after this boat
    }
    boat.Place = ahead + 1;
}

// ---- the race session ---------------------------------------------------------------------------

namespace {
// The level-loaded listener that LoadGame adds, owned by the runtime whose scene manager holds it,
// so it can never outlive that scene manager.
struct SetupListener : RuntimeSystem {
    explicit SetupListener(Runtime& rt) : scenes(rt.System<SceneManager>()) {}
    SceneManager& scenes;
    int token = 0;
    void Add(std::function<void(Scene&, LoadSceneMode)> fn) {
        // Replaces any earlier listener, so loading twice does not set the race up twice.
        Remove();
        token = scenes.sceneLoaded.Add(std::move(fn));
    }
    void Remove() {
        // Token 0 means nothing is registered, which makes repeated removal harmless.
        if (token) scenes.sceneLoaded.Remove(token);
        token = 0;
    }
};

std::out_of_range BadGameType(RaceManager::GameType g) {
    return std::out_of_range("game type " + std::to_string(static_cast<int32_t>(g)) + " is not a GameType");
}
} // namespace

RaceManager::RaceManager() {
    Instance = this;
}

RaceManager::~RaceManager() {
    // Clears the pointer only while it still names this object; a newer session that has taken
    // over stays in place.
    if (Instance == this) Instance = nullptr;
}

void RaceManager::Awake() {
    Instance = this;
}

void RaceManager::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void RaceManager::SetGameType(GameType gameType) {
    // Checked before RaceData is replaced, so an unknown type throws and leaves the current race
    // as it was.
    switch (gameType) {
    case GameType::Singleplayer:
    case GameType::LocalMultiplayer:
    case GameType::Multiplayer:
    case GameType::Spectator:
    case GameType::Benchmark:
        break;
    default:
        throw BadGameType(gameType);
    }
    RaceData = std::make_shared<Race>();
    RaceData->game = gameType;
    RaceData->type = RaceType::Race;
    RaceData->laps = 3;
    RaceData->boatCount = 4;
    switch (gameType) {
    case GameType::Singleplayer: {
        BoatData player;
        player.human = true; // the menu fills in the rest
        // The human goes in first and so holds roster index 0, which BoatFinished,
        // CreatePlayerUi(0) and SetupCamera(0) count on. Three computer boats follow to make up
        // the four.
        RaceData->boats.push_back(player);
        GenerateRandomBoats(RaceData->boatCount - 1, true);
        break;
    }
    case GameType::Spectator:
        GenerateRandomBoats(RaceData->boatCount, true);
        break;
    default:
        Log::Error("Not Implemented");
        break;
    }
}

// Appends to RaceData->boats, so RaceData must already exist. Names, colours and hulls are drawn
// independently and may repeat within a field.
void RaceManager::GenerateRandomBoats(int count, bool ai) {
    const std::vector<std::string> none;
    const std::vector<std::string>& hulls = Instance ? Instance->boats : none;
    if (hulls.empty()) Log::Error("RaceManager: no hull templates to build computer boats from");
    for (int i = 0; i < count; ++i) {
        BoatData d;
        // Adding i gives the boats of one call different seeds even when they are built within the
        // same second.
        Random::InitState(i + ConstantData::SeedNow());
        d.boatName = ConstantData::AiNames[static_cast<size_t>(Random::Range(0, 11))];
        d.livery.primaryColor = ConstantData::GetRandomPaletteColor();
        d.livery.trimColor = ConstantData::GetRandomPaletteColor();
        const int hull = Random::Range(0, static_cast<int>(hulls.size()));
        if (!hulls.empty()) d.boatPrefab = hulls[static_cast<size_t>(hull)];
        if (ai) d.human = false;
        RaceData->boats.push_back(d);
    }
}

void RaceManager::SetLevel(int levelIndex) {
    // Looked up before the race check, so a bad index throws even when there is no race.
    const std::string level = ConstantData::GetLevelName(levelIndex);
    if (!RaceData) {
        Log::Warning("RaceManager: no race to set the level of; choose a game type first");
        return;
    }
    RaceData->level = level;
}

void RaceManager::SetHull(int player, int hull) {
    if (!RaceData) return;
    if (!Instance) throw std::out_of_range("SetHull: there is no hull list");
    // Both indices go through at(), so a wrong player or hull throws instead of writing out of
    // bounds.
    RaceData->boats.at(static_cast<size_t>(player)).boatPrefab =
        Instance->boats.at(static_cast<size_t>(hull));
}

void RaceManager::LoadGame() {
    if (!RaceData) {
        Log::Error("RaceManager: no race to load; choose a game type first");
        return;
    }
    if (!SceneServices::LoadScene(RaceData->level, LoadSceneMode::Single)) return;
    // Added only once the load has been accepted, so a refused load leaves no new listener behind.
    // It relies on sceneLoaded being raised after LoadScene returns.
    Runtime::Current()->System<SetupListener>().Add(&RaceManager::Setup);
}

void RaceManager::RemoveSetupListener() {
    if (Runtime* rt = Runtime::Current())
        if (SetupListener* l = rt->FindSystem<SetupListener>()) l->Remove();
}

void RaceManager::Setup(Scene& scene, LoadSceneMode mode) {
    (void)scene;
    (void)mode;
    if (!Instance) {
        Log::Error("RaceManager: the loaded level has no race session");
        return;
    }
    // The routine belongs to the session object of the loaded level, which Instance names by now.
    Instance->StartRoutine(Instance->SetupRace());
}

Routine RaceManager::SetupRace() {
    // A level started without a race chosen beforehand runs the demonstration race.
    if (!RaceData) RaceData = demoRaceData;
    WaypointGroup* track = WaypointGroup::Instance();
    if (!track) {
        Log::Error("RaceManager: the level has no track");
        co_return;
    }
    track->Setup(RaceData->reversed);
    co_await CreateBoats();
    if (!RaceData) co_return; // unloaded meanwhile
    switch (RaceData->game) {
    case GameType::Singleplayer:
        co_await CreatePlayerUi(0);
        SetupCamera(0, false);
        break;
    case GameType::Spectator:
        if (SpectatorCamera* camera = SpectatorCamera::Instance()) camera->EnableSpectatorMode();
        break;
    case GameType::LocalMultiplayer:
    case GameType::Multiplayer:
    case GameType::Benchmark:
        break;
    default:
        throw BadGameType(RaceData->game);
    }
    // Started as a routine of its own, so SetupRace ends here without waiting for the intro or the
    // countdown.
    StartRoutine(BeginRace());
}

// Spawns the roster one boat at a time, in order, waiting for each. The roster index picks the
// grid slot and is the boat's key in _boatTimes.
Routine RaceManager::CreateBoats() {
    Runtime& rt = gameObject().runtime();
    WaypointGroup* track = WaypointGroup::Instance();
    const size_t count = RaceData->boats.size();
    for (size_t i = 0; i < count; ++i) {
        // Re-read after every wait: the description may have been replaced meanwhile.
        if (!RaceData || i >= RaceData->boats.size()) co_return;
        // Copied, because the roster entry may be gone by the time the spawn finishes and the name
        // is still needed for the log.
        const std::string prefab = RaceData->boats[i].boatPrefab;
        const Mat4& slot = track->StartingPositions.at(i); // the grid has four slots
        // Column 2 of the slot's matrix is its z axis, the way the boat should face.
        const Vec4 forward = slot.GetColumn(2);
        AsyncOp<GameObject*> op = rt.System<Assets>().InstantiateAsync(
            prefab, nullptr, slot.GetPosition(),
            Quat::LookRotation(Vec3{forward.x, forward.y, forward.z}, Vec3::Up()));
        GameObject* go = co_await op;
        if (!RaceData || i >= RaceData->boats.size()) co_return;
        // This reference is taken after the wait; one held across it could dangle if the roster
        // changed.
        BoatData& d = RaceData->boats[i];
        if (!go) {
            Log::Error("RaceManager: boat " + std::to_string(i) + " (" + d.boatName +
                       ") could not be spawned: " + op.Error());
            // The entry's Boat stays null; LateUpdate counts such a boat as done, so the race can
            // still end.
            continue;
        }
        go->SetName(d.boatName);
        Skerrow::Boat* boat = go->GetComponent<Skerrow::Boat>();
        if (!boat) {
            Log::Error("RaceManager: hull template '" + prefab + "' carries no Boat");
            continue;
        }
        d.SetController(go, boat);
        boat->Setup(static_cast<int>(i) + 1, d.human, d.livery);
        _boatTimes[static_cast<int>(i)] = 0;
    }
}

Routine RaceManager::CreatePlayerUi(int player) {
    // The touch layout once the device has shown a touchscreen; pointer and controller otherwise.
    const InputSystem* input = gameObject().runtime().FindSystem<InputSystem>();
    // The touch layout needs both a touchscreen and an authored touch prefab; without either, the
    // standard one is used.
    const bool touch = input && input->touchSupported() && !raceUiTouchPrefab.empty();
    const std::string& prefab = touch ? raceUiTouchPrefab : raceUiPrefab;
    if (prefab.empty()) co_return;
    GameObject* ui = co_await gameObject().runtime().System<Assets>().InstantiateAsync(prefab);
    if (!ui || !RaceData) co_return;
    RaceDisplay* display = ui->GetComponent<RaceDisplay>();
    if (!display) co_return; // the race runs on without a display
    Skerrow::Boat* boat = RaceData->boats.at(static_cast<size_t>(player)).Boat;
    // The boat may have failed to spawn; the display is set up all the same.
    if (boat) boat->RaceUi = display;
    display->Setup(player);
}

// Shows or hides a player's own layer on the main camera. The index counts from 0 and the layer
// names from 1, so player 0 uses "Player1".
void RaceManager::SetupCamera(int player, bool remove) {
    const std::string name = "Player" + std::to_string(player + 1);
    const int layer = Layers::NameToLayer(name);
    if (layer < 0) {
        Log::Error("RaceManager: there is no camera layer " + name);
        return;
    }
    Camera* main = SceneServices::MainCamera();
    if (!main) {
        Log::Warning("RaceManager: no main camera to show " + name + " on");
        return;
    }
    // A reference, so the change reaches the camera directly; the bits of other layers are kept.
    LayerMask& mask = main->cullingMask;
    if (remove)
        mask &= ~Layers::Bit(layer);
    else
        mask |= Layers::Bit(layer);
}

Routine RaceManager::BeginRace() {
    Runtime& rt = gameObject().runtime();
    if (GameObject* intro = rt.FindWithTag("introCameras")) {
        if (TimelineDirector* director = intro->GetComponent<TimelineDirector>()) {
            // Checks once per frame until the intro has played. With no tagged object or no
            // director, the countdown starts at once.
            while (director->playing())
                co_await NextFrame{};
            intro->SetActive(false);
        }
    }
    // Listeners get the same duration that the routine waits below, so a shown countdown ends with
    // the start.
    if (!countdownStarted.Empty()) countdownStarted.Raise(kCountdown);
    co_await WaitSeconds{kCountdown};
    // Set before the event is raised, so listeners already find the race running.
    RaceStarted = true;
    if (!raceStarted.Empty()) raceStarted.Raise(true);
    // Left in place, the listener would run Setup again on the next scene load.
    RemoveSetupListener();
}

void RaceManager::LateUpdate() {
    // A session that is no longer the current one must not rank boats or advance the shared clock.
    if (!RaceStarted || !RaceData || Instance != this) return;
    int remaining = RaceData->boatCount;
    const size_t n = RaceData->boats.size();
    for (size_t k = 0; k < n; ++k) {
        const Skerrow::Boat* b = RaceData->boats[k].Boat;
        if (!b) {
            // Never spawned: it cannot hold the race up.
            _boatTimes[static_cast<int>(k)] = std::numeric_limits<float>::infinity();
            remaining -= 1;
        } else if (b->MatchComplete) {
            // Infinity marks a boat as done, and the ranking below skips it.
            _boatTimes[static_cast<int>(k)] = std::numeric_limits<float>::infinity();
            remaining -= 1;
        } else {
            // Laps begun plus the share of the current one: lap count 2 at a quarter gives 2.25,
            // ahead of 1.9.
            _boatTimes[static_cast<int>(k)] = static_cast<float>(b->LapCount) + b->LapPercentage;
        }
    }
    if (remaining > 0) {
        ApplyFinishGrace(gameObject().runtime().deltaTime());
        if (_graceLeft == 0) remaining = 0; // the player was just ranked last
    }
    // Comparing this count later reveals a reset made by a listener or by EndRace, even if a new
    // RaceData exists by then.
    const int resetsBefore = resets_;
    if (remaining == 0 && RaceStarted) {
        // Raised before EndRace, which in a spectator race throws away the data the results are
        // built from.
        if (!raceFinished.Empty()) raceFinished.Raise(CurrentResults());
        EndRace();
    }
    // A spectator race unloads inside EndRace: nothing is left to rank, and the clock must stay at
    // the 0 the reset gave it.
    if (resets_ != resetsBefore || !RaceData) return;

    std::vector<std::pair<int, float>> order(_boatTimes.begin(), _boatTimes.end());
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    // Places are handed out from the back. With four boats at 1.2, infinity, 0.8 and 1.5, the
    // third gets place 4, the first 3 and the last 2, while the finished one keeps its place.
    int place = RaceData->boatCount;
    for (const auto& [k, progress] : order) {
        if (progress == std::numeric_limits<float>::infinity()) continue; // finished boats keep their place
        if (static_cast<size_t>(k) >= RaceData->boats.size()) continue;
        if (Skerrow::Boat* b = RaceData->boats[static_cast<size_t>(k)].Boat) b->Place = place;
        --place;
    }
    // Advanced last, so results raised in this frame carry the clock without this frame's time.
    RaceTime += gameObject().runtime().deltaTime();
}

// Every computer boat has finished and only humans race on: they get kFinishGrace seconds, then
// they are ranked last (in their race order) as not finished, and the race can end.
void RaceManager::ApplyFinishGrace(float dt) {
    bool humanRacing = false;
    for (const BoatData& d : RaceData->boats) {
        const Skerrow::Boat* b = d.Boat;
        if (!b || b->MatchComplete) continue;
        if (!d.human) {
            // A computer boat is still racing, so the countdown is off; -1 means not running.
            _graceLeft = -1;
            return;
        }
        humanRacing = true;
    }
    if (!humanRacing) return;
    if (_graceLeft < 0) _graceLeft = kFinishGrace;
    // Clamped because LateUpdate tests for exactly 0: with 0.010 s left and a step of 0.016 s, a
    // plain subtraction would go negative and read as not running.
    _graceLeft = std::max(0.0f, _graceLeft - dt);
    if (_graceLeft > 0) return;
    for (size_t k = 0; k < RaceData->boats.size(); ++k) {
        Skerrow::Boat* b = RaceData->boats[k].Boat;
        if (!b || b->MatchComplete) continue;
        // Both flags are set before BoatFinished, so whatever it triggers finds the boat's final
        // state.
        b->DidNotFinish = true;
        b->MatchComplete = true; // its place is the one the ranking gave it: behind every finisher
        // LateUpdate stored this boat's progress earlier in the frame; overwriting it keeps the
        // ranking from moving the boat again.
        _boatTimes[static_cast<int>(k)] = std::numeric_limits<float>::infinity();
        BoatFinished(static_cast<int>(k));
    }
}

void RaceManager::EndRace() {
    // Cleared first, which stops LateUpdate from the next frame on. A single-player race keeps its
    // RaceData, so places and times stay readable until UnloadRace.
    RaceStarted = false;
    if (!RaceData) return;
    switch (RaceData->game) {
    case GameType::Singleplayer:
        SetupCamera(0, true);
        break;
    case GameType::Spectator:
        UnloadRace();
        break;
    case GameType::LocalMultiplayer:
    case GameType::Multiplayer:
    case GameType::Benchmark:
        break;
    default:
        throw BadGameType(RaceData->game);
    }
}

void RaceManager::UnloadRace() {
    Runtime* rt = Runtime::Current();
    if (Instance && !Instance->raceUiPrefab.empty())
        rt->System<Assets>().ReleaseAsset(Instance->raceUiPrefab);
    if (Instance) {
        Instance->Reset();
    } else {
        // No session component (a tool or a test): the static state is reset all the same.
        RaceStarted = false;
        RaceData.reset();
        RaceTime = 0;
        raceStarted.RemoveAll();
        // Counted here as in Reset, so a LateUpdate in progress notices the unload on either path.
        ++resets_;
    }
    // A race left before its start must not be set up again in the menu.
    RemoveSetupListener();
    SceneServices::LoadScene(0, LoadSceneMode::Single);
}

void RaceManager::Reset() {
    RaceStarted = false;
    // RaceData is shared, so the roster is emptied first: another holder then sees no boats rather
    // than pointers into an unloaded level.
    if (RaceData) RaceData->boats.clear();
    RaceData.reset();
    RaceTime = 0;
    _boatTimes.clear();
    _graceLeft = -1;
    // Listeners of the old race are dropped so that the next start does not call them.
    raceStarted.RemoveAll();
    ++resets_;
}

} // namespace Skerrow
