#include "app/AttractMode.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/input/InputSystem.h"
#include "platform/render/RenderPipeline.h"
#include "platform/scene/Assets.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneServices.h"
#include "race/ConstantData.h"

namespace Skerrow::App {

void AttractMode::RegisterTemplate(Runtime& rt) {
    rt.System<Assets>().RegisterTemplate(kTemplateAddress,
                                         [](GameObject& root) { root.AddComponent<AttractMode>(); });
}

std::shared_ptr<RaceManager::Race> AttractMode::DemoRace(const std::vector<std::string>& hulls, int showing) {
    auto race = std::make_shared<RaceManager::Race>();
    race->game = RaceManager::GameType::Spectator;
    race->type = RaceManager::RaceType::Race;
    race->level = kDemoScene;
    race->laps = 1;
    race->reversed = false;
    race->boatCount = 4;
    const int names = static_cast<int>(ConstantData::AiNames.size());
    const int colours = ConstantData::PaletteSize();
    for (int i = 0; i < race->boatCount; ++i) {
        BoatData d;
        // Steps that share no factor with the list sizes, so crews and colours change each showing.
        d.boatName = ConstantData::AiNames[static_cast<size_t>((showing * 4 + i * 3) % names)];
        d.livery.primaryColor = ConstantData::GetPaletteColor((showing * 5 + i * 9 + 8) % colours);
        d.livery.trimColor = ConstantData::GetPaletteColor((showing * 3 + i * 7) % colours);
        if (!hulls.empty()) d.boatPrefab = hulls[static_cast<size_t>(showing + i) % hulls.size()];
        d.human = false;
        race->boats.push_back(d);
    }
    return race;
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
    for (int b = 0; b < 3 && !pressed; ++b)
        pressed = input.GetMouseButton(b) || input.GetMouseButtonDown(b);
    return pressed || input.touchCount() > 0 || input.anyGamepadButton() || moved;
}

bool AttractMode::StartDemo() {
    Runtime& rt = gameObject().runtime();
    if (rt.System<SceneManager>().GetBuildIndexByName(kDemoScene) < 0) {
        Log::Error(std::string("the demonstration scene ") + kDemoScene + " is not in the build list");
        return false;
    }
    Log::Info("Demonstration race");
    // Not through the race session's LoadGame: the scene's DemoRun sets the race up itself.
    return SceneServices::LoadScene(kDemoScene, LoadSceneMode::Single);
}

bool AttractMode::InDemo(Runtime& rt) const {
    return rt.activeScene().name() == kDemoScene;
}

void AttractMode::Update() {
    if (!RenderPipeline::available()) return;
    Runtime& rt = gameObject().runtime();
    const bool input = Input(rt);
    const bool menuUp = !RaceManager::RaceData && rt.activeScene().buildIndex() == 0;
    if (running_) {
        idle_ = 0;
        if (InDemo(rt)) demoSeen_ = true;
        if (demoSeen_ && !InDemo(rt)) {
            running_ = false; // the race ended by itself and the menu is back
            return;
        }
        // Input half a second in still belongs to what started it; after that any input ends it,
        // once the demonstration scene is up (a load under way is not interrupted).
        if (input && rt.unscaledTime() - startedAt_ > 0.5f) leave_ = true;
        if (leave_ && demoSeen_) {
            running_ = false;
            RaceManager::UnloadRace();
        }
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
        demoSeen_ = leave_ = false;
        startedAt_ = rt.unscaledTime();
    }
}

} // namespace Skerrow::App
