#pragma once
// AttractMode: the demonstration race. After a minute without input in the main menu (or at once
// with `--demo`) it starts a one-lap spectator race of four computer boats; any key, click, touch
// or controller button during it goes back to the menu. A manager, kept for the whole run; it
// does nothing without a renderer.
#include "platform/scene/Managers.h"

namespace Skerrow {
class Runtime;
}

namespace Skerrow::App {

class AttractMode : public Manager {
public:
    static constexpr const char* kTemplateAddress = "AttractMode";
    static constexpr float kIdleSeconds = 60.0f;
    static void RegisterTemplate(Runtime& rt);
    /// `--demo`: the demonstration starts as soon as the menu is up.
    static inline bool startAtOnce = false;

    void Update() override;
    bool running() const { return running_; }
    /// Seconds the menu has been up without input.
    float idleSeconds() const { return idle_; }

private:
    bool Input(Runtime& rt);
    bool StartDemo();
    float idle_ = 0;
    bool running_ = false;
    bool wasMenu_ = false;
    float startedAt_ = 0;
    float mouseX_ = -1, mouseY_ = -1;
};

} // namespace Skerrow::App
