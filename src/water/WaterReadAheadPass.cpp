/*
 * Draws one collapsed triangle with the sea's default material, so that the material goes through
 * the renderer without touching a pixel, as long as an active Water supplies it.
 */
#include "water/WaterReadAheadPass.h"

#include "water/Water.h"

namespace WaterSystem {

using namespace Skerrow;

std::shared_ptr<Mesh> WaterReadAheadPass::PointMesh() {
    static std::shared_ptr<Mesh> mesh;
    if (!mesh) {
        mesh = std::make_shared<Mesh>("Sea read-ahead");
        // Three equal corners give a triangle of zero area, which rasterises to nothing.
        mesh->SetVertices({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
        mesh->SetNormals({Vec3::Up(), Vec3::Up(), Vec3::Up()});
        mesh->SetTriangles({0, 1, 2});
        mesh->RecalculateBounds();
    }
    return mesh;
}

void WaterReadAheadPass::Execute(RenderContext& context, RenderingData& renderingData) {
    if (renderingData.cameraData.isPreviewCamera) return;
    const Water* water = Water::Instance();
    // Tested left to right, so each pointer is checked before it is followed.
    if (!water || !water->isActiveAndEnabled() || !water->resources || !water->resources->defaultSeaMaterial)
        return;
    CommandList& cmd = CommandListPool::Get(k_ReadAheadTag);
    cmd.DrawMesh(PointMesh(), Mat4::Identity(), water->resources->defaultSeaMaterial, 0, 0);
    context.ExecuteCommandBuffer(cmd);
    CommandListPool::Release(cmd);
}

} // namespace WaterSystem
