// The input system: SDL events into devices, devices into actions.
//
// [SECTION] SDL key and controller tables
// [SECTION] lifetime
// [SECTION] devices
// [SECTION] the frame and SDL events
// [SECTION] touches and pointers
// [SECTION] injection helpers
// [SECTION] legacy queries
// [SECTION] maps and the control index
#include "platform/input/InputSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/input/InputActionInternal.h"
#include "platform/input/OnScreenControl.h"

namespace Skerrow {

// ---- [SECTION] SDL key and controller tables -------------------------------------------------

namespace {

// One row of the table that ties a Key to a physical key position. The table is searched in both
// directions, so a key or a scancode listed twice would resolve to its first row.
struct KeyScan {
    Key key;
    SDL_Scancode scancode;
};

// clang-format off
constexpr KeyScan kKeyScans[] = {
    {Key::Space, SDL_SCANCODE_SPACE}, {Key::Enter, SDL_SCANCODE_RETURN}, {Key::Tab, SDL_SCANCODE_TAB},
    {Key::Backquote, SDL_SCANCODE_GRAVE}, {Key::Quote, SDL_SCANCODE_APOSTROPHE},
    {Key::Semicolon, SDL_SCANCODE_SEMICOLON}, {Key::Comma, SDL_SCANCODE_COMMA},
    {Key::Period, SDL_SCANCODE_PERIOD}, {Key::Slash, SDL_SCANCODE_SLASH},
    {Key::Backslash, SDL_SCANCODE_BACKSLASH}, {Key::LeftBracket, SDL_SCANCODE_LEFTBRACKET},
    {Key::RightBracket, SDL_SCANCODE_RIGHTBRACKET}, {Key::Minus, SDL_SCANCODE_MINUS},
    {Key::Equals, SDL_SCANCODE_EQUALS},
    {Key::A, SDL_SCANCODE_A}, {Key::B, SDL_SCANCODE_B}, {Key::C, SDL_SCANCODE_C}, {Key::D, SDL_SCANCODE_D},
    {Key::E, SDL_SCANCODE_E}, {Key::F, SDL_SCANCODE_F}, {Key::G, SDL_SCANCODE_G}, {Key::H, SDL_SCANCODE_H},
    {Key::I, SDL_SCANCODE_I}, {Key::J, SDL_SCANCODE_J}, {Key::K, SDL_SCANCODE_K}, {Key::L, SDL_SCANCODE_L},
    {Key::M, SDL_SCANCODE_M}, {Key::N, SDL_SCANCODE_N}, {Key::O, SDL_SCANCODE_O}, {Key::P, SDL_SCANCODE_P},
    {Key::Q, SDL_SCANCODE_Q}, {Key::R, SDL_SCANCODE_R}, {Key::S, SDL_SCANCODE_S}, {Key::T, SDL_SCANCODE_T},
    {Key::U, SDL_SCANCODE_U}, {Key::V, SDL_SCANCODE_V}, {Key::W, SDL_SCANCODE_W}, {Key::X, SDL_SCANCODE_X},
    {Key::Y, SDL_SCANCODE_Y}, {Key::Z, SDL_SCANCODE_Z},
    {Key::Digit1, SDL_SCANCODE_1}, {Key::Digit2, SDL_SCANCODE_2}, {Key::Digit3, SDL_SCANCODE_3},
    {Key::Digit4, SDL_SCANCODE_4}, {Key::Digit5, SDL_SCANCODE_5}, {Key::Digit6, SDL_SCANCODE_6},
    {Key::Digit7, SDL_SCANCODE_7}, {Key::Digit8, SDL_SCANCODE_8}, {Key::Digit9, SDL_SCANCODE_9},
    {Key::Digit0, SDL_SCANCODE_0},
    {Key::LeftShift, SDL_SCANCODE_LSHIFT}, {Key::RightShift, SDL_SCANCODE_RSHIFT},
    {Key::LeftAlt, SDL_SCANCODE_LALT}, {Key::RightAlt, SDL_SCANCODE_RALT},
    {Key::LeftCtrl, SDL_SCANCODE_LCTRL}, {Key::RightCtrl, SDL_SCANCODE_RCTRL},
    {Key::LeftMeta, SDL_SCANCODE_LGUI}, {Key::RightMeta, SDL_SCANCODE_RGUI},
    {Key::ContextMenu, SDL_SCANCODE_APPLICATION}, {Key::Escape, SDL_SCANCODE_ESCAPE},
    {Key::LeftArrow, SDL_SCANCODE_LEFT}, {Key::RightArrow, SDL_SCANCODE_RIGHT},
    {Key::UpArrow, SDL_SCANCODE_UP}, {Key::DownArrow, SDL_SCANCODE_DOWN},
    {Key::Backspace, SDL_SCANCODE_BACKSPACE}, {Key::PageDown, SDL_SCANCODE_PAGEDOWN},
    {Key::PageUp, SDL_SCANCODE_PAGEUP}, {Key::Home, SDL_SCANCODE_HOME}, {Key::End, SDL_SCANCODE_END},
    {Key::Insert, SDL_SCANCODE_INSERT}, {Key::Delete, SDL_SCANCODE_DELETE},
    {Key::CapsLock, SDL_SCANCODE_CAPSLOCK}, {Key::NumLock, SDL_SCANCODE_NUMLOCKCLEAR},
    {Key::PrintScreen, SDL_SCANCODE_PRINTSCREEN}, {Key::ScrollLock, SDL_SCANCODE_SCROLLLOCK},
    {Key::Pause, SDL_SCANCODE_PAUSE},
    {Key::NumpadEnter, SDL_SCANCODE_KP_ENTER}, {Key::NumpadDivide, SDL_SCANCODE_KP_DIVIDE},
    {Key::NumpadMultiply, SDL_SCANCODE_KP_MULTIPLY}, {Key::NumpadPlus, SDL_SCANCODE_KP_PLUS},
    {Key::NumpadMinus, SDL_SCANCODE_KP_MINUS}, {Key::NumpadPeriod, SDL_SCANCODE_KP_PERIOD},
    {Key::NumpadEquals, SDL_SCANCODE_KP_EQUALS},
    {Key::Numpad0, SDL_SCANCODE_KP_0}, {Key::Numpad1, SDL_SCANCODE_KP_1}, {Key::Numpad2, SDL_SCANCODE_KP_2},
    {Key::Numpad3, SDL_SCANCODE_KP_3}, {Key::Numpad4, SDL_SCANCODE_KP_4}, {Key::Numpad5, SDL_SCANCODE_KP_5},
    {Key::Numpad6, SDL_SCANCODE_KP_6}, {Key::Numpad7, SDL_SCANCODE_KP_7}, {Key::Numpad8, SDL_SCANCODE_KP_8},
    {Key::Numpad9, SDL_SCANCODE_KP_9},
    {Key::F1, SDL_SCANCODE_F1}, {Key::F2, SDL_SCANCODE_F2}, {Key::F3, SDL_SCANCODE_F3}, {Key::F4, SDL_SCANCODE_F4},
    {Key::F5, SDL_SCANCODE_F5}, {Key::F6, SDL_SCANCODE_F6}, {Key::F7, SDL_SCANCODE_F7}, {Key::F8, SDL_SCANCODE_F8},
    {Key::F9, SDL_SCANCODE_F9}, {Key::F10, SDL_SCANCODE_F10}, {Key::F11, SDL_SCANCODE_F11},
    {Key::F12, SDL_SCANCODE_F12},
};
// clang-format on

Key KeyFromScancode(SDL_Scancode sc) {
    // A linear search is enough for a table of this size. Scancodes without a row give Key::None,
    // which the key event code takes as "ignore this key".
    for (const auto& ks : kKeyScans)
        if (ks.scancode == sc) return ks.key;
    return Key::None;
}

SDL_Scancode ScancodeFromKey(Key k) {
    for (const auto& ks : kKeyScans)
        if (ks.key == k) return ks.scancode;
    return SDL_SCANCODE_UNKNOWN;
}

// What the current layout prints on a key: its character, or SDL's name for the others.
std::string LayoutKeyName(SDL_Scancode sc) {
    const SDL_Keycode kc = SDL_GetKeyFromScancode(sc);
    if (kc == SDLK_UNKNOWN) return {};
    // Printable ASCII is used directly in upper case, so keycode 'r' gives "R". Space (32) is left
    // out of the range and gets SDL's name instead, since a blank would be no use as a display
    // name.
    if (kc > 32 && kc < 127) return std::string(1, static_cast<char>(std::toupper(static_cast<int>(kc))));
    const char* n = SDL_GetKeyName(kc);
    return n ? std::string(n) : std::string();
}

// Indexed by SDL_GameControllerAxis, so the order must stay that of SDL's enum: left x, left y,
// right x, right y, left trigger, right trigger.
const char* const kAxisControls[SDL_CONTROLLER_AXIS_MAX] = {
    "leftStick/x", "leftStick/y", "rightStick/x", "rightStick/y", "leftTrigger", "rightTrigger",
};

// Maps an SDL button to a control path on the gamepad device. The d-pad buttons give null as well,
// because HandleEvent turns them into the two d-pad axes; callers must test for null before they
// look a control up.
const char* ButtonControl(int b) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
        return "buttonSouth";
    case SDL_CONTROLLER_BUTTON_B:
        return "buttonEast";
    case SDL_CONTROLLER_BUTTON_X:
        return "buttonWest";
    case SDL_CONTROLLER_BUTTON_Y:
        return "buttonNorth";
    case SDL_CONTROLLER_BUTTON_BACK:
        return "select";
    case SDL_CONTROLLER_BUTTON_START:
        return "start";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        return "leftStickPress";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
        return "rightStickPress";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return "leftShoulder";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return "rightShoulder";
    default:
        return nullptr;
    }
}

float AxisValue(int axis, Sint16 raw) {
    // Sint16 reaches one step further down than up: -32768 / 32767 is slightly below -1, so the
    // clamp brings it back to -1.
    float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    // SDL reports a stick pushed down as positive. Raw 32767 on a y axis therefore becomes -1, and
    // -32768 becomes 1.
    if (axis == SDL_CONTROLLER_AXIS_LEFTY || axis == SDL_CONTROLLER_AXIS_RIGHTY) v = -v; // y up
    if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
        v = std::max(v, 0.0f);
    return v;
}

// Touch phases as the touch controls' "phase" reads them.
constexpr float kPhaseNone = 0, kPhaseBegan = 1, kPhaseMoved = 2, kPhaseEnded = 3;

// The touch device id our pushed finger events claim.
constexpr SDL_TouchID kInjectedTouchId = 0x5eed;

constexpr double kEps = 1e-4; // the input clock is a float

} // namespace

// The SDL side of the input system, kept out of the header. The three subsystem flags record which
// SDL_InitSubSystem calls succeeded, so that the destructor undoes exactly those.
struct InputSystem::Sdl {
    bool events = false, controllers = false, sensors = false;
    bool backgroundChecked = false;
    // An open controller and the device that stands for it. The control pointers are looked up
    // once at connection, so axis and button events need no search by path; they belong to the
    // device and must not be used after it is removed.
    struct Pad {
        SDL_GameController* gc;
        SDL_JoystickID id;
        InputDevice* device;
        InputControl* axes[SDL_CONTROLLER_AXIS_MAX];
        InputControl* buttons[SDL_CONTROLLER_BUTTON_MAX];
        InputControl* dpadX;
        InputControl* dpadY;
        bool dpad[4]; // up, down, left, right
    };
    std::vector<Pad> pads;
    SDL_Sensor* accel = nullptr;
    SDL_SensorID accelId = -1;

    // The result points into pads, so it is good only until pads grows or shrinks.
    Pad* Find(SDL_JoystickID id) {
        for (auto& p : pads)
            if (p.id == id) return &p;
        return nullptr;
    }
};

// ---- [SECTION] lifetime ----------------------------------------------------------------------

InputSystem::InputSystem(Runtime& runtime) : runtime_(runtime), sdl_(std::make_unique<Sdl>()) {
    // Both tables hold, per key, the frame of the last press or release. They start at -1 for "not
    // yet", and GetKeyDown and GetKeyUp compare them with the current frame.
    keyDownFrame_.assign(static_cast<size_t>(Key::Count), -1);
    keyUpFrame_.assign(static_cast<size_t>(Key::Count), -1);
    // Face buttons by position (south, east, ...), whatever the labels on a controller say.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    // A subsystem that fails to start is not fatal: the constructor goes on, and the code that
    // depends on it is skipped by its flag.
    sdl_->events = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    if (!sdl_->events) Log::Warning(std::string("input: SDL events unavailable: ") + SDL_GetError());
    sdl_->controllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!sdl_->controllers) Log::Warning(std::string("input: no game controller support: ") + SDL_GetError());
    sdl_->sensors = SDL_InitSubSystem(SDL_INIT_SENSOR) == 0;

    // The keyboard must exist before RefreshKeyNames, which returns at once without one.
    keyboard_ = &AddDevice(InputDevice::CreateKeyboard(*this, "Keyboard", false));
    mouse_ = &AddDevice(InputDevice::CreateMouse(*this, "Mouse", false));
    RefreshKeyNames();

    if (sdl_->controllers) {
        SDL_GameControllerEventState(SDL_ENABLE);
        // Controllers already plugged in take the same route as those connected later, by way of a
        // made-up "added" event. SDL may queue its own event for the same controller; HandleEvent
        // recognises the instance id and does not add it twice.
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (!SDL_IsGameController(i)) continue;
            SDL_Event e{};
            e.type = SDL_CONTROLLERDEVICEADDED;
            // For an "added" event this field is the device index, not the instance id that the
            // other controller events carry.
            e.cdevice.which = i;
            HandleEvent(e);
        }
    }
    if (SDL_GetNumTouchDevices() > 0) EnsureTouchscreen();
    if (sdl_->sensors) {
        for (int i = 0; i < SDL_NumSensors(); ++i) {
            // Takes the first accelerometer that opens. Its readings are written to the
            // touchscreen's "tilt" control, so a touchscreen device is created even if SDL lists
            // no touch device.
            if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
            sdl_->accel = SDL_SensorOpen(i);
            if (!sdl_->accel) continue;
            sdl_->accelId = SDL_SensorGetInstanceID(sdl_->accel);
            EnsureTouchscreen();
            break;
        }
    }
}

InputSystem::~InputSystem() {
    // Maps that outlive us keep their actions but lose their bindings.
    for (InputActionMap* m : maps_) {
        // With the system pointer and the sources gone, a surviving map no longer refers to
        // controls of devices that are about to be destroyed.
        m->state_->system = nullptr;
        m->state_->sources.clear();
        // One empty entry is kept for each action, so that indexing by action stays in range.
        m->state_->actionSources.assign(m->state_->actions.size(), {});
        ++m->state_->generation;
    }
    maps_.clear();
    // Controllers and the sensor are closed before their subsystems are shut down below.
    for (auto& p : sdl_->pads)
        SDL_GameControllerClose(p.gc);
    if (sdl_->accel) SDL_SensorClose(sdl_->accel);
    if (sdl_->sensors) SDL_QuitSubSystem(SDL_INIT_SENSOR);
    if (sdl_->controllers) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (sdl_->events) SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

InputSystem& InputSystem::Current() {
    Runtime* rt = Runtime::Current();
    if (!rt) throw std::logic_error("input: no Runtime is running, so there is no input system");
    return rt->System<InputSystem>();
}

double InputSystem::time() const {
    return runtime_.unscaledTime();
}

int InputSystem::frame() const {
    return runtime_.frameCount();
}

void InputSystem::Shutdown() {
    // Captures hold plain pointers to on-screen controls, so they are dropped here and a later
    // pointer event has no target left to call.
    captures_.clear();
}

// ---- [SECTION] devices -----------------------------------------------------------------------

InputDevice* InputSystem::gamepad() const {
    // The controller used last wins; before any has been used, or after it was removed, the first
    // gamepad in the list stands in, and that may be a virtual one.
    if (lastGamepad_) return lastGamepad_;
    for (InputDevice* d : deviceList_)
        if (d->IsDeviceLayout("Gamepad")) return d;
    return nullptr;
}

// Takes ownership, gives the device a free name and a new id, and makes it visible to the maps.
// The reference returned stays good until RemoveDevice destroys the device, since owned_ holds
// pointers and may grow freely.
InputDevice& InputSystem::AddDevice(std::unique_ptr<InputDevice> device) {
    InputDevice& d = *device;
    const std::string base = d.name();
    std::string name = base;
    // Tries the plain name first, then adds numbers from 1: three devices that ask for "Gamepad"
    // become "Gamepad", "Gamepad1" and "Gamepad2". Names compare through NamesEqual, as they do in
    // control paths, so a path by name picks out one device.
    for (int n = 1;; ++n) {
        bool taken = false;
        for (InputDevice* o : deviceList_)
            taken |= NamesEqual(o->name(), name);
        if (!taken) break;
        name = base + std::to_string(n);
    }
    static_cast<InputControl&>(d).name_ = name;
    d.deviceId_ = nextDeviceId_++;
    d.added_ = true;
    owned_.push_back(std::move(device));
    deviceList_.push_back(&d);
    // The device is already in the list, so bindings can find its controls. Listeners are told
    // afterwards and see maps that are already resolved.
    ResolveAllMaps();
    deviceChange.Raise(d, true);
    return d;
}

// Takes a device out in a set order: tell the listeners, unlink it, let the maps resolve without
// it, and destroy it last. A device that is not in the list is ignored.
void InputSystem::RemoveDevice(InputDevice& device) {
    auto it = std::find(deviceList_.begin(), deviceList_.end(), &device);
    if (it == deviceList_.end()) return;
    deviceChange.Raise(device, false);
    // Searches again instead of using the first result, since a listener may have added or removed
    // devices and left that iterator stale.
    deviceList_.erase(std::find(deviceList_.begin(), deviceList_.end(), &device));
    device.added_ = false;
    // These shortcuts must be cleared before the maps resolve and callbacks can run, or they would
    // point to a device on its way out. Event handling tests them for null.
    if (keyboard_ == &device) keyboard_ = nullptr;
    if (mouse_ == &device) mouse_ = nullptr;
    if (touchscreen_ == &device) touchscreen_ = nullptr;
    if (lastGamepad_ == &device) lastGamepad_ = nullptr;
    std::erase_if(virtual_, [&](const VirtualDevice& v) { return v.device == &device; });
    ResolveAllMaps(); // cancels actions this device drove
    // This destroys the device, so the reference passed in is dead from here on. It comes after
    // ResolveAllMaps because the old bindings still point to its controls until then.
    std::erase_if(owned_, [&](const auto& p) { return p.get() == &device; });
}

InputDevice& InputSystem::EnsureTouchscreen() {
    // Created on first need: by the constructor when SDL lists a touch device or an accelerometer
    // opens, otherwise by the first finger event.
    if (!touchscreen_) touchscreen_ = &AddDevice(InputDevice::CreateTouchscreen(*this, "Touchscreen", false));
    return *touchscreen_;
}

InputDevice* InputSystem::AcquireVirtualDevice(const std::string& layout) {
    // On-screen controls that ask for the same layout share one device, and users counts them. The
    // comparison is with the first entry of the device's layout list, so a device whose list
    // merely contains the layout further on is not shared.
    for (auto& v : virtual_)
        if (NamesEqual(v.device->layouts().front(), layout)) {
            ++v.users;
            return v.device;
        }
    // A layout of "Gamepad" gives a device named "OnScreenGamepad", numbered by AddDevice if that
    // name is taken. An unknown layout gives null, and nothing is added or counted.
    auto d = InputDevice::CreateForLayout(*this, layout, "OnScreen" + layout, true);
    if (!d) return nullptr;
    InputDevice& added = AddDevice(std::move(d));
    virtual_.push_back({&added, 1});
    return &added;
}

void InputSystem::ReleaseVirtualDevice(InputDevice& device) {
    // The last user to leave removes the device. RemoveDevice erases the entry from virtual_, the
    // list being walked, so the loop has to end right after it.
    for (auto& v : virtual_)
        if (v.device == &device && --v.users <= 0) {
            RemoveDevice(device);
            return;
        }
}

void InputSystem::RegisterOnScreenControl(OnScreenControl& control) {
    // A second registration is ignored and keeps the first position, which counts in PointerDown:
    // later entries are asked first.
    if (std::find(onScreen_.begin(), onScreen_.end(), &control) == onScreen_.end())
        onScreen_.push_back(&control);
}

void InputSystem::UnregisterOnScreenControl(OnScreenControl& control) {
    std::erase(onScreen_, &control);
    // A pointer may still be held on this control. Without this, the next move or release would be
    // sent to a control that is no longer registered.
    std::erase_if(captures_, [&](const Capture& c) { return c.target == &control; });
}

void InputSystem::SetScreenSize(Vec2 pixels) {
    // A zero or negative size is ignored and the last good one stays, because mouse and finger
    // positions are computed from it.
    if (pixels.x > 0 && pixels.y > 0) screenSize_ = pixels;
}

// ---- [SECTION] the frame and SDL events ------------------------------------------------------

void InputSystem::BeginFrame() {
    // Runs before the events are read, so that last frame's deltas, scroll and ended touches are
    // cleared and this frame's events add up from zero.
    BeginLegacyFrame();
    // The driver's name is known only once video is running, so the test is repeated each frame
    // until then and made once.
    if (!sdl_->backgroundChecked && SDL_WasInit(SDL_INIT_VIDEO)) {
        // SDL drops controller events while no window has the keyboard focus. Windows on the
        // offscreen and dummy drivers never get it, so there the controller works regardless.
        sdl_->backgroundChecked = true;
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
            SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    }
    if (sdl_->events) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            try {
                // Listeners see the raw event before the devices do. If one of them throws,
                // HandleEvent is skipped for this event and the loop goes on with the next.
                rawEvent.Raise(e);
                HandleEvent(e);
            } catch (const std::exception& ex) {
                // A failing callback must not stop the frame or lose the events after it.
                Log::Error(std::string("input: error while handling an event: ") + ex.what());
            }
        }
    }
    // Timers run after the queue is empty, so a release that arrived this frame is taken into
    // account before a timed step is decided.
    const double t = time();
    // Callbacks may register or unregister maps while this runs, so the loop walks a copy.
    const auto maps = maps_;
    for (InputActionMap* m : maps) {
        // A map that left during the loop may be gone. Its pointer is only compared here, not
        // followed.
        if (std::find(maps_.begin(), maps_.end(), m) == maps_.end()) continue;
        try {
            m->state_->RunTimers(t);
        } catch (const std::exception& ex) {
            Log::Error(std::string("input: error in an action callback: ") + ex.what());
        }
    }
}

void InputSystem::BeginLegacyFrame() {
    // An ended touch stays in the list for the rest of the frame in which it ended, so queries can
    // see it, and is removed at the start of the next.
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : touches_) {
        // A touch without a new event this frame reads as stationary; a motion event later in the
        // frame sets it back to Moved.
        if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved) t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vec2();
    }
    // Per-frame controls go back to rest.
    if (mouse_)
        mouse_->SetValues(
            {{mouse_->Child("delta"), InputValue(Vec2())}, {mouse_->Child("scroll"), InputValue(Vec2())}});
    if (touchscreen_) {
        std::vector<std::pair<InputControl*, InputValue>> writes;
        for (const auto& c : touchscreen_->children()) {
            if (!c->IsLayout("Touch")) continue;
            writes.push_back({c->Child("delta"), InputValue(Vec2())});
            writes.push_back({c->Child("tap"), InputValue(0.0f)});
            // Ended is shown for one frame, like the tap value above, and then the phase returns
            // to none. Position and start position are left as they were.
            if (c->Child("phase")->ReadFloat() == kPhaseEnded)
                writes.push_back({c->Child("phase"), InputValue(kPhaseNone)});
        }
        touchscreen_->SetValues(writes);
    }
}

// Translates one SDL event into device values, frame stamps and pointer calls. Action callbacks
// can run inside the SetValue and SetValues calls, so each case updates its own records first
// where a callback might read them.
void InputSystem::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        runtime_.RequestQuit();
        break;
    // Works in two steps: first the flags and the windowChange notice, then the effects on size
    // and keys. A listener for lost focus therefore still sees the held keys as down.
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            windowMinimized_ = true;
            windowChange.Raise(WindowChange::Minimized);
            break;
        // Maximizing also ends the minimized state, so both events are reported as Restored.
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            windowMinimized_ = false;
            windowChange.Raise(WindowChange::Restored);
            break;
        case SDL_WINDOWEVENT_HIDDEN:
            windowShown_ = false;
            windowChange.Raise(WindowChange::Hidden);
            break;
        case SDL_WINDOWEVENT_SHOWN:
            windowShown_ = true;
            windowChange.Raise(WindowChange::Shown);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            windowChange.Raise(WindowChange::FocusLost);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            windowChange.Raise(WindowChange::FocusGained);
            break;
        default:
            break;
        }
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
            SetScreenSize(Vec2(static_cast<float>(e.window.data1), static_cast<float>(e.window.data2)));
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && keyboard_) {
            // Keys held when the window loses focus would never see their release.
            for (int i = 1; i < static_cast<int>(Key::Count); ++i)
                if (GetKey(static_cast<Key>(i))) keyUpFrame_[static_cast<size_t>(i)] = frame();
            // Must follow the loop: GetKey reads the very values that are reset here, so after the
            // reset no held key would get its release stamp.
            keyboard_->ResetValues();
        } else if (e.window.event == SDL_WINDOWEVENT_SHOWN ||
                   e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            // Reads the size from the window itself, since these two events do not carry one.
            if (SDL_Window* w = SDL_GetWindowFromID(e.window.windowID)) {
                int ww = 0, wh = 0;
                SDL_GetWindowSize(w, &ww, &wh);
                SetScreenSize(Vec2(static_cast<float>(ww), static_cast<float>(wh)));
            }
            RefreshKeyNames(); // the window's video driver may have brought the real layout
        }
        break;
    case SDL_KEYMAPCHANGED:
        RefreshKeyNames();
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // SDL repeats the key-down event while a key is held; only the first press counts.
        if (e.key.repeat || !keyboard_) break;
        // The physical position decides, so a binding stays on the same key under another keyboard
        // layout. The keycode is tried only when the scancode has no row in the table.
        Key k = KeyFromScancode(e.key.keysym.scancode);
        if (k == Key::None && e.key.keysym.sym != SDLK_UNKNOWN)
            k = KeyFromScancode(SDL_GetScancodeFromKey(e.key.keysym.sym));
        if (k == Key::None) break;
        const bool down = e.type == SDL_KEYDOWN;
        // Drops events that change nothing. After a loss of focus has reset the keys, a release
        // that arrives late ends here and does not stamp a second key-up.
        if (down == GetKey(k)) break;
        (down ? keyDownFrame_ : keyUpFrame_)[static_cast<size_t>(k)] = frame();
        // The frame was stamped before this write, so an action callback that asks GetKeyDown or
        // GetKeyUp gets the right answer.
        keyboard_->SetValue(*keyboard_->KeyControl(k), InputValue(down ? 1.0f : 0.0f));
        break;
    }
    case SDL_MOUSEMOTION: {
        // SDL can also report touches as mouse events. Those are skipped because the finger events
        // already cover them, and a touch would otherwise count twice.
        if (e.motion.which == SDL_TOUCH_MOUSEID || !mouse_) break;
        // SDL counts y down from the top, the input system up from the bottom. With a height of
        // 720, SDL's y 0 becomes 719 and 719 becomes 0.
        const Vec2 pos(static_cast<float>(e.motion.x), screenSize_.y - 1 - static_cast<float>(e.motion.y));
        const Vec2 delta(static_cast<float>(e.motion.xrel), -static_cast<float>(e.motion.yrel));
        mousePosition_ = pos;
        // Several motion events can arrive in one frame, so delta is added to what is there: moves
        // of 3 and 4 read as 7. BeginLegacyFrame sets it back to zero.
        mouse_->SetValues({{mouse_->Child("position"), InputValue(pos)},
                           {mouse_->Child("delta"), InputValue(mouse_->Child("delta")->ReadVec2() + delta)}});
        // Index 1 is the left button. The mouse uses pointer id -1 and moves an on-screen control
        // only while that button is held.
        if (mouseButtons_[1]) PointerMove(-1, pos);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID || !mouse_) break;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        const Vec2 pos(static_cast<float>(e.button.x), screenSize_.y - 1 - static_cast<float>(e.button.y));
        mousePosition_ = pos;
        const char* name = e.button.button == SDL_BUTTON_LEFT     ? "leftButton"
                           : e.button.button == SDL_BUTTON_RIGHT  ? "rightButton"
                           : e.button.button == SDL_BUTTON_MIDDLE ? "middleButton"
                                                                  : nullptr;
        // The arrays are indexed by SDL's button number. Button 4 has no control name above but is
        // still recorded; higher numbers are left out to stay within the arrays.
        if (e.button.button < 5) {
            mouseButtons_[e.button.button] = down;
            if (down) mouseDownFrame_[e.button.button] = frame();
        }
        // The position goes first, so that a callback for the button reads where the click
        // happened.
        mouse_->SetValue(*mouse_->Child("position"), InputValue(pos));
        if (name) mouse_->SetValue(*mouse_->Child(name), InputValue(down ? 1.0f : 0.0f));
        if (e.button.button == SDL_BUTTON_LEFT) {
            if (down)
                PointerDown(-1, pos);
            else
                PointerUp(-1, pos);
        }
        break;
    }
    case SDL_MOUSEWHEEL:
        if (e.wheel.which == SDL_TOUCH_MOUSEID || !mouse_) break;
        // Adds up like the motion delta, since one frame can hold several wheel events.
        mouse_->SetValue(*mouse_->Child("scroll"), InputValue(mouse_->Child("scroll")->ReadVec2() +
                                                              Vec2(e.wheel.preciseX, e.wheel.preciseY)));
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // SDL gives fingers as fractions of the window, with y down. On a screen of 800 by 600,
        // (0.25, 0.25) becomes (200, 450).
        const Vec2 px(e.tfinger.x * screenSize_.x, (1.0f - e.tfinger.y) * screenSize_.y);
        const FingerAction a = e.type == SDL_FINGERDOWN ? FingerAction::Down
                               : e.type == SDL_FINGERUP ? FingerAction::Up
                                                        : FingerAction::Move;
        HandleFinger(a, static_cast<long long>(e.tfinger.fingerId), px, e.tfinger.pressure);
        break;
    }
    case SDL_CONTROLLERDEVICEADDED: {
        SDL_GameController* gc = SDL_GameControllerOpen(e.cdevice.which);
        if (!gc) {
            Log::Warning(std::string("input: cannot open game controller: ") + SDL_GetError());
            break;
        }
        // Axis, button and removal events name the controller by this instance id, so it is the
        // key for Find.
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
        if (sdl_->Find(id)) { // already open (seen at start-up)
            // SDL counts how often a controller is opened. This close undoes the open just above
            // and leaves the first one in force.
            SDL_GameControllerClose(gc);
            break;
        }
        const bool switchPro = SDL_GameControllerGetType(gc) == SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO;
        auto dev =
            InputDevice::CreateGamepad(*this, "Gamepad", switchPro ? "SwitchProControllerHID" : "", false);
        if (const char* n = SDL_GameControllerName(gc)) dev->SetDisplayName(n);
        // The braces clear the whole struct, so the four d-pad flags start as not pressed.
        Sdl::Pad pad{};
        pad.gc = gc;
        pad.id = id;
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
            pad.axes[a] = dev->Find(kAxisControls[a]);
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
            pad.buttons[b] = ButtonControl(b) ? dev->Find(ButtonControl(b)) : nullptr;
        pad.dpadX = dev->Find("dpad/x");
        pad.dpadY = dev->Find("dpad/y");
        // The control pointers taken above stay good because only ownership of the device moves,
        // not the device itself.
        pad.device = &AddDevice(std::move(dev));
        sdl_->pads.push_back(pad);
        lastGamepad_ = pad.device;
        // Whatever is held already.
        std::vector<std::pair<InputControl*, InputValue>> writes;
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
            writes.push_back(
                {pad.axes[a], InputValue(AxisValue(a, SDL_GameControllerGetAxis(
                                                          gc, static_cast<SDL_GameControllerAxis>(a))))});
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
            if (pad.buttons[b])
                writes.push_back({pad.buttons[b], InputValue(SDL_GameControllerGetButton(
                                                                 gc, static_cast<SDL_GameControllerButton>(b))
                                                                 ? 1.0f
                                                                 : 0.0f)});
        // Written as one batch, so the maps get the starting state of the controller in a single
        // change.
        pad.device->SetValues(writes);
        break;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        Sdl::Pad* pad = sdl_->Find(e.cdevice.which);
        if (!pad) break;
        // The device pointer is saved first because the erase below destroys the entry that pad
        // points to. The entry also goes before RemoveDevice runs callbacks, so no pad is left
        // that names a dead device.
        InputDevice* dev = pad->device;
        SDL_GameControllerClose(pad->gc);
        std::erase_if(sdl_->pads, [&](const Sdl::Pad& p) { return p.id == e.cdevice.which; });
        RemoveDevice(*dev);
        break;
    }
    case SDL_CONTROLLERAXISMOTION: {
        Sdl::Pad* pad = sdl_->Find(e.caxis.which);
        // The axis number comes from the event and indexes an array, so it is checked along with
        // the controller.
        if (!pad || e.caxis.axis >= SDL_CONTROLLER_AXIS_MAX) break;
        lastGamepad_ = pad->device;
        pad->device->SetValue(*pad->axes[e.caxis.axis], InputValue(AxisValue(e.caxis.axis, e.caxis.value)));
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        Sdl::Pad* pad = sdl_->Find(e.cbutton.which);
        if (!pad || e.cbutton.button >= SDL_CONTROLLER_BUTTON_MAX) break;
        lastGamepad_ = pad->device;
        const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
        const int b = e.cbutton.button;
        if (b >= SDL_CONTROLLER_BUTTON_DPAD_UP && b <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT) {
            // SDL numbers the d-pad buttons up, down, left, right in a row, which is the order of
            // the flags.
            pad->dpad[b - SDL_CONTROLLER_BUTTON_DPAD_UP] = down;
            // Opposite directions cancel out: left and right together give 0, while up and right
            // together give (1, 1). The flags are needed because an event tells of one button, but
            // the axes depend on all four.
            const float x = (pad->dpad[3] ? 1.0f : 0.0f) - (pad->dpad[2] ? 1.0f : 0.0f);
            const float y = (pad->dpad[0] ? 1.0f : 0.0f) - (pad->dpad[1] ? 1.0f : 0.0f);
            pad->device->SetValues({{pad->dpadX, InputValue(x)}, {pad->dpadY, InputValue(y)}});
        } else if (pad->buttons[b]) {
            // Buttons without a control, such as the guide button, are dropped here, though they
            // still make this the last used gamepad.
            pad->device->SetValue(*pad->buttons[b], InputValue(down ? 1.0f : 0.0f));
        }
        break;
    }
    case SDL_SENSORUPDATE: {
        if (e.sensor.which != sdl_->accelId || !touchscreen_) break;
        // SDL reports acceleration in metres per second squared. Dividing by standard gravity
        // gives units of g, so -4.9 on the first axis becomes a tilt of about 0.5; stronger
        // shaking is cut off at 1.
        const Vec2 tilt(std::clamp(-e.sensor.data[0] / SDL_STANDARD_GRAVITY, -1.0f, 1.0f),
                        std::clamp(e.sensor.data[1] / SDL_STANDARD_GRAVITY, -1.0f, 1.0f));
        touchscreen_->SetValue(*touchscreen_->Child("tilt"), InputValue(tilt));
        break;
    }
    default:
        break;
    }
}

void InputSystem::RefreshKeyNames() {
    if (!keyboard_) return;
    bool changed = false;
    for (int i = 1; i < static_cast<int>(Key::Count); ++i) {
        // A key without a scancode, or without a character in this layout, gives an empty name and
        // keeps the display name it has.
        const std::string n = LayoutKeyName(ScancodeFromKey(static_cast<Key>(i)));
        InputControl* c = keyboard_->KeyControl(static_cast<Key>(i));
        if (!n.empty() && n != c->displayName()) {
            c->SetDisplayName(n);
            changed = true;
        }
    }
    if (changed) ResolveAllMaps(); // "#(r)" may name another key now
}

// ---- [SECTION] touches and pointers ----------------------------------------------------------

void InputSystem::HandleFinger(FingerAction action, long long fingerId, Vec2 pos, float pressure) {
    // Each finger event updates three views: the touchscreen's controls, the legacy touch list and
    // the on-screen controls. Control writes are collected in w and applied together once fingers_
    // and touches_ are up to date, so callbacks find all of them in step. The pointer call comes
    // last.
    InputDevice& ts = EnsureTouchscreen();
    const double t = time();
    auto it = std::find_if(fingers_.begin(), fingers_.end(),
                           [&](const FingerState& f) { return f.id == fingerId; });
    auto touchWrites = [&](InputControl& touch, std::vector<std::pair<InputControl*, InputValue>>& w,
                           const FingerState& f, float phase, bool down, Vec2 delta) {
        // The id is the slot plus one, which leaves 0 for the resting "touch" control.
        w.push_back({touch.Child("touchId"), InputValue(static_cast<float>(f.slot + 1))});
        w.push_back({touch.Child("position"), InputValue(f.pos)});
        // Added to the value already there, since a finger can move several times in one frame.
        w.push_back({touch.Child("delta"), InputValue(touch.Child("delta")->ReadVec2() + delta)});
        w.push_back({touch.Child("startPosition"), InputValue(f.startPos)});
        w.push_back({touch.Child("pressure"), InputValue(down ? pressure : 0.0f)});
        w.push_back({touch.Child("press"), InputValue(down ? 1.0f : 0.0f)});
        w.push_back({touch.Child("tapCount"), InputValue(down ? static_cast<float>(f.tapCount) : 0.0f)});
        w.push_back({touch.Child("phase"), InputValue(phase)});
    };
    auto legacy = [&](int slot) -> Touch* {
        // Ended touches are passed over because a slot is free as soon as its finger lifts: a new
        // finger can take slot 0 in the same frame in which the old touch in slot 0 is still
        // listed.
        for (Touch& tc : touches_)
            if (tc.fingerId == slot && tc.phase != TouchPhase::Ended && tc.phase != TouchPhase::Canceled)
                return &tc;
        return nullptr;
    };

    switch (action) {
    case FingerAction::Down: {
        if (it != fingers_.end()) return; // a second down for a finger already down
        int slot = -1;
        // Takes the lowest free slot: with slots 0 and 2 in use, the new finger gets 1. A finger
        // keeps its slot until it lifts.
        for (int s = 0; s < InputDevice::kTouchSlots && slot < 0; ++s)
            if (std::none_of(fingers_.begin(), fingers_.end(),
                             [s](const FingerState& f) { return f.slot == s; }))
                slot = s;
        if (slot < 0) return; // more fingers than slots
        // A new touch continues a run of taps if it lands soon enough after the last tap ended and
        // near where it ended. A second quick tap then counts 2; otherwise the count starts again
        // at 1.
        const bool run = t - lastTapEnd_ <= settings_.multiTapDelayTime + kEps &&
                         Vec2::Distance(pos, lastTapPos_) <= settings_.tapRadius;
        // Must be read before the finger is added. Only a finger that lands while no other is down
        // becomes primary; if the primary lifts first, the fingers still down do not take over.
        const bool primary = fingers_.empty();
        fingers_.push_back({fingerId, slot, t, pos, pos, run ? lastTapCount_ + 1 : 1, false});
        const FingerState& f = fingers_.back();
        if (primary) primaryFinger_ = fingerId;
        std::vector<std::pair<InputControl*, InputValue>> w;
        touchWrites(*ts.Child("touch" + std::to_string(slot)), w, f, kPhaseBegan, true, Vec2());
        if (primary) {
            touchWrites(*ts.Child("primaryTouch"), w, f, kPhaseBegan, true, Vec2());
            touchWrites(*ts.Child("touch"), w, f, kPhaseBegan, true, Vec2());
        }
        Touch tc;
        tc.fingerId = slot;
        tc.position = tc.startPosition = pos;
        tc.pressure = pressure;
        tc.phase = TouchPhase::Began;
        tc.tapCount = f.tapCount;
        tc.startTime = t;
        touches_.push_back(tc);
        ts.SetValues(w);
        PointerDown(static_cast<int>(fingerId), pos);
        break;
    }
    case FingerAction::Move: {
        if (it == fingers_.end()) return;
        const Vec2 delta = pos - it->pos;
        it->pos = pos;
        // Once set, this stays set: a finger that wanders off and comes back to its start is no
        // longer a tap.
        if (Vec2::Distance(pos, it->startPos) > settings_.tapRadius) it->moved = true;
        const FingerState f = *it;
        std::vector<std::pair<InputControl*, InputValue>> w;
        touchWrites(*ts.Child("touch" + std::to_string(f.slot)), w, f, kPhaseMoved, true, delta);
        if (fingerId == primaryFinger_) {
            touchWrites(*ts.Child("primaryTouch"), w, f, kPhaseMoved, true, delta);
            touchWrites(*ts.Child("touch"), w, f, kPhaseMoved, true, delta);
        }
        if (Touch* tc = legacy(f.slot)) {
            tc->deltaPosition += delta;
            tc->position = pos;
            tc->pressure = pressure;
            // A touch that began this frame keeps Began even if it has moved already, so that a
            // query once per frame does not miss the start. Position and delta are still brought
            // up to date.
            if (tc->phase != TouchPhase::Began) tc->phase = TouchPhase::Moved;
        }
        ts.SetValues(w);
        PointerMove(static_cast<int>(fingerId), pos);
        break;
    }
    case FingerAction::Up: {
        if (it == fingers_.end()) return;
        const Vec2 delta = pos - it->pos;
        it->pos = pos;
        if (Vec2::Distance(pos, it->startPos) > settings_.tapRadius) it->moved = true;
        // A copy, because the entry is erased on the next line and its values are needed for the
        // writes below.
        const FingerState f = *it;
        fingers_.erase(it);
        // A tap is short and never left the tap radius. kEps keeps a touch of exactly the allowed
        // length from failing by rounding.
        const bool tap = t - f.start <= settings_.defaultTapTime + kEps && !f.moved;
        if (tap) {
            lastTapEnd_ = t;
            lastTapPos_ = pos;
            lastTapCount_ = f.tapCount;
        } else {
            // A long or moved touch breaks the run. The end time is put so far in the past that
            // the next touch cannot count as its continuation.
            lastTapEnd_ = -1e9;
            lastTapCount_ = 0;
        }
        std::vector<std::pair<InputControl*, InputValue>> w;
        InputControl& slot = *ts.Child("touch" + std::to_string(f.slot));
        // With down false, the press, pressure and tap count are written as 0, while position and
        // start position keep their last values.
        touchWrites(slot, w, f, kPhaseEnded, false, delta);
        // The value stays for the rest of this frame; BeginLegacyFrame clears it at the start of
        // the next.
        w.push_back({slot.Child("tap"), InputValue(tap ? 1.0f : 0.0f)});
        if (fingerId == primaryFinger_) {
            InputControl& primary = *ts.Child("primaryTouch");
            touchWrites(primary, w, f, kPhaseEnded, false, delta);
            w.push_back({primary.Child("tap"), InputValue(tap ? 1.0f : 0.0f)});
            // The touch in progress goes back to rest.
            for (const auto& c : ts.Child("touch")->children())
                w.push_back({c.get(), c->valueDims() == 2 ? InputValue(Vec2()) : InputValue(0.0f)});
            primaryFinger_ = -1;
        }
        if (Touch* tc = legacy(f.slot)) {
            tc->deltaPosition += delta;
            tc->position = pos;
            // The touch is only marked here. It stays readable until the next BeginLegacyFrame
            // removes it.
            tc->phase = TouchPhase::Ended;
        }
        ts.SetValues(w);
        PointerUp(static_cast<int>(fingerId), pos);
        break;
    }
    }
}

void InputSystem::PointerDown(int pointerId, Vec2 pos) {
    // Goes from the last registered control to the first, so where controls overlap the later one
    // wins. The first hit takes the pointer and the search stops; a press that hits nothing
    // creates no capture.
    for (auto it = onScreen_.rbegin(); it != onScreen_.rend(); ++it) {
        OnScreenControl* c = *it;
        auto* h = dynamic_cast<IPointerDownHandler*>(c);
        if (!h || !c->isActiveAndEnabled() || !c->rect.Contains(pos)) continue;
        // Recorded before the handler runs, so that a handler which unregisters its control also
        // removes this capture. From now on, moves and the release go to this control even when
        // the pointer leaves its rectangle.
        captures_.push_back({pointerId, c, pos, pos});
        PointerEventData d;
        d.pointerId = pointerId;
        d.position = d.pressPosition = pos;
        h->OnPointerDown(&d);
        return;
    }
}

void InputSystem::PointerMove(int pointerId, Vec2 pos) {
    for (Capture& c : captures_) {
        if (c.pointerId != pointerId) continue;
        PointerEventData d;
        d.pointerId = pointerId;
        d.position = pos;
        d.pressPosition = c.pressPosition;
        d.delta = pos - c.lastPosition;
        // Stored before the handler is called, because the handler may change captures_ and leave
        // c dangling. For the same reason the loop returns right after the call.
        c.lastPosition = pos;
        if (auto* h = dynamic_cast<IDragHandler*>(c.target)) h->OnDrag(&d);
        return;
    }
}

void InputSystem::PointerUp(int pointerId, Vec2 pos) {
    for (size_t i = 0; i < captures_.size(); ++i) {
        if (captures_[i].pointerId != pointerId) continue;
        // The capture is copied and removed before the handler runs, so the handler may unregister
        // controls without upsetting this loop, and the pointer is already free for a new press.
        const Capture c = captures_[i];
        captures_.erase(captures_.begin() + static_cast<std::ptrdiff_t>(i));
        PointerEventData d;
        d.pointerId = pointerId;
        d.position = pos;
        d.pressPosition = c.pressPosition;
        d.delta = pos - c.lastPosition;
        if (auto* h = dynamic_cast<IPointerUpHandler*>(c.target)) h->OnPointerUp(&d);
        return;
    }
}

// ---- [SECTION] injection helpers -------------------------------------------------------------

namespace {
// Puts the event in SDL's queue, so injected input is handled at the next poll by the same code as
// real input. SDL_PushEvent gives 1 when the event was queued, 0 when a filter dropped it and a
// negative number on error; only the first counts as success.
bool Push(SDL_Event& e) {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    e.common.timestamp = SDL_GetTicks();
    return SDL_PushEvent(&e) == 1;
}
} // namespace

bool InputSystem::PushKey(Key key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = ScancodeFromKey(key);
    // The keycode is filled in from the current layout, so listeners on rawEvent see what a real
    // key press would carry.
    e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
    // A key without a scancode is refused before anything reaches the queue.
    return e.key.keysym.scancode != SDL_SCANCODE_UNKNOWN && Push(e);
}

bool InputSystem::PushText(std::string_view utf8) {
    bool ok = true;
    while (!utf8.empty()) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // Cut between characters, never inside one.
        size_t n = std::min(utf8.size(), sizeof(e.text.text) - 1);
        // In UTF-8, a byte of the form 10xxxxxx continues a character, so the cut moves back to
        // the start of one. With 31 usable bytes and characters of three bytes each, the cut moves
        // from 31 to 30, after ten whole characters.
        while (n < utf8.size() && n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
            --n;
        utf8.copy(e.text.text, n);
        utf8.remove_prefix(n);
        // Push stands first, so the remaining pieces are still sent after one has failed, and the
        // result tells that not all got through.
        ok = Push(e) && ok;
    }
    return ok;
}

bool InputSystem::PushWindowChange(WindowChange change) {
    SDL_Window* w = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GL_GetCurrentWindow() : nullptr; // the game draws in it
    // Without a window whose GL context is current on this thread there is nothing to name in the
    // event, so nothing is sent.
    if (!w) return false;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    // The id has to be a real one, since HandleEvent looks the window up to read its size for
    // Shown and FocusGained.
    e.window.windowID = SDL_GetWindowID(w);
    switch (change) {
    case WindowChange::Minimized:
        e.window.event = SDL_WINDOWEVENT_MINIMIZED;
        break;
    case WindowChange::Restored:
        e.window.event = SDL_WINDOWEVENT_RESTORED;
        break;
    case WindowChange::Hidden:
        e.window.event = SDL_WINDOWEVENT_HIDDEN;
        break;
    case WindowChange::Shown:
        e.window.event = SDL_WINDOWEVENT_SHOWN;
        break;
    case WindowChange::FocusLost:
        e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        break;
    case WindowChange::FocusGained:
        e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        break;
    }
    return Push(e);
}

bool InputSystem::PushFinger(FingerAction action, long long fingerId, Vec2 normalized, float pressure) {
    SDL_Event e{};
    e.type = action == FingerAction::Down ? SDL_FINGERDOWN
             : action == FingerAction::Up ? SDL_FINGERUP
                                          : SDL_FINGERMOTION;
    e.tfinger.touchId = kInjectedTouchId;
    e.tfinger.fingerId = fingerId;
    // Takes SDL's own convention, fractions of the window with y down. HandleEvent does the
    // scaling and the flip, so callers must not flip y themselves.
    e.tfinger.x = normalized.x;
    e.tfinger.y = normalized.y;
    e.tfinger.pressure = pressure;
    return Push(e);
}

bool InputSystem::PushMouseButton(int button, bool down, Vec2 pixels) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    // This is SDL's number, where 1 is the left button, unlike the 0 that GetMouseButton takes.
    // The pixel position also counts y down from the top.
    e.button.button = static_cast<Uint8>(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<Sint32>(pixels.x);
    e.button.y = static_cast<Sint32>(pixels.y);
    return Push(e);
}

bool InputSystem::PushMouseMotion(Vec2 pixels) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    // The relative motion stays zero, so the mouse's "delta" control is not changed by this event.
    // Dragging an on-screen control still works, because PointerMove takes its delta from the
    // positions.
    e.motion.x = static_cast<Sint32>(pixels.x);
    e.motion.y = static_cast<Sint32>(pixels.y);
    return Push(e);
}

// ---- [SECTION] legacy queries ----------------------------------------------------------------

bool InputSystem::GetKey(Key key) const {
    // Reads the current value of the control, so it is false without a keyboard and changes as
    // soon as an event has been handled.
    const InputControl* c = keyboard_ ? keyboard_->KeyControl(key) : nullptr;
    return c && c->ReadFloat() > 0.5f;
}

bool InputSystem::GetKeyDown(Key key) const {
    const auto i = static_cast<size_t>(key);
    // True for the whole frame of the press. A key pressed and released within one frame reports
    // both down and up, while GetKey already reads false.
    return key != Key::None && i < keyDownFrame_.size() && keyDownFrame_[i] == frame();
}

bool InputSystem::GetKeyUp(Key key) const {
    const auto i = static_cast<size_t>(key);
    return key != Key::None && i < keyUpFrame_.size() && keyUpFrame_[i] == frame();
}

bool InputSystem::anyKey() const {
    for (int i = 1; i < static_cast<int>(Key::Count); ++i)
        if (GetKey(static_cast<Key>(i))) return true;
    return false;
}

namespace {
// Searches the whole tree below c, because buttons can be children of other controls and not just
// of the device.
bool ButtonDown(const InputControl& c) {
    if (c.isButton() && c.IsPressed()) return true;
    for (const auto& child : c.children())
        if (ButtonDown(*child)) return true;
    return false;
}
} // namespace

bool InputSystem::anyGamepadButton() const {
    // Virtual gamepads are skipped, so touching an on-screen button does not count as using a
    // controller.
    for (const InputDevice* d : deviceList_)
        if (!d->isVirtual() && d->IsDeviceLayout("Gamepad") && ButtonDown(*d)) return true;
    return false;
}

const Touch& InputSystem::GetTouch(int index) const {
    if (index < 0 || index >= touchCount())
        throw std::out_of_range("touch index " + std::to_string(index) + " is outside 0.." +
                                std::to_string(touchCount() - 1));
    // The reference points into touches_, so it should not be kept: a new touch or the next frame
    // can move or remove the entry.
    return touches_[static_cast<size_t>(index)];
}

namespace {
// 0 left, 1 right, 2 middle; -1 for any other.
int SdlMouseButton(int button) {
    // SDL counts left 1, middle 2, right 3, so 0, 1, 2 become 1, 3, 2. The -1 for other buttons
    // fails the callers' test for a positive number and never reaches an array.
    return button == 0   ? SDL_BUTTON_LEFT
           : button == 1 ? SDL_BUTTON_RIGHT
           : button == 2 ? SDL_BUTTON_MIDDLE
                         : -1;
}
} // namespace

bool InputSystem::GetMouseButtonDown(int button) const {
    const int sdl = SdlMouseButton(button);
    return sdl > 0 && mouseDownFrame_[sdl] == frame();
}

bool InputSystem::GetMouseButton(int button) const {
    const int sdl = SdlMouseButton(button);
    return sdl > 0 && mouseButtons_[sdl];
}

// ---- [SECTION] maps and the control index ----------------------------------------------------

void InputSystem::RegisterMap(InputActionMap& map) {
    // Adds the map once and leaves index_ alone; the map's sources enter it at the next Reindex.
    if (std::find(maps_.begin(), maps_.end(), &map) == maps_.end()) maps_.push_back(&map);
}

void InputSystem::UnregisterMap(InputActionMap& map) {
    std::erase(maps_, &map);
    // Comes after the erase, so the rebuilt index holds no entry for a map that may soon be
    // destroyed.
    Reindex();
}

void InputSystem::ResolveAllMaps() {
    // Resolving can cancel actions and so run callbacks that register or remove maps. The loop
    // walks a copy and skips maps that are no longer registered.
    const auto maps = maps_;
    for (InputActionMap* m : maps)
        if (std::find(maps_.begin(), maps_.end(), m) != maps_.end()) m->state_->Resolve();
}

// Rebuilds the table from a control to the map sources that read it, which lets OnControlsChanged
// go straight to the bindings concerned. It must run whenever a map's sources change, because the
// entries are positions in those lists.
void InputSystem::Reindex() {
    index_.clear();
    for (InputActionMap* m : maps_) {
        const auto& sources = m->state_->sources;
        for (size_t i = 0; i < sources.size(); ++i) {
            auto add = [&](InputControl* c) {
                auto& list = index_[c];
                // A source can name the same control more than once. The sources are walked in
                // order, so a repeat can only be the last entry of the list, and comparing with
                // that one is enough.
                if (list.empty() || list.back().map != m || list.back().source != static_cast<int>(i))
                    list.push_back({m, static_cast<int>(i)});
            };
            if (sources[i].control) add(sources[i].control);
            for (const auto& pc : sources[i].parts)
                add(pc.control);
        }
    }
}

// Turns changed controls into work for the maps. All of it is collected from index_ before any map
// runs, because a callback can resolve maps again and rebuild the index during the walk.
void InputSystem::OnControlsChanged(InputDevice& device, const std::vector<InputControl*>& affected) {
    if (device.IsDeviceLayout("Gamepad") && !device.isVirtual()) lastGamepad_ = &device;
    // The last used gamepad is noted before this exit, so it is tracked even when no binding
    // exists.
    if (index_.empty()) return;
    // What one map has to process, with the map's generation at the time of collection.
    struct Work {
        InputActionMap* map;
        int generation;
        std::vector<std::pair<int, InputControl*>> changed;
    };
    std::vector<Work> work;
    for (InputControl* c : affected) {
        auto it = index_.find(c);
        if (it == index_.end()) continue;
        for (const IndexEntry& e : it->second) {
            auto w = std::find_if(work.begin(), work.end(), [&](const Work& x) { return x.map == e.map; });
            if (w == work.end()) {
                work.push_back({e.map, e.map->state_->generation, {}});
                w = work.end() - 1;
            }
            // Each source is listed once, with the first changed control that led to it. A stick
            // that moves in x and y at once does not make one binding run twice.
            if (std::none_of(w->changed.begin(), w->changed.end(),
                             [&](const auto& p) { return p.first == e.source; }))
                w->changed.push_back({e.source, c});
        }
    }
    for (Work& w : work) {
        // The pairs were found in the order of the controls; the map gets them in the order of its
        // sources, so sources 3 and 1 are handed over as 1, 3.
        std::sort(w.changed.begin(), w.changed.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        // An earlier map's callback may have unregistered this one, so its pointer is looked up
        // before it is followed.
        if (std::find(maps_.begin(), maps_.end(), w.map) == maps_.end()) continue;
        // A changed generation means the bindings were resolved anew in the meantime, and the
        // collected source numbers may now stand for other sources.
        if (w.map->state_->generation != w.generation) continue;
        w.map->state_->ProcessChanges(w.changed);
    }
}

} // namespace Skerrow
