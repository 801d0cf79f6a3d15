#pragma once
// SettingsPanel: the player's settings, from the menu or the pause menu. Speed unit, master
// volume, fullscreen, window size, quality level, the house advert after a race; each change is applied and
// stored at once. Back (or Esc) closes it.
#include "app/GameSettings.h"
#include "platform/core/Object.h"
#include "ui/EnumSelector.h"

namespace Skerrow {
class Button;
class Label;
class Slider;
} // namespace Skerrow

namespace Skerrow::App {

class GameFlow;

class SettingsPanel : public Component {
public:
    explicit SettingsPanel(GameFlow& flow) : flow_(flow) {}

    UI::EnumSelector speedUnit_, fullscreen_, windowSize_, quality_, ads_;
    Slider* volume = nullptr;
    Button* backButton = nullptr;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Changed();
    GameFlow& flow_;
    GameObject* root_ = nullptr;
    Label* volumeValue_ = nullptr;
    Label* status_ = nullptr;
    bool built_ = false;
};

} // namespace Skerrow::App
