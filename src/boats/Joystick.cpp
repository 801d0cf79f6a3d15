/*
 * Turns a press, drag and release into a stick value for one control and moves the knob to match.
 * Start records the knob's resting place and a press records the origin that later drags are
 * measured from, so OnDrag relies on an earlier OnPointerDown. Without a knob the values are still
 * sent.
 */
#include "boats/Joystick.h"

#include <stdexcept>

using Skerrow::PointerEventData;
using Skerrow::Vec2;
using Skerrow::Vec3;

namespace {

void Require(const PointerEventData* eventData) {
    if (!eventData) throw std::invalid_argument("eventData: the pointer event is missing");
}

} // namespace

Joystick::Joystick(std::string controlPath, float movementRange)
    : m_MovementRange(movementRange), m_ControlPath(std::move(controlPath)) {}

void Joystick::SetControlPathInternal(std::string path) {
    m_ControlPath = std::move(path);
    // Called after the path is stored, so controlPathInternal already returns the new one.
    ControlPathChanged();
}

void Joystick::Start() {
    if (stickVisual) m_StartPos = Vec3(stickVisual->anchoredPosition.x, stickVisual->anchoredPosition.y, 0);
}

void Joystick::OnPointerDown(const PointerEventData* eventData) {
    Require(eventData);
    ScreenPointToLocalPointInRectangle(eventData->position, eventData->pressEventCamera, m_PointerDownPos);
    SetImageAlpha(0.5f);
    if (stickVisual) stickVisual->anchoredPosition = m_PointerDownPos;
}

void Joystick::OnDrag(const PointerEventData* eventData) {
    Require(eventData);
    Vec2 position;
    ScreenPointToLocalPointInRectangle(eventData->position, eventData->pressEventCamera, position);
    // With a range of 50, a drag of (60, 80) has length 100 and is shortened to (30, 40): the knob
    // moves 30 sideways and the control gets (0.6, 0.8).
    const Vec2 delta = Vec2::ClampMagnitude(position - m_PointerDownPos, m_MovementRange);
    // The knob slides sideways only; the control gets both axes.
    if (stickVisual) stickVisual->anchoredPosition = Vec2(m_PointerDownPos.x + delta.x, m_PointerDownPos.y);
    // A stick without travel has nothing to send.
    SendValueToControl(Skerrow::InputValue(m_MovementRange > 0 ? delta / m_MovementRange : Vec2()));
}

void Joystick::OnPointerUp(const PointerEventData* eventData) {
    Require(eventData);
    if (stickVisual) stickVisual->anchoredPosition = Vec2(m_StartPos.x, m_StartPos.y);
    SetImageAlpha(0.125f);
    SendValueToControl(Skerrow::InputValue(Vec2()));
}

void Joystick::SetImageAlpha(float value) {
    if (stickVisual) stickVisual->color.a = value;
}
