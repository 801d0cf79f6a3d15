#pragma once
// InputControls: the player's action set, built from the game's action asset: one map,
// "BoatControls", with the actions Trottle, Time, Steering, Reset and Freeze, and the control
// schemes Gamepad, Keyboard and TouchScreen. The asset text is content/input/InputControls.json.
#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/input/InputAction.h"

class InputControls {
public:
    using InputAction = Skerrow::InputAction;
    using CallbackContext = Skerrow::InputAction::CallbackContext;

    /// Where the game's asset text lives, under the content folder.
    static constexpr const char* kAssetPath = "input/InputControls.json";

    /// Listener for every phase of the five actions (SetCallbacks).
    class IBoatControlsActions {
    public:
        virtual ~IBoatControlsActions() = default;
        virtual void OnTrottle(const CallbackContext& context) = 0;
        virtual void OnTime(const CallbackContext& context) = 0;
        virtual void OnSteering(const CallbackContext& context) = 0;
        virtual void OnReset(const CallbackContext& context) = 0;
        virtual void OnFreeze(const CallbackContext& context) = 0;
    };

    /// The "BoatControls" map of one InputControls.
    struct BoatControlsActions {
        InputControls* m_Wrapper;

        InputAction& Trottle() const { return *m_Wrapper->m_BoatControls_Trottle; }
        InputAction& Time() const { return *m_Wrapper->m_BoatControls_Time; }
        InputAction& Steering() const { return *m_Wrapper->m_BoatControls_Steering; }
        InputAction& Reset() const { return *m_Wrapper->m_BoatControls_Reset; }
        InputAction& Freeze() const { return *m_Wrapper->m_BoatControls_Freeze; }
        Skerrow::InputActionMap& Get() const { return *m_Wrapper->m_BoatControls; }
        operator Skerrow::InputActionMap&() const { return Get(); }
        void Enable() const { Get().Enable(); }
        void Disable() const { Get().Disable(); }
        bool enabled() const { return Get().enabled(); }
        /// Replaces the listener: the old one's operations leave the started, performed and
        /// canceled events of every action, the new one's (unless null) join them.
        void SetCallbacks(IBoatControlsActions* instance) const;
    };

    /// From the game's asset in the content folder. Fails with Skerrow::InputAssetError when the
    /// file cannot be read or is malformed, or when the map or an action is missing.
    InputControls();
    /// From asset text; fails like the above.
    explicit InputControls(std::string_view assetJson);
    ~InputControls();
    InputControls(const InputControls&) = delete;
    InputControls& operator=(const InputControls&) = delete;

    /// Destroys the asset; the set is unusable afterwards.
    void Dispose();

    const Skerrow::InputActionAsset& asset() const { return *asset_; }

    // Forwarded to the asset.
    const std::optional<Skerrow::InputBinding>& bindingMask() const { return asset_->bindingMask(); }
    void SetBindingMask(std::optional<Skerrow::InputBinding> mask) {
        asset_->SetBindingMask(std::move(mask));
    }
    const std::optional<std::vector<Skerrow::InputDevice*>>& devices() const { return asset_->devices(); }
    void SetDevices(std::optional<std::vector<Skerrow::InputDevice*>> d) { asset_->SetDevices(std::move(d)); }
    const std::vector<Skerrow::InputControlScheme>& controlSchemes() const {
        return asset_->controlSchemes();
    }
    bool Contains(const InputAction& action) const { return asset_->Contains(action); }
    std::vector<InputAction*> actions() const { return asset_->actions(); }
    void Enable() { asset_->Enable(); }
    void Disable() { asset_->Disable(); }

    BoatControlsActions BoatControls() { return BoatControlsActions{this}; }

    /// Looked up by name on first use, then cached. Fail with Skerrow::InputAssetError when the
    /// asset has no such scheme.
    const Skerrow::InputControlScheme& GamepadScheme();
    const Skerrow::InputControlScheme& KeyboardScheme();
    const Skerrow::InputControlScheme& TouchScreenScheme();

private:
    friend struct BoatControlsActions;
    const Skerrow::InputControlScheme& Scheme(int& index, const char* name);

    std::unique_ptr<Skerrow::InputActionAsset> asset_;
    Skerrow::InputActionMap* m_BoatControls = nullptr;
    IBoatControlsActions* m_BoatControlsActionsCallbackInterface = nullptr;
    InputAction* m_BoatControls_Trottle = nullptr;
    InputAction* m_BoatControls_Time = nullptr;
    InputAction* m_BoatControls_Steering = nullptr;
    InputAction* m_BoatControls_Reset = nullptr;
    InputAction* m_BoatControls_Freeze = nullptr;
    int m_GamepadSchemeIndex = -1;
    int m_KeyboardSchemeIndex = -1;
    int m_TouchScreenSchemeIndex = -1;
    // The listener's subscriptions: per action (Trottle .. Freeze), started, performed, canceled.
    std::array<std::array<InputAction::Notification::Token, 3>, 5> m_CallbackTokens{};
};
