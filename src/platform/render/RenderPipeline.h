#pragma once
// platform/render/RenderPipeline: the notifications of the render pipeline, its settings asset, and
// immediate per-frame mesh drawing. GL-free: game code subscribes and draws in headless runs too
// (where nothing is rendered, so the notifications simply never fire).
//
// Order within one rendered frame (see Renderer.h for the passes of one camera):
//   beginFrameRendering(context, cameras)      once, before any camera
//   for each enabled camera by depth:
//     beginCameraRendering(context, camera)    game handlers: render scale, sea meshes, reflections
//     the camera's passes
//     endCameraRendering(context, camera)
// A camera rendered by hand inside a handler (Camera::Render, RenderPipeline::RenderSingleCamera)
// does not raise beginCameraRendering again.
#include <memory>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "platform/render/RenderSettings.h"

namespace Skerrow {

class Camera;
class Mesh;
class Material;
class MaterialPropertyBlock;
class RendererFeature;

/// The renderer's state for the frame being drawn; handed to pipeline notifications and passes.
/// Opaque to game code.
class RenderContext;

class RenderPipeline {
public:
    static Event<RenderContext&, const std::vector<Camera*>&> beginFrameRendering;
    static Event<RenderContext&, Camera&> beginCameraRendering;
    static Event<RenderContext&, Camera&> endCameraRendering;

    /// The pipeline asset of the run.
    static PipelineSettings& settings();
    /// Renders one camera now, with no begin-camera notification (the mirror camera). Does nothing
    /// when no renderer exists (headless).
    static void RenderSingleCamera(RenderContext& context, Camera& camera);
    /// True while a renderer exists (a graphics device is open).
    static bool available();

    /// Adds a feature to renderer `rendererIndex` (0 or 1) and calls its Create. Works headless.
    static void AddFeature(std::shared_ptr<RendererFeature> feature, int rendererIndex = 0);
    static void RemoveFeature(const RendererFeature* feature);
    static const std::vector<std::shared_ptr<RendererFeature>>& features(int rendererIndex);
};

enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };

class Graphics {
public:
    /// Draws `mesh` this frame only: for `camera` only, or every camera when null. Draws queued in
    /// an earlier frame are dropped. Safe headless (the queue is simply never drawn).
    static void DrawMesh(const std::shared_ptr<Mesh>& mesh, const Mat4& matrix,
                         const std::shared_ptr<Material>& material, int layer, Camera* camera = nullptr,
                         int submesh = 0, const MaterialPropertyBlock* properties = nullptr,
                         ShadowCastingMode castShadows = ShadowCastingMode::On, bool receiveShadows = true);

    /// Mirrors triangle winding (front faces become back faces): set around a mirrored render.
    static bool invertCulling;

    struct QueuedDraw {
        std::shared_ptr<Mesh> mesh;
        Mat4 matrix;
        std::shared_ptr<Material> material;
        int layer = 0;
        Camera* camera = nullptr;
        int submesh = 0;
        std::shared_ptr<MaterialPropertyBlock> properties;
        ShadowCastingMode castShadows = ShadowCastingMode::On;
        bool receiveShadows = true;
    };
    /// Internal: this frame's queued draws (the renderer reads them).
    static const std::vector<QueuedDraw>& queuedDraws();
    /// Internal: forgets queued draws for a camera that is gone.
    static void ForgetCamera(const Camera* camera);
};

} // namespace Skerrow
