// RenderSystem: the forward renderer behind the pipeline front.
//
// [SECTION] state and helpers
// [SECTION] frame: cameras in order, notifications
// [SECTION] camera: target, globals, culling, shadows, passes
// [SECTION] drawing: items, sorting, programs, render state
// [SECTION] command sink: temporary targets, blits, samples
#include "platform/render/RenderSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/render/GLProgram.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/OverlayPass.h"
#include "platform/render/PipelineHooks.h"
#include "platform/render/PostProcessGL.h"
#include "platform/render/RenderPass.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/RenderTimingsInternal.h"

namespace Skerrow::detail {

// ---- [SECTION] state and helpers -------------------------------------------------------------

namespace {

struct Frustum {
    Vec4 planes[6];
    // Planes of a clip-space-with-depth-0..1 matrix, pointing inwards.
    static Frustum From(const Mat4& m) {
        const Vec4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
        Frustum f;
        f.planes[0] = r3 + r0;
        f.planes[1] = r3 - r0;
        f.planes[2] = r3 + r1;
        f.planes[3] = r3 - r1;
        f.planes[4] = r2;
        f.planes[5] = r3 - r2;
        return f;
    }
    bool Intersects(const Bounds& b) const {
        for (const Vec4& p : planes) {
            const float r =
                std::fabs(p.x) * b.extents.x + std::fabs(p.y) * b.extents.y + std::fabs(p.z) * b.extents.z;
            const float s = p.x * b.center.x + p.y * b.center.y + p.z * b.center.z + p.w;
            if (s + r < 0) return false;
        }
        return true;
    }
};

Bounds TransformBounds(const Bounds& b, const Mat4& m) {
    Bounds out(m.MultiplyPoint3x4(b.center), Vec3::Zero());
    for (int i = 0; i < 8; ++i)
        out.Encapsulate(m.MultiplyPoint3x4(b.center + Vec3(i & 1 ? b.extents.x : -b.extents.x,
                                                           i & 2 ? b.extents.y : -b.extents.y,
                                                           i & 4 ? b.extents.z : -b.extents.z)));
    return out;
}

GLenum GLBlend(BlendFactor f) {
    switch (f) {
    case BlendFactor::Zero:
        return GL_ZERO;
    case BlendFactor::One:
        return GL_ONE;
    case BlendFactor::DstColor:
        return GL_DST_COLOR;
    case BlendFactor::SrcColor:
        return GL_SRC_COLOR;
    case BlendFactor::OneMinusDstColor:
        return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::SrcAlpha:
        return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::DstAlpha:
        return GL_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case BlendFactor::SrcAlphaSaturate:
        return GL_SRC_ALPHA_SATURATE;
    case BlendFactor::OneMinusSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    }
    return GL_ONE;
}

BlendFactor ResolveBlend(const BlendSource& s, const Material& m) {
    if (!s.property) return s.fixed;
    const int v = m.GetInt(s.property);
    return v >= 0 && v <= 10 ? static_cast<BlendFactor>(v) : BlendFactor::One;
}

GLenum GLCompare(CompareFunction f) {
    switch (f) {
    case CompareFunction::Always:
        return GL_ALWAYS;
    case CompareFunction::Less:
        return GL_LESS;
    case CompareFunction::LessEqual:
        return GL_LEQUAL;
    case CompareFunction::Equal:
        return GL_EQUAL;
    case CompareFunction::GreaterEqual:
        return GL_GEQUAL;
    case CompareFunction::Greater:
        return GL_GREATER;
    }
    return GL_LEQUAL;
}

const PropertyId kMatrixV = PropertyToID("_MatrixV");
const PropertyId kMatrixP = PropertyToID("_MatrixP");
const PropertyId kMatrixVP = PropertyToID("_MatrixVP");
const PropertyId kMatrixInvV = PropertyToID("_MatrixInvV");
const PropertyId kMatrixInvVP = PropertyToID("_MatrixInvVP");
const PropertyId kCameraPos = PropertyToID("_WorldSpaceCameraPos");
const PropertyId kTime = PropertyToID("_Time");
const PropertyId kScreenParams = PropertyToID("_ScreenParams");
const PropertyId kProjectionParams = PropertyToID("_ProjectionParams");
const PropertyId kLightDir = PropertyToID("_MainLightDirection");
const PropertyId kLightColor = PropertyToID("_MainLightColor");
const PropertyId kWorldToShadow = PropertyToID("_MainLightWorldToShadow");
const PropertyId kShadowMap = PropertyToID("_MainLightShadowmap");
const PropertyId kShadowParams = PropertyToID("_MainLightShadowParams");
const PropertyId kAmbientSky = PropertyToID("_AmbientSky");
const PropertyId kAmbientEquator = PropertyToID("_AmbientEquator");
const PropertyId kAmbientGround = PropertyToID("_AmbientGround");
const PropertyId kFogParams = PropertyToID("_FogParams");
const PropertyId kFogColor = PropertyToID("_FogColor");
const PropertyId kMainTex = PropertyToID("_MainTex");
const PropertyId kCameraDepth = PropertyToID("_CameraDepthTexture");
constexpr const char* kShadowKeyword = "_MAIN_LIGHT_SHADOWS";

// Optional per-step timing (see RenderStats::stepMilliseconds).
bool Profiling() {
    static const bool on = [] {
        const char* v = std::getenv("SKERROW_RENDER_PROFILE");
        return v && *v && *v != '0';
    }();
    return on;
}

// CPU time of the whole process (the rasteriser's threads included) or of this thread, in ms.
double CpuMilliseconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

class StepTimer {
public:
    explicit StepTimer(RenderStats& s) : stats_(s) {
        if (Profiling()) {
            glFinish();
            start_ = std::chrono::steady_clock::now();
            cpuStart_ = CpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
            mainStart_ = CpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
        }
    }
    void Lap(const std::string& name) {
        if (!Profiling()) return;
        glFinish();
        const auto now = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - start_).count();
        const double cpu = CpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
        const double main = CpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
        Add(stats_.stepMilliseconds, name, ms);
        Add(stats_.stepCpuMilliseconds, name, cpu - cpuStart_);
        Add(stats_.stepMainMilliseconds, name, main - mainStart_);
        start_ = now;
        cpuStart_ = cpu;
        mainStart_ = main;
    }

private:
    static void Add(std::vector<std::pair<std::string, double>>& to, const std::string& name, double ms) {
        for (auto& [n, t] : to)
            if (n == name) {
                t += ms;
                return;
            }
        to.emplace_back(name, ms);
    }
    RenderStats& stats_;
    std::chrono::steady_clock::time_point start_;
    double cpuStart_ = 0, mainStart_ = 0;
};

struct CameraTarget {
    GLuint fbo = 0;
    int x = 0, y = 0, w = 1, h = 1;
    bool depthOnly = false;
    std::shared_ptr<RenderTexture> intermediate; // drawn at reduced scale, copied to the screen after
    Rect screenRect;                             // where the intermediate goes
};

struct DrawItem {
    const Mesh* mesh;
    Mat4 matrix;
    const Material* material;
    const PropertySheet* block;
    int submesh;
    int pass;
    int queue;
    float distance;
    const Renderer* renderer = nullptr;   // its light map, when it came from one
    const ShaderPass* cullFrom = nullptr; // culls as this pass does instead of its own
};

// The renderer's own passes.
class BuiltinPass : public RenderPass {
public:
    enum Kind { Opaque, Sky, Transparent, CopyDepth };
    BuiltinPass(Kind k, int event) : kind(k) { renderPassEvent = event; }
    void Execute(RenderContext& context, RenderingData& data) override;
    Kind kind;
};

} // namespace

class ForwardRenderer final : public ActiveRenderer, public CommandSink, public SceneRenderer {
public:
    explicit ForwardRenderer(Runtime& rt) : runtime_(rt) {
        glCreateVertexArrays(1, &emptyVao_);
        SetActiveRenderer(this);
    }
    ~ForwardRenderer() override {
        if (GetActiveRenderer() == this) SetActiveRenderer(nullptr);
        DropPending();
        for (auto& [id, rt] : temps_)
            RenderTexture::ReleaseTemporary(rt);
        if (gl::Alive(generation_)) glDeleteVertexArrays(1, &emptyVao_);
    }

    void RenderFrame();
    void SetPresenter(std::function<void()> present) {
        presenter_ = std::move(present);
        if (!presenter_) DropPending();
    }
    void RenderSingle(RenderContext*, Camera& camera) override { RenderCamera(camera); }
    RenderStats stats, frameStats;

    // SceneRenderer
    void EnqueuePass(RenderPass* pass) override {
        if (pass) passes_.push_back(pass);
    }
    int index() const override { return rendererIndex_; }

    // CommandSink
    void GetTemporaryRT(PropertyId id, const RenderTextureDescriptor& desc, FilterMode filter) override;
    void ReleaseTemporaryRT(PropertyId id) override;
    void SetRenderTarget(const RenderTargetIdentifier& color) override;
    void ClearRenderTarget(bool depth, bool color, const ColorRGBA& value) override;
    void DrawMesh(const Mesh& mesh, const Mat4& matrix, const Material& material, int submesh, int pass,
                  const PropertySheet* block) override;
    void Blit(const RenderTargetIdentifier& src, const RenderTargetIdentifier& dst, const Material* material,
              int pass) override;
    void CopyTexture(const RenderTargetIdentifier& src, RenderTexture& dst) override;
    void BeginSample(ProfilingSampler& s) override;
    void EndSample(ProfilingSampler& s) override;
    void DrawRenderers(const RenderingData& data, const DrawingSettings& drawing,
                       const FilteringSettings& filtering) override;

    void DrawSky(const RenderingData& data);
    void CopyDepth();

private:
    void RenderCamera(Camera& cam);
    // Goes through post-processing when drawn as a frame's own camera.
    bool PostProcessed(const Camera& cam) const;
    // The one camera that draws this frame's screen, when the frame can be pipelined.
    Camera* PipelinedCamera(const std::vector<Camera*>& cameras) const;
    // The scene through post-processing onto the screen at `r` (pixels); the texture goes back to
    // the pool.
    void CompositeToScreen(const PostProfile& post, const std::shared_ptr<RenderTexture>& scene,
                           const Rect& r);
    // The last frame's scene composited to the screen, the overlays over it, and presented.
    void PresentPending();
    void DropPending();
    // The overlays over whatever the screen holds (no depth: they read none).
    void DrawScreenOverlays();
    CameraTarget ResolveCameraTarget(Camera& cam, CameraData& cd);
    void SetCameraGlobals(const CameraData& cd, int w, int h);
    bool RenderShadows(const CameraData& cd, Camera& cam, Light* sun);
    void Bind(const RenderTargetIdentifier& id);
    void BindCameraTarget();
    // The screen is cleared only when something needs it, just before the first draw into it: a
    // camera drawing to it, a composite that leaves some of it uncovered, or nothing drawn at all.
    // The game's usual frame composites over the whole screen, and a software rasteriser spent
    // ~0.3-0.9 ms a frame on the clear (a batch of its own, its threads woken and waited for).
    void ClearScreenIfPending(bool color, bool depth);
    void Draw(const DrawItem& item);
    gl::Program* ProgramFor(const Material& m, int pass);
    void ApplyState(const ShaderPass& pass, const Material& m, const ShaderPass* cullFrom = nullptr);
    std::shared_ptr<Shader> Builtin(const char* name);
    int DepthPassFor(const Material& m, std::shared_ptr<Material>& fallback);

    Runtime& runtime_;
    uint64_t generation_ = gl::Generation();
    GLuint emptyVao_ = 0;
    PostProfile post_;            // this frame's blend of the volumes
    bool postThisCamera_ = false; // the camera being resolved goes through post-processing
    bool screenColorPending_ = false, screenDepthPending_ = false;
    PostProcessor postProcessor_;
    // A pipelined frame's scene waits here for the next frame to composite and present it.
    struct PendingFrame {
        std::shared_ptr<RenderTexture> scene;
        Rect screenShare; // the camera's viewport in shares of the screen (a resize may come)
        PostProfile post;
    };
    std::function<void()> presenter_;
    std::optional<PendingFrame> pending_;
    const Camera* pipelined_ = nullptr;
    int rendererIndex_ = 0;
    std::vector<RenderPass*> passes_;
    CameraTarget target_;
    std::vector<Renderer*> visible_;
    std::vector<const Graphics::QueuedDraw*> queued_;
    Vec3 cameraPos_;
    Frustum frustum_;
    LayerMask cullingMask_ = ~0u;
    std::unordered_map<PropertyId, std::shared_ptr<RenderTexture>> temps_;
    std::unordered_map<const ProfilingSampler*, std::chrono::steady_clock::time_point> samples_;
    std::shared_ptr<RenderTexture> shadowMap_;
    std::shared_ptr<Material> depthMaterial_, skyMaterial_, blitMaterial_;
    std::unordered_map<std::string, std::shared_ptr<Shader>> builtins_;
    // Program cache per material and pass, valid while the keyword versions stay.
    struct Variant {
        uint64_t materialKw = 0, globalKw = 0;
        const Shader* shader = nullptr;
        gl::Program* program = nullptr;
    };
    std::unordered_map<uint64_t, Variant> variants_;
    const gl::Program* currentProgram_ = nullptr;
    const Material* currentMaterial_ = nullptr;
    int depth_ = 0; // nested camera renders
    int drawsSinceFlush_ = 0;
    BuiltinPass opaquePass_{BuiltinPass::Opaque, RenderPassEvent::BeforeRenderingOpaques};
    BuiltinPass skyPass_{BuiltinPass::Sky, RenderPassEvent::BeforeRenderingSkybox};
    BuiltinPass transparentPass_{BuiltinPass::Transparent, RenderPassEvent::BeforeRenderingTransparents};
    BuiltinPass copyDepthPass_{BuiltinPass::CopyDepth, RenderPassEvent::AfterRenderingOpaques};
    std::shared_ptr<RenderTexture> depthCopy_;
    bool wantsDepth_ = false;
};

namespace {
void BuiltinPass::Execute(RenderContext& context, RenderingData& data) {
    auto* r = static_cast<ForwardRenderer*>(context.sink);
    const LayerMask mask = data.cameraData.camera ? data.cameraData.camera->cullingMask : ~0u;
    switch (kind) {
    case Opaque: {
        FilteringSettings f = FilteringSettings::Opaque();
        f.layerMask = mask;
        r->DrawRenderers(data, DrawingSettings("Forward", SortingCriteria::CommonOpaque), f);
        break;
    }
    case Sky:
        r->DrawSky(data);
        break;
    case CopyDepth:
        r->CopyDepth();
        break;
    case Transparent: {
        FilteringSettings f = FilteringSettings::Transparent();
        f.layerMask = mask;
        r->DrawRenderers(data, DrawingSettings("Forward", SortingCriteria::CommonTransparent), f);
        break;
    }
    }
}
} // namespace

std::shared_ptr<Shader> ForwardRenderer::Builtin(const char* name) {
    auto it = builtins_.find(name);
    if (it != builtins_.end()) return it->second;
    auto s = Shader::Find(name);
    if (!s)
        Log::Error(std::string("Built-in shader \"") + name + "\" is missing from " + Shader::Directory());
    builtins_[name] = s;
    return s;
}

// ---- [SECTION] frame ---------------------------------------------------------------------------

namespace {
// A composite at this rectangle of the screen writes every one of its pixels.
bool CoversScreen(const Rect& r) {
    const GraphicsDevice* d = GraphicsDevice::Current();
    return d && r.x <= 0.5f && r.y <= 0.5f && r.x + r.width >= static_cast<float>(d->width()) - 0.5f &&
           r.y + r.height >= static_cast<float>(d->height()) - 0.5f;
}
} // namespace

void ForwardRenderer::RenderFrame() {
    frameStats = {};
    stats = {};
    const GLuint screen = gl::ScreenFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, screen);
    if (GraphicsDevice* d = GraphicsDevice::Current()) {
        Screen::SetSize(d->width(), d->height());
        glViewport(0, 0, d->width(), d->height());
    }
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    screenColorPending_ = screenDepthPending_ = true;

    TimingsBeginFrame();
    TimingScope frameTiming(Marker::Frame);
    post_ = PostProcessing::enabled ? PostProcessing::Evaluate() : PostProfile{};
    RenderContext ctx;
    ctx.sink = this;
    const std::vector<Camera*> cameras = Camera::allCameras();
    pipelined_ = presenter_ ? PipelinedCamera(cameras) : nullptr;
    // Back to frames of their own (a camera switched, post-processing off): the scene left over
    // would show a frame late and out of turn, so it is skipped.
    if (!pipelined_) DropPending();
    RenderPipeline::beginFrameRendering.Raise(ctx, cameras);
    for (Camera* cam : cameras) {
        // A handler may have disabled or destroyed a later camera.
        const auto& every = Camera::everyCamera();
        if (std::find(every.begin(), every.end(), cam) == every.end() || !cam->isActiveAndEnabled()) continue;
        RenderPipeline::beginCameraRendering.Raise(ctx, *cam);
        RenderCamera(*cam);
        RenderPipeline::endCameraRendering.Raise(ctx, *cam);
    }
    frameTiming.End();
    // A pipelined frame presented the last frame's scene part way through; its own shows next
    // frame (the first has nothing to show yet).
    if (!pipelined_) {
        DrawScreenOverlays();
        if (presenter_) presenter_();
    }
    frameStats = stats;
}

void ForwardRenderer::DrawScreenOverlays() {
    ClearScreenIfPending(true, false); // no camera drew to the screen (the overlays read no depth)
    screenDepthPending_ = false;
    glBindFramebuffer(GL_FRAMEBUFFER, gl::ScreenFramebuffer());
    if (GraphicsDevice* d = GraphicsDevice::Current()) {
        glViewport(0, 0, d->width(), d->height());
        const int before = stats.drawCalls;
        DrawOverlays(d->width(), d->height(), stats.drawCalls);
        stats.overlayDrawCalls += stats.drawCalls - before;
    }
}

bool ForwardRenderer::PostProcessed(const Camera& cam) const {
    const PipelineCameraData* pd = cam.gameObject().GetComponent<PipelineCameraData>();
    const bool mirrorRenderer = pd && pd->rendererIndex == 1;
    return !mirrorRenderer && cam.cameraType == CameraType::Game && !cam.targetTexture && post_.anyActive();
}

Camera* ForwardRenderer::PipelinedCamera(const std::vector<Camera*>& cameras) const {
    // Only the plain case: one camera draws the screen, through post-processing. With more, the
    // later ones would have to draw over a scene composited a frame late.
    Camera* screenCamera = nullptr;
    for (Camera* cam : cameras) {
        if (!cam->isActiveAndEnabled() || cam->targetTexture) continue;
        if (screenCamera) return nullptr;
        screenCamera = cam;
    }
    return screenCamera && PostProcessed(*screenCamera) ? screenCamera : nullptr;
}

void ForwardRenderer::DropPending() {
    if (pending_) RenderTexture::ReleaseTemporary(pending_->scene);
    pending_.reset();
}

void ForwardRenderer::PresentPending() {
    if (!pending_) return;
    PendingFrame frame = std::move(*pending_);
    pending_.reset();
    const float sw = static_cast<float>(std::max(1, Screen::width()));
    const float sh = static_cast<float>(std::max(1, Screen::height()));
    const Rect r{frame.screenShare.x * sw, frame.screenShare.y * sh, frame.screenShare.width * sw,
                 frame.screenShare.height * sh};
    CompositeToScreen(frame.post, frame.scene, r);
    DrawScreenOverlays();
    presenter_();
    // The scene goes on as from the frame's start: the overlays leave their own state.
    screenColorPending_ = screenDepthPending_ = true;
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void ForwardRenderer::CompositeToScreen(const PostProfile& post, const std::shared_ptr<RenderTexture>& scene,
                                        const Rect& r) {
    // A composite over the whole screen leaves nothing of the clear to see.
    if (CoversScreen(r))
        screenColorPending_ = false;
    else
        ClearScreenIfPending(true, true);
    TimingScope postTiming(Marker::Post);
    scene->SetFilterMode(FilterMode::Bilinear);
    stats.drawCalls +=
        postProcessor_.Render(post, scene, gl::ScreenFramebuffer(), static_cast<int>(std::lround(r.x)),
                              static_cast<int>(std::lround(r.y)), static_cast<int>(std::lround(r.width)),
                              static_cast<int>(std::lround(r.height)));
    currentProgram_ = nullptr;
    currentMaterial_ = nullptr;
    RenderTexture::ReleaseTemporary(scene);
}

// ---- [SECTION] camera ----------------------------------------------------------------------------

CameraTarget ForwardRenderer::ResolveCameraTarget(Camera& cam, CameraData& cd) {
    CameraTarget t;
    const Rect pr = cam.pixelRect();
    if (cam.targetTexture) {
        t.fbo = cam.targetTexture->NativeFramebuffer();
        t.depthOnly = cam.targetTexture->isDepthOnly();
        t.x = static_cast<int>(pr.x);
        t.y = static_cast<int>(pr.y);
        t.w = std::max(1, static_cast<int>(std::lround(pr.width)));
        t.h = std::max(1, static_cast<int>(std::lround(pr.height)));
        cd.cameraTargetDescriptor = cam.targetTexture->descriptor();
        cd.cameraTargetDescriptor.width = t.w;
        cd.cameraTargetDescriptor.height = t.h;
        return t;
    }
    // The screen: game cameras follow the render scale; dynamic resolution on top when allowed.
    float sx = cam.cameraType == CameraType::Game
                   ? Math::Clamp(RenderPipeline::settings().renderScale, 0.1f, 2.0f)
                   : 1.0f;
    float sy = sx;
    if (cam.allowDynamicResolution) {
        sx *= ScalableBufferManager::widthScaleFactor();
        sy *= ScalableBufferManager::heightScaleFactor();
    }
    const int fullW = std::max(1, static_cast<int>(std::lround(pr.width)));
    const int fullH = std::max(1, static_cast<int>(std::lround(pr.height)));
    const int w = std::max(1, static_cast<int>(static_cast<float>(fullW) * sx));
    const int h = std::max(1, static_cast<int>(static_cast<float>(fullH) * sy));
    cd.renderScale = sx;
    // Post-processing reads an HDR copy of the scene: the sun's glints keep their brightness for
    // the bloom and the tonemapper.
    cd.cameraTargetDescriptor = {w, h,
                                 postThisCamera_ && RenderPipeline::settings().supportsHDR
                                     ? RenderTextureFormat::DefaultHDR
                                     : RenderTextureFormat::Default,
                                 24};
    // The scene depth is copied from a target of our own (the screen's depth format may differ).
    if (w == fullW && h == fullH && !wantsDepth_ && !postThisCamera_) {
        t.fbo = gl::ScreenFramebuffer();
        t.x = static_cast<int>(pr.x);
        t.y = static_cast<int>(pr.y);
        t.w = w;
        t.h = h;
        return t;
    }
    t.intermediate = RenderTexture::GetTemporary(cd.cameraTargetDescriptor);
    t.fbo = t.intermediate->NativeFramebuffer();
    t.w = w;
    t.h = h;
    t.screenRect = pr;
    return t;
}

void ForwardRenderer::SetCameraGlobals(const CameraData& cd, int w, int h) {
    PropertySheet& g = ShaderGlobals::Values();
    const Mat4 vp = cd.projectionMatrix * cd.viewMatrix;
    const Mat4 invV = cd.viewMatrix.Inverse();
    g.SetMatrix(kMatrixV, cd.viewMatrix);
    g.SetMatrix(kMatrixP, cd.projectionMatrix);
    g.SetMatrix(kMatrixVP, vp);
    g.SetMatrix(kMatrixInvV, invV);
    g.SetMatrix(kMatrixInvVP, vp.Inverse());
    cameraPos_ = invV.GetPosition();
    g.SetVector(kCameraPos, Vec4(cameraPos_, 1));
    const float t = runtime_.time();
    g.SetVector(kTime, {t / 20.0f, t, t * 2.0f, t * 3.0f});
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    g.SetVector(kScreenParams, {fw, fh, 1.0f + 1.0f / fw, 1.0f + 1.0f / fh});
    const Camera* cam = cd.camera;
    const float n = cam ? cam->nearClipPlane : 0.3f, f = cam ? cam->farClipPlane : 1000.0f;
    g.SetVector(kProjectionParams, {1.0f, n, f, 1.0f / f});
    g.SetVector(kAmbientSky, RenderSettings::ambientSkyColor.ToVec4() * RenderSettings::ambientIntensity);
    g.SetVector(kAmbientEquator,
                RenderSettings::ambientEquatorColor.ToVec4() * RenderSettings::ambientIntensity);
    g.SetVector(kAmbientGround,
                RenderSettings::ambientGroundColor.ToVec4() * RenderSettings::ambientIntensity);
    const float mode =
        RenderSettings::fog ? static_cast<float>(static_cast<int>(RenderSettings::fogMode)) : 0.0f;
    g.SetVector(kFogParams, {mode, RenderSettings::fogDensity, RenderSettings::fogStartDistance,
                             RenderSettings::fogEndDistance});
    g.SetColor(kFogColor, RenderSettings::fogColor);
    if (Light* sun = Light::Sun()) {
        g.SetVector(kLightDir, Vec4(-sun->direction(), 0));
        const ColorRGBA c = sun->color * sun->intensity;
        g.SetVector(kLightColor, {c.r, c.g, c.b, 1});
    } else {
        g.SetVector(kLightDir, {0, 1, 0, 0});
        g.SetVector(kLightColor, {0, 0, 0, 1});
    }
}

bool ForwardRenderer::RenderShadows(const CameraData& cd, Camera& cam, Light* sun) {
    const PipelineSettings& ps = RenderPipeline::settings();
    if (!sun || sun->shadows == LightShadows::None || !ps.supportsMainLightShadows || !cd.renderShadows)
        return false;
    const int res = std::clamp(ps.mainLightShadowmapResolution, 256, 4096);
    if (!shadowMap_ || shadowMap_->width() != res || !shadowMap_->IsCreated()) {
        shadowMap_ = std::make_shared<RenderTexture>(
            RenderTextureDescriptor{res, res, RenderTextureFormat::Depth, 24});
        shadowMap_->name = "_MainLightShadowmap";
        const GLuint tex = shadowMap_->NativeHandle();
        glTextureParameteri(tex, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTextureParameteri(tex, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    // A sphere around the camera's view up to the shadow distance, snapped to texels so the
    // shadows do not shimmer as the camera moves.
    const float shadowFar = std::min(cam.farClipPlane, ps.shadowDistance);
    const Mat4 invVP = (cd.projectionMatrix * cd.viewMatrix).Inverse();
    Vec3 corners[8];
    Vec3 center = Vec3::Zero();
    for (int i = 0; i < 8; ++i) {
        const Vec3 c =
            invVP.MultiplyPoint({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, (i & 4) ? 1.0f : 0.0f});
        corners[i] = c;
    }
    // Cut the far corners back to the shadow distance along each corner ray.
    const float far = std::max(cam.farClipPlane, 1e-3f);
    for (int i = 4; i < 8; ++i)
        corners[i] = corners[i - 4] + (corners[i] - corners[i - 4]) * (shadowFar / far);
    // Only the layer of the world where shadows fall matters: each corner ray is cut to the part
    // of it inside that layer, so a camera looking down or along the ground spends none of the map
    // on the air above it or the rock below.
    for (int i = 0; i < 4; ++i) {
        const Vec3 n = corners[i], d = corners[i + 4] - corners[i];
        float t0 = 0, t1 = 1;
        if (std::fabs(d.y) > 1e-6f) {
            const float a = (ps.shadowReceiversBottom - n.y) / d.y, b = (ps.shadowReceiversTop - n.y) / d.y;
            t0 = std::max(t0, std::min(a, b));
            t1 = std::min(t1, std::max(a, b));
        }
        if (t0 < t1) {
            corners[i] = n + d * t0;
            corners[i + 4] = n + d * t1;
        } else { // the ray misses the layer: keep its ends, brought to the layer's height
            corners[i].y = std::clamp(corners[i].y, ps.shadowReceiversBottom, ps.shadowReceiversTop);
            corners[i + 4].y = std::clamp(corners[i + 4].y, ps.shadowReceiversBottom, ps.shadowReceiversTop);
        }
    }
    for (const Vec3& c : corners)
        center += c;
    center = center / 8.0f;
    float radius = 0;
    for (const Vec3& c : corners)
        radius = std::max(radius, (c - center).Length());
    radius = std::ceil(radius);
    const Quat rot = sun->transform().rotation();
    const float texel = 2.0f * radius / static_cast<float>(res);
    Vec3 ls = rot.Inverse() * center;
    ls.x = std::floor(ls.x / texel) * texel;
    ls.y = std::floor(ls.y / texel) * texel;
    center = rot * ls;
    const float back = radius + 300.0f; // casters behind the sphere (the island's hills) still cast
    const Mat4 view = Mat4::View(center - sun->direction() * back, rot);
    const Mat4 proj = Mat4::Ortho(-radius, radius, -radius, radius, 0.0f, back + radius);
    const Mat4 lightVP = proj * view;
    Mat4 bias = Mat4::Scale({0.5f, 0.5f, 1.0f});
    bias = Mat4::Translate({0.5f, 0.5f, 0.0f}) * bias;

    PropertySheet& g = ShaderGlobals::Values();
    const Mat4 camVP = g.GetMatrix(kMatrixVP);
    g.SetMatrix(kMatrixVP, lightVP);
    const Frustum lightFrustum = Frustum::From(lightVP);

    glBindFramebuffer(GL_FRAMEBUFFER, shadowMap_->NativeFramebuffer());
    glViewport(0, 0, res, res);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    const LayerMask mask = cam.cullingMask & sun->cullingMask;
    // The map also reaches far up-sun, for the hills; a caster whose shadow, falling along the
    // light down to the receivers' floor, never comes near the covered sphere darkens nothing
    // in it (low rocks and buoys a hundred metres off, the deep sea bed). Judged on the box's
    // corners in the light's frame: across the light its footprint against the sphere's disc,
    // along it the stretch from the box's sunward side to where its shadow meets the floor.
    const Vec3 light = sun->direction().Normalized();
    const Vec3 across =
        Vec3::Cross(light, std::fabs(light.x) < 0.9f ? Vec3(1, 0, 0) : Vec3(0, 0, 1)).Normalized();
    const Vec3 across2 = Vec3::Cross(light, across);
    const Vec3 mid{Vec3::Dot(center, across), Vec3::Dot(center, across2), Vec3::Dot(center, light)};
    auto shadowReaches = [&](const Bounds& b) {
        const float floor = ps.shadowReceiversBottom;
        if (light.y < 0.0f && b.max().y < floor) return false; // light falling downwards
        if (-light.y < 0.05f) return true;                     // a grazing sun: shadows run too far to judge
        Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        for (int i = 0; i < 8; ++i) {
            const Vec3 p =
                b.center + Vec3(i & 1 ? b.extents.x : -b.extents.x, i & 2 ? b.extents.y : -b.extents.y,
                                i & 4 ? b.extents.z : -b.extents.z);
            const float along = Vec3::Dot(p, light);
            lo = Vec3::Min(lo, {Vec3::Dot(p, across), Vec3::Dot(p, across2), along});
            hi = Vec3::Max(hi, {Vec3::Dot(p, across), Vec3::Dot(p, across2),
                                along + std::max(0.0f, (p.y - floor) / -light.y)});
        }
        if (hi.z < mid.z - radius || lo.z > mid.z + radius) return false;
        const float dx = std::max({lo.x - mid.x, 0.0f, mid.x - hi.x}),
                    dy = std::max({lo.y - mid.y, 0.0f, mid.y - hi.y});
        return dx * dx + dy * dy <= radius * radius;
    };
    std::shared_ptr<Material> fallback;
    for (Renderer* r : Renderer::all()) {
        if (!r->isActiveAndEnabled() || r->forceHidden || r->shadowCastingMode == ShadowCastingMode::Off)
            continue;
        if (!(mask & (1u << r->gameObject().layer()))) continue;
        const Mesh* mesh = r->drawMesh();
        if (!mesh || !lightFrustum.Intersects(r->bounds()) || !shadowReaches(r->bounds())) continue;
        const auto& mats = r->sharedMaterials();
        const Mat4 m = r->drawMatrix();
        for (int s = 0; s < mesh->subMeshCount() && s < static_cast<int>(mats.size()); ++s) {
            if (!mats[static_cast<size_t>(s)] || !mats[static_cast<size_t>(s)]->castShadows) continue;
            const Material& mat = *mats[static_cast<size_t>(s)];
            const int pass = DepthPassFor(mat, fallback);
            const Material& use = pass >= 0 ? mat : *fallback;
            DrawItem item{mesh, m, &use, nullptr, s, pass >= 0 ? pass : 0, 0, 0};
            // The plain depth pass culls as the material's own pass does: a surface whose back
            // faces never show is closed, so its faces towards the sun alone make its shadow.
            if (pass < 0) {
                const int own = mat.FindPass("Forward");
                if (own >= 0) item.cullFrom = &mat.shader()->passes()[static_cast<size_t>(own)];
            }
            Draw(item);
            ++stats.shadowCasters;
        }
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    g.SetMatrix(kMatrixVP, camVP);
    g.SetMatrix(kWorldToShadow, bias * lightVP);
    g.SetTexture(kShadowMap, shadowMap_);
    g.SetVector(kShadowParams, {sun->shadowStrength, 1.0f / static_cast<float>(res), sun->shadowBias, texel});
    return true;
}

int ForwardRenderer::DepthPassFor(const Material& m, std::shared_ptr<Material>& fallback) {
    const int p = m.FindPass("ShadowCaster");
    if (p >= 0) return p;
    if (!fallback) {
        if (!depthMaterial_)
            depthMaterial_ = std::make_shared<Material>(Builtin("Hidden/Skerrow/ShadowCaster"));
        fallback = depthMaterial_;
    }
    return -1;
}

void ForwardRenderer::RenderCamera(Camera& cam) {
    if (depth_ > 2) {
        Log::Warning("Camera render nested too deeply; skipped");
        return;
    }
    ++depth_;
    ++stats.cameras;
    // What a nested render (the mirror camera, a capture) replaces, restored after it.
    const int savedIndex = rendererIndex_;
    auto savedPasses = std::move(passes_);
    const CameraTarget savedTarget = target_;
    auto savedVisible = std::move(visible_);
    auto savedQueued = std::move(queued_);
    const Vec3 savedPos = cameraPos_;
    const Frustum savedFrustum = frustum_;
    const LayerMask savedMask = cullingMask_;
    const bool savedDepth = wantsDepth_;
    passes_.clear();

    RenderingData data;
    CameraData& cd = data.cameraData;
    cd.camera = &cam;
    cd.cameraType = cam.cameraType;
    cd.isPreviewCamera = cam.cameraType == CameraType::Preview;
    const PipelineCameraData* pd = cam.gameObject().GetComponent<PipelineCameraData>();
    rendererIndex_ = pd && pd->rendererIndex == 1 ? 1 : 0;
    cd.rendererIndex = rendererIndex_;
    cd.renderShadows = pd ? pd->renderShadows : true;
    {
        const CameraOverride o = pd ? pd->requiresDepthTexture : CameraOverride::UsePipelineSettings;
        wantsDepth_ =
            o == CameraOverride::On || (o == CameraOverride::UsePipelineSettings && rendererIndex_ == 0 &&
                                        RenderPipeline::settings().supportsCameraDepthTexture);
    }
    cd.viewMatrix = cam.worldToCameraMatrix();
    cd.projectionMatrix = cam.projectionMatrix();
    const bool post = depth_ == 1 && PostProcessed(cam);
    const bool pipelined = post && &cam == pipelined_;
    postThisCamera_ = post;
    target_ = ResolveCameraTarget(cam, cd);
    postThisCamera_ = false;
    cullingMask_ = cam.cullingMask;

    SetCameraGlobals(cd, target_.w, target_.h);
    frustum_ = Frustum::From(cd.projectionMatrix * cd.viewMatrix);

    // Culling, which also leaves out what would come out smaller than a pixel or two.
    TimingScope cullTiming(Marker::Culling);
    visible_.clear();
    const float minPixels = RenderPipeline::settings().minObjectPixels[rendererIndex_ == 1 ? 1 : 0];
    // Pixels across an object of 1 m radius 1 m away (perspective cameras).
    const float pixelsAcross =
        cam.orthographic ? 0.0f : std::fabs(cd.projectionMatrix.At(1, 1)) * static_cast<float>(target_.h);
    for (Renderer* r : Renderer::all()) {
        if (!r->isActiveAndEnabled() || r->forceHidden || !r->drawMesh()) continue;
        if (r->shadowCastingMode == ShadowCastingMode::ShadowsOnly) continue;
        if (!(cullingMask_ & (1u << r->gameObject().layer()))) continue;
        const Bounds& b = r->bounds();
        if (!frustum_.Intersects(b)) continue;
        if (minPixels > 0 && pixelsAcross > 0) {
            const float radius = b.extents.Length(), distance = (b.center - cameraPos_).Length();
            if (distance > radius && radius * pixelsAcross < minPixels * distance) continue;
        }
        visible_.push_back(r);
    }
    queued_.clear();
    for (const auto& q : Graphics::queuedDraws()) {
        if (q.camera && q.camera != &cam) continue;
        if (!(cullingMask_ & (1u << q.layer))) continue;
        if (!frustum_.Intersects(TransformBounds(q.mesh->bounds(), q.matrix))) continue;
        queued_.push_back(&q);
    }
    data.visibleRenderers = visible_;
    data.sun = Light::Sun();
    cullTiming.End();

    // Shadows, then the camera's own target.
    StepTimer timer(stats);
    // The mirror's steps apart from the camera's own: they cost differently.
    const std::string stepPrefix = depth_ > 1 ? "nested: " : rendererIndex_ == 1 ? "mirror: " : "";
    timer.Lap(stepPrefix + "set-up");
    {
        TimingScope shadowTiming(Marker::Shadows);
        data.shadowsEnabled = !target_.depthOnly && RenderShadows(cd, cam, data.sun);
    }
    timer.Lap(stepPrefix + "shadows");
    ShaderGlobals::Keywords().Set(kShadowKeyword, data.shadowsEnabled);

    // The camera's target is cleared just before the first pass that draws into it: passes with
    // targets of their own (the water effects map) go first. A pipelined frame shows the last
    // frame's scene only then: it has been shading on the rasteriser's threads while this frame's
    // updates, mirror, shadow map and those passes were made.
    bool targetReady = false;
    std::optional<TimingScope> drawTiming;
    auto prepareTarget = [&] {
        if (targetReady) return;
        targetReady = true;
        if (pipelined) {
            // Its composite is timed as post-processing, not among this frame's draws.
            const bool timingDraws = drawTiming.has_value();
            drawTiming.reset();
            PresentPending();
            timer.Lap("post-processing");
            if (timingDraws) drawTiming.emplace(Marker::Draw, depth_ == 1);
        }
        BindCameraTarget();
        const bool depthClear = cam.clearFlags != CameraClearFlags::Nothing;
        const bool colorClear = !target_.depthOnly && (cam.clearFlags == CameraClearFlags::Skybox ||
                                                       cam.clearFlags == CameraClearFlags::SolidColor);
        const ColorRGBA c =
            cam.clearFlags == CameraClearFlags::Skybox ? RenderSettings::fogColor : cam.backgroundColor;
        ClearRenderTarget(depthClear, colorClear, c);
    };

    RenderContext ctx;
    ctx.sink = this;
    if (target_.depthOnly) {
        prepareTarget();
        // A depth capture: opaque geometry's depth only.
        std::shared_ptr<Material> fallback;
        for (Renderer* r : visible_) {
            const Mesh* mesh = r->drawMesh();
            const auto& mats = r->sharedMaterials();
            for (int s = 0; s < mesh->subMeshCount() && s < static_cast<int>(mats.size()); ++s) {
                const auto& mat = mats[static_cast<size_t>(s)];
                if (!mat || mat->renderQueue() > RenderQueue::GeometryLast) continue;
                const int pass = DepthPassFor(*mat, fallback);
                Draw({mesh, r->drawMatrix(), pass >= 0 ? mat.get() : fallback.get(), nullptr, s,
                      std::max(pass, 0), 0, 0});
            }
        }
    } else {
        for (const auto& f : RenderPipeline::features(rendererIndex_))
            if (f && f->isActive) f->AddRenderPasses(*this, data);
        const bool forced = pd && pd->requiresDepthTexture == CameraOverride::On;
        const bool read = std::any_of(passes_.begin(), passes_.end(),
                                      [](const RenderPass* p) { return p->readsCameraDepth; });
        // First among the passes of its event, as when it was queued before the features'.
        if (wantsDepth_ && (forced || read)) passes_.insert(passes_.begin(), &copyDepthPass_);
        passes_.push_back(&opaquePass_);
        passes_.push_back(&skyPass_);
        passes_.push_back(&transparentPass_);
        std::stable_sort(passes_.begin(), passes_.end(), [](const RenderPass* a, const RenderPass* b) {
            return a->renderPassEvent < b->renderPassEvent;
        });
        CommandList& cmd = CommandListPool::Get("Configure");
        drawTiming.emplace(Marker::Draw, depth_ == 1); // the mirror's draws are inside it
        for (RenderPass* p : passes_) {
            p->ResetTarget();
            cmd.Clear();
            p->Configure(cmd, cd.cameraTargetDescriptor);
            cmd.ExecuteOn(*this);
            if (p->hasTarget())
                Bind(p->target());
            else
                prepareTarget();
            if (p->clears()) ClearRenderTarget(false, true, p->clearColor());
            p->Execute(ctx, data);
            timer.Lap(stepPrefix + "pass " + std::to_string(p->renderPassEvent));
            BindCameraTarget();
        }
        prepareTarget(); // cleared (and the last frame shown) even when no pass drew into it
        drawTiming.reset();
        for (RenderPass* p : passes_) {
            cmd.Clear();
            p->OnCameraCleanup(cmd);
            cmd.ExecuteOn(*this);
        }
        CommandListPool::Release(cmd);
    }

    timer.Lap(stepPrefix + "clean-up");
    if (target_.intermediate) {
        // Up to the screen at the camera's viewport.
        const Rect r = target_.screenRect;
        if (pipelined) {
            // Composited and presented next frame (PresentPending).
            DropPending();
            const float sw = static_cast<float>(std::max(1, Screen::width()));
            const float sh = static_cast<float>(std::max(1, Screen::height()));
            pending_ = PendingFrame{target_.intermediate,
                                    Rect{r.x / sw, r.y / sh, r.width / sw, r.height / sh}, post_};
            // Its last batch (the sea's) would otherwise wait for the next frame's first draw into
            // another target: the rasteriser shades it while the next frame updates.
            glFlush();
            drawsSinceFlush_ = 0;
        } else if (post) {
            CompositeToScreen(post_, target_.intermediate, r);
            timer.Lap("post-processing");
        } else {
            // As a composite: over the whole screen, nothing of the clear would show.
            if (CoversScreen(r))
                screenColorPending_ = false;
            else
                ClearScreenIfPending(true, true);
            glBlitNamedFramebuffer(target_.fbo, gl::ScreenFramebuffer(), 0, 0, target_.w, target_.h,
                                   static_cast<GLint>(r.x), static_cast<GLint>(r.y),
                                   static_cast<GLint>(r.x + r.width), static_cast<GLint>(r.y + r.height),
                                   GL_COLOR_BUFFER_BIT, GL_LINEAR);
            RenderTexture::ReleaseTemporary(target_.intermediate);
            timer.Lap("copy to screen");
        }
    }

    rendererIndex_ = savedIndex;
    passes_ = std::move(savedPasses);
    target_ = savedTarget;
    visible_ = std::move(savedVisible);
    queued_ = std::move(savedQueued);
    cameraPos_ = savedPos;
    frustum_ = savedFrustum;
    cullingMask_ = savedMask;
    wantsDepth_ = savedDepth;
    currentProgram_ = nullptr;
    currentMaterial_ = nullptr;
    --depth_;
}

void ForwardRenderer::ClearScreenIfPending(bool color, bool depth) {
    color = color && screenColorPending_;
    depth = depth && screenDepthPending_;
    if (!color && !depth) return;
    if (color) screenColorPending_ = false;
    if (depth) screenDepthPending_ = false;
    GLboolean depthMask = GL_TRUE, colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, gl::ScreenFramebuffer());
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear((color ? GL_COLOR_BUFFER_BIT : 0) | (depth ? GL_DEPTH_BUFFER_BIT : 0));
    glDepthMask(depthMask);
    glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

void ForwardRenderer::BindCameraTarget() {
    if (target_.fbo == gl::ScreenFramebuffer()) ClearScreenIfPending(true, true);
    glBindFramebuffer(GL_FRAMEBUFFER, target_.fbo);
    glViewport(target_.x, target_.y, target_.w, target_.h);
    glScissor(target_.x, target_.y, target_.w, target_.h);
}

void ForwardRenderer::Bind(const RenderTargetIdentifier& id) {
    std::shared_ptr<RenderTexture> rt;
    switch (id.kind) {
    case RenderTargetIdentifier::Kind::CameraTarget:
        BindCameraTarget();
        return;
    case RenderTargetIdentifier::Kind::Temporary: {
        auto it = temps_.find(id.id);
        if (it == temps_.end()) {
            Log::Warning("Render target '" + PropertyName(id.id) +
                         "' was not allocated; drawing to the camera");
            BindCameraTarget();
            return;
        }
        rt = it->second;
        break;
    }
    case RenderTargetIdentifier::Kind::Texture:
        rt = id.texture;
        break;
    }
    if (!rt) {
        BindCameraTarget();
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, rt->NativeFramebuffer());
    glViewport(0, 0, rt->width(), rt->height());
    glScissor(0, 0, rt->width(), rt->height());
}

// ---- [SECTION] drawing ---------------------------------------------------------------------------

gl::Program* ForwardRenderer::ProgramFor(const Material& m, int pass) {
    const Shader* shader = m.shader().get();
    if (!shader) return nullptr;
    const uint64_t key = m.uid() * 64 + static_cast<uint64_t>(pass & 63);
    Variant& v = variants_[key];
    const uint64_t mk = m.keywords().version(), gk = ShaderGlobals::Keywords().version();
    if (v.program && v.shader == shader && v.materialKw == mk && v.globalKw == gk) return v.program;
    std::vector<std::string> kw = ShaderGlobals::Keywords().enabled();
    kw.insert(kw.end(), m.keywords().enabled().begin(), m.keywords().enabled().end());
    v.program = &gl::GetProgram(*shader, pass, kw);
    v.shader = shader;
    v.materialKw = mk;
    v.globalKw = gk;
    return v.program;
}

void ForwardRenderer::ApplyState(const ShaderPass& pass, const Material& m, const ShaderPass* cullFrom) {
    if (pass.blend) {
        glEnable(GL_BLEND);
        glBlendFunc(GLBlend(ResolveBlend(pass.src, m)), GLBlend(ResolveBlend(pass.dst, m)));
    } else {
        glDisable(GL_BLEND);
    }
    glDepthMask(pass.zWrite ? GL_TRUE : GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GLCompare(pass.zTest));
    const bool cw = !Graphics::invertCulling;
    glFrontFace(cw ? GL_CW : GL_CCW);
    const CullMode cull = cullFrom ? cullFrom->cull : pass.cull;
    if (cull == CullMode::Off)
        glDisable(GL_CULL_FACE);
    else {
        glEnable(GL_CULL_FACE);
        glCullFace(cull == CullMode::Back ? GL_BACK : GL_FRONT);
    }
    const GLboolean c = pass.colorWrite ? GL_TRUE : GL_FALSE;
    glColorMask(c, c, c, c);
}

void ForwardRenderer::Draw(const DrawItem& it) {
    const Shader* shader = it.material->shader().get();
    if (!shader || it.pass < 0 || static_cast<size_t>(it.pass) >= shader->passes().size()) return;
    gl::Program* p = ProgramFor(*it.material, it.pass);
    if (!p || p->failed) return;
    const GLuint vao = it.mesh->NativeVertexArray();
    if (!vao || it.submesh < 0 || it.submesh >= it.mesh->subMeshCount()) return;
    const auto& indices = it.mesh->GetIndices(it.submesh);
    if (indices.empty()) return;
    ApplyState(shader->passes()[static_cast<size_t>(it.pass)], *it.material, it.cullFrom);
    const bool batch = RenderPipeline::settings().useSRPBatcher;
    if (p != currentProgram_) {
        glUseProgram(p->id);
        ++stats.programs;
    }
    // With the batcher on, material values stay bound while consecutive draws share the variant
    // and the material; only the per-draw values change.
    if (!batch || p != currentProgram_ || it.material != currentMaterial_ || it.block)
        gl::BindValues(*p, it.block, it.material, ShaderGlobals::Values());
    currentProgram_ = p;
    currentMaterial_ = it.block ? nullptr : it.material;
    if (p->objectToWorld >= 0)
        glProgramUniformMatrix4fv(p->id, p->objectToWorld, 1, GL_FALSE, it.matrix.Data());
    if (p->worldToObject >= 0) {
        const Mat4 inv = it.matrix.Inverse();
        glProgramUniformMatrix4fv(p->id, p->worldToObject, 1, GL_FALSE, inv.Data());
    }
    if (p->lightmapUnit >= 0 || p->lightmapST >= 0) {
        // Per renderer, so bound on every draw (the batcher keeps only material values).
        const int index = it.renderer ? it.renderer->lightmapIndex : -1;
        const auto& maps = LightmapSettings::lightmaps;
        const Texture2D* map = index >= 0 && index < static_cast<int>(maps.size())
                                   ? maps[static_cast<size_t>(index)].get()
                                   : nullptr;
        if (p->lightmapUnit >= 0) {
            const GLuint handle = map ? map->NativeHandle() : 0;
            glBindTextureUnit(static_cast<GLuint>(p->lightmapUnit),
                              handle ? handle : gl::DefaultTexture2D(0));
        }
        if (p->lightmapST >= 0) {
            const Vec4 st = map ? it.renderer->lightmapScaleOffset : Vec4(0, 0, 0, 0);
            glProgramUniform4f(p->id, p->lightmapST, st.x, st.y, st.z, st.w);
        }
    }
    glBindVertexArray(vao);
    const GLenum mode = it.mesh->GetTopology(it.submesh) == MeshTopology::Lines ? GL_LINES : GL_TRIANGLES;
    glDrawElements(mode, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(it.mesh->IndexOffset(it.submesh)));
    ++stats.drawCalls;
    if (mode == GL_TRIANGLES) stats.triangles += static_cast<long long>(indices.size() / 3);
    // A software rasteriser starts on a target's pixels only when its draws are flushed: without
    // this the whole camera's scene would be rasterised after its last draw, with this thread idle.
    // Fewer draws a batch cost more in set-up than they overlap; with the frames pipelined the
    // last scene shades beside this one's first batches, and 64 does better than 48.
    constexpr int kDrawsPerFlush = 64;
    if (++drawsSinceFlush_ >= kDrawsPerFlush) {
        glFlush();
        drawsSinceFlush_ = 0;
    }
}

void ForwardRenderer::DrawRenderers(const RenderingData& data, const DrawingSettings& drawing,
                                    const FilteringSettings& filtering) {
    (void)data;
    std::vector<DrawItem> items;
    auto passOf = [&](const Material& m) {
        for (const std::string& tag : drawing.passTags)
            if (int p = m.FindPass(tag); p >= 0) return p;
        return -1;
    };
    auto consider = [&](const Mesh* mesh, const Mat4& matrix, const Material* mat, const PropertySheet* block,
                        int submesh, int layer, const Vec3& center, const Renderer* from) {
        if (!mat || !(filtering.layerMask & (1u << layer))) return;
        const int q = mat->renderQueue();
        if (q < filtering.minQueue || q > filtering.maxQueue) return;
        const int pass = passOf(*mat);
        if (pass < 0) return;
        items.push_back(
            {mesh, matrix, mat, block, submesh, pass, q, (center - cameraPos_).SqrLength(), from});
    };
    for (Renderer* r : visible_) {
        const Mesh* mesh = r->drawMesh();
        const auto& mats = r->sharedMaterials();
        const Mat4 m = r->drawMatrix();
        const Vec3 c = r->bounds().center;
        const PropertySheet* block = r->HasPropertyBlock() ? &r->propertyBlock() : nullptr;
        for (int s = 0; s < mesh->subMeshCount() && s < static_cast<int>(mats.size()); ++s)
            consider(mesh, m, mats[static_cast<size_t>(s)].get(), block, s, r->gameObject().layer(), c, r);
    }
    for (const auto* q : queued_)
        consider(q->mesh.get(), q->matrix, q->material.get(), q->properties.get(), q->submesh, q->layer,
                 q->matrix.MultiplyPoint3x4(q->mesh->bounds().center), nullptr);
    if (drawing.sorting == SortingCriteria::CommonOpaque) {
        std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
            if (a.queue != b.queue) return a.queue < b.queue;
            const uint64_t sa = a.material->shader() ? a.material->shader()->uid() : 0;
            const uint64_t sb = b.material->shader() ? b.material->shader()->uid() : 0;
            if (sa != sb) return sa < sb;
            if (a.material != b.material) return a.material->uid() < b.material->uid();
            return a.distance < b.distance;
        });
    } else {
        // A see-through surface that writes depth (the sea) hides what lies behind it from every
        // later draw: nearest first, the depth test spares the rasteriser its hidden parts (the
        // far sides of waves), and what blends over it comes after it.
        auto writesDepth = [](const DrawItem& it) {
            const Shader* sh = it.material->shader().get();
            return sh && sh->passes()[static_cast<size_t>(it.pass)].zWrite;
        };
        std::stable_sort(items.begin(), items.end(), [&](const DrawItem& a, const DrawItem& b) {
            if (a.queue != b.queue) return a.queue < b.queue;
            const bool za = writesDepth(a), zb = writesDepth(b);
            if (za != zb) return za;
            return za ? a.distance < b.distance : a.distance > b.distance;
        });
    }
    for (const DrawItem& it : items)
        Draw(it);
}

void ForwardRenderer::DrawSky(const RenderingData& data) {
    const Camera* cam = data.cameraData.camera;
    if (!cam || cam->clearFlags != CameraClearFlags::Skybox) return;
    std::shared_ptr<Material> mat = RenderSettings::skybox;
    if (!mat) {
        if (!skyMaterial_) skyMaterial_ = std::make_shared<Material>(Builtin("Skerrow/Sky"));
        mat = skyMaterial_;
    }
    if (!mat->shader()) return;
    gl::Program* p = ProgramFor(*mat, 0);
    if (!p || p->failed) return;
    ApplyState(mat->shader()->passes()[0], *mat);
    glUseProgram(p->id);
    gl::BindValues(*p, nullptr, mat.get(), ShaderGlobals::Values());
    currentProgram_ = nullptr;
    currentMaterial_ = nullptr;
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    ++stats.triangles;
}

void ForwardRenderer::CopyDepth() {
    // Only from a target whose depth is a texture of ours (cameras that want depth get one).
    GLuint srcFbo = target_.fbo;
    if (srcFbo == gl::ScreenFramebuffer()) return;
    if (!depthCopy_ || depthCopy_->width() != target_.w || depthCopy_->height() != target_.h) {
        depthCopy_ = std::make_shared<RenderTexture>(
            RenderTextureDescriptor{target_.w, target_.h, RenderTextureFormat::Depth, 24});
        depthCopy_->name = "_CameraDepthTexture";
        depthCopy_->SetFilterMode(FilterMode::Point);
    }
    glBlitNamedFramebuffer(srcFbo, depthCopy_->NativeFramebuffer(), target_.x, target_.y,
                           target_.x + target_.w, target_.y + target_.h, 0, 0, target_.w, target_.h,
                           GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    ShaderGlobals::Values().SetTexture(kCameraDepth, depthCopy_);
}

// ---- [SECTION] command sink ----------------------------------------------------------------------

void ForwardRenderer::GetTemporaryRT(PropertyId id, const RenderTextureDescriptor& desc, FilterMode filter) {
    RenderTextureDescriptor d = desc;
    d.width = std::max(1, d.width);
    d.height = std::max(1, d.height);
    if (auto it = temps_.find(id); it != temps_.end()) RenderTexture::ReleaseTemporary(it->second);
    auto rt = RenderTexture::GetTemporary(d);
    rt->SetFilterMode(filter);
    temps_[id] = rt;
    ShaderGlobals::Values().SetTexture(id, rt);
}

void ForwardRenderer::ReleaseTemporaryRT(PropertyId id) {
    auto it = temps_.find(id);
    if (it == temps_.end()) return;
    RenderTexture::ReleaseTemporary(it->second);
    temps_.erase(it);
    ShaderGlobals::Values().Remove(id);
}

void ForwardRenderer::SetRenderTarget(const RenderTargetIdentifier& color) {
    Bind(color);
}

void ForwardRenderer::ClearRenderTarget(bool depth, bool color, const ColorRGBA& value) {
    GLbitfield bits = 0;
    if (color) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(value.r, value.g, value.b, value.a);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (depth) {
        glDepthMask(GL_TRUE);
        glClearDepth(1.0);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (!bits) return;
    // Only the viewport: a camera with a partial rect must not wipe its neighbours.
    glEnable(GL_SCISSOR_TEST);
    glClear(bits);
    glDisable(GL_SCISSOR_TEST);
}

void ForwardRenderer::DrawMesh(const Mesh& mesh, const Mat4& matrix, const Material& material, int submesh,
                               int pass, const PropertySheet* block) {
    Draw({&mesh, matrix, &material, block, submesh, pass, material.renderQueue(), 0});
}

void ForwardRenderer::Blit(const RenderTargetIdentifier& src, const RenderTargetIdentifier& dst,
                           const Material* material, int pass) {
    std::shared_ptr<Texture> source;
    if (src.kind == RenderTargetIdentifier::Kind::Temporary) {
        if (auto it = temps_.find(src.id); it != temps_.end()) source = it->second;
    } else if (src.kind == RenderTargetIdentifier::Kind::Texture) {
        source = src.texture;
    }
    Bind(dst);
    if (!material) {
        if (!blitMaterial_) blitMaterial_ = std::make_shared<Material>(Builtin("Hidden/Skerrow/Blit"));
        material = blitMaterial_.get();
        pass = 0;
    }
    if (!material->shader() || pass < 0 || static_cast<size_t>(pass) >= material->shader()->passes().size())
        return;
    gl::Program* p = ProgramFor(*material, pass);
    if (!p || p->failed) return;
    MaterialPropertyBlock block;
    if (source) block.SetTexture(kMainTex, source);
    ApplyState(material->shader()->passes()[static_cast<size_t>(pass)], *material);
    glDisable(GL_DEPTH_TEST);
    glUseProgram(p->id);
    gl::BindValues(*p, &block, material, ShaderGlobals::Values());
    currentProgram_ = nullptr;
    currentMaterial_ = nullptr;
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    BindCameraTarget();
}

void ForwardRenderer::CopyTexture(const RenderTargetIdentifier& src, RenderTexture& dst) {
    std::shared_ptr<RenderTexture> source = src.texture;
    if (src.kind == RenderTargetIdentifier::Kind::Temporary)
        if (auto it = temps_.find(src.id); it != temps_.end()) source = it->second;
    if (!source || source->width() != dst.width() || source->height() != dst.height() ||
        source->format() != dst.format()) {
        static bool warned = false;
        if (!warned)
            Log::Warning("CopyTexture: no source, or not the size and format of the copy; nothing copied");
        warned = true;
        return;
    }
    // A copy on this thread (the driver maps both textures), not a draw into `dst`.
    glCopyImageSubData(source->NativeHandle(), GL_TEXTURE_2D, 0, 0, 0, 0, dst.NativeHandle(), GL_TEXTURE_2D,
                       0, 0, 0, 0, dst.width(), dst.height(), 1);
}

void ForwardRenderer::BeginSample(ProfilingSampler& s) {
    samples_[&s] = std::chrono::steady_clock::now();
}

void ForwardRenderer::EndSample(ProfilingSampler& s) {
    auto it = samples_.find(&s);
    if (it == samples_.end()) return;
    s.lastMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - it->second).count();
    ++s.samples;
    samples_.erase(it);
}

} // namespace Skerrow::detail

namespace Skerrow {

RenderSystem::RenderSystem(Runtime& runtime) {
    if (!GraphicsDevice::Current())
        throw DeviceError("RenderSystem needs a graphics device; headless runs do not install one");
    impl_ = std::make_unique<detail::ForwardRenderer>(runtime);
}

RenderSystem::~RenderSystem() = default;

void RenderSystem::Render() {
    if (impl_ && !paused_ && GraphicsDevice::Current()) impl_->RenderFrame();
}

void RenderSystem::SetPresenter(std::function<void()> present) {
    if (impl_) impl_->SetPresenter(std::move(present));
}

void RenderSystem::Shutdown() {
    impl_.reset();
}

const RenderStats& RenderSystem::lastFrame() const {
    static const RenderStats none;
    return impl_ ? impl_->frameStats : none;
}

} // namespace Skerrow
