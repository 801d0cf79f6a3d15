#include "app/AttractMode.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/input/InputSystem.h"
#include "platform/render/RenderPipeline.h"
#include "platform/scene/Assets.h"
#include "platform/scene/SceneManager.h"
#include "race/RaceManager.h"

namespace Skerrow::App {

void AttractMode::RegisterTemplate(Runtime& rt) {
    rt.System<Assets>().RegisterTemplate(kTemplateAddress,
                                         [](GameObject& root) { root.AddComponent<AttractMode>(); });
}

bool AttractMode::Input(Runtime& rt) {
    InputSystem& input = rt.System<InputSystem>();
    const Vec2 m = input.mousePosition();
    const bool moved = mouseX_ >= 0 && (m.x != mouseX_ || m.y != mouseY_);
    mouseX_ = m.x;
    mouseY_ = m.y;
    // A tap shorter than a frame is down and up within it: held keys and this frame's presses.
    bool pressed = input.anyKey();
    for (int k = 1; k < static_cast<int>(Key::Count) && !pressed; ++k)
        pressed = input.GetKeyDown(static_cast<Key>(k));
    return pressed || input.touchCount() > 0 || input.GetMouseButton(0) || input.GetMouseButton(1) || moved;
}

bool AttractMode::StartDemo() {
    try {
        RaceManager::SetGameType(RaceManager::GameType::Spectator);
        RaceManager::SetLevel(0);
        RaceManager::RaceData->laps = 1;
        RaceManager::RaceData->reversed = false;
    } catch (const std::out_of_range& e) {
        Log::Error(std::string("the demonstration race cannot be set up: ") + e.what());
        RaceManager::RaceData.reset();
        return false;
    }
    Log::Info("Demonstration race");
    RaceManager::LoadGame();
    return true;
}

void AttractMode::Update() {
    if (!RenderPipeline::available()) return;
    Runtime& rt = gameObject().runtime();
    const bool input = Input(rt);
    const bool menuUp = !RaceManager::RaceData && rt.activeScene().buildIndex() == 0;
    if (running_) {
        // Input half a second in still belongs to what started it; after that any input ends it.
        if (!RaceManager::RaceData) {
            running_ = false; // the race ended by itself and the menu is back
        } else if (input && rt.unscaledTime() - startedAt_ > 0.5f) {
            running_ = false;
            RaceManager::UnloadRace();
        }
        idle_ = 0;
        return;
    }
    if (!menuUp || input) {
        idle_ = 0;
        wasMenu_ = menuUp;
        return;
    }
    if (!wasMenu_) idle_ = 0; // the menu just came up
    wasMenu_ = true;
    idle_ += rt.unscaledDeltaTime();
    if ((idle_ >= kIdleSeconds || startAtOnce) && StartDemo()) {
        startAtOnce = false;
        running_ = true;
        startedAt_ = rt.unscaledTime();
    }
}

} // namespace Skerrow::App
