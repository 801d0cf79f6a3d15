#pragma once
// platform/input/SdlVirtualGamepad: a game controller that SDL simulates, for tests and demos.
// It goes through SDL's controller mapping and events exactly like a plugged-in controller: the
// input system sees it appear at its next update, and every change after the update that follows.
// Hides: SDL.

namespace Skerrow {

class SdlVirtualGamepad {
public:
    enum class Button {
        South,
        East,
        West,
        North,
        Select,
        Guide,
        Start,
        LeftStickPress,
        RightStickPress,
        LeftShoulder,
        RightShoulder,
        DpadUp,
        DpadDown,
        DpadLeft,
        DpadRight
    };
    enum class Axis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };

    /// Attaches the controller; fails with std::runtime_error when SDL cannot.
    SdlVirtualGamepad();
    /// Detaches it (the input system removes the device at its next update).
    ~SdlVirtualGamepad();
    SdlVirtualGamepad(const SdlVirtualGamepad&) = delete;
    SdlVirtualGamepad& operator=(const SdlVirtualGamepad&) = delete;

    void SetButton(Button button, bool down);
    /// Sticks -1..1 with y up; triggers 0..1. Values outside are clamped.
    void SetAxis(Axis axis, float value);

private:
    int index_ = -1;
    void* joystick_ = nullptr; // SDL_Joystick
};

} // namespace Skerrow
