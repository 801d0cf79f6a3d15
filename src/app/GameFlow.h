#pragma once
// GameFlow: the windowed game's loop from the persistent scene. Menu -> race -> results -> menu:
// it puts the menu screen on the menu scene whenever that is loaded, shows the pause menu in a
// race (Esc, the pause command, the controller's start button, or the window losing focus),
// stops drawing while the window is minimised or hidden (a race pauses then), keeps the settings
// applied, and shows on screen when the preferences could not be saved.
#include <optional>
#include <string>

#include "app/GamePause.h"
#include "app/GameSettings.h"
#include "platform/core/Object.h"
#include "platform/input/InputSystem.h"
#include "race/RaceManager.h"

namespace Skerrow {
class Prefs;
class GraphicsDevice;
} // namespace Skerrow

namespace Skerrow::App {

class MenuScreen;
class PauseMenu;
class SettingsPanel;

class GameFlow : public Component {
public:
    struct Config {
        std::optional<int> laps; // the menu opens with this lap count (not stored until changed)
        bool reverse = false;    // the menu opens with the reversed course
        std::optional<int> seed; // the races' random draws (default: from the clock)
        bool sizeFromCommandLine = false, fullscreenFromCommandLine = false;
    };
    GameFlow(Prefs& prefs, Config config);

    // ---- what the screens call ----
    /// Starts the race the menu describes (saves the choices first).
    void StartRace();
    void Pause(bool showMenu);
    void Resume();
    void RestartRace();
    void QuitToMenu();
    void QuitGame();
    void OpenSettings();
    void CloseSettings();
    /// Takes the settings, applies them and stores them (a failed write is reported).
    void ChangeSettings(const GameSettings& settings);
    /// A save of the preferences ended: ok, or reported on screen and in the log.
    void ReportSave(bool ok);

    bool paused() const { return pause_.paused(); }
    bool inRace() const;
    const GameSettings& settings() const { return settings_; }
    const Config& config() const { return config_; }
    Prefs& prefs() { return prefs_; }
    /// What the screens show at the bottom: the last failed save, empty when all is well.
    const std::string& status() const { return status_; }
    bool settingsOpen() const { return settingsPanel_ != nullptr; }
    MenuScreen* menuScreen() const { return menu_; }
    PauseMenu* pauseMenu() const { return pauseMenu_; }

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void OnWindowChange(WindowChange change);
    void ApplySettings();
    void ShowPauseMenu(bool show);

    Prefs& prefs_;
    Config config_;
    GamePause pause_;
    GameSettings settings_;
    std::string status_;
    MenuScreen* menu_ = nullptr;
    PauseMenu* pauseMenu_ = nullptr;
    SettingsPanel* settingsPanel_ = nullptr;
    int menuScene_ = -1, raceScene_ = -1;
    int windowToken_ = 0, pauseToken_ = 0;
    bool hidden_ = false, firstMenu_ = true;
    int savedFrameRate_ = -1;
    int restartSeed_ = 0;
    std::optional<RaceManager::Race> restartRace_; // the description the race started from
};

} // namespace Skerrow::App
