/*
 * Generates the default water assets on first request and shares that one set among its holders,
 * offering it to the resource system through a factory.
 */
#include "water/WaterResources.h"

#include "platform/render/Shader.h"
#include "platform/scene/Resources.h"
#include "water/WaterContent.h"

namespace WaterSystem {

using namespace Skerrow;

std::shared_ptr<WaterResources> WaterResources::Default() {
    static std::weak_ptr<WaterResources> cached;
    // The cache does not own the set: once the last holder releases it, lock() gives null and the
    // next call generates a new one.
    if (auto r = cached.lock()) return r;
    auto r = std::make_shared<WaterResources>();
    r->defaultFoamRamp = WaterContent::FoamRamp();
    r->defaultFoamMap = WaterContent::FoamMap();
    r->defaultSurfaceMap = WaterContent::SurfaceMap();
    r->defaultSeaMaterial = std::make_shared<Material>(Shader::Find("Skerrow/Water"), "Sea");
    r->defaultWaterMeshes = WaterContent::SeaMeshes();
    cached = r;
    return r;
}

void WaterResources::Register(Resources& resources) {
    if (resources.Load<WaterResources>("WaterResources")) return;
    resources.Register<WaterResources>("WaterResources", [] { return Default(); });
}

} // namespace WaterSystem
