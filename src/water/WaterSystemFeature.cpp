#include "water/WaterSystemFeature.h"

#include "platform/core/Log.h"

namespace WaterSystem {

using namespace Skerrow;

namespace {
const PropertyId SrcBlend = PropertyToID("_SrcBlend");
const PropertyId DstBlend = PropertyToID("_DstBlend");
const PropertyId Size = PropertyToID("_Size");
const PropertyId CausticTexture = PropertyToID("_CausticMap");
} // namespace

void WaterSystemFeature::Create() {
    m_WaterFxPass = std::make_unique<WaterFxPass>();
    m_WaterFxPass->renderPassEvent = RenderPassEvent::BeforeRenderingOpaques;
    m_CausticsPass = std::make_unique<WaterCausticsPass>();
    m_CausticsEndPass.reset();

    if (!causticShader) causticShader = Shader::Find("Hidden/Skerrow/Caustics");
    if (!causticShader) return;
    _causticMaterial.reset();
    _causticMaterial = std::make_shared<Material>(causticShader);
    _causticMaterial->SetFloat("_BlendDistance", settings.causticBlendDistance);

    if (!causticTexture) Log::Info("Caustics Texture missing, attempting to load.");
    _causticMaterial->SetTexture(CausticTexture, causticTexture);

    switch (settings.debug) {
    case WaterSystemSettings::DebugMode::Disabled:
        // Twice the product (colour x caustic + caustic x colour): the shader writes half the
        // factor, so caustics can brighten the bed as well as dim it. A plain product is capped
        // at 1 by the colour target and could only darken: dark cells between thin lines.
        _causticMaterial->SetFloat(SrcBlend, 2.0f);
        _causticMaterial->SetFloat(DstBlend, 3.0f);
        _causticMaterial->DisableKeyword("_DEBUG");
        // The bed draws its own caustics: a pass over the whole sea cost the software
        // rasteriser every sea pixel's walk through the capture, for the few that show any.
        m_CausticsPass->kind = WaterCausticsPass::Kind::BedOn;
        m_CausticsPass->renderPassEvent = RenderPassEvent::BeforeRenderingOpaques;
        m_CausticsEndPass = std::make_unique<WaterCausticsPass>();
        m_CausticsEndPass->kind = WaterCausticsPass::Kind::BedOff;
        m_CausticsEndPass->renderPassEvent = RenderPassEvent::AfterRenderingOpaques;
        m_CausticsEndPass->WaterCausticMaterial = _causticMaterial;
        break;
    case WaterSystemSettings::DebugMode::Caustics:
        _causticMaterial->SetFloat(SrcBlend, 1.0f);
        _causticMaterial->SetFloat(DstBlend, 0.0f);
        _causticMaterial->EnableKeyword("_DEBUG");
        m_CausticsPass->renderPassEvent = RenderPassEvent::AfterRenderingPostProcessing;
        break;
    case WaterSystemSettings::DebugMode::WaterEffects:
        break;
    }
    _causticMaterial->SetFloat(Size, settings.causticScale);
    m_CausticsPass->WaterCausticMaterial = _causticMaterial;
}

void WaterSystemFeature::AddRenderPasses(SceneRenderer& renderer, RenderingData&) {
    if (m_WaterFxPass) renderer.EnqueuePass(m_WaterFxPass.get());
    if (m_CausticsPass && caustics) renderer.EnqueuePass(m_CausticsPass.get());
    if (m_CausticsEndPass && caustics) renderer.EnqueuePass(m_CausticsEndPass.get());
}

} // namespace WaterSystem
