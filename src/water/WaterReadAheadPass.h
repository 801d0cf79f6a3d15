#pragma once
// The sea's read-ahead: just before the opaques, with the camera's target bound and nothing drawn
// into it yet, one draw of the sea's material that covers no pixel. The sea reads textures drawn
// earlier in the frame (the water-effects map, the mirror, the shadow map); the software
// rasteriser makes the first draw that reads such a texture wait until everything queued before
// it is rasterised. Made here, that wait is for those small maps alone; made by the first sea
// tile, after the opaques, it was for the whole opaque scene, every frame. Later reads of the
// same textures in the frame no longer wait.
#include <memory>
#include <string>

#include "platform/render/Mesh.h"
#include "platform/render/RenderPass.h"

namespace WaterSystem {

class WaterReadAheadPass : public Skerrow::RenderPass {
public:
    const std::string k_ReadAheadTag = "Water Read-ahead";
    /// Three vertices at one point: the sea's vertex stage moves them together, so the triangle
    /// has no area wherever the waves put it.
    static std::shared_ptr<Skerrow::Mesh> PointMesh();
    /// Draws the point mesh with the level sea's material (nothing without a sea or a renderer
    /// preview).
    void Execute(Skerrow::RenderContext& context, Skerrow::RenderingData& renderingData) override;
};

} // namespace WaterSystem
