#pragma once
// The water-effects pass: every visible renderer whose shader has a "WaterFX" pass (wakes, foam)
// drawn into a half-resolution screen map, "_WaterFXMap", that the sea shader reads.
#include <string>

#include "platform/render/RenderPass.h"

namespace WaterSystem {

class WaterFxPass : public Skerrow::RenderPass {
public:
    WaterFxPass();

    const std::string k_RenderWaterFXTag = "Render Water FX";
    Skerrow::ProfilingSampler m_WaterFX_Profile{"Render Water FX"};
    const std::string m_WaterFXShaderTag = "WaterFX";
    const Skerrow::ColorRGBA m_ClearColor{0.0f, 0.5f, 0.5f, 0.5f};
    Skerrow::FilteringSettings m_FilteringSettings = Skerrow::FilteringSettings::Transparent();
    Skerrow::RenderTargetHandle m_WaterFX;

    /// The map's description: the camera's, halved (remainder dropped), no depth, default colour.
    static Skerrow::RenderTextureDescriptor MapDescriptor(const Skerrow::RenderTextureDescriptor& camera);

    void Configure(Skerrow::CommandList& cmd,
                   const Skerrow::RenderTextureDescriptor& cameraTextureDescriptor) override;
    void Execute(Skerrow::RenderContext& context, Skerrow::RenderingData& renderingData) override;
    void OnCameraCleanup(Skerrow::CommandList& cmd) override;
};

} // namespace WaterSystem
