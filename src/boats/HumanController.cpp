#include "boats/HumanController.h"

#include "boats/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "race/Boat.h"

namespace Skerrow {

HumanController::HumanController() = default;
HumanController::~HumanController() = default;

void HumanController::Awake() {
    try {
        _controls = std::make_unique<InputControls>();
    } catch (const InputAssetError& e) {
        // Without its action set the controller leaves the boat idle rather than stop the game.
        Log::Error(std::string("HumanController: ") + e.what());
        return;
    }
    auto map = _controls->BoatControls();
    using Ctx = InputAction::CallbackContext;
    map.Trottle().performed.Add([this](const Ctx& c) { _throttle = c.ReadValue<float>(); });
    map.Trottle().canceled.Add([this](const Ctx&) { _throttle = 0; });
    map.Steering().performed.Add([this](const Ctx& c) { _steering = c.ReadValue<float>(); });
    map.Steering().canceled.Add([this](const Ctx&) { _steering = 0; });
    map.Reset().performed.Add([this](const Ctx&) { ResetBoat(); });
    map.Freeze().performed.Add([this](const Ctx&) { FreezeBoat(); });
    map.Time().performed.Add([this](const Ctx& c) { SelectTime(c.ReadValue<float>()); });
}

void HumanController::OnEnable() {
    BaseController::OnEnable();
    if (_controls) _controls->BoatControls().Enable();
}

void HumanController::OnDisable() {
    if (_controls) _controls->BoatControls().Disable();
}

void HumanController::FixedUpdate() {
    if (!engine) {
        if (!_reportedNoEngine)
            Log::Error("HumanController on \"" + gameObject().name() + "\" has no boat engine to drive");
        _reportedNoEngine = true;
        return;
    }
    // Negative throttle goes through as it is; the engine has no reverse.
    engine->Accelerate(_throttle);
    engine->Turn(_steering);
}

void HumanController::ResetBoat() {
    if (controller) controller->ResetPosition();
}

void HumanController::FreezeBoat() {
    if (!pauseRequested.Empty()) {
        pauseRequested.Raise();
        return;
    }
    _paused = !_paused;
    gameObject().runtime().SetTimeScale(_paused ? 0.0f : 1.0f);
}

void HumanController::SelectTime(float value) {
    // The scenery's day-night controller listens (the game wires it); a level without one
    // accepts the command and does nothing.
    if (!timeSelected.Empty()) {
        timeSelected.Raise(value);
        return;
    }
    if (!_reportedNoTimeOfDay)
        Log::Info("HumanController: time of day step " + std::to_string(value) +
                  " ignored: there is no day-night controller");
    _reportedNoTimeOfDay = true;
}

} // namespace Skerrow
