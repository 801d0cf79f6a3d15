/*
 * Draws into a temporary target, copies that into a texture the pass owns, and publishes the copy
 * for the sea to read. Configure has to run first, as it makes both textures from one descriptor,
 * and OnCameraCleanup gives back the temporary one. The copy outlives the camera's turn and is
 * replaced only when the descriptor changes.
 */
#include "water/WaterFxPass.h"

#include "water/PlanarReflections.h"

namespace WaterSystem {

using namespace Skerrow;

WaterFxPass::WaterFxPass() {
    m_WaterFX.Init("_WaterFXMap");
}

RenderTextureDescriptor WaterFxPass::MapDescriptor(const RenderTextureDescriptor& camera) {
    // The halves are whole numbers: 1921 x 1081 becomes 960 x 540.
    RenderTextureDescriptor d = camera;
    d.depthBufferBits = 0;
    d.width /= 2;
    d.height /= 2;
    d.colorFormat = RenderTextureFormat::Default;
    return d;
}

void WaterFxPass::Configure(CommandList& cmd, const RenderTextureDescriptor& cameraTextureDescriptor) {
    const RenderTextureDescriptor d = MapDescriptor(cameraTextureDescriptor);
    cmd.GetTemporaryRT(m_WaterFX.id, d, FilterMode::Bilinear);
    if (!m_WaterFXCopy || !(m_WaterFXCopy->descriptor() == d)) {
        m_WaterFXCopy = std::make_shared<RenderTexture>(d);
        m_WaterFXCopy->SetFilterMode(FilterMode::Bilinear);
        m_WaterFXCopy->name = "WaterFXMap";
    }
    ConfigureTarget(m_WaterFX.Identifier());
    ConfigureClear(true, m_ClearColor);
}

void WaterFxPass::Execute(RenderContext& context, RenderingData& renderingData) {
    CommandList& cmd = CommandListPool::Get(k_RenderWaterFXTag);
    {
        ProfilingScope scope(cmd, m_WaterFX_Profile);
        // Sends the scope's opening ahead of the draws; the Clear keeps the last execute from
        // sending it again.
        context.ExecuteCommandBuffer(cmd);
        cmd.Clear();
        const DrawingSettings drawing(m_WaterFXShaderTag, SortingCriteria::CommonTransparent);
        context.DrawRenderers(renderingData, drawing, m_FilteringSettings);
        cmd.CopyTexture(m_WaterFX.Identifier(), m_WaterFXCopy);
        // The same property id as the temporary target, now pointing at the copy, so the copy is
        // filled first.
        cmd.SetGlobalTexture(m_WaterFX.id, m_WaterFXCopy);
        PlanarReflections::PublishCopy(cmd); // no second wait: this copy's covered everything
    }
    context.ExecuteCommandBuffer(cmd);
    CommandListPool::Release(cmd);
}

void WaterFxPass::OnCameraCleanup(CommandList& cmd) {
    cmd.ReleaseTemporaryRT(m_WaterFX.id);
}

} // namespace WaterSystem
