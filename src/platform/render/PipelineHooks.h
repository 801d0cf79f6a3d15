#pragma once
// platform/render/PipelineHooks: INTERNAL to platform/render. How the GL renderer, when one
// exists, plugs into the GL-free front (Camera::Render, RenderPipeline::RenderSingleCamera).
namespace Skerrow {

class Camera;
class RenderContext;

namespace detail {

class ActiveRenderer {
public:
    virtual ~ActiveRenderer() = default;
    /// Renders one camera now (context null: outside a frame).
    virtual void RenderSingle(RenderContext* context, Camera& camera) = 0;
};

void SetActiveRenderer(ActiveRenderer* r);
ActiveRenderer* GetActiveRenderer();

} // namespace detail
} // namespace Skerrow

#include "platform/render/RenderPass.h"

namespace Skerrow::detail {

/// What recorded commands and RenderContext calls run against: the renderer drawing the camera.
class CommandSink {
public:
    virtual ~CommandSink() = default;
    virtual void GetTemporaryRT(PropertyId id, const RenderTextureDescriptor& desc, FilterMode filter) = 0;
    virtual void ReleaseTemporaryRT(PropertyId id) = 0;
    virtual void SetRenderTarget(const RenderTargetIdentifier& color) = 0;
    virtual void ClearRenderTarget(bool depth, bool color, const ColorRGBA& value) = 0;
    virtual void DrawMesh(const Mesh& mesh, const Mat4& matrix, const Material& material, int submesh,
                          int pass, const PropertySheet* block) = 0;
    virtual void Blit(const RenderTargetIdentifier& src, const RenderTargetIdentifier& dst,
                      const Material* material, int pass) = 0;
    virtual void CopyTexture(const RenderTargetIdentifier& src, RenderTexture& dst) = 0;
    virtual void BeginSample(ProfilingSampler& s) = 0;
    virtual void EndSample(ProfilingSampler& s) = 0;
    virtual void DrawRenderers(const RenderingData& data, const DrawingSettings& drawing,
                               const FilteringSettings& filtering) = 0;
};

} // namespace Skerrow::detail
