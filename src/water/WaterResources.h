#pragma once
// The water's default assets: the foam ramp, foam and surface-normal maps, the sea material and
// the sea meshes. The built-in set is generated (there are no art files) and registered as the
// resource "WaterResources".
#include <memory>
#include <vector>

#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace Skerrow {
class Resources;
}

namespace WaterSystem {

class WaterResources {
public:
    std::shared_ptr<Skerrow::Texture2D> defaultFoamRamp;   // sampled into the colour ramp's foam row
    std::shared_ptr<Skerrow::Texture2D> defaultFoamMap;    // "_FoamMap"
    std::shared_ptr<Skerrow::Texture2D> defaultSurfaceMap; // "_SurfaceMap", tangent-space normals
    std::shared_ptr<Skerrow::Material> defaultSeaMaterial;
    std::vector<std::shared_ptr<Skerrow::Mesh>> defaultWaterMeshes;

    /// The generated set (built once per run and shared).
    static std::shared_ptr<WaterResources> Default();
    /// Registers Default() under "WaterResources" unless something is registered there already.
    static void Register(Skerrow::Resources& resources);
};

} // namespace WaterSystem
