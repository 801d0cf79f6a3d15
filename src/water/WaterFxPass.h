#pragma once
// The water-effects pass: every visible renderer whose shader has a "WaterFX" pass (wakes, foam)
// drawn into a half-resolution screen map. The sea shader reads a copy of it as "_WaterFXMap": on
// the software rasteriser the map itself, drawn this frame, made the first sea tile wait for the
// whole opaque scene to be rasterised, every frame.
#include <memory>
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
    /// What the sea reads: the map copied when drawn, kept from frame to frame.
    std::shared_ptr<Skerrow::RenderTexture> m_WaterFXCopy;

    /// The map's description: the camera's, halved (remainder dropped), no depth, default colour.
    static Skerrow::RenderTextureDescriptor MapDescriptor(const Skerrow::RenderTextureDescriptor& camera);

    void Configure(Skerrow::CommandList& cmd,
                   const Skerrow::RenderTextureDescriptor& cameraTextureDescriptor) override;
    void Execute(Skerrow::RenderContext& context, Skerrow::RenderingData& renderingData) override;
    void OnCameraCleanup(Skerrow::CommandList& cmd) override;
};

} // namespace WaterSystem
