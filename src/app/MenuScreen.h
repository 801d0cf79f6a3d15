#pragma once
// MenuScreen: the main menu's controls over the menu scene. Game type, level, laps, direction,
// hull, primary and trim colour (sliders over the palette, with a swatch), the player's name;
// Start, Settings and Quit. The selectors drive MainMenuHelper, which keeps the race description
// and the boat previews up to date; the choices are read from the preferences each time the menu
// scene is loaded and stored when a race starts or the game is left from the menu.
#include <optional>

#include "platform/core/Object.h"
#include "ui/ColorSelector.h"
#include "ui/EnumSelector.h"
#include "ui/MainMenuHelper.h"

namespace Skerrow {
class Button;
class InputField;
class Label;
class Scene;
} // namespace Skerrow

namespace Skerrow::App {

class GameFlow;

class MenuScreen : public Component {
public:
    explicit MenuScreen(GameFlow& flow) : flow_(flow) {}

    /// The menu scene has loaded: previews from it, choices from the preferences (the lap count and
    /// direction of the command line win on the first load), focus on Start.
    void Bind(Scene& menuScene, std::optional<int> laps, bool reverse);
    void SetShown(bool shown);
    bool shown() const;
    void Focus();

    UI::MainMenuHelper& helper() { return *helper_; }
    bool spectator() const { return gameType_.CurrentOption() == 1; }

    // The widgets, for tests that drive the menu as a player would.
    UI::EnumSelector gameType_, level_, laps_, reverse_, hull_;
    UI::ColorSelector primary_, trim_;
    Button* startButton = nullptr;
    GameObject* root() const { return root_; }
    InputField* nameField = nullptr;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    GameFlow& flow_;
    UI::MainMenuHelper* helper_ = nullptr;
    GameObject* root_ = nullptr;
    Label* status_ = nullptr;
};

} // namespace Skerrow::App
