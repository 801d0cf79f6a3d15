/*
 * Builds the water's rendering settings by starting from a default object and overwriting the
 * fields that the JSON supplies correctly. A bad field therefore costs only itself, while a root
 * that is not an object gives the defaults. Load goes through LoadOrDefault, which calls back into
 * FromJson once the document has been parsed.
 */
#include "water/data/WaterSettingsData.h"

#include "platform/scene/Resources.h"
#include "water/data/DataJson.h"

namespace WaterSystem::Data {

using Skerrow::DataNode;

WaterSettingsData WaterSettingsData::FromJson(const DataNode& json, const std::string& source) {
    WaterSettingsData d;
    if (!json.IsObject()) {
        Json::Warn(source, "not a JSON object; using the default water settings");
        return d;
    }
    const Skerrow::DataReader reader(source);
    const Json::Field f{json, reader, ""};
    // The reader fills an int, so enums pass through a local one. Any whole number is stored here,
    // without a range check.
    if (int g = static_cast<int>(d.waterGeomType); Json::Read(f, "waterGeomType", g))
        d.waterGeomType = static_cast<GeometryType>(g);
    if (int r = static_cast<int>(d.refType); Json::Read(f, "refType", r)) {
        // Checked before the cast so that refType names a known reflection: 3 is logged and the
        // default stays.
        if (r >= 0 && r <= 2)
            d.refType = static_cast<ReflectionType>(r);
        else
            Json::Warn(source,
                       "refType " + std::to_string(r) + " is not 0, 1 or 2; keeping planar reflection");
    }
    Json::Read(f, "cubemapRefType", d.cubemapRefType);
    Json::Read(f, "isInfinite", d.isInfinite);
    Json::Read(f, "originOffset", d.originOffset);

    const DataNode& planar = json["planarSettings"];
    if (planar.IsObject()) {
        const Json::Field p = f.Member("planarSettings");
        auto& s = d.planarSettings;
        if (int m = static_cast<int>(s.m_ResolutionMultiplier); Json::Read(p, "m_ResolutionMultiplier", m))
            s.m_ResolutionMultiplier =
                static_cast<PlanarReflections::ResolutionMulltiplier>(m); // any value: the
                                                                          // reflection scales
                                                                          // unknown ones by 0.5
        Json::Read(p, "m_ClipPlaneOffset", s.m_ClipPlaneOffset);
        // Read as a signed int, so a mask with its top bit set has to be written as a negative
        // number: 4294967295 is refused, -1 is accepted.
        if (int layers = static_cast<int>(s.m_ReflectLayers); Json::Read(p, "m_ReflectLayers", layers))
            s.m_ReflectLayers = static_cast<Skerrow::LayerMask>(layers);
        Json::Read(p, "m_Shadows", s.m_Shadows);
    } else if (!planar.IsNull()) {
        // An explicit null counts as absent and is not logged.
        Json::Warn(source, "planarSettings should be an object; keeping the default");
    }
    return d;
}

std::shared_ptr<WaterSettingsData> WaterSettingsData::Load(const std::string& path) {
    return Json::LoadOrDefault<WaterSettingsData>(path, "water settings");
}

} // namespace WaterSystem::Data
