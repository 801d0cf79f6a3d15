#pragma once
// platform/input/InputControl: devices and their controls, the things binding paths name.
//
// A device is a tree of controls ("/Keyboard/space", "/Gamepad/leftStick/left",
// "/Touchscreen/primaryTouch/tapCount"). Leaf controls hold a float; a Vector2 control reads its
// "x" and "y" children; a few controls are derived from others (a stick's "left" is its x clamped
// to the negative side, the touchscreen's "position" mirrors the primary touch). Only the input
// system and on-screen controls write values; everyone else reads them.
//
// Layouts: "Keyboard", "Mouse", "Touchscreen", "Gamepad" (a controller's specific layout, such as
// "SwitchProControllerHID", comes first in its layout chain). Control layouts: "Button", "Key"
// (a Button), "Axis", "Integer", "Vector2", "Stick" and "Dpad" (both Vector2s), "Touch".
// Names compare without regard to case; aliases ("a" for buttonSouth) match like names. Keys are named by
// their position on a US keyboard; their display name is the character the current keyboard layout gives
// them, which is what "#(r)" matches.
//
// Screen positions (mouse, touches) are pixels from the bottom-left corner of the window, y up.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/math/Math.h"

namespace Skerrow {

class InputDevice;
class InputSystem;

/// A control's or an action's value: a float (dims 1) or a two-component vector (dims 2).
struct InputValue {
    Vec2 v{};
    int dims = 1;

    InputValue() = default;
    InputValue(float f) : v(f, 0), dims(1) {}
    InputValue(Vec2 vec) : v(vec), dims(2) {}
    float AsFloat() const { return v.x; }
    /// |x| for floats, the length for vectors.
    float Magnitude() const { return dims == 2 ? v.Length() : std::abs(v.x); }
    bool operator==(const InputValue& o) const { return dims == o.dims && v == o.v; }
};

/// Physical keys, named by their position on a US keyboard.
enum class Key : int {
    None = 0,
    // clang-format off
    Space, Enter, Tab, Backquote, Quote, Semicolon, Comma, Period, Slash, Backslash, LeftBracket,
    RightBracket, Minus, Equals,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0,
    LeftShift, RightShift, LeftAlt, RightAlt, LeftCtrl, RightCtrl, LeftMeta, RightMeta, ContextMenu,
    Escape, LeftArrow, RightArrow, UpArrow, DownArrow, Backspace, PageDown, PageUp, Home, End, Insert,
    Delete, CapsLock, NumLock, PrintScreen, ScrollLock, Pause,
    NumpadEnter, NumpadDivide, NumpadMultiply, NumpadPlus, NumpadMinus, NumpadPeriod, NumpadEquals,
    Numpad0, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    // clang-format on
    Count
};

/// The US-layout control name of a key ("space", "leftArrow", "r", "1"); empty for None.
std::string_view KeyControlName(Key k);
/// The key with that control name (any case), or Key::None.
Key KeyFromControlName(std::string_view name);

/// Case-insensitive ASCII comparison, the way control and action names compare.
bool NamesEqual(std::string_view a, std::string_view b);

class InputControl {
public:
    InputControl(InputDevice& device, InputControl* parent, std::string name, std::string layout);
    virtual ~InputControl() = default;
    InputControl(const InputControl&) = delete;
    InputControl& operator=(const InputControl&) = delete;

    const std::string& name() const { return name_; }
    const std::string& displayName() const { return displayName_.empty() ? name_ : displayName_; }
    /// The control's layout ("Button", "Axis", ...; a device's own layout for the device).
    const std::string& layout() const { return layout_; }
    const std::vector<std::string>& aliases() const { return aliases_; }
    const std::vector<std::string>& usages() const { return usages_; }
    /// "/Keyboard/space": the device's name, then the control names down to this one.
    std::string path() const;
    InputDevice& device() const { return *device_; }
    InputControl* parent() const { return parent_; }
    const std::vector<std::unique_ptr<InputControl>>& children() const { return children_; }
    /// The direct child with this name or alias (any case), or null.
    InputControl* Child(std::string_view name) const;
    /// Follows a relative path of names ("leftStick/x"), or null.
    InputControl* Find(std::string_view relativePath) const;
    /// True when `n` is this control's name or one of its aliases (any case).
    bool HasName(std::string_view n) const;

    /// 0 for structure-only controls (a touch, a device), 1 for floats, 2 for vectors.
    int valueDims() const;
    InputValue ReadValue() const;
    float ReadFloat() const { return ReadValue().AsFloat(); }
    Vec2 ReadVec2() const { return ReadValue().v; }
    float magnitude() const { return ReadValue().Magnitude(); }
    /// A button-like control (Button, Key, a stick direction, a trigger).
    bool isButton() const { return isButton_; }
    bool IsPressed(float pressPoint = 0.5f) const { return magnitude() >= pressPoint; }
    /// True when `layout` is this control's layout or one it derives from ("Key" is a "Button",
    /// "Stick" and "Dpad" are "Vector2"s).
    bool IsLayout(std::string_view layout) const;

    // ---- building (device factories use these) ----
    InputControl& AddChild(std::string name, std::string layout);
    InputControl& AddButton(std::string name, std::string layout = "Button");
    InputControl& AddAxis(std::string name, std::string layout = "Axis");
    /// A Vector2 control (layout "Vector2", "Stick" or "Dpad") with "x" and "y" children; with
    /// directions it also gets "up", "down", "left", "right" derived from them.
    InputControl& AddVector2(std::string name, std::string layout = "Vector2", bool directions = false);
    /// A button that reads `source` clamped to one side (sign -1: the negative side, as 0..1).
    InputControl& AddClampedButton(std::string name, InputControl& source, float sign);
    /// A control whose value is `source`'s value (a Vector2 source gives mirrored x and y).
    InputControl& AddMirror(std::string name, InputControl& source);
    void AddAlias(std::string alias) { aliases_.push_back(std::move(alias)); }
    void AddUsage(std::string usage) { usages_.push_back(std::move(usage)); }
    void SetDisplayName(std::string n) { displayName_ = std::move(n); }

private:
    friend class InputDevice;
    friend class InputSystem;
    enum class Source : uint8_t { None, Own, Vector, Clamp, Mirror };

    InputDevice* device_;
    InputControl* parent_;
    std::string name_, displayName_, layout_;
    std::vector<std::string> aliases_, usages_;
    std::vector<std::unique_ptr<InputControl>> children_;
    std::vector<InputControl*> dependents_; // controls whose value reads this one
    Source source_ = Source::None;
    InputControl* from_ = nullptr; // Clamp, Mirror
    float sign_ = 1;               // Clamp
    float value_ = 0;              // Own
    bool isButton_ = false;
};

/// A device: the root control of its tree, with an identity and a layout chain.
class InputDevice : public InputControl {
public:
    /// `layouts`: most specific first ("SwitchProControllerHID", "Gamepad").
    InputDevice(InputSystem& system, std::string name, std::vector<std::string> layouts, bool isVirtual);

    /// Unique for the run; given when the device is added to the system (0 before).
    int deviceId() const { return deviceId_; }
    const std::vector<std::string>& layouts() const { return layouts_; }
    /// True when this device's layout chain holds `layout` (any case).
    bool IsDeviceLayout(std::string_view layout) const;
    /// Devices created for on-screen controls rather than by SDL.
    bool isVirtual() const { return virtual_; }
    bool added() const { return added_; }
    InputSystem& system() const { return *system_; }

    /// Writes a control's value; the input system then updates the actions bound to it (and to
    /// every control derived from it). Writing a Vector2 sets its x and y; writing a derived
    /// control writes its source. Structure-only controls ignore writes.
    void SetValue(InputControl& control, InputValue value);
    /// Several writes that actions see as one change (a touch moving and pressing at once).
    void SetValues(const std::vector<std::pair<InputControl*, InputValue>>& writes);
    /// Puts every control back to 0 (a device losing focus releases its keys).
    void ResetValues();
    /// Every control of the tree, depth first (the device first).
    std::vector<InputControl*> AllControls();

    /// Factories for the device kinds the system knows. The device is not yet added.
    static std::unique_ptr<InputDevice> CreateKeyboard(InputSystem& s, std::string name, bool isVirtual);
    static std::unique_ptr<InputDevice> CreateMouse(InputSystem& s, std::string name, bool isVirtual);
    static std::unique_ptr<InputDevice> CreateTouchscreen(InputSystem& s, std::string name, bool isVirtual);
    /// `specificLayout` may be empty ("Gamepad" only).
    static std::unique_ptr<InputDevice> CreateGamepad(InputSystem& s, std::string name,
                                                      std::string specificLayout, bool isVirtual);
    /// The factory for a device layout name ("Gamepad", "Keyboard", ...), or null when unknown.
    static std::unique_ptr<InputDevice> CreateForLayout(InputSystem& s, std::string_view layout,
                                                        std::string name, bool isVirtual);

    /// Keyboard only: the key control of `k` (null on other devices or for Key::None).
    InputControl* KeyControl(Key k) const;

    /// The number of touch slots of a touchscreen (touch0 .. touch9).
    static constexpr int kTouchSlots = 10;

private:
    friend class InputSystem;
    void CollectWrite(InputControl& control, InputValue value, std::vector<InputControl*>& changedLeaves);
    void Notify(const std::vector<InputControl*>& changedLeaves);

    InputSystem* system_;
    int deviceId_ = 0;
    std::vector<std::string> layouts_;
    bool virtual_;
    bool added_ = false;
    std::vector<InputControl*> keys_; // keyboard: indexed by Key
};

} // namespace Skerrow
