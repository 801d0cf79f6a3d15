/*
 * Links the on-screen stick to the input layer's Joystick. Awake creates the joystick; each
 * LateUpdate hands it the stick's laid-out rectangle and copies its visual's offset and alpha back
 * to the knob.
 */
#include "ui/TouchStick.h"

#include "boats/Joystick.h"
#include "platform/ui/Ui.h"

namespace Skerrow::UI {

void TouchStick::Awake() {
    _stick = &gameObject().AddComponent<::Joystick>("<Gamepad>/leftStick", kTravel);
    _stick->stickVisual = &_visual;
}

void TouchStick::LateUpdate() {
    if (!_stick) return;
    UiSystem* ui = gameObject().runtime().FindSystem<UiSystem>();
    RectTransform* r = gameObject().GetComponent<RectTransform>();
    if (!ui || !r) return;
    // The last layout, turned into the input layer's bottom-left pixels.
    const Rect& px = r->screenRect();
    const float screenH = ui->screenSize().y;
    _stick->rect.pivot = r->pivot;
    _stick->rect.size = {r->canvasRect().width, r->canvasRect().height};
    _stick->rect.scale = ui->canvasScale();
    // Flips y: on a 720 high screen, a box from 500 to 700 with pivot 0.5 gives 20 + 100 = 120.
    _stick->rect.position = {px.x + px.width * r->pivot.x, screenH - px.yMax() + px.height * r->pivot.y};
    if (knob) {
        RectTransform& k = knob->rect();
        k.anchoredPosition = _visual.anchoredPosition;
        knob->color.a = _visual.color.a;
    }
}

} // namespace Skerrow::UI
