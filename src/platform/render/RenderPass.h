#pragma once
// platform/render/RenderPass: how code plugs passes into the render pipeline.
//
// A RendererFeature is registered with a renderer of the pipeline (RenderPipeline::AddFeature);
// for every camera that renderer draws it enqueues RenderPasses. Passes run in increasing
// renderPassEvent, the renderer's own passes included (opaques at 250, the sky at 350,
// transparents at 450); at equal values the feature passes go first, in enqueue order.
// Per camera and pass: Configure (pick a target), Execute, and after the camera OnCameraCleanup.
//
// Passes record work into CommandLists (targets, clears, mesh draws, blits, global values) and
// hand them to the RenderContext, which runs them at once. Temporary render targets are
// allocated by property id and published as global textures under that id while they live.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "platform/render/Camera.h"
#include "platform/render/ShaderGlobals.h"
#include "platform/render/Texture.h"

namespace Skerrow {

class Mesh;
class Material;
class MaterialPropertyBlock;
class Light;
class Renderer;
class RenderContext;
class CommandList;

namespace detail {
class CommandSink;
}

/// Ordering values of pass positions within a camera's render.
namespace RenderPassEvent {
constexpr int BeforeRendering = 0;
constexpr int BeforeRenderingShadows = 50;
constexpr int AfterRenderingShadows = 100;
constexpr int BeforeRenderingOpaques = 250;
constexpr int AfterRenderingOpaques = 300;
constexpr int BeforeRenderingSkybox = 350;
constexpr int AfterRenderingSkybox = 400;
constexpr int BeforeRenderingTransparents = 450;
constexpr int AfterRenderingTransparents = 500;
constexpr int BeforeRenderingPostProcessing = 550;
constexpr int AfterRenderingPostProcessing = 600;
constexpr int AfterRendering = 1000;
} // namespace RenderPassEvent

/// A render target: the camera's own, a temporary target by property id, or a render texture.
struct RenderTargetIdentifier {
    enum class Kind { CameraTarget, Temporary, Texture };
    Kind kind = Kind::CameraTarget;
    PropertyId id = 0;
    std::shared_ptr<RenderTexture> texture;

    static RenderTargetIdentifier CameraTarget() { return {}; }
    static RenderTargetIdentifier Temporary(PropertyId id) { return {Kind::Temporary, id, nullptr}; }
    static RenderTargetIdentifier Of(std::shared_ptr<RenderTexture> t) {
        return {Kind::Texture, 0, std::move(t)};
    }
};

/// A named temporary target ("_WaterFXMap").
struct RenderTargetHandle {
    PropertyId id = 0;
    void Init(std::string_view name) { id = PropertyToID(name); }
    RenderTargetIdentifier Identifier() const { return RenderTargetIdentifier::Temporary(id); }
};

/// Named timing of recorded work (CPU milliseconds of the last camera that ran it).
class ProfilingSampler {
public:
    explicit ProfilingSampler(std::string n) : name(std::move(n)) {}
    std::string name;
    double lastMilliseconds = 0;
    int samples = 0;
};

/// Rendering state of the camera being drawn.
struct CameraData {
    Camera* camera = nullptr;
    CameraType cameraType = CameraType::Game;
    bool isPreviewCamera = false;
    /// The description of the camera's colour target (scaled size, format, depth bits).
    RenderTextureDescriptor cameraTargetDescriptor;
    float renderScale = 1.0f;
    int rendererIndex = 0;
    bool renderShadows = true;
    Mat4 viewMatrix, projectionMatrix;
};

struct RenderingData {
    CameraData cameraData;
    Light* sun = nullptr;
    bool shadowsEnabled = false;
    /// Renderers that passed culling for this camera.
    std::vector<Renderer*> visibleRenderers;
};

enum class SortingCriteria { CommonOpaque, CommonTransparent };

/// Which passes of the visible renderers' shaders to draw, in which order.
struct DrawingSettings {
    DrawingSettings() = default;
    DrawingSettings(std::string passTag, SortingCriteria s) : passTags{std::move(passTag)}, sorting(s) {}
    std::vector<std::string> passTags;
    SortingCriteria sorting = SortingCriteria::CommonOpaque;
};

/// Which renderers: by render queue range (inclusive) and layer.
struct FilteringSettings {
    int minQueue = 0, maxQueue = 5000;
    LayerMask layerMask = ~0u;
    uint32_t renderingLayerMask = ~0u;
    static FilteringSettings Opaque() { return {0, 2500, ~0u, ~0u}; }
    static FilteringSettings Transparent() { return {2501, 5000, ~0u, ~0u}; }
    static FilteringSettings All() { return {}; }
};

class CommandList {
public:
    explicit CommandList(std::string n = "") : name(std::move(n)) {}
    std::string name;

    void Clear() { commands_.clear(); }
    bool empty() const { return commands_.empty(); }
    size_t size() const { return commands_.size(); }

    /// Allocates a pooled target and publishes it as the global texture `id`.
    void GetTemporaryRT(PropertyId id, const RenderTextureDescriptor& desc,
                        FilterMode filter = FilterMode::Bilinear);
    void ReleaseTemporaryRT(PropertyId id);
    void SetRenderTarget(const RenderTargetIdentifier& color);
    void ClearRenderTarget(bool clearDepth, bool clearColor, const ColorRGBA& color);
    /// Draws `mesh` with shader pass `pass` of the material into the current target, using the
    /// camera's view and projection.
    void DrawMesh(std::shared_ptr<Mesh> mesh, const Mat4& matrix, std::shared_ptr<Material> material,
                  int submesh = 0, int pass = 0, const MaterialPropertyBlock* properties = nullptr);
    /// Copies `src` into `dst` through the material's pass (a plain copy without one).
    void Blit(const RenderTargetIdentifier& src, const RenderTargetIdentifier& dst,
              std::shared_ptr<Material> material = nullptr, int pass = 0);
    /// Copies the texels of `src` (a temporary target or a render texture) into `dst`, of the same
    /// size and format, without drawing. On the software rasteriser a texture drawn into this
    /// frame makes the first draw that samples it wait until everything queued before that draw
    /// is rasterised; `dst` is drawn into by nothing, so later draws read it without that wait
    /// (the copy itself waits only for what is queued when it is made). A mismatch copies nothing
    /// (logged once).
    void CopyTexture(const RenderTargetIdentifier& src, std::shared_ptr<RenderTexture> dst);
    void SetGlobalFloat(PropertyId id, float v);
    void SetGlobalVector(PropertyId id, const Vec4& v);
    void SetGlobalMatrix(PropertyId id, const Mat4& m);
    void SetGlobalTexture(PropertyId id, std::shared_ptr<Texture> t);
    void EnableShaderKeyword(std::string keyword);
    void DisableShaderKeyword(std::string keyword);
    void BeginSample(ProfilingSampler& sampler);
    void EndSample(ProfilingSampler& sampler);

    /// Internal: runs the recorded commands.
    void ExecuteOn(detail::CommandSink& sink) const;

private:
    std::vector<std::function<void(detail::CommandSink&)>> commands_;
};

/// Command lists reused across frames.
class CommandListPool {
public:
    static CommandList& Get(std::string name = "");
    static void Release(CommandList& cmd);
};

/// Opens a profiling sample on construction and closes it on destruction, also when an
/// exception leaves the scope.
class ProfilingScope {
public:
    ProfilingScope(CommandList& cmd, ProfilingSampler& sampler) : cmd_(cmd), sampler_(sampler) {
        cmd_.BeginSample(sampler_);
    }
    ~ProfilingScope() { cmd_.EndSample(sampler_); }
    ProfilingScope(const ProfilingScope&) = delete;
    ProfilingScope& operator=(const ProfilingScope&) = delete;

private:
    CommandList& cmd_;
    ProfilingSampler& sampler_;
};

/// The frame being rendered, as passes see it.
class RenderContext {
public:
    /// Runs the command list now.
    void ExecuteCommandBuffer(CommandList& cmd);
    /// Draws the visible renderers whose shaders have one of the pass tags, filtered and sorted.
    void DrawRenderers(const RenderingData& data, const DrawingSettings& drawing,
                       const FilteringSettings& filtering);
    /// Work is executed as it is recorded; Submit is where a caller says the camera is done.
    void Submit() {}

    /// Internal: the renderer behind the context.
    detail::CommandSink* sink = nullptr;
};

class RenderPass {
public:
    virtual ~RenderPass() = default;
    int renderPassEvent = RenderPassEvent::AfterRenderingOpaques;
    /// The pass samples "_CameraDepthTexture". The copy after the opaques is made only when a
    /// pass of the camera asks for it: on a software rasteriser it waits for the whole opaque
    /// scene to be drawn before anything else can be queued.
    bool readsCameraDepth = false;

    /// Before Execute, per camera: choose a target with ConfigureTarget / ConfigureClear.
    virtual void Configure(CommandList& cmd, const RenderTextureDescriptor& cameraTargetDescriptor) {
        (void)cmd;
        (void)cameraTargetDescriptor;
    }
    virtual void Execute(RenderContext& context, RenderingData& data) = 0;
    /// After the camera has rendered.
    virtual void OnCameraCleanup(CommandList& cmd) { (void)cmd; }

    void ConfigureTarget(const RenderTargetIdentifier& color) {
        target_ = color;
        hasTarget_ = true;
    }
    void ConfigureClear(bool clearColor, const ColorRGBA& color) {
        clear_ = clearColor;
        clearColor_ = color;
    }

    // Internal: what Configure chose (reset before each camera).
    bool hasTarget() const { return hasTarget_; }
    const RenderTargetIdentifier& target() const { return target_; }
    bool clears() const { return clear_; }
    const ColorRGBA& clearColor() const { return clearColor_; }
    void ResetTarget() {
        hasTarget_ = false;
        clear_ = false;
        target_ = {};
    }

private:
    RenderTargetIdentifier target_;
    bool hasTarget_ = false, clear_ = false;
    ColorRGBA clearColor_;
};

/// The renderer a feature enqueues into.
class SceneRenderer {
public:
    virtual ~SceneRenderer() = default;
    virtual void EnqueuePass(RenderPass* pass) = 0;
    /// 0: the full forward renderer; 1: the light renderer of mirror cameras.
    virtual int index() const = 0;
};

class RendererFeature {
public:
    virtual ~RendererFeature() = default;
    std::string name;
    bool isActive = true;
    /// Called when the feature is added to the pipeline (and again on a new set-up).
    virtual void Create() = 0;
    /// Called per camera the feature's renderer draws.
    virtual void AddRenderPasses(SceneRenderer& renderer, RenderingData& data) = 0;
};

} // namespace Skerrow
