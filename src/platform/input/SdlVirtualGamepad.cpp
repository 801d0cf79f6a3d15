/*
 * Attaches a virtual game controller to SDL on construction, drives it through raw button and axis
 * writes, and removes it on destruction. The setters cast the class's enum values straight to SDL
 * controller indices, so the enum order must stay in step with SDL's.
 */
#include "platform/input/SdlVirtualGamepad.h"

#include <SDL.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Skerrow {

SdlVirtualGamepad::SdlVirtualGamepad() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        throw std::runtime_error(std::string("virtual gamepad: SDL game controllers unavailable: ") +
                                 SDL_GetError());
    index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
    if (!joystick_) {
        // Copied before the cleanup calls, which may replace SDL's error text. The destructor does
        // not run after a throwing constructor, so the device and subsystem are released here.
        const std::string err = SDL_GetError();
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        throw std::runtime_error("virtual gamepad: cannot attach: " + err);
    }
}

SdlVirtualGamepad::~SdlVirtualGamepad() {
    // Detach by instance: the device index shifts when other joysticks come and go.
    const SDL_JoystickID id = SDL_JoystickInstanceID(static_cast<SDL_Joystick*>(joystick_));
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    SDL_JoystickClose(static_cast<SDL_Joystick*>(joystick_));
    // SDL counts subsystem users, so this balances the constructor's init without shutting
    // controllers down for others.
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlVirtualGamepad::SetButton(Button button, bool down) {
    SDL_JoystickSetVirtualButton(static_cast<SDL_Joystick*>(joystick_), static_cast<int>(button),
                                 down ? 1 : 0);
}

void SdlVirtualGamepad::SetAxis(Axis axis, float value) {
    int raw = 0;
    switch (axis) {
    // A released trigger is raw -32768, not 0: 0 gives -32768, 0.5 gives 0 after truncation and 1
    // gives 32767.
    case Axis::LeftTrigger:
    case Axis::RightTrigger:
        // The mapping stretches the whole raw range over the trigger's travel.
        raw = static_cast<int>(-32768.0f + std::clamp(value, 0.0f, 1.0f) * 65535.0f);
        break;
    case Axis::LeftY:
    case Axis::RightY:
        // SDL's stick y grows downwards, hence the sign: full up (1) becomes -32767.
        raw = static_cast<int>(-std::clamp(value, -1.0f, 1.0f) * 32767.0f);
        break;
    default:
        raw = static_cast<int>(std::clamp(value, -1.0f, 1.0f) * 32767.0f);
        break;
    }
    SDL_JoystickSetVirtualAxis(static_cast<SDL_Joystick*>(joystick_), static_cast<int>(axis),
                               static_cast<Sint16>(std::clamp(raw, -32768, 32767)));
}

} // namespace Skerrow
