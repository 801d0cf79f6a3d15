#pragma once
// PlayerMapMarker: a boat's dot on the HUD's course map, in its livery, leader on top.
#include "platform/core/Object.h"
#include "race/BoatData.h"

namespace Skerrow {
class UiImage;
class RectTransform;
} // namespace Skerrow

namespace Skerrow::UI {

class PlayerMapMarker : public Component {
public:
    UiImage* primary = nullptr;   // configured: livery primary colour
    UiImage* secondary = nullptr; // configured: livery trim colour

    void Setup(const BoatData& boat, float scale);
    /// Keeps the dot within this many map units of the map's centre (the drawn sea); 0: no limit.
    void SetReach(float halfExtent) { _reach = halfExtent; }
    /// Before the frame renders: anchor (0.5 + x·scale, 0.5 + z·scale) in the map, and sibling
    /// position boatCount + 1 − place so the leader's dot is drawn last.
    void UpdatePosition();

    void OnEnable() override;
    void OnDisable() override;

private:
    RectTransform* _rect = nullptr;
    const BoatData* _boatData = nullptr;
    Skerrow::Boat* _boat = nullptr;
    Transform* _boatTransform = nullptr;
    float _scale = 0;
    int _playerCount = 0;
    float _reach = 0;
    int _token = 0;
};

} // namespace Skerrow::UI
