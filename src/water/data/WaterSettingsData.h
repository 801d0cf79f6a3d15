#pragma once
// The rendering settings data asset of the water: which reflection the sea shaders use and the
// planar reflection's settings (shared by reference with the PlanarReflections component).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/math/Math.h"
#include "platform/scene/DataFile.h"
#include "water/PlanarReflections.h"

namespace WaterSystem::Data {

enum class ReflectionType : int32_t { Cubemap = 0, ReflectionProbe = 1, PlanarReflection = 2 };
enum class GeometryType : int32_t { VertexOffset = 0, Tesselation = 1 };

class WaterSettingsData {
public:
    GeometryType waterGeomType = GeometryType::VertexOffset; // stored only
    ReflectionType refType = ReflectionType::PlanarReflection;
    PlanarReflections::PlanarReflectionSettings planarSettings;
    /// Resource path of the cube map used when refType is Cubemap ("" for none); the renderer
    /// loads it.
    std::string cubemapRefType;
    bool isInfinite = false;                    // stored only
    Skerrow::Vec4 originOffset{0, 0, 500, 500}; // stored only

    /// The asset described by `json`; absent fields keep their defaults, bad ones (an unknown
    /// reflection type included) are logged and keep them too.
    static WaterSettingsData FromJson(const Skerrow::DataNode& json, const std::string& source);
    /// Reads content/<path>. A missing or corrupt file is logged and gives the defaults.
    static std::shared_ptr<WaterSettingsData> Load(const std::string& path);
};

} // namespace WaterSystem::Data
