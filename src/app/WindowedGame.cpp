#include "app/WindowedGame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "app/AppSettings.h"
#include "app/GameContent.h"
#include "app/GameFlow.h"
#include "app/GameSettings.h"
#include "app/ResultsReport.h"
#include "app/Screenshot.h"
#include "boats/InputControls.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/Prefs.h"
#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Managers.h"
#include "platform/scene/SceneManager.h"
#include "race/Boat.h"
#include "race/ConstantData.h"
#include "race/RaceManager.h"
#include "scenery/IslandDressing.h"
#include "water/WaterSystemFeature.h"

namespace Skerrow::App {
namespace {

constexpr float kMaxFrameTime = 0.1f;  // a longer frame (a stall, a dragged window) counts as this
constexpr float kResultsLinger = 4.0f; // seconds a finished race without a display stays up

// The race state outlives scenes and runtimes; the game starts and leaves it clean.
void ClearRaceState() {
    RaceManager::RaceStarted = false;
    RaceManager::RaceData.reset();
    RaceManager::RaceTime = 0;
    RaceManager::raceStarted.RemoveAll();
}

/// Runs the races of the windowed game from the persistent scene: starts one whenever the menu is
/// up when told to skip the menu, dresses the level for drawing, keeps the listener on the camera (the
/// level's cameras move it), and prints the results once the race is over and the menu is back.
class WindowedSession : public Component {
public:
    WindowedSession(const WindowedGameConfig& config, Prefs& prefs) : config_(config), prefs_(prefs) {}

    int exitCode = 0;

    void Awake() override {
        finishedToken_ = RaceManager::raceFinished.Add([this](const RaceResults& r) {
            results_ = r;
            results_->seed = seed_;
            over_ = true;
            overAt_ = gameObject().runtime().time();
        });
    }
    void OnDestroy() override { RaceManager::raceFinished.Remove(finishedToken_); }

    void Update() override {
        Runtime& rt = gameObject().runtime();
        HandleKeys(rt);
        const auto& race = RaceManager::RaceData;
        if (!race) {
            if (rt.activeScene().buildIndex() == 0) {
                PrintResults();
                if (config_.skipMenu) StartRace(rt);
            }
            racing_ = nullptr;
            return;
        }
        if (race.get() != racing_) {
            // A race started from the menu, or restarted.
            racing_ = race.get();
            over_ = false;
            dressedScene_ = -1;
        }
        if (rt.activeScene().name() == race->level) Dress(rt);
        // The results stay on the display until the player continues; only a race shown without
        // a display (its template failed to load) goes on by itself, on game time, so a paused
        // race waits.
        const Skerrow::Boat* player = race->boats.empty() ? nullptr : race->boats[0].Boat;
        if (over_ && !(player && player->RaceUi) && rt.time() - overAt_ >= kResultsLinger)
            RaceManager::UnloadRace();
    }

    void LateUpdate() override {
        if (!AppSettings::MainCameraAlive()) return;
        Camera& main = *AppSettings::MainCamera;
        if (!main.gameObject().GetComponent<Audio::AudioListener>())
            main.gameObject().AddComponent<Audio::AudioListener>();
    }

private:
    void HandleKeys(Runtime& rt) {
        InputSystem& input = rt.System<InputSystem>();
        if (input.GetKeyDown(Key::F11))
            if (GraphicsDevice* device = GraphicsDevice::Current()) device->ToggleFullscreen();
    }

    void StartRace(Runtime& rt) {
        const int hulls = RaceManager::Instance ? static_cast<int>(RaceManager::Instance->boats.size()) : 0;
        RaceChoice choice = ReadRaceChoice(prefs_, hulls, ConstantData::PaletteSize());
        if (config_.laps) choice.laps = *config_.laps;
        if (config_.reverse) choice.reversed = true;
        seed_ = config_.seed ? *config_.seed : ConstantData::SeedNow();
        std::string error;
        over_ = false;
        dressedScene_ = -1;
        if (!StartSingleplayerRace(choice, seed_, &error)) {
            std::fprintf(stderr, "skerrow: %s\n", error.c_str());
            ClearRaceState();
            exitCode = 1;
            rt.RequestQuit();
            return;
        }
        Log::Info("Race: " + choice.name + ", " + std::to_string(choice.laps) +
                  (choice.laps == 1 ? " lap" : " laps") + (choice.reversed ? ", reversed" : ""));
    }

    void PrintResults() {
        if (!results_) return;
        std::fputs(FormatResultsTable(*results_).c_str(), stdout);
        std::fflush(stdout);
        results_.reset();
    }

    // What the level does not bring yet, once it and its boats are there.
    void Dress(Runtime& rt) {
        if (dressedScene_ == rt.activeScene().handle()) {
            IslandDressing::DressBoats(rt); // boats that spawned since
            return;
        }
        if (rt.FindObjectsOfType<Skerrow::Boat>().empty()) return;
        DressLevel(rt);
        dressedScene_ = rt.activeScene().handle();
    }

    const WindowedGameConfig& config_;
    Prefs& prefs_;
    int seed_ = 0;
    bool over_ = false;
    Event<const RaceResults&>::Token finishedToken_ = 0;
    float overAt_ = 0;
    std::optional<RaceResults> results_;
    int dressedScene_ = -1;
    const RaceManager::Race* racing_ = nullptr;
};

} // namespace

bool StartSingleplayerRace(const RaceChoice& choice, int seed, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    Runtime* rt = Runtime::Current();
    if (!rt || !RaceManager::Instance) return fail("the menu has no race session to start a race with");
    try {
        RaceManager::SetGameType(RaceManager::GameType::Singleplayer);
        RaceManager::SetLevel(0);
        RaceManager::Race& race = *RaceManager::RaceData;
        race.laps = choice.laps;
        race.reversed = choice.reversed;
        BoatData& player = race.boats.at(0);
        player.boatName = choice.name;
        RaceManager::SetHull(0, choice.hull);
        player.livery.primaryColor = ConstantData::GetPaletteColor(choice.primaryColor);
        player.livery.trimColor = ConstantData::GetPaletteColor(choice.trimColor);
    } catch (const std::out_of_range& e) {
        ClearRaceState();
        return fail(std::string("the race cannot be set up: ") + e.what());
    }
    // The roster draws reseed the generator from the clock; the race's own draws start from the seed.
    Random::InitState(seed);
    const std::string level = RaceManager::RaceData->level;
    if (rt->System<SceneManager>().GetBuildIndexByName(level) < 0) {
        ClearRaceState();
        return fail("the level '" + level + "' is not in the build list");
    }
    RaceManager::LoadGame();
    return true;
}

int RunWindowedGame(const WindowedGameConfig& config) {
    std::unique_ptr<GraphicsDevice> device;
    try {
        DeviceConfig c;
        c.title = "Skerrow";
        c.width = config.width;
        c.height = config.height;
        c.fullscreen = config.fullscreen;
        c.resizable = true;
        c.vsync = false;
        device = GraphicsDevice::Create(c);
    } catch (const DeviceError& e) {
        std::fprintf(stderr, "skerrow: %s\n", e.what());
        return 1;
    }
    const auto feature = InstallWaterFeature();
    ClearRaceState();

    int status = 0;
    {
        Runtime rt;
        rt.System<RenderSystem>();
        rt.System<InputSystem>().SetScreenSize(
            Vec2(static_cast<float>(device->width()), static_cast<float>(device->height())));
        if (config.onStart) config.onStart(rt);
        RegisterGameContent(rt);
        if (!rt.System<Managers>().CreateAll() || !rt.System<SceneManager>().LoadSceneNow(0)) {
            std::fprintf(stderr, "skerrow: the game could not be set up (application settings or menu)\n");
            status = 1;
        } else {
            GameObject& game = rt.CreateObject("[Windowed Game]", &rt.persistentScene());
            WindowedSession& session = game.AddComponent<WindowedSession>(config, rt.System<Prefs>());
            GameFlow::Config flow;
            flow.laps = config.laps;
            flow.reverse = config.reverse;
            flow.seed = config.seed;
            flow.sizeFromCommandLine = config.sizeFromCommandLine;
            flow.fullscreenFromCommandLine = config.fullscreen;
            game.AddComponent<GameFlow>(rt.System<Prefs>(), flow);
            // Screenshots read the screen after a frame: those frames are presented whole, here.
            const bool rendererPresents = !config.onFrame;
            if (rendererPresents) rt.System<RenderSystem>().SetPresenter([&device] { device->Present(); });
            FrameLimiter limiter;
            limiter.Wait(0);
            float dt = config.frameTime > 0 ? config.frameTime : 1.0f / 60.0f;
            for (int frame = 0; !rt.quitRequested() && (config.maxFrames < 0 || frame < config.maxFrames);
                 ++frame) {
                rt.Frame(dt);
                if (config.onFrame) config.onFrame(rt);
                if (!rendererPresents) device->Present();
                const float waited = limiter.Wait(config.frameTime > 0 ? -1 : rt.targetFrameRate());
                dt = config.frameTime > 0 ? config.frameTime : std::min(waited, kMaxFrameTime);
            }
            status = session.exitCode;
        }
        rt.Quit();
    }
    RenderPipeline::RemoveFeature(feature.get());
    ClearRaceState();
    return status;
}

int RunWindowedGame(const Options& o) {
    // A broken action asset stops the game with its message rather than leave a boat that cannot
    // be driven.
    try {
        InputControls controls;
    } catch (const InputAssetError& e) {
        std::fprintf(stderr, "skerrow: %s\n", e.what());
        return 1;
    }
    WindowedGameConfig c;
    c.width = o.width;
    c.height = o.height;
    c.sizeFromCommandLine = o.sizeSet;
    c.fullscreen = o.fullscreen;
    if (!o.sizeSet || !o.fullscreen) {
        // The window opens as the player left it.
        const GameSettings stored = ReadGameSettings(Prefs(Prefs::DefaultPath()), false);
        if (!o.sizeSet) {
            c.width = kWindowSizes.at(static_cast<size_t>(stored.windowSize)).width;
            c.height = kWindowSizes.at(static_cast<size_t>(stored.windowSize)).height;
        }
        c.fullscreen = c.fullscreen || stored.fullscreen;
    }
    if (o.lapsSet) c.laps = o.laps;
    c.reverse = o.reverse;
    if (o.seedSet) c.seed = o.seed;
    c.maxFrames = o.frames;
    return RunWindowedGame(c);
}

} // namespace Skerrow::App
