#pragma once
// PauseMenu: shown over a paused race. Resume, Restart race, Settings, Quit to menu, Quit game.
#include "platform/core/Object.h"

namespace Skerrow {
class Button;
class Label;
} // namespace Skerrow

namespace Skerrow::App {

class GameFlow;

class PauseMenu : public Component {
public:
    explicit PauseMenu(GameFlow& flow) : flow_(flow) {}
    void SetShown(bool shown);
    bool shown() const;
    /// Focus on Resume (when shown).
    void Focus();

    GameObject* root() const { return root_; }
    Button* resumeButton = nullptr;
    Button* restartButton = nullptr;
    Button* settingsButton = nullptr;
    Button* menuButton = nullptr;
    Button* quitButton = nullptr;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    GameFlow& flow_;
    GameObject* root_ = nullptr;
    Label* status_ = nullptr;
    bool focusPending_ = false;
};

} // namespace Skerrow::App
