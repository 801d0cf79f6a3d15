#pragma once
// PlayerMarker: a name tag 3 m above an opponent's boat on screen, with the boat's place. Tags
// that would cover each other are stacked upwards so every name stays readable.
#include <span>

#include "platform/core/Object.h"
#include "race/BoatData.h"

namespace Skerrow {
class Camera;
class Label;
class RectTransform;
class RenderContext;
} // namespace Skerrow

namespace Skerrow::UI {

class PlayerMarker : public Component {
public:
    Label* placeText = nullptr; // configured
    Label* nameText = nullptr;  // configured

    void Setup(const BoatData& boat);
    /// After all per-frame updates: the place text, rebuilt only when the place changes.
    void UpdatePlace();
    /// Before the frame renders: pins the tag's pivot to the boat's viewport point, or to
    /// (-1, -1) (off screen) when the point is behind the camera.
    void UpdatePosition();
    /// Moves tags (of one parent) that cover each other apart vertically: the lowest on screen
    /// stays on its boat, the others rise just above the tags they would hide. Tags off screen
    /// are left alone. Reorders `tags` (lowest first); allocates nothing.
    static void Separate(std::span<PlayerMarker*> tags);
    /// Every enabled tag's UpdatePosition, then Separate; once per frame before rendering.
    static void UpdateAll();

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override { UpdatePlace(); }
    int shownPlace() const { return _curPlace; }

private:
    RectTransform* _rect = nullptr;
    const BoatData* _boatData = nullptr;
    Skerrow::Boat* _boat = nullptr;
    int _curPlace = -1;
    int _token = 0;
};

} // namespace Skerrow::UI
