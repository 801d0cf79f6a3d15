#pragma once
// The sea surface data asset: visibility, colour ramps, the wave set (hand-authored or generated
// from a seed) and the foam settings. Read by Water when it is enabled; read-only at run time.
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/DataFile.h"
#include "water/data/BasicWaves.h"
#include "water/data/FoamSettings.h"
#include "water/data/Wave.h"

namespace WaterSystem::Data {

class WaterSurfaceData {
public:
    float _waterMaxVisibility = 40;          // metres; also the far distance of the depth capture
    Skerrow::Math::Gradient _absorptionRamp; // absorption colour over 0..1
    Skerrow::Math::Gradient _scatterRamp;    // scattering colour over 0..1
    std::vector<Wave> _waves;                // hand-authored waves, used when _customWaves
    bool _customWaves = false;               // false: generate from _basicWaveSettings
    int randomSeed = 3234;                   // seed of the generated wave set
    BasicWaves _basicWaveSettings{1.5f, 45.0f, 5.0f};
    FoamSettings _foamSettings;
    bool _init = false; // stored with the asset only

    /// The asset described by `json`. Absent fields keep the defaults above; a field of the wrong
    /// type or out of range is logged (naming `source`) and keeps its default.
    static WaterSurfaceData FromJson(const Skerrow::DataNode& json, const std::string& source);
    /// Reads content/<path>. A missing or corrupt file is logged and gives the defaults.
    static std::shared_ptr<WaterSurfaceData> Load(const std::string& path);
};

} // namespace WaterSystem::Data
