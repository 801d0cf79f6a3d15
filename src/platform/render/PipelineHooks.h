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
