#pragma once
// platform/input/InputSystem: the engine's input service over SDL2.
//
// Offers: the devices (a keyboard, a mouse, every game controller SDL maps, a touchscreen once a
// touch device or finger event appears, and virtual devices for on-screen controls), the input
// clock, the legacy queries (key held / pressed / released this frame, touches with tap counts),
// the routing of pointer presses to on-screen controls, and injection helpers that push events
// through SDL's own queue. It is a RuntimeSystem: its BeginFrame, the first stage of a frame,
// pumps SDL's events, updates the devices, runs the actions bound to them, and then runs the
// interaction timers.
// Hides: SDL (events, game controllers, sensors); include SDL only in the .cpp.
//
// Device translation:
//   keyboard  scancodes -> keys by US position; display names from the current layout
//   gamepad   SDL's controller mapping: A/B/X/Y by position -> buttonSouth/East/West/North,
//             back -> select, start, shoulders, stick presses, triggers 0..1, sticks -1..1 with
//             y up, d-pad -> dpad
//   touch     fingers -> touch0..9 and primaryTouch (the first finger down when none was);
//             "touch" is the primary touch while its finger is down and all zeros after it
//             lifts, while primaryTouch keeps its last position; positions in pixels from the
//             bottom-left; tapCount is the number of quick taps in the current run while the
//             finger is down and 0 once it lifts
//   tilt      an accelerometer, if SDL finds one: Touchscreen/tilt = (-ax, ay) / g, clamped to
//             -1..1 (x > 0 with the right edge tipped down, y > 0 with the top edge raised)
//
// The input clock is the runtime's unscaled time, so pausing the game (time scale 0) does not
// stop taps and holds; every event of a frame carries that frame's time.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Runtime.h"
#include "platform/input/InputAction.h"
#include "platform/input/InputControl.h"

union SDL_Event;

namespace Skerrow {

class OnScreenControl;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// A finger on the screen, as the legacy touch queries report it.
struct Touch {
    int fingerId = 0;
    Vec2 position;      // px from the bottom-left
    Vec2 deltaPosition; // px moved since the previous frame
    Vec2 startPosition;
    float pressure = 0;
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1; // 1 for a single tap, 2 for the second quick tap in a row, ...
    double startTime = 0;
};

enum class FingerAction { Down, Move, Up };

/// What happened to the window, as its events tell it.
enum class WindowChange { Minimized, Restored, Hidden, Shown, FocusLost, FocusGained };

class InputSystem : public RuntimeSystem {
public:
    explicit InputSystem(Runtime& runtime);
    ~InputSystem() override;
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    /// The input system of the running Runtime, created on first use. Fails with
    /// std::logic_error when no Runtime exists.
    static InputSystem& Current();

    InputSettings& settings() { return settings_; }
    const InputSettings& settings() const { return settings_; }
    /// Input time of the current frame, s (unscaled).
    double time() const;
    /// The runtime's frame count; "this frame" for the legacy queries and triggered().
    int frame() const;

    // ---- devices ----
    const std::vector<InputDevice*>& devices() const { return deviceList_; }
    InputDevice* keyboard() const { return keyboard_; }
    InputDevice* mouse() const { return mouse_; }
    /// Null until a touch device or a finger event appears.
    InputDevice* touchscreen() const { return touchscreen_; }
    /// The game controller used last (or added last), or null.
    InputDevice* gamepad() const;
    /// Adds a device (its name made unique); bound actions pick it up at once.
    InputDevice& AddDevice(std::unique_ptr<InputDevice> device);
    /// Removes and deletes a device; actions driven by it are canceled.
    void RemoveDevice(InputDevice& device);
    /// Raised after a device is added (true) or before it is removed (false).
    Event<InputDevice&, bool> deviceChange;

    // ---- the frame ----
    /// Pumps SDL events, updates devices and actions, runs interaction timers.
    void BeginFrame() override;
    void Shutdown() override;
    /// Every SDL event, before the input system handles it (for the window and the GUI).
    Event<const SDL_Event&> rawEvent;

    // ---- pushing events through SDL's queue (handled at the next BeginFrame) ----
    static bool PushKey(Key key, bool down);
    /// `normalized`: 0..1 across the window, y down as SDL has it.
    static bool PushFinger(FingerAction action, long long fingerId, Vec2 normalized, float pressure = 1.0f);
    /// `pixels`: window pixels, y down as SDL has it. button 1 is the left button.
    static bool PushMouseButton(int button, bool down, Vec2 pixels);
    static bool PushMouseMotion(Vec2 pixels);
    /// Typed text (UTF-8, what a text-input event carries; longer texts go as several events).
    static bool PushText(std::string_view utf8);
    /// A window event for the window whose GL context is current (the game's); false without one.
    static bool PushWindowChange(WindowChange change);

    // ---- the window ----
    /// Shown and not minimised, as far as the window's events told (true until one says not).
    bool windowVisible() const { return windowShown_ && !windowMinimized_; }
    /// Raised for every minimise, restore, hide, show, focus loss and focus gain of the window.
    Event<WindowChange> windowChange;

    // ---- legacy queries ----
    bool GetKey(Key key) const;
    bool GetKeyDown(Key key) const;
    bool GetKeyUp(Key key) const;
    bool anyKey() const;
    /// A button of a real game controller (not an on-screen one) is down.
    bool anyGamepadButton() const;
    int touchCount() const { return static_cast<int>(touches_.size()); }
    /// Fails with std::out_of_range for an index outside 0..touchCount-1.
    const Touch& GetTouch(int index) const;
    const std::vector<Touch>& touches() const { return touches_; }
    bool touchSupported() const { return touchscreen_ != nullptr; }
    bool multiTouchEnabled() const { return true; }
    Vec2 mousePosition() const { return mousePosition_; }
    bool GetMouseButton(int button) const;
    /// The button went down this frame (also when it came up again within the frame).
    bool GetMouseButtonDown(int button) const;

    /// Window size in pixels (touch positions scale by it). Follows SDL's window events.
    Vec2 screenSize() const { return screenSize_; }
    void SetScreenSize(Vec2 pixels);

    // ---- on-screen controls (OnScreenControl uses these) ----
    /// The shared virtual device of that layout ("Gamepad"), created on first use; null for a
    /// layout no device kind has.
    InputDevice* AcquireVirtualDevice(const std::string& layout);
    void ReleaseVirtualDevice(InputDevice& device);
    void RegisterOnScreenControl(OnScreenControl& control);
    void UnregisterOnScreenControl(OnScreenControl& control);

    // ---- action maps (InputActionMap and devices use these) ----
    void RegisterMap(InputActionMap& map);
    void UnregisterMap(InputActionMap& map);
    /// Rebuilds the control-to-binding index after a map re-resolved its bindings.
    void Reindex();
    void OnControlsChanged(InputDevice& device, const std::vector<InputControl*>& affected);

private:
    struct Sdl;
    void HandleEvent(const SDL_Event& e);
    void ResolveAllMaps();
    void BeginLegacyFrame();
    void HandleFinger(FingerAction action, long long fingerId, Vec2 pixels, float pressure);
    void RefreshKeyNames();
    void PointerDown(int pointerId, Vec2 pos);
    void PointerMove(int pointerId, Vec2 pos);
    void PointerUp(int pointerId, Vec2 pos);
    InputDevice& EnsureTouchscreen();

    Runtime& runtime_;
    InputSettings settings_;
    std::unique_ptr<Sdl> sdl_;
    std::vector<std::unique_ptr<InputDevice>> owned_;
    std::vector<InputDevice*> deviceList_;
    InputDevice* keyboard_ = nullptr;
    InputDevice* mouse_ = nullptr;
    InputDevice* touchscreen_ = nullptr;
    InputDevice* lastGamepad_ = nullptr;
    int nextDeviceId_ = 1;

    struct VirtualDevice {
        InputDevice* device;
        int users;
    };
    std::vector<VirtualDevice> virtual_;
    std::vector<OnScreenControl*> onScreen_;
    struct Capture {
        int pointerId;
        OnScreenControl* target;
        Vec2 pressPosition, lastPosition;
    };
    std::vector<Capture> captures_;

    std::vector<InputActionMap*> maps_;
    struct IndexEntry {
        InputActionMap* map;
        int source;
    };
    std::unordered_map<InputControl*, std::vector<IndexEntry>> index_;

    // Legacy state.
    std::vector<int> keyDownFrame_, keyUpFrame_;
    std::vector<Touch> touches_;
    Vec2 mousePosition_;
    bool mouseButtons_[5] = {};
    int mouseDownFrame_[5] = {-1, -1, -1, -1, -1};
    Vec2 screenSize_{1280, 720};
    bool windowShown_ = true, windowMinimized_ = false;

    // Touch slots and tap runs.
    struct FingerState {
        long long id;
        int slot;
        double start;
        Vec2 startPos, pos;
        int tapCount;
        bool moved; // beyond the tap radius
    };
    std::vector<FingerState> fingers_;
    long long primaryFinger_ = -1;
    double lastTapEnd_ = -1e9;
    Vec2 lastTapPos_;
    int lastTapCount_ = 0;
};

} // namespace Skerrow
