/*
 * On the first frame after a request, the probe renders the scene six times through a hidden
 * camera, once per cube face. Each face is drawn into one shared 2D target and then copied into a
 * layer of a GPU cube map. OnEnable subscribes Capture to the start of the frame, and Capture
 * compares two counters to decide whether there is work. When all six faces are in place it builds
 * the mips and publishes the cube through the shader globals, which OnDisable withdraws again.
 */
#include "platform/render/ReflectionProbe.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Camera.h"
#include "platform/render/GLInternal.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/ShaderGlobals.h"
#include "platform/render/Texture.h"

namespace Skerrow {

// Shared by all probes, so a handler uses the probe argument to tell which one is capturing.
Event<ReflectionProbe&, Camera&> ReflectionProbe::beforeCapture;
Event<ReflectionProbe&, Camera&> ReflectionProbe::afterCapture;

namespace {

const PropertyId kEnvironment = PropertyToID("_GlossyEnvironmentCubeMap");
const PropertyId kEnvironmentParams = PropertyToID("_GlossyEnvironmentParams");
const PropertyId kEnvironmentProxy = PropertyToID("_GlossyEnvironmentProxy");
const PropertyId kEnvironmentOrigin = PropertyToID("_GlossyEnvironmentOrigin");

// A cube map that lives on the GPU only, filled by copies from a rendered face.
class ProbeCubemap final : public Texture {
public:
    explicit ProbeCubemap(int size) : Texture(size, size) {
        filter_ = FilterMode::Trilinear;
        wrap_ = TextureWrapMode::Clamp;
        // A full mip chain down to one texel: size 128 gives 8 levels, and 96 gives 7 (96, 48, 24,
        // 12, 6, 3, 1).
        levels = 1 + static_cast<int>(std::floor(std::log2(static_cast<float>(size))));
    }
    ~ProbeCubemap() override = default; // the base deletes the GL name
    TextureDimension dimension() const override { return TextureDimension::Cube; }
    uint32_t NativeHandle() const override {
        if (!gl::Alive(gl::Generation())) return 0;
        // A new device generation means the stored name belongs to a context that is gone. It is
        // forgotten rather than deleted, because the same number could name another object in the
        // new context.
        if (glGeneration_ != gl::Generation()) {
            gl_ = 0;
            appliedSampler_ = 0;
            glGeneration_ = gl::Generation();
        }
        if (!gl_) {
            glCreateTextures(GL_TEXTURE_CUBE_MAP, 1, &gl_);
            glTextureStorage2D(gl_, levels, GL_RGBA8, width_, height_);
        }
        ApplySampler(gl_, true);
        return gl_;
    }
    int levels = 1;
};

// Camera forward and up per face, GL order. GL reads face texel (s, t) along the direction
// whose "s" and "t" axes are these: up is the t axis, and s runs opposite to a camera's right.
struct Face {
    Vec3 forward, up, s;
};
const Face kFaces[6] = {
    {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},   {{0, -1, 0}, {0, 0, -1}, {1, 0, 0}},
    {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}},
};

} // namespace

struct ReflectionProbe::Gpu {
    std::shared_ptr<ProbeCubemap> cube;
    std::shared_ptr<RenderTexture> face;
    GLuint fbo = 0;
    uint64_t generation = 0;
    ~Gpu() {
        // The framebuffer name is only valid in the generation that made it, so it is deleted only
        // while that one is alive.
        if (fbo && gl::Alive(generation)) glDeleteFramebuffers(1, &fbo);
    }
};

// Constructor and destructor are defined here because the header only declares Gpu, and unique_ptr
// needs the full type to delete it.
ReflectionProbe::ReflectionProbe() = default;

ReflectionProbe::~ReflectionProbe() = default;

int ReflectionProbe::FaceSize() const {
    // Explicit sizes are held to 4..1024, so 2 becomes 4; zero and negative values fall through to
    // the quality level.
    if (resolution > 0) return std::clamp(resolution, 4, 1024);
    switch (QualitySettings::qualityLevel) {
    case 0:
        return 64;
    case 1:
        return 96;
    default:
        return 128;
    }
}

std::shared_ptr<Texture> ReflectionProbe::texture() const {
    return gpu_ ? gpu_->cube : nullptr;
}

void ReflectionProbe::OnEnable() {
    // A nonzero token means already subscribed, which prevents a second subscription. The lambda
    // holds a bare `this`, so OnDisable has to remove it before the probe goes away.
    if (!token_)
        token_ = RenderPipeline::beginFrameRendering.Add(
            [this](RenderContext& ctx, const std::vector<Camera*>&) { Capture(ctx); });
}

void ReflectionProbe::OnDisable() {
    if (token_) RenderPipeline::beginFrameRendering.Remove(token_);
    token_ = 0;
    // A disabled probe no longer lights the scene.
    PropertySheet& g = ShaderGlobals::Values();
    // Withdraws the environment only if it is still this probe's cube; a later capture by another
    // probe stays in place.
    if (gpu_ && g.GetTexture(kEnvironment) == gpu_->cube) {
        g.Remove(kEnvironment);
        g.SetVector(kEnvironmentParams, Vec4(0, 0, 0, 0));
    }
}

void ReflectionProbe::Capture(RenderContext& context) {
    // Without a device the request stays pending, as done_ is left unchanged.
    if (done_ == requested_ || !gl::Alive(gl::Generation())) return;
    // Marked before rendering, so three requests in one frame cost one capture, while a request
    // made by a handler during the capture still counts for the next frame.
    done_ = requested_;
    const int n = FaceSize();
    // A changed face size or a new device generation rebuilds everything together, since the cube,
    // the target and the framebuffer must match in size and context.
    if (!gpu_ || gpu_->generation != gl::Generation() || gpu_->cube->width() != n) {
        gpu_ = std::make_unique<Gpu>();
        gpu_->generation = gl::Generation();
        gpu_->cube = std::make_shared<ProbeCubemap>(n);
        gpu_->cube->name = "ReflectionProbe";
        gpu_->face = std::make_shared<RenderTexture>(n, n, 24);
        glCreateFramebuffers(1, &gpu_->fbo);
    }
    if (!camera_) {
        camera_ = &gameObject().AddComponent<Camera>();
        camera_->SetEnabled(false); // rendered by hand only
        auto& data = gameObject().AddComponent<PipelineCameraData>();
        data.renderShadows = false;
        data.requiresDepthTexture = CameraOverride::Off;
        data.requiresColorTexture = CameraOverride::Off;
        data.rendererIndex = 1;
    }
    Camera& cam = *camera_;
    // Applied at every capture, so edits to the public fields take effect. A 90 degree view with
    // aspect 1 makes the six frusta meet exactly at the cube's edges.
    cam.cameraType = CameraType::Reflection;
    cam.fieldOfView = 90;
    cam.SetAspect(1);
    cam.nearClipPlane = nearClipPlane;
    cam.farClipPlane = farClipPlane;
    cam.cullingMask = cullingMask;
    cam.clearFlags = CameraClearFlags::Skybox;
    cam.targetTexture = gpu_->face;

    const GLuint cube = gpu_->cube->NativeHandle();
    const Vec3 pos = transform().position();
    // Raised once for all six faces, before the first face's view matrix is set.
    beforeCapture.Raise(*this, cam);
    for (int f = 0; f < 6; ++f) {
        const Face& face = kFaces[f];
        const Quat rot = Quat::LookRotation(face.forward, face.up);
        cam.SetWorldToCameraMatrix(Mat4::View(pos, rot));
        RenderPipeline::RenderSingleCamera(context, cam);
        // A camera's right is up x forward; the face's s axis may run the other way.
        const bool flip = Vec3::Dot(Vec3::Cross(face.up, face.forward), face.s) < 0;
        glNamedFramebufferTextureLayer(gpu_->fbo, GL_COLOR_ATTACHMENT0, cube, 0, f);
        // Swapping the destination x bounds mirrors the copy. For +x, up x forward is (0, 0, 1)
        // and s is (0, 0, -1), so the dot product is -1 and column 0 lands in column n - 1.
        glBlitNamedFramebuffer(gpu_->face->NativeFramebuffer(), gpu_->fbo, 0, 0, n, n, flip ? n : 0, 0,
                               flip ? 0 : n, n, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    afterCapture.Raise(*this, cam);
    cam.targetTexture.reset();
    // Has to follow the last face copy, because the lower levels are computed from level 0.
    glGenerateTextureMipmap(cube);
    ++captured_;
    PropertySheet& g = ShaderGlobals::Values();
    g.SetTexture(kEnvironment, gpu_->cube);
    // The highest level is one less than the count: a 128 texel cube has 8 levels, so y is 7.
    g.SetVector(kEnvironmentParams, Vec4(1, static_cast<float>(gpu_->cube->levels - 1), 0, 0));
    g.SetVector(kEnvironmentProxy, proxySphere);
    g.SetVector(kEnvironmentOrigin, Vec4(pos, 1));
}

std::vector<uint8_t> ReflectionProbe::ReadFace(int face) const {
    if (!gpu_ || face < 0 || face > 5 || !captured_ || !gl::Alive(gpu_->generation)) return {};
    const int n = gpu_->cube->width();
    std::vector<uint8_t> px(static_cast<size_t>(n) * static_cast<size_t>(n) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The z offset selects the cube face, and the buffer size passed in bounds what GL may write.
    glGetTextureSubImage(gpu_->cube->NativeHandle(), 0, 0, 0, face, n, n, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                         static_cast<GLsizei>(px.size()), px.data());
    return px;
}

} // namespace Skerrow
