/*
 * Records one short command list each time the pass runs, and `kind` decides whether it holds a
 * mesh draw or changes to global shader state. That state outlives the pass, so a BedOn pass needs
 * a BedOff pass behind it once the opaques are drawn. The square is built on the first Quad pass
 * and shared by every instance through the static `m_mesh`.
 */
#include "water/WaterCausticsPass.h"

#include "platform/render/Light.h"

namespace WaterSystem {

using namespace Skerrow;

namespace {
const PropertyId CausticMap = PropertyToID("_CausticMap");
const PropertyId LightDir = PropertyToID("_CausticsLightDir");
const PropertyId Params = PropertyToID("_CausticsParams");
} // namespace

std::shared_ptr<Mesh> WaterCausticsPass::m_mesh;

std::shared_ptr<Mesh> WaterCausticsPass::GenerateCausticsMesh(float size) {
    auto m = std::make_shared<Mesh>("Caustics");
    const float h = size * 0.5f;
    m->SetVertices({{-h, 0, -h}, {h, 0, -h}, {-h, 0, h}, {h, 0, h}});
    // Both triangles wind the same way, their edge cross products pointing to +y, so culling
    // treats the two halves alike.
    m->SetTriangles({0, 2, 1, 2, 3, 1});
    m->RecalculateBounds();
    return m;
}

Mat4 WaterCausticsPass::LightMatrix() {
    if (Light* sun = Light::Sun()) return sun->transform().localToWorldMatrix();
    return Mat4::TRS(Vec3::Zero(), Quat::Euler(-45, 45, 0), Vec3::One());
}

Mat4 WaterCausticsPass::QuadMatrix(const Camera& camera) {
    const Vec3 p = camera.transform().position();
    return Mat4::TRS({p.x, 0, p.z}, Quat::Identity(), Vec3::One());
}

void WaterCausticsPass::Execute(RenderContext& context, RenderingData& renderingData) {
    Camera* cam = renderingData.cameraData.camera;
    // Leaves before a list is taken from the pool, so there is none to release.
    if (!cam || renderingData.cameraData.isPreviewCamera || !WaterCausticMaterial) return;
    CommandList& cmd = CommandListPool::Get(k_RenderWaterCausticsTag);
    switch (kind) {
    case Kind::Quad: {
        WaterCausticMaterial->SetMatrix("_MainLightDir", LightMatrix());
        // The case's braces end this scope before the list is executed below.
        ProfilingScope scope(cmd, m_WaterCaustics_Profile);
        if (!m_mesh) m_mesh = GenerateCausticsMesh(1000.0f);
        cmd.DrawMesh(m_mesh, QuadMatrix(*cam), WaterCausticMaterial, 0, 0);
        break;
    }
    case Kind::BedOn:
        // Without its texture the pattern would be black: no caustics rather than a dark bed.
        if (const auto& map = WaterCausticMaterial->GetTexture(CausticMap)) {
            cmd.SetGlobalTexture(CausticMap, map);
            // Set as globals because the bed is drawn with its own material, not this one.
            cmd.SetGlobalMatrix(LightDir, LightMatrix());
            cmd.SetGlobalVector(Params, {WaterCausticMaterial->GetFloat("_Size"),
                                         WaterCausticMaterial->GetFloat("_BlendDistance"), 0, 0});
            cmd.EnableShaderKeyword(kBedKeyword);
        }
        break;
    case Kind::BedOff:
        cmd.DisableShaderKeyword(kBedKeyword);
        break;
    }
    context.ExecuteCommandBuffer(cmd);
    CommandListPool::Release(cmd);
}

} // namespace WaterSystem
