#pragma once
// IslandLightmap: how much open sky each spot of the Island sees, baked from its height field.
//
// A top-down map over the island (and a margin of shallow water): for every texel the horizon
// is traced along 16 directions over the heights, and what the hills hide of the sky darkens it;
// the shade of tree canopies on the ground below them is added as soft discs. The result is a
// light map (LightmapSettings) that the terrain, the plants and the props multiply their sky
// light by: valleys, gullies and the ground under the palms go darker, hilltops and beaches stay
// open. It depends on the terrain and the occluders alone, so it is the same on every run.
#include <memory>
#include <span>

#include "platform/math/Math.h"

namespace Skerrow {

class IslandTerrain;
class Texture2D;

namespace IslandLightmap {

/// A canopy's shade on the ground: up to `strength` (0..1) of the sky hidden at its centre,
/// fading to none at `radius` metres.
struct Occluder {
    Vec2 xz;
    float radius = 4;
    float strength = 0.4f;
};

struct Baked {
    std::shared_ptr<Texture2D> map; // R8, 1 = open sky
    Vec4 worldToUV;                 // (scale x, scale z, offset x, offset z): uv = world xz * s + o
};

/// Bakes a `size` x `size` map covering the island's shoreline plus a margin.
Baked Bake(const IslandTerrain& terrain, std::span<const Occluder> occluders, int size = 256);

/// The scale-offset that reads the one texel under `world` for a whole renderer.
Vec4 PointScaleOffset(const Baked& baked, const Vec3& world);

/// The baked sky visibility at a world point (nearest texel), 1 off the map.
float VisibilityAt(const Baked& baked, const Vec3& world);

} // namespace IslandLightmap
} // namespace Skerrow
