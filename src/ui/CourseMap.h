#pragma once
// CourseMap: the HUD's map image, drawn from the level itself: the terrain's height field seen
// from above (sea, shallows, beach, grass, rock) with the course line, at the map's scale, and one
// group of dots per checkpoint segment for the checkpoints-passed display.
#include <memory>
#include <vector>

#include "platform/math/Math.h"

namespace Skerrow {
class GameObject;
class RectTransform;
class Texture2D;
class WaypointGroup;
} // namespace Skerrow

namespace Skerrow::UI::CourseMap {

/// The square of sea the map rectangle stands for is ±0.5/scale metres around the origin; the
/// image reaches as far beyond it as the course does, so the whole course shows at that scale.
/// Returns the image's extent in map units (0.5 = the rectangle's half size, more when padded).
float ImageHalfExtent(const WaypointGroup* track, float scale);

/// A top-down picture of the loaded level: heights from every height-field collider of the
/// current runtime (sea where there is none), the course line over them. Pixel (0, 0) is the
/// south-west corner (−halfExtent/scale, −halfExtent/scale) in metres.
std::shared_ptr<Texture2D> Render(const WaypointGroup* track, float scale, float halfExtent, int size);

/// Adds (or refreshes) the map image as the map's first child and fills `parts` with one group of
/// dots per segment between consecutive checkpoints, in course order, all hidden.
void Build(RectTransform& map, float scale, std::vector<GameObject*>& parts);

} // namespace Skerrow::UI::CourseMap
