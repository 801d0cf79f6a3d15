/*
 * Builds the sea surface settings from JSON over a default object, field by field, so that one bad
 * value leaves its neighbours intact. The two nested objects are read through Field::Member, which
 * extends the path used in warnings. Load reaches FromJson through LoadOrDefault, which supplies a
 * default object when the file cannot be read.
 */
#include "water/data/WaterSurfaceData.h"

#include "platform/core/Log.h"
#include "platform/scene/Resources.h"
#include "water/data/DataJson.h"

namespace WaterSystem::Data {

using Skerrow::DataNode;

WaterSurfaceData WaterSurfaceData::FromJson(const DataNode& json, const std::string& source) {
    WaterSurfaceData d;
    if (!json.IsObject()) {
        Json::Warn(source, "not a JSON object; using the default surface data");
        return d;
    }
    const Skerrow::DataReader reader(source);
    const Json::Field f{json, reader, ""};
    if (float vis = d._waterMaxVisibility; Json::Read(f, "_waterMaxVisibility", vis)) {
        // Zero and negative distances are refused here because the float reader only guarantees a
        // finite number.
        if (vis > 0)
            d._waterMaxVisibility = vis;
        else
            Json::Warn(source, "_waterMaxVisibility must be above 0; keeping the default");
    }
    Json::Read(f, "_absorptionRamp", d._absorptionRamp);
    Json::Read(f, "_scatterRamp", d._scatterRamp);
    // The waves are read whatever _customWaves says, so an asset can keep a hand-authored set
    // while the flag is false.
    Json::Read(f, "_waves", d._waves);
    Json::Read(f, "_customWaves", d._customWaves);
    Json::Read(f, "randomSeed", d.randomSeed);
    Json::Read(f, "_init", d._init);

    const DataNode& basic = json["_basicWaveSettings"];
    if (basic.IsObject()) {
        const Json::Field b = f.Member("_basicWaveSettings");
        if (int n = d._basicWaveSettings.numWaves; Json::Read(b, "numWaves", n)) {
            // Zero is accepted; -1 is logged with its full path and leaves the default of 6.
            if (n >= 0)
                d._basicWaveSettings.numWaves = n;
            else
                Skerrow::Log::Warning(reader.Message(Skerrow::DataReader::Member(b.path, "numWaves"),
                                                     "must not be negative; keeping the default"));
        }
        // Each field falls back alone: with amplitude 2, a string for direction and no wavelength,
        // the result is 2, 45 and 5.
        Json::Read(b, "amplitude", d._basicWaveSettings.amplitude);
        Json::Read(b, "direction", d._basicWaveSettings.direction);
        Json::Read(b, "wavelength", d._basicWaveSettings.wavelength);
    } else if (!basic.IsNull()) {
        Json::Warn(source, "_basicWaveSettings should be an object; keeping the default");
    }

    const DataNode& foam = json["_foamSettings"];
    if (foam.IsObject()) {
        const Json::Field fo = f.Member("_foamSettings");
        // Any whole number is taken as foamType, with no range check. Each curve below replaces
        // its default as a whole or not at all.
        Json::Read(fo, "foamType", d._foamSettings.foamType);
        Json::Read(fo, "basicFoam", d._foamSettings.basicFoam);
        Json::Read(fo, "liteFoam", d._foamSettings.liteFoam);
        Json::Read(fo, "mediumFoam", d._foamSettings.mediumFoam);
        Json::Read(fo, "denseFoam", d._foamSettings.denseFoam);
    } else if (!foam.IsNull()) {
        Json::Warn(source, "_foamSettings should be an object; keeping the default");
    }
    return d;
}

std::shared_ptr<WaterSurfaceData> WaterSurfaceData::Load(const std::string& path) {
    return Json::LoadOrDefault<WaterSurfaceData>(path, "surface data");
}

} // namespace WaterSystem::Data
