/*
 * Runs the game between the main menu, a race, the pause and the settings panel. Update works out
 * from the active scene and RaceData which screen belongs on display and what Esc does, and the
 * screens call back into the methods here. StartRace keeps a copy of the race and its seed, from
 * which RestartRace begins again. Settings are held here, applied to the window and the sound, and
 * saved through the preferences; window events pause a race and slow the program while nothing can
 * be seen.
 */
#include "app/GameFlow.h"

#include "app/AppSettings.h"
#include "app/MenuScreen.h"
#include "app/PauseMenu.h"
#include "app/SettingsPanel.h"
#include "boats/HumanController.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/Prefs.h"
#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Ui.h"
#include "race/ConstantData.h"
#include "ui/RaceHints.h"

namespace Skerrow::App {
namespace {
constexpr int kHiddenFrameRate = 10; // frames per second while nothing is drawn: events still come
} // namespace

GameFlow::GameFlow(Prefs& prefs, Config config) : prefs_(prefs), config_(config) {}

void GameFlow::Awake() {
    Runtime& rt = gameObject().runtime();
    // Read before ApplySettings below, which works from settings_.
    settings_ = ReadGameSettings(prefs_);
    windowToken_ = rt.System<InputSystem>().windowChange.Add([this](WindowChange c) { OnWindowChange(c); });
    pauseToken_ = HumanController::pauseRequested.Add([this] {
        if (!inRace()) return;
        if (paused())
            Resume();
        else
            Pause(true);
    });
    ApplySettings();
    // The screens live with this object; each shows only where it belongs.
    menu_ = &gameObject().AddComponent<MenuScreen>(*this);
    pauseMenu_ = &gameObject().AddComponent<PauseMenu>(*this);
    // This pause always brings up the pause menu or the settings over it.
    UI::RaceHints::pauseScreenShown = [this] { return paused(); };
}

// The handlers set in Awake capture this object, so each must be taken back. The runtime and its
// input system may already be gone, hence the two tests; the static hooks need neither.
void GameFlow::OnDestroy() {
    if (Runtime* rt = Runtime::Current())
        if (InputSystem* input = rt->FindSystem<InputSystem>()) input->windowChange.Remove(windowToken_);
    HumanController::pauseRequested.Remove(pauseToken_);
    UI::RaceHints::pauseScreenShown = nullptr;
}

bool GameFlow::inRace() const {
    Runtime& rt = gameObject().runtime();
    // False while a race is still loading: RaceData is set by then, but the menu's scene is still
    // the active one.
    return RaceManager::RaceData && rt.activeScene().name() == RaceManager::RaceData->level;
}

void GameFlow::Update() {
    Runtime& rt = gameObject().runtime();
    InputSystem& input = rt.System<InputSystem>();
    const bool menuUp = !RaceManager::RaceData && rt.activeScene().buildIndex() == 0;
    // Each load of the menu scene has a new handle, so the menu is bound once per load. The laps
    // and direction from the command line go to the first binding only; later visits start without
    // them.
    if (menuUp && menuScene_ != rt.activeScene().handle()) {
        menuScene_ = rt.activeScene().handle();
        menu_->Bind(rt.activeScene(), firstMenu_ ? config_.laps : std::nullopt,
                    firstMenu_ && config_.reverse);
        firstMenu_ = false;
    }
    menu_->SetShown(menuUp && !settingsPanel_);
    if (!inRace() && paused()) Resume(); // a race left some other way
    pauseMenu_->SetShown(inRace() && paused() && !settingsPanel_);

    // Held while a card covers everything: the Esc that skips it must not also quit the game.
    if (input.GetKeyDown(Key::Escape) && !UiSystem::Current().inputHeld()) {
        // The order decides what one press does: with the settings open over a paused race, it
        // closes the panel and the race stays paused.
        if (settingsPanel_)
            CloseSettings();
        else if (inRace())
            paused() ? Resume() : Pause(true);
        else if (menuUp && !dynamic_cast<InputField*>(UiSystem::Current().focused()))
            QuitGame(); // Esc while typing a name only ends the typing
    }
}

// Set every frame, so a new volume or a new main camera needs no other call. A setting of 80 gives
// 0.8.
void GameFlow::LateUpdate() {
    if (!AppSettings::MainCameraAlive()) return;
    if (auto* listener = AppSettings::MainCamera->gameObject().GetComponent<Audio::AudioListener>())
        listener->volume = static_cast<float>(settings_.volume) / 100.0f;
}

void GameFlow::StartRace() {
    UI::MainMenuHelper& helper = menu_->helper();
    ReportSave(helper.SaveBoatPrefs());
    try {
        if (menu_->spectator())
            helper.SetupSpectatorGame();
        else
            helper.SetupSingleplayerGame();
    } catch (const std::out_of_range& e) {
        Log::Error(std::string("the race cannot be set up: ") + e.what());
        // Update takes an empty RaceData to mean the menu, so a half-made race must not stay
        // behind.
        RaceManager::RaceData.reset();
        return;
    }
    if (!RaceManager::RaceData) return;
    // The roster draws reseed the generator from the clock; the race's own draws start here.
    restartSeed_ = config_.seed ? *config_.seed : ConstantData::SeedNow();
    Random::InitState(restartSeed_);
    // Copied before the race starts, so that nothing the race changes in RaceData reaches the
    // copy.
    restartRace_ = *RaceManager::RaceData;
    const RaceManager::Race& r = *RaceManager::RaceData;
    Log::Info("Race: " + (r.boats.empty() ? std::string() : r.boats[0].boatName) + ", " +
              std::to_string(r.laps) + (r.laps == 1 ? " lap" : " laps") + (r.reversed ? ", reversed" : ""));
    helper.StartRace();
}

// `showMenu` only decides whether the pause menu takes the focus; Update shows the menu whenever a
// race is paused.
void GameFlow::Pause(bool showMenu) {
    pause_.Pause(gameObject().runtime());
    if (showMenu) pauseMenu_->Focus();
}

// Also called when nothing is paused, as by QuitGame from the menu, so pause_.Resume has to allow
// for that.
void GameFlow::Resume() {
    if (settingsPanel_) CloseSettings();
    pause_.Resume(gameObject().runtime());
}

void GameFlow::RestartRace() {
    if (!restartRace_ || !inRace()) return;
    Resume();
    // The level is loaded afresh from the description the race started from.
    RaceManager::RaceStarted = false;
    RaceManager::RaceTime = 0;
    RaceManager::raceStarted.RemoveAll();
    // A fresh copy each time keeps restartRace_ unchanged for the next restart. The generator is
    // seeded again before the load, so the race's draws start from the same state as the first
    // time.
    RaceManager::RaceData = std::make_shared<RaceManager::Race>(*restartRace_);
    Random::InitState(restartSeed_);
    RaceManager::LoadGame();
}

void GameFlow::QuitToMenu() {
    Resume();
    if (RaceManager::RaceData) RaceManager::UnloadRace();
}

void GameFlow::QuitGame() {
    Resume();
    // Leaving from the menu keeps what was chosen there.
    if (menu_ && menu_->shown()) ReportSave(menu_->helper().SaveBoatPrefs());
    if (AppSettings::Instance)
        AppSettings::Instance->ExitGame();
    else
        gameObject().runtime().RequestQuit();
}

void GameFlow::OpenSettings() {
    if (settingsPanel_) return;
    settingsPanel_ = &gameObject().AddComponent<SettingsPanel>(*this);
}

void GameFlow::CloseSettings() {
    if (!settingsPanel_) return;
    gameObject().runtime().Destroy(*settingsPanel_);
    // Update and OpenSettings take a non-null pointer to mean the panel is open, so it is cleared
    // along with the request to destroy.
    settingsPanel_ = nullptr;
    // Back where the panel was opened from.
    if (inRace())
        pauseMenu_->Focus();
    else
        menu_->Focus();
}

void GameFlow::ChangeSettings(const GameSettings& s) {
    // The flags are cleared before ApplySettings, which would otherwise skip the size or
    // fullscreen choice. After a start with --size, changing any setting, even the volume, moves
    // the window to the stored size.
    settings_ = s;
    // The player's choice now wins over the command line's.
    config_.sizeFromCommandLine = config_.fullscreenFromCommandLine = false;
    ApplySettings();
    ReportSave(SaveGameSettings(prefs_, settings_));
}

void GameFlow::ReportSave(bool ok) {
    if (ok) {
        status_.clear();
        return;
    }
    // The store has logged the reason; the player sees that the choices will not be kept.
    status_ = "Could not save your choices to " + prefs_.path().string() + " (they are kept until you quit)";
    Log::Warning("the game goes on with unsaved preferences");
}

void GameFlow::ApplySettings() {
    // The cast relies on the stored unit numbers matching the order of SpeedFormat.
    if (AppSettings::Instance)
        AppSettings::Instance->speedFormat = static_cast<AppSettings::SpeedFormat>(settings_.speedUnit);
    GraphicsDevice* device = GraphicsDevice::Current();
    if (!device || device->offscreen()) return;
    if (!config_.fullscreenFromCommandLine && device->fullscreen() != settings_.fullscreen)
        device->SetFullscreen(settings_.fullscreen);
    // Comes after the fullscreen switch because the size applies only to a window. The index must
    // lie within kWindowSizes, or at() throws.
    if (!device->fullscreen() && !config_.sizeFromCommandLine) {
        const WindowSize w = kWindowSizes.at(static_cast<size_t>(settings_.windowSize));
        if (device->width() != w.width || device->height() != w.height) device->Resize(w.width, w.height);
    }
}

void GameFlow::OnWindowChange(WindowChange change) {
    Runtime& rt = gameObject().runtime();
    InputSystem& input = rt.System<InputSystem>();
    switch (change) {
    case WindowChange::Minimized:
    case WindowChange::Hidden:
        // Minimized and Hidden can both arrive. Without this test the second would save the
        // reduced rate: 60 is saved, 10 is set, then 10 is saved, and the game would stay at 10
        // once shown.
        if (!hidden_) {
            hidden_ = true;
            savedFrameRate_ = rt.targetFrameRate();
            rt.SetTargetFrameRate(kHiddenFrameRate);
            if (RenderSystem* r = rt.FindSystem<RenderSystem>()) r->SetPaused(true);
        }
        if (inRace() && !paused()) Pause(true);
        break;
    case WindowChange::Restored:
    case WindowChange::Shown:
        // One of these events need not make the window visible, as when it was both minimized and
        // hidden, so the input system is asked. A race paused meanwhile stays paused until the
        // player resumes it.
        if (hidden_ && input.windowVisible()) {
            hidden_ = false;
            rt.SetTargetFrameRate(savedFrameRate_);
            if (RenderSystem* r = rt.FindSystem<RenderSystem>()) r->SetPaused(false);
        }
        break;
    case WindowChange::FocusLost:
        if (inRace() && !paused()) Pause(true);
        break;
    case WindowChange::FocusGained:
        break;
    }
}

} // namespace Skerrow::App
