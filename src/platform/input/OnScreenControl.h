#pragma once
// platform/input/OnScreenControl: controls drawn on the screen that feed a virtual device, and
// the pointer events (touch or mouse) that reach them.
//
// An on-screen control writes to the control named by its control path ("<Gamepad>/leftStick")
// on a virtual device of that path's layout, shared by every on-screen control of the layout and
// removed when the last one goes. Bindings see that device like any other, so an on-screen
// stick steers through the same bindings as a real controller's stick.
//
// Pointer routing: a press that lands inside an enabled control's `rect` (the topmost, i.e. the
// last enabled, wins) sends it OnPointerDown, then OnDrag for every move of that pointer and
// OnPointerUp when it lifts. The input system does this until the UI layer hit-tests its own
// widgets; `rect` and ScreenGraphic are the plain stand-ins for a layout rectangle and an image.
#include <string>

#include "platform/core/Object.h"
#include "platform/input/InputControl.h"
#include "platform/math/Math.h"

namespace Skerrow {

class Camera;
class InputSystem;

/// A pointer event as handlers receive it; positions in pixels from the bottom-left.
struct PointerEventData {
    int pointerId = 0; // finger id, or -1 for the mouse
    Vec2 position;
    Vec2 pressPosition;
    Vec2 delta;                               // since the previous event of this pointer
    const Camera* pressEventCamera = nullptr; // null: a screen-space overlay
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData* eventData) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(const PointerEventData* eventData) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData* eventData) = 0;
};

/// A screen-aligned rectangle: where its pivot sits on screen, its size in its own units and how
/// many pixels one unit covers (the canvas scale).
struct ScreenRect {
    Vec2 position;       // px of the pivot from the bottom-left
    Vec2 size{100, 100}; // units
    Vec2 pivot{0.5f, 0.5f};
    float scale = 1.0f; // px per unit

    bool Contains(Vec2 screen) const;
    /// Units from the pivot.
    Vec2 ScreenToLocal(Vec2 screen) const;
};

/// What an on-screen control moves and tints (a stick's knob): its position relative to the
/// parent rectangle's pivot, in that rectangle's units, and its colour.
struct ScreenGraphic {
    Vec2 anchoredPosition;
    ColorRGBA color{1, 1, 1, 1};
};

class OnScreenControl : public Component {
public:
    /// The control path this control writes ("<Gamepad>/leftStick").
    virtual std::string controlPathInternal() const = 0;
    virtual void SetControlPathInternal(std::string path) = 0;

    /// The control written to, while enabled (null when the path names none).
    InputControl* control() const { return control_; }
    /// Writes the value to the bound control (ignored while it has none).
    void SendValueToControl(InputValue value);
    /// Writes 0 (or (0, 0)).
    void SentDefaultValueToControl();

    /// Where the control sits on screen; pointer presses inside reach it.
    ScreenRect rect;
    /// Converts a screen point into a local point of `rect` (the nearest rectangle at or above
    /// the control). `camera` is the press camera; screen-space overlays pass null.
    bool ScreenPointToLocalPointInRectangle(Vec2 screen, const Camera* camera, Vec2& local) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    /// Call after the control path changed: an enabled control rebinds to the new path.
    void ControlPathChanged();

private:
    InputSystem* system_ = nullptr;
    InputDevice* device_ = nullptr;
    InputControl* control_ = nullptr;
};

} // namespace Skerrow
