#pragma once
// Joystick: the on-screen stick of touch play. A press sets the knob where the finger is, a drag
// moves the knob sideways only and sends the drag (shortened to the movement range, over that
// range) to the control its path names; letting go puts the knob back and sends (0, 0).
#include <string>

#include "platform/input/OnScreenControl.h"
#include "platform/math/Math.h"

class Joystick : public Skerrow::OnScreenControl,
                 public Skerrow::IPointerDownHandler,
                 public Skerrow::IDragHandler,
                 public Skerrow::IPointerUpHandler {
public:
    /// `controlPath`: the control the stick feeds, such as "<Gamepad>/leftStick" (a scene setting).
    explicit Joystick(std::string controlPath = {}, float movementRange = 50);

    /// The knob: moved and faded by the stick. Set by the scene; may be null.
    Skerrow::ScreenGraphic* stickVisual = nullptr;

    float movementRange() const { return m_MovementRange; }
    void SetMovementRange(float range) { m_MovementRange = range; }
    std::string controlPathInternal() const override { return m_ControlPath; }
    void SetControlPathInternal(std::string path) override;

    void Start() override;
    /// Each fails with std::invalid_argument naming "eventData" when given no event.
    void OnPointerDown(const Skerrow::PointerEventData* eventData) override;
    void OnDrag(const Skerrow::PointerEventData* eventData) override;
    void OnPointerUp(const Skerrow::PointerEventData* eventData) override;
    /// Keeps the knob's colour and sets its alpha.
    void SetImageAlpha(float value);

    Skerrow::Vec3 startPos() const { return m_StartPos; }
    Skerrow::Vec2 pointerDownPos() const { return m_PointerDownPos; }

private:
    float m_MovementRange = 50; // largest stick travel, canvas units
    std::string m_ControlPath;
    Skerrow::Vec3 m_StartPos{};       // the knob's anchored position at start (z = 0)
    Skerrow::Vec2 m_PointerDownPos{}; // local point where the current press began
};
