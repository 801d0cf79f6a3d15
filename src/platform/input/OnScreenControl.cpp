/*
 * Binds an on-screen control to one control of a shared virtual device and hit-tests its
 * rectangle. Enabling resolves the control path, acquires the device and registers with the input
 * system; values then go straight to the device. Disabling undoes this in reverse, after resetting
 * the control.
 */
#include "platform/input/OnScreenControl.h"

#include "platform/core/Log.h"
#include "platform/input/InputControlPath.h"
#include "platform/input/InputSystem.h"

namespace Skerrow {

bool ScreenRect::Contains(Vec2 screen) const {
    const Vec2 l = ScreenToLocal(screen);
    // Local coordinates have the pivot at the origin: size 100 x 50 with pivot (0.5, 0.5) spans
    // -50..50 by -25..25, edges included.
    const Vec2 lo(-pivot.x * size.x, -pivot.y * size.y);
    return l.x >= lo.x && l.y >= lo.y && l.x <= lo.x + size.x && l.y <= lo.y + size.y;
}

Vec2 ScreenRect::ScreenToLocal(Vec2 screen) const {
    // A zero or negative scale counts as 1, which avoids dividing by zero.
    const float s = scale > 0 ? scale : 1.0f;
    return (screen - position) / s;
}

bool OnScreenControl::ScreenPointToLocalPointInRectangle(Vec2 screen, const Camera* camera,
                                                         Vec2& local) const {
    (void)camera; // overlay rectangles: the camera does not move them
    local = rect.ScreenToLocal(screen);
    return true;
}

void OnScreenControl::OnEnable() {
    system_ = &InputSystem::Current();
    const std::string path = controlPathInternal();
    try {
        const InputControlPath p = InputControlPath::Parse(path);
        device_ = p.deviceLayout().empty() ? nullptr : system_->AcquireVirtualDevice(p.deviceLayout());
        if (device_) {
            const auto matches = p.Match(*device_);
            control_ = matches.empty() ? nullptr : matches.front();
        }
    } catch (const std::invalid_argument& e) {
        Log::Error(std::string("on-screen control: ") + e.what());
    }
    // Also reached after a parse error. The device is given back, yet the control still registers,
    // and sending values does nothing.
    if (!control_) {
        Log::Error("on-screen control on \"" + gameObject().name() + "\": control path \"" + path +
                   "\" names no control of a device kind we have");
        if (device_) system_->ReleaseVirtualDevice(*device_);
        device_ = nullptr;
    }
    system_->RegisterOnScreenControl(*this);
}

void OnScreenControl::OnDisable() {
    if (!system_) return;
    // Must precede the release, since sending needs device_; otherwise a held control would keep
    // its last value.
    if (control_) SentDefaultValueToControl();
    system_->UnregisterOnScreenControl(*this);
    if (device_) system_->ReleaseVirtualDevice(*device_);
    device_ = nullptr;
    control_ = nullptr;
    system_ = nullptr;
}

void OnScreenControl::ControlPathChanged() {
    if (!system_) return;
    OnDisable();
    OnEnable();
}

void OnScreenControl::SendValueToControl(InputValue value) {
    // control_ is set only together with a non-null device_, so one check covers both.
    if (control_) device_->SetValue(*control_, value);
}

void OnScreenControl::SentDefaultValueToControl() {
    if (!control_) return;
    SendValueToControl(control_->valueDims() == 2 ? InputValue(Vec2()) : InputValue(0.0f));
}

} // namespace Skerrow
