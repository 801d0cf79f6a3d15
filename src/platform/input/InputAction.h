#pragma once
// platform/input/InputAction: action assets, action maps, actions, bindings and control schemes.
//
// An asset holds action maps and control schemes; a map holds actions and the bindings that tie
// control paths to them. Assets are built from JSON text in the published action-asset form
// (InputActionAsset::FromJson) or in code. Enabling a map binds it to the devices of the running
// input system; from then on every change of a bound control runs the action's phases and raises
// its `started`, `performed` and `canceled` notifications, within the frame's input stage.
//
// Offers:
//   - action types "Value" (follows the most actuated bound control; performed on every change,
//     canceled when nothing is actuated), "Button" (started when actuated, performed past the
//     press point, canceled on release) and "PassThrough" (performed on every change);
//   - composites "1DAxis" (alias "Axis"; parts "negative", "positive"), "2DVector" (alias "Dpad";
//     "up", "down", "left", "right"), "ButtonWithOneModifier", "ButtonWithTwoModifiers";
//   - processors "AxisDeadzone(min,max)", "StickDeadzone(min,max)", "Clamp(min,max)", "Invert",
//     "InvertVector2", "Normalize(min,max,zero)", "NormalizeVector2", "Scale(factor)",
//     "ScaleVector2(x,y)";
//   - interactions "Press(pressPoint,behavior)", "Tap(duration,pressPoint)",
//     "SlowTap(duration,pressPoint)", "Hold(duration,pressPoint)",
//     "MultiTap(tapTime,tapDelay,tapCount,pressPoint)"; unset durations and press points take the
//     input system's InputSettings; taps (and a release-only Press) perform on the release and
//     report the value the control had while pressed;
//   - binding groups (';'-separated) and binding masks, device lists, control schemes.
// Hides: nlohmann-json (only the .cpp files parse), the per-control state the actions keep.
//
// Errors: malformed text, unknown processor, interaction or composite names, bad parameters and
// bad control paths fail with InputAssetError naming what and where. Lookups by a missing name
// fail with InputAssetError when asked to throw.
//
// Callbacks run on the main thread while the input system processes events. A callback may
// enable or disable maps; it must not destroy the asset that raised it.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Event.h"
#include "platform/input/InputControl.h"

namespace Skerrow {

class InputSystem;
class InputActionMap;
class InputActionAsset;
namespace detail {
struct MapState;
}

enum class InputActionType { Value, Button, PassThrough };
enum class InputActionPhase { Disabled, Waiting, Started, Performed, Canceled };

/// A malformed action asset, binding, path, processor or interaction, or a missing name.
class InputAssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Timing and thresholds shared by actions and interactions (the input system owns one).
struct InputSettings {
    float defaultButtonPressPoint = 0.5f; // magnitude at which a button counts as pressed
    float buttonReleaseThreshold = 0.75f; // of the press point: released below this
    float defaultTapTime = 0.2f;          // s a tap may be held
    float defaultSlowTapTime = 0.5f;      // s a slow tap must be held
    float defaultHoldTime = 0.4f;         // s a hold must be held
    float multiTapDelayTime = 0.75f;      // s allowed between the taps of a multi-tap
    float tapRadius = 40.0f;              // px a touch may move and still count as a tap
    float defaultDeadzoneMin = 0.125f;    // AxisDeadzone / StickDeadzone without parameters
    float defaultDeadzoneMax = 0.925f;
};

/// One binding of an action map, as the asset states it.
struct InputBinding {
    std::string name; // composite name, or the part name ("negative") of a part
    std::string id;
    std::string path;         // control path, or the composite ("1DAxis") of a composite
    std::string interactions; // "Press", "MultiTap(tapCount=3)", ...
    std::string processors;   // "Clamp(min=-1,max=1)", ...
    std::string groups;       // ';'-separated binding groups ("Keyboard", ";Gamepad")
    std::string action;       // name (or id) of the action in the same map
    bool isComposite = false;
    bool isPartOfComposite = false;

    /// The non-empty groups, in order.
    std::vector<std::string> GroupList() const;
    bool InGroup(std::string_view group) const;
    /// A mask that lets through bindings of this group (as for a control scheme).
    static InputBinding MaskByGroup(std::string group);
    /// Mask test: every group named by `mask` that this binding is in passes (any one suffices),
    /// and a mask with a path passes only that path. An empty mask passes everything.
    bool Matches(const InputBinding& mask) const;
};

/// A control scheme: a binding group and the devices it needs.
struct InputControlScheme {
    struct DeviceRequirement {
        std::string controlPath; // "<Gamepad>"
        bool isOptional = false;
        bool isOR = false; // satisfied together with the previous entry by either one
    };
    std::string name;
    std::string bindingGroup;
    std::vector<DeviceRequirement> deviceRequirements;

    /// True when some requirement names this device.
    bool SupportsDevice(const InputDevice& device) const;
    /// True when the devices meet every required entry.
    bool IsSatisfiedBy(const std::vector<InputDevice*>& devices) const;
};

class InputAction {
public:
    /// What a callback receives.
    struct CallbackContext {
        InputAction* action = nullptr;
        InputControl* control = nullptr; // the control that drove this change (null when disabled)
        InputActionPhase phase = InputActionPhase::Waiting;
        double time = 0;         // input time of the change, s
        double startTime = 0;    // when the action started, s
        std::string interaction; // the interaction that drove it ("MultiTap"), or empty
        InputValue value;        // the processed value

        bool started() const { return phase == InputActionPhase::Started; }
        bool performed() const { return phase == InputActionPhase::Performed; }
        bool canceled() const { return phase == InputActionPhase::Canceled; }
        double duration() const { return time - startTime; }
        /// float (x of a vector), Vec2, or bool (pressed at 0.5).
        template <class T>
        T ReadValue() const {
            return ValueAs<T>(value);
        }
    };
    using Notification = Event<const CallbackContext&>;

    InputAction(std::string name, InputActionType type, std::string id, std::string expectedControlType,
                std::string processors, std::string interactions, bool initialStateCheck);
    ~InputAction();
    InputAction(const InputAction&) = delete;
    InputAction& operator=(const InputAction&) = delete;

    const std::string& name() const { return name_; }
    const std::string& id() const { return id_; }
    InputActionType type() const { return type_; }
    const std::string& expectedControlType() const { return expectedControlType_; }
    const std::string& processors() const { return processors_; }
    const std::string& interactions() const { return interactions_; }
    bool initialStateCheck() const { return initialStateCheck_; }
    InputActionMap* actionMap() const { return map_; }
    /// "Map/Action".
    std::string ToString() const;

    Notification started, performed, canceled;

    void Enable();
    void Disable();
    bool enabled() const { return phase_ != InputActionPhase::Disabled; }
    InputActionPhase phase() const { return phase_; }
    bool inProgress() const {
        return phase_ == InputActionPhase::Started || phase_ == InputActionPhase::Performed;
    }
    /// The processed value while in progress, else zero.
    template <class T>
    T ReadValue() const {
        return ValueAs<T>(inProgress() ? value_ : InputValue());
    }
    InputControl* activeControl() const { return inProgress() ? control_ : nullptr; }
    /// Controls the action is bound to now (empty while disabled).
    std::vector<InputControl*> controls() const;
    /// This action's bindings in its map, composites followed by their parts.
    std::vector<InputBinding> bindings() const;
    /// Performed during the current frame.
    bool triggered() const;
    bool WasPerformedThisFrame() const { return triggered(); }

    template <class T>
    static T ValueAs(const InputValue& v) {
        if constexpr (std::is_same_v<T, float>)
            return v.AsFloat();
        else if constexpr (std::is_same_v<T, Vec2>)
            return v.v;
        else if constexpr (std::is_same_v<T, bool>)
            return v.Magnitude() >= 0.5f;
        else
            static_assert(std::is_same_v<T, float>, "ReadValue supports float, Vec2 and bool");
    }

private:
    friend class InputActionMap;
    friend struct detail::MapState;

    std::string name_, id_, expectedControlType_, processors_, interactions_;
    InputActionType type_;
    bool initialStateCheck_;
    InputActionMap* map_ = nullptr;
    int index_ = -1;

    // Runtime state (the map's state machine writes these).
    InputActionPhase phase_ = InputActionPhase::Disabled;
    InputValue value_;
    InputControl* control_ = nullptr;
    double startTime_ = 0;
    int activeSource_ = -1;
    int driverSource_ = -1, driverInteraction_ = -1;
    int performedFrame_ = -1;
};

class InputActionMap {
public:
    explicit InputActionMap(std::string name, std::string id = {});
    ~InputActionMap();
    InputActionMap(const InputActionMap&) = delete;
    InputActionMap& operator=(const InputActionMap&) = delete;

    const std::string& name() const { return name_; }
    const std::string& id() const { return id_; }
    InputActionAsset* asset() const { return asset_; }

    /// Adds an action; the processor and interaction texts are checked now. Fails on a duplicate
    /// name. Not while enabled.
    InputAction& AddAction(std::string name, InputActionType type = InputActionType::Value,
                           std::string id = {}, std::string expectedControlType = {},
                           std::string processors = {}, std::string interactions = {},
                           bool initialStateCheck = false);
    /// Adds a binding (parts after their composite); paths, processors and interactions are
    /// checked now. An empty or unknown action leaves the binding unassigned. Not while enabled.
    void AddBinding(InputBinding binding);

    const std::vector<std::unique_ptr<InputAction>>& actions() const { return actions_; }
    const std::vector<InputBinding>& bindings() const { return bindings_; }
    /// By name (any case) or id; null, or InputAssetError with throwIfNotFound.
    InputAction* FindAction(std::string_view nameOrId, bool throwIfNotFound = false) const;

    /// Enables every action: binds them to the running input system's devices.
    void Enable();
    /// Disables every action; actions in progress are canceled first.
    void Disable();
    /// True when any action is enabled.
    bool enabled() const;

    const std::optional<InputBinding>& bindingMask() const { return bindingMask_; }
    void SetBindingMask(std::optional<InputBinding> mask);
    /// Devices this map binds to; unset: the asset's list, else every device.
    const std::optional<std::vector<InputDevice*>>& devices() const { return devices_; }
    void SetDevices(std::optional<std::vector<InputDevice*>> devices);

private:
    friend class InputAction;
    friend class InputActionAsset;
    friend class InputSystem;
    friend struct detail::MapState;
    void Rebind();

    std::string name_, id_;
    InputActionAsset* asset_ = nullptr;
    std::vector<std::unique_ptr<InputAction>> actions_;
    std::vector<InputBinding> bindings_;
    std::optional<InputBinding> bindingMask_;
    std::optional<std::vector<InputDevice*>> devices_;
    std::unique_ptr<detail::MapState> state_;
};

class InputActionAsset {
public:
    explicit InputActionAsset(std::string name = {});
    ~InputActionAsset();
    InputActionAsset(const InputActionAsset&) = delete;
    InputActionAsset& operator=(const InputActionAsset&) = delete;

    /// Builds an asset from JSON text in the published form: {"name", "maps": [{"name", "id",
    /// "actions": [{"name", "type", "id", "expectedControlType", "processors", "interactions",
    /// "initialStateCheck"}], "bindings": [{"name", "id", "path", "interactions", "processors",
    /// "groups", "action", "isComposite", "isPartOfComposite"}]}], "controlSchemes": [{"name",
    /// "bindingGroup", "devices": [{"devicePath", "isOptional", "isOR"}]}]}. Fields other than
    /// the names may be left out. Fails with InputAssetError.
    static std::unique_ptr<InputActionAsset> FromJson(std::string_view json);

    const std::string& name() const { return name_; }
    InputActionMap& AddActionMap(std::string name, std::string id = {});
    void AddControlScheme(InputControlScheme scheme);

    const std::vector<std::unique_ptr<InputActionMap>>& actionMaps() const { return maps_; }
    const std::vector<InputControlScheme>& controlSchemes() const { return schemes_; }
    /// By name (any case) or id.
    InputActionMap* FindActionMap(std::string_view nameOrId, bool throwIfNotFound = false) const;
    /// "Action" (first map that has it), "Map/Action", or an action id.
    InputAction* FindAction(std::string_view nameOrPath, bool throwIfNotFound = false) const;
    /// Index of the scheme of that name (any case), or -1.
    int FindControlSchemeIndex(std::string_view name) const;
    bool Contains(const InputAction& action) const;
    /// Every action of every map, map by map.
    std::vector<InputAction*> actions() const;

    void Enable();
    void Disable();
    bool enabled() const;

    /// Applies to every map (together with a map's own mask).
    const std::optional<InputBinding>& bindingMask() const { return bindingMask_; }
    void SetBindingMask(std::optional<InputBinding> mask);
    const std::optional<std::vector<InputDevice*>>& devices() const { return devices_; }
    void SetDevices(std::optional<std::vector<InputDevice*>> devices);

private:
    std::string name_;
    std::vector<std::unique_ptr<InputActionMap>> maps_;
    std::vector<InputControlScheme> schemes_;
    std::optional<InputBinding> bindingMask_;
    std::optional<std::vector<InputDevice*>> devices_;
};

} // namespace Skerrow
