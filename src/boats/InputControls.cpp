/*
 * Builds the player's action set from JSON text and keeps plain pointers to the map and its
 * actions, which the asset owns. The default constructor reads the content file and delegates to
 * the constructor that takes text; that one finds the map and actions by name at once, while
 * control schemes wait for their first request. SetCallbacks ties one listener to the actions'
 * events and keeps the tokens needed to take it off again.
 */
#include "boats/InputControls.h"

#include <string>

#include "platform/scene/Resources.h"

using Skerrow::InputAssetError;

namespace {

std::string ReadAsset() {
    if (auto text = Skerrow::Resources::ReadText(InputControls::kAssetPath)) return *text;
    throw InputAssetError(std::string("InputControls: cannot read the action asset ") +
                          Skerrow::Resources::ContentPath(InputControls::kAssetPath).string());
}

} // namespace

// The function try block also covers ReadAsset and the delegated constructor. The handler cannot
// swallow the failure, only rethrow it or replace its text.
InputControls::InputControls() try : InputControls(ReadAsset()) {
} catch (const InputAssetError& e) {
    const std::string what = e.what();
    // A match at position 0 means the message already carries the prefix, so it goes on unchanged.
    if (what.rfind("InputControls:", 0) == 0) throw;
    // Name the file, so a player who edited it knows where to look.
    throw InputAssetError("InputControls: " + Skerrow::Resources::ContentPath(kAssetPath).string() + ": " +
                          what);
}

InputControls::InputControls(std::string_view assetJson)
    : asset_(Skerrow::InputActionAsset::FromJson(assetJson)) {
    m_BoatControls = asset_->FindActionMap("BoatControls", true);
    m_BoatControls_Trottle = m_BoatControls->FindAction("Trottle", true);
    m_BoatControls_Time = m_BoatControls->FindAction("Time", true);
    m_BoatControls_Steering = m_BoatControls->FindAction("Steering", true);
    m_BoatControls_Reset = m_BoatControls->FindAction("Reset", true);
    m_BoatControls_Freeze = m_BoatControls->FindAction("Freeze", true);
}

InputControls::~InputControls() {
    Dispose();
}

void InputControls::Dispose() {
    // The pointers below point into the asset, so they are cleared with it. A second call, such as
    // the destructor's after an explicit Dispose, does nothing more.
    asset_.reset();
    m_BoatControls = nullptr;
    m_BoatControls_Trottle = m_BoatControls_Time = m_BoatControls_Steering = nullptr;
    m_BoatControls_Reset = m_BoatControls_Freeze = nullptr;
    m_BoatControlsActionsCallbackInterface = nullptr;
}

const Skerrow::InputControlScheme& InputControls::Scheme(int& index, const char* name) {
    // -1 means not looked up yet.
    if (index == -1) index = asset_->FindControlSchemeIndex(name);
    if (index < 0) throw InputAssetError(std::string("InputControls: no control scheme \"") + name + "\"");
    return asset_->controlSchemes()[static_cast<size_t>(index)];
}

const Skerrow::InputControlScheme& InputControls::GamepadScheme() {
    return Scheme(m_GamepadSchemeIndex, "Gamepad");
}
const Skerrow::InputControlScheme& InputControls::KeyboardScheme() {
    return Scheme(m_KeyboardSchemeIndex, "Keyboard");
}
const Skerrow::InputControlScheme& InputControls::TouchScreenScheme() {
    return Scheme(m_TouchScreenSchemeIndex, "TouchScreen");
}

void InputControls::BoatControlsActions::SetCallbacks(IBoatControlsActions* instance) const {
    InputControls& w = *m_Wrapper;
    // This order must match ops below and the rows of m_CallbackTokens.
    InputAction* const actions[] = {&Trottle(), &Time(), &Steering(), &Reset(), &Freeze()};
    if (w.m_BoatControlsActionsCallbackInterface) {
        for (size_t i = 0; i < 5; ++i) {
            actions[i]->started.Remove(w.m_CallbackTokens[i][0]);
            actions[i]->performed.Remove(w.m_CallbackTokens[i][1]);
            actions[i]->canceled.Remove(w.m_CallbackTokens[i][2]);
        }
    }
    w.m_BoatControlsActionsCallbackInterface = instance;
    if (!instance) return;
    using Op = void (IBoatControlsActions::*)(const CallbackContext&);
    const Op ops[] = {&IBoatControlsActions::OnTrottle, &IBoatControlsActions::OnTime,
                      &IBoatControlsActions::OnSteering, &IBoatControlsActions::OnReset,
                      &IBoatControlsActions::OnFreeze};
    for (size_t i = 0; i < 5; ++i) {
        // The operation is copied because ops and i end with this call; the listener is held by
        // plain pointer, so it must outlive its subscription.
        auto call = [instance, op = ops[i]](const CallbackContext& c) { (instance->*op)(c); };
        w.m_CallbackTokens[i][0] = actions[i]->started.Add(call);
        w.m_CallbackTokens[i][1] = actions[i]->performed.Add(call);
        w.m_CallbackTokens[i][2] = actions[i]->canceled.Add(call);
    }
}
