#pragma once
// TouchStick: the on-screen steering stick of the touch layout. It places the input layer's
// on-screen stick (a Joystick feeding the virtual gamepad's left stick, which the steering
// bindings read) over its own layout rectangle, and moves its knob image as the stick moves.
#include "platform/core/Object.h"
#include "platform/input/OnScreenControl.h"

class Joystick;

namespace Skerrow {
class UiImage;
}

namespace Skerrow::UI {

class TouchStick : public Component {
public:
    static constexpr float kTravel = 60; // canvas units the knob may move

    UiImage* knob = nullptr; // configured

    void Awake() override;
    void LateUpdate() override;

private:
    ::Joystick* _stick = nullptr;
    ScreenGraphic _visual;
};

} // namespace Skerrow::UI
