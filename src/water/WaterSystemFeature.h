#pragma once
// The water's renderer feature: for every camera of the main renderer it adds the water-effects
// pass (before the opaques) and the caustics: the sea bed's own, switched on for the opaques, or
// the caustics debug view after the post.
#include <memory>

#include "platform/render/Material.h"
#include "platform/render/RenderPass.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"
#include "water/WaterCausticsPass.h"
#include "water/WaterFxPass.h"

namespace WaterSystem {

class WaterSystemFeature : public Skerrow::RendererFeature {
public:
    struct WaterSystemSettings {
        enum class DebugMode : int32_t { Disabled = 0, WaterEffects = 1, Caustics = 2 };
        float causticScale = 0.25f;
        float causticBlendDistance = 3.0f; // metres
        DebugMode debug = DebugMode::Disabled;
    };

    std::unique_ptr<WaterFxPass> m_WaterFxPass;
    std::unique_ptr<WaterCausticsPass> m_CausticsPass;
    std::unique_ptr<WaterCausticsPass> m_CausticsEndPass; // switches the bed's caustics off again
    WaterSystemSettings settings;
    /// Whether the caustics passes are added (a quality level may leave it out; the effects pass stays).
    bool caustics = true;
    /// Empty: the shader named "Hidden/Skerrow/Caustics".
    std::shared_ptr<Skerrow::Shader> causticShader;
    std::shared_ptr<Skerrow::Texture> causticTexture;

    void Create() override;
    void AddRenderPasses(Skerrow::SceneRenderer& renderer, Skerrow::RenderingData& renderingData) override;
    const std::shared_ptr<Skerrow::Material>& causticMaterial() const { return _causticMaterial; }

private:
    std::shared_ptr<Skerrow::Material> _causticMaterial;
};

} // namespace WaterSystem
