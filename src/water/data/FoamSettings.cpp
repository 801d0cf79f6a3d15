#include "water/data/FoamSettings.h"

namespace WaterSystem::Data {

using Skerrow::Math::AnimationCurve;
using Skerrow::Math::Keyframe;

// Keys are (time, value) with flat tangents.
FoamSettings::FoamSettings()
    : basicFoam({Keyframe{0.25f, 0}, Keyframe{1, 1}}),
      liteFoam({Keyframe{0.2f, 0}, Keyframe{0.4f, 1}, Keyframe{0.7f, 0}}),
      mediumFoam({Keyframe{0.4f, 0}, Keyframe{0.7f, 1}, Keyframe{1, 0}}),
      denseFoam({Keyframe{0.7f, 0}, Keyframe{1, 1}}) {}

} // namespace WaterSystem::Data
