#pragma once
// Generated water textures and meshes. All textures tile; sizes are powers of two. The tiling maps
// are deferred: their pixels are made on first use (see Texture2D::Deferred).
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace WaterSystem::WaterContent {

/// Foam bubbles and streaks: r fine, g medium, b coarse, a their mean.
std::shared_ptr<Skerrow::Texture2D> FoamMap(int size = 256);
/// Small ripples as a tangent-space normal map (x right in r, y in g, up in b).
std::shared_ptr<Skerrow::Texture2D> SurfaceMap(int size = 256);
/// Bright caustic lines on dark water light, in r (g, b equal).
std::shared_ptr<Skerrow::Texture2D> CausticMap(int size = 256);
/// 128 x 4: foam amount 0..1 to light (r), medium (g) and dense (b) foam.
std::shared_ptr<Skerrow::Texture2D> FoamRamp();
/// The reflection cube map of the Cubemap reflection type: a clear sky. Cube map files are not
/// read; a `resourcePath` is logged once and the generated sky is used.
std::shared_ptr<Skerrow::Cubemap> SkyCubemap(const std::string& resourcePath = "");
/// The sea surface around its centre: a tile of 120 m with 1.5 m cells and two coarser rings out
/// to 1.6 km, in tiles that are culled one by one (every triangle costs the software rasteriser:
/// keep the count low). `density` scales the grid lines per metre (0.5: cells twice as wide).
std::vector<std::shared_ptr<Skerrow::Mesh>> SeaMeshes(float density = 1.0f);

} // namespace WaterSystem::WaterContent
