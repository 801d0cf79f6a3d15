/*
 * Keeps the process-wide state between game code and whichever renderer is active: the renderer
 * pointer, the meshes queued for the current frame and two lists of features. Camera renders are
 * forwarded to the active renderer and do nothing when there is none, so callers need no check.
 * Queued draws last for one frame of one runtime; both the writing and the reading side drop stale
 * ones first.
 */
#include "platform/render/RenderPipeline.h"

#include "platform/core/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/PipelineHooks.h"
#include "platform/render/RenderPass.h"

namespace Skerrow {

Event<RenderContext&, const std::vector<Camera*>&> RenderPipeline::beginFrameRendering;
Event<RenderContext&, Camera&> RenderPipeline::beginCameraRendering;
Event<RenderContext&, Camera&> RenderPipeline::endCameraRendering;

bool Graphics::invertCulling = false;

namespace {
// Not owned: whoever registers a renderer must set this back to null before destroying it.
detail::ActiveRenderer* g_renderer = nullptr;
std::vector<Graphics::QueuedDraw> g_draws;
int g_drawFrame = -1;
// Only compared, never dereferenced, so it may outlive the runtime it points to.
const Runtime* g_drawRuntime = nullptr;

int CurrentFrame() {
    const Runtime* r = Runtime::Current();
    return r ? r->frameCount() : 0;
}

// Drops draws queued in another frame (or by another runtime).
void RollFrame() {
    const int frame = CurrentFrame();
    const Runtime* r = Runtime::Current();
    // The runtime is compared too, because a new one can be at the same frame number as the last.
    if (frame != g_drawFrame || r != g_drawRuntime) {
        g_draws.clear();
        g_drawFrame = frame;
        g_drawRuntime = r;
    }
}
} // namespace

namespace detail {
void SetActiveRenderer(ActiveRenderer* r) {
    g_renderer = r;
}
ActiveRenderer* GetActiveRenderer() {
    return g_renderer;
}
} // namespace detail

PipelineSettings& RenderPipeline::settings() {
    static PipelineSettings s;
    return s;
}

void RenderPipeline::RenderSingleCamera(RenderContext& context, Camera& camera) {
    if (g_renderer) g_renderer->RenderSingle(&context, camera);
}

bool RenderPipeline::available() {
    return g_renderer != nullptr;
}

void Graphics::DrawMesh(const std::shared_ptr<Mesh>& mesh, const Mat4& matrix,
                        const std::shared_ptr<Material>& material, int layer, Camera* camera, int submesh,
                        const MaterialPropertyBlock* properties, ShadowCastingMode castShadows,
                        bool receiveShadows) {
    // Runs before the null check, so even a rejected draw clears out the previous frame's queue.
    RollFrame();
    if (!mesh || !material) return;
    QueuedDraw d;
    d.mesh = mesh;
    d.matrix = matrix;
    d.material = material;
    d.layer = layer;
    d.camera = camera;
    d.submesh = submesh;
    // Copied so the caller can change or destroy its block right after the call.
    if (properties) d.properties = std::make_shared<MaterialPropertyBlock>(*properties);
    d.castShadows = castShadows;
    d.receiveShadows = receiveShadows;
    g_draws.push_back(std::move(d));
}

// Returns the live queue; a DrawMesh call while iterating over it can invalidate the iterators.
const std::vector<Graphics::QueuedDraw>& Graphics::queuedDraws() {
    RollFrame();
    return g_draws;
}

void Graphics::ForgetCamera(const Camera* camera) {
    // Queued draws hold raw camera pointers, so a camera's draws must be removed before it is
    // destroyed.
    std::erase_if(g_draws, [camera](const QueuedDraw& d) { return d.camera == camera; });
}

namespace {
std::vector<std::shared_ptr<RendererFeature>>& Features(int index) {
    static std::vector<std::shared_ptr<RendererFeature>> lists[2];
    // Any index other than 1 maps to list 0.
    return lists[index == 1 ? 1 : 0];
}
} // namespace

void RenderPipeline::AddFeature(std::shared_ptr<RendererFeature> feature, int rendererIndex) {
    if (!feature) return;
    // Create runs before the feature is listed, so one that throws here is never registered.
    feature->Create();
    Features(rendererIndex).push_back(std::move(feature));
}

void RenderPipeline::RemoveFeature(const RendererFeature* feature) {
    // Matches by address in both lists and removes every occurrence, so a feature added under both
    // indices goes completely.
    for (int i = 0; i < 2; ++i)
        std::erase_if(Features(i), [feature](const auto& f) { return f.get() == feature; });
}

const std::vector<std::shared_ptr<RendererFeature>>& RenderPipeline::features(int rendererIndex) {
    return Features(rendererIndex);
}

} // namespace Skerrow
