#pragma once
// How the foam row of the water colour ramp is built, and the foam curves stored with the sea data.
#include "platform/math/Math.h"

namespace WaterSystem::Data {

class FoamSettings {
public:
    /// 0: the default foam ramp as it is; 1: that ramp re-mapped through basicFoam; 2: no foam
    /// (black). Other values leave the foam row transparent black.
    int foamType = 0;
    Skerrow::Math::AnimationCurve basicFoam; // the only curve evaluated at run time
    Skerrow::Math::AnimationCurve liteFoam;
    Skerrow::Math::AnimationCurve mediumFoam;
    Skerrow::Math::AnimationCurve denseFoam;

    FoamSettings();
};

} // namespace WaterSystem::Data
