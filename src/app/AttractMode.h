#pragma once
// AttractMode: the demonstration race. After a minute without input in the main menu (or at once
// with `--demo`) it loads the demonstration scene, the Island whose DemoRun sets up the race the
// scene describes: one lap, four computer boats under the spectator camera. Any key, click, touch
// or controller button during it goes back to the menu, as does the race's end. A manager, kept
// for the whole run; it does nothing without a renderer.
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Managers.h"
#include "race/RaceManager.h"

namespace Skerrow {
class Runtime;
}

namespace Skerrow::App {

class AttractMode : public Manager {
public:
    static constexpr const char* kTemplateAddress = "AttractMode";
    /// The demonstration scene of the build list.
    static constexpr const char* kDemoScene = "demo_Island";
    static constexpr float kIdleSeconds = 60.0f;
    static void RegisterTemplate(Runtime& rt);
    /// `--demo`: the demonstration starts as soon as the menu is up.
    static inline bool startAtOnce = false;

    /// The race the demonstration scene describes: four computer boats from `hulls`, one lap,
    /// forward. `showing` varies the crews, hulls and colours from one showing to the next.
    static std::shared_ptr<RaceManager::Race> DemoRace(const std::vector<std::string>& hulls, int showing);

    void Update() override;
    bool running() const { return running_; }
    /// Seconds the menu has been up without input.
    float idleSeconds() const { return idle_; }

private:
    bool Input(Runtime& rt);
    bool StartDemo();
    bool InDemo(Runtime& rt) const;
    float idle_ = 0;
    bool running_ = false;
    bool demoSeen_ = false; // the demonstration scene has come up since the start
    bool leave_ = false;    // input came while it was still loading
    bool wasMenu_ = false;
    float startedAt_ = 0;
    float mouseX_ = -1, mouseY_ = -1;
};

} // namespace Skerrow::App
