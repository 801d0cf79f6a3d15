// The forward pipeline on a real (software) GL context: pixels, targets and pass order.
#include <algorithm>

#include "GLScene.h"
#include "platform/render/GLProgram.h"

using namespace Skerrow;
using Skerrow::Test::GLScene;

namespace {
using PixelBuf = std::vector<uint8_t>;
}

// Rows count upwards from the bottom of the picture, so kH - 2 is near the top edge, where the sky
// is expected. The colours are compared channel against channel with a margin, not with exact
// values, so a small change in lighting does not fail the test.
TEST_F(GLScene, DrawsLitGeometryInFrontOfTheSky) {
    Add(Primitives::Box({2, 2, 2}), {0, 1, 0}, {0.9f, 0.1f, 0.1f, 1});
    Frame();
    const PixelBuf px = Pixels();
    const auto box = At(px, kW / 2, kH / 2), sky = At(px, 2, kH - 2);
    EXPECT_GT(box.r, box.g + 40) << "the red box is at the centre";
    EXPECT_GT(sky.b, sky.r) << "the sky above is blue";
    EXPECT_GT(sky.b, 120);
    EXPECT_GE(renderer->lastFrame().drawCalls, 2); // box and sky
    EXPECT_EQ(renderer->lastFrame().cameras, 1);
}

// Two boxes, one for each way of being dropped: the red one stands in full view but on layer 3,
// the green one lies behind the camera. The draw count is needed as well as the pixel, because a
// box behind the camera would leave no trace in the picture even if it were drawn.
TEST_F(GLScene, CullingMaskAndFrustumDropRenderers) {
    Add(Primitives::Box({2, 2, 2}), {0, 1, 0}, {0.9f, 0.1f, 0.1f, 1}, 3);
    Add(Primitives::Box(), {0, 1, -20}, {0.1f, 0.9f, 0.1f, 1}); // behind the camera
    camera->cullingMask = ~(1u << 3);
    sun->shadows = LightShadows::None; // shadow casters behind the camera would count as draws
    Frame();
    const auto c = At(Pixels(), kW / 2, kH / 2);
    EXPECT_GT(c.b, c.r) << "layer 3 is masked out: the sky shows";
    EXPECT_EQ(renderer->lastFrame().drawCalls, 1); // the sky only
}

// The scene holds four possible draws: the sky and three boxes. The speck stands as far off as the
// 0.8 box, so by the same measure it is about 1.7 * 0.02 / 0.8 = 0.04 pixels across, and both
// renderers drop it while their limit is above that.
TEST_F(GLScene, RenderersLeaveOutWhatWouldComeOutUnderAPixelOrTwo) {
    sun->shadows = LightShadows::None;
    Add(Primitives::Box({2, 2, 2}), {0, 1, 0}, {0.9f, 0.1f, 0.1f, 1});
    // About 1.7 pixels across at 96 x 64: the full renderer keeps it, the light one does not.
    Add(Primitives::Box({0.8f, 0.8f, 0.8f}), {0, 1, 40}, {0.1f, 0.9f, 0.1f, 1});
    Add(Primitives::Box({0.02f, 0.02f, 0.02f}), {1, 1, 40}, {0.1f, 0.9f, 0.1f, 1}); // a speck
    Frame();
    EXPECT_EQ(renderer->lastFrame().drawCalls, 3) << "sky and two boxes";
    // The index picks the renderer and with it the entry of minObjectPixels that applies, which is
    // why the limit changed below is number 1.
    camera->gameObject().AddComponent<PipelineCameraData>().rendererIndex = 1;
    Frame();
    EXPECT_EQ(renderer->lastFrame().drawCalls, 2) << "sky and the near box";
    RenderPipeline::settings().minObjectPixels[1] = 0;
    Frame();
    EXPECT_EQ(renderer->lastFrame().drawCalls, 4) << "0 draws everything";
}

// The second sample sits in the corner furthest from the origin of the picture. A half-size image
// copied without being stretched would leave that corner unfilled, while the centre alone might
// still look right.
TEST_F(GLScene, RenderScaleDrawsSmallerAndStillFillsTheView) {
    Add(Primitives::Box({2, 2, 2}), {0, 1, 0}, {0.9f, 0.1f, 0.1f, 1});
    RenderPipeline::settings().renderScale = 0.5f;
    Frame();
    const PixelBuf px = Pixels();
    EXPECT_GT(At(px, kW / 2, kH / 2).r, 150);
    EXPECT_GT(At(px, kW - 2, kH - 2).b, 120) << "the copy up covers the whole screen";
}

// Both cameras would have the box in view: the other one stands at z = -5, level with the mesh at
// the origin. Its absence from the 32 x 32 target therefore shows the effect of queuing for one
// camera and not of where the camera looks.
TEST_F(GLScene, TargetTextureAndPerCameraDrawMesh) {
    auto& other = runtime->CreateObject("Other").AddComponent<Camera>();
    other.transform().SetPosition({0, 1, -5});
    other.targetTexture = std::make_shared<RenderTexture>(32, 32, 24);
    other.depth = -1;
    auto mat = std::make_shared<Material>(Shader::Find("Skerrow/Lit"));
    mat->SetColor("_Color", {0.1f, 0.9f, 0.1f, 1});
    auto box = Primitives::Box({2, 2, 2});
    // Queued for the main camera only, every frame before the cameras render.
    const auto token = RenderPipeline::beginCameraRendering.Add([&](RenderContext&, Camera& cam) {
        // The event fires for both cameras, so without this check the mesh would be queued twice
        // in a frame. The last argument ties the queued draw to the main camera.
        if (&cam == camera) Graphics::DrawMesh(box, Mat4::Translate({0, 1, 0}), mat, 0, camera);
    });
    Frame();
    // The callback captures locals of this test by reference, so it has to go before they do; a
    // later frame would otherwise call it with dangling references.
    RenderPipeline::beginCameraRendering.Remove(token);
    const auto main = At(Pixels(), kW / 2, kH / 2);
    EXPECT_GT(main.g, main.r + 40);
    const auto tex = other.targetTexture->ReadPixels();
    ASSERT_EQ(tex.size(), 32u * 32u * 4u);
    // The fourth argument is the row width in pixels, needed here because this image is 32 wide
    // and not as wide as the screen.
    const auto o = At(tex, 16, 16, 32);
    EXPECT_GT(o.b, o.g) << "the other camera does not see the main camera's mesh";
    EXPECT_EQ(renderer->lastFrame().cameras, 2);
}

// And a box whose material casts no shadow leaves the ground lit.
TEST_F(GLScene, SunShadowDarkensTheGroundUnderABox) {
    sun->transform().SetRotation(Quat::Euler(90, 0, 0)); // straight down
    Add(Primitives::Grid(40, 40, 1, 1), {0, 0, 0}, {0.8f, 0.8f, 0.8f, 1});
    auto& box = Add(Primitives::Box({3, 0.5f, 3}), {0, 3, 0}, {0.8f, 0.8f, 0.8f, 1});
    camera->transform().SetPosition({0, 12, -0.01f});
    camera->transform().SetRotation(Quat::Euler(90, 0, 0)); // looking down
    camera->fieldOfView = 90;
    // The box itself hides the shadow from straight above; look from beside it instead.
    camera->transform().SetPosition({6, 10, 0});
    // From here the line of sight to the shadowed point clears the box. On its way from (6, 10, 0)
    // to (0.8, 0, 0.8) it is at x = 6 - 0.7 * 5.2 = 2.36 when it comes down to y = 3, and the box
    // ends at x = 1.5.
    camera->transform().LookAt({2.5f, 0, 0});
    Frame();
    // Ground points: under the box (x = 0.8) vs in the sun (x = 4.5), found through the camera.
    const Vec3 under = camera->WorldToScreenPoint({0.8f, 0, 0.8f});
    // With the sun straight overhead the shadow has the box's own outline, -1.5 to 1.5 in x and z.
    // So (0.8, 0.8) lies inside it and x = 4.5 well outside.
    const Vec3 lit = camera->WorldToScreenPoint({4.5f, 0, 0});
    const PixelBuf px = Pixels();
    const auto a = At(px, static_cast<int>(under.x), static_cast<int>(under.y));
    const auto b = At(px, static_cast<int>(lit.x), static_cast<int>(lit.y));
    EXPECT_LT(a.r + 30, b.r) << "shadowed " << a.r << " lit " << b.r;
    // Kept as a baseline because the ground may count as a caster too; the later check asks for
    // one fewer, not for none.
    const int casters = renderer->lastFrame().shadowCasters;
    EXPECT_GT(casters, 0);

    box.material()->castShadows = false;
    Frame();
    // The camera has not moved since the first frame, so the screen position found then still
    // names the same ground point.
    const auto c = At(Pixels(), static_cast<int>(under.x), static_cast<int>(under.y));
    EXPECT_GT(c.r, a.r + 25) << "no shadow under it: " << c.r << " (shadowed " << a.r << ")";
    EXPECT_EQ(renderer->lastFrame().shadowCasters, casters - 1);
}

namespace {
// Four passes write their event number into one shared log as they run. They are enqueued in array
// order, which is deliberately not the order of their events, so a sorted log can come only from
// the renderer. The passes point at the log inside this object and are enqueued by address, so the
// feature must stay in place while it is registered.
struct OrderFeature : RendererFeature {
    struct Recorder : RenderPass {
        std::vector<int>* log = nullptr;
        void Execute(RenderContext&, RenderingData&) override { log->push_back(renderPassEvent); }
    };
    std::vector<int> log;
    Recorder passes[4];
    void Create() override {
        const int events[4] = {600, 401, 250, 300};
        for (int i = 0; i < 4; ++i) {
            passes[i].renderPassEvent = events[i];
            passes[i].log = &log;
        }
    }
    void AddRenderPasses(SceneRenderer& r, RenderingData&) override {
        for (auto& p : passes)
            r.EnqueuePass(&p);
    }
};

// Draws a quad into a half-size temporary target during the camera, then samples it.
struct TargetFeature : RendererFeature {
    // Configure allocates the target and makes it the pass's output, Execute looks it up as a
    // global texture, and OnCameraCleanup gives it back. Releasing in cleanup and not in Execute
    // keeps the target available to later passes of the same camera.
    struct Fill : RenderPass {
        RenderTargetHandle handle;
        int width = 0, height = 0;
        bool released = false;
        void Configure(CommandList& cmd, const RenderTextureDescriptor& desc) override {
            // The camera's description arrives const, so a copy is altered: no depth buffer and
            // half the size, 48 x 32 for a 96 x 64 view.
            RenderTextureDescriptor d = desc;
            d.depthBufferBits = 0;
            d.width /= 2;
            d.height /= 2;
            width = d.width;
            height = d.height;
            cmd.GetTemporaryRT(handle.id, d, FilterMode::Bilinear);
            ConfigureTarget(handle.Identifier());
            // Execute draws nothing, so this clear is the sole source of the colour the test reads
            // back.
            ConfigureClear(true, {0, 0.5f, 0.5f, 0.5f});
        }
        void Execute(RenderContext&, RenderingData&) override {
            seen = ShaderGlobals::Values().GetTexture(handle.id);
        }
        void OnCameraCleanup(CommandList& cmd) override {
            cmd.ReleaseTemporaryRT(handle.id);
            released = true;
        }
        // Shared ownership keeps the texture object alive after the temporary target is released,
        // so the test can read its pixels once the frame is over.
        std::shared_ptr<Texture> seen;
    };
    Fill fill;
    void Create() override {
        // The name must be set before the first Configure, which allocates the target under the
        // handle's id.
        fill.handle.Init("_TestMap");
        fill.renderPassEvent = RenderPassEvent::BeforeRenderingOpaques;
    }
    void AddRenderPasses(SceneRenderer& r, RenderingData&) override { r.EnqueuePass(&fill); }
};
} // namespace

TEST_F(GLScene, FeaturePassesRunByEventWithTemporaryTargets) {
    auto order = std::make_shared<OrderFeature>();
    auto target = std::make_shared<TargetFeature>();
    RenderPipeline::AddFeature(order);
    RenderPipeline::AddFeature(target);
    Screen::SetSize(kW, kH);
    Frame();
    // Both features are removed before the checks, since a failed ASSERT leaves the test at once
    // and would otherwise leave them registered for the tests that follow.
    RenderPipeline::RemoveFeature(order.get());
    RenderPipeline::RemoveFeature(target.get());
    // An exact match also shows that each pass ran once: a second run would append its number
    // again.
    EXPECT_EQ(order->log, (std::vector<int>{250, 300, 401, 600}));
    EXPECT_EQ(target->fill.width, kW / 2);
    EXPECT_EQ(target->fill.height, kH / 2);
    ASSERT_TRUE(target->fill.seen) << "the target is a global texture while the camera renders";
    auto* rt = dynamic_cast<RenderTexture*>(target->fill.seen.get());
    ASSERT_NE(rt, nullptr);
    const auto p = rt->ReadPixels();
    // Byte 1 is the green of the first pixel: 0.5 * 255 = 127.5, hence 128 with a little room for
    // rounding.
    EXPECT_NEAR(p[1], 128, 2) << "cleared to (0, 0.5, 0.5, 0.5)";
    EXPECT_TRUE(target->fill.released);
    EXPECT_FALSE(ShaderGlobals::Values().HasProperty("_TestMap")) << "released after the camera";
}

namespace {
// Notes whether the scene's depth copy exists when its pass runs, after the opaques.
struct DepthReaderFeature : RendererFeature {
    struct Reader : RenderPass {
        bool sawDepth = false;
        void Execute(RenderContext&, RenderingData&) override {
            sawDepth = ShaderGlobals::Values().GetTexture("_CameraDepthTexture") != nullptr;
        }
    };
    Reader reader;
    void Create() override { reader.renderPassEvent = RenderPassEvent::AfterRenderingSkybox + 1; }
    void AddRenderPasses(SceneRenderer& r, RenderingData&) override { r.EnqueuePass(&reader); }
};
} // namespace

TEST_F(GLScene, TheDepthCopyIsMadeOnlyWhenAPassReadsItOrTheCameraAsks) {
    Add(Primitives::Box({2, 2, 2}), {0, 0, 5}, {0.9f, 0.1f, 0.1f, 1});
    auto feature = std::make_shared<DepthReaderFeature>();
    RenderPipeline::AddFeature(feature);
    auto& data = camera->gameObject().AddComponent<PipelineCameraData>();
    // The camera's own setting wins over what the passes ask for: On makes the copy with no
    // reader, and Off withholds it even from a pass that reads it. With UsePipelineSettings the
    // outcome here follows the pass.
    const struct {
        bool reads;
        CameraOverride camera;
        bool copied;
    } cases[] = {
        {false, CameraOverride::UsePipelineSettings, false}, // nothing reads it: no wait for it
        {true, CameraOverride::UsePipelineSettings, true},
        {false, CameraOverride::On, true},
        {true, CameraOverride::Off, false},
    };
    for (const auto& c : cases) {
        // A texture left over from the previous case would make sawDepth true without a new copy,
        // so the global is cleared first.
        ShaderGlobals::Values().Remove(PropertyToID("_CameraDepthTexture"));
        feature->reader.readsCameraDepth = c.reads;
        data.requiresDepthTexture = c.camera;
        Frame();
        EXPECT_EQ(feature->reader.sawDepth, c.copied) << "reads " << c.reads;
    }
    RenderPipeline::RemoveFeature(feature.get());
}

TEST_F(GLScene, ObliqueProjectionClipsBelowThePlane) {
    Add(Primitives::Box({2, 2, 2}), {0, -1.5f, 5}, {0.9f, 0.1f, 0.1f, 1}); // under y = 0
    camera->transform().SetPosition({0, 0.5f, 0});
    camera->transform().SetRotation(Quat::Euler(10, 0, 0));
    Frame();
    // This point is on the box's front face, which spans y = -2.5 to -0.5 at z = 4, so it is
    // wholly below the plane y = 0.
    const Vec3 s = camera->WorldToScreenPoint({0, -1.0f, 4});
    const auto before = At(Pixels(), static_cast<int>(s.x), static_cast<int>(s.y));
    ASSERT_GT(before.r, before.b) << "visible with the plain projection";
    const Mat4 w2c = camera->worldToCameraMatrix();
    const Vec3 q = w2c.MultiplyPoint3x4(Vec3::Zero());
    const Vec3 n = w2c.MultiplyVector(Vec3::Up()).Normalized();
    // The plane y = 0 in camera space: n is world up, q a point on the plane, and -Dot(q, n) makes
    // the plane's equation zero on it. The camera stands at height 0.5, so that term is 0.5; a
    // point gives its height above the plane, and the box's front point at y = -1 gives -1, the
    // side that is cut away.
    camera->SetProjectionMatrix(camera->CalculateObliqueMatrix(Vec4(n, -Vec3::Dot(q, n))));
    Frame();
    const auto after = At(Pixels(), static_cast<int>(s.x), static_cast<int>(s.y));
    EXPECT_LT(after.r, after.b) << "clipped by the oblique near plane";
}

TEST_F(GLScene, BrokenShaderNamesFileAndLine) {
    auto s = Shader::FromSource("//! shader Test/Broken\n"
                                "uniform vec4 _Color;\n"
                                "//! pass Forward\n"
                                "#ifdef VERTEX\n"
                                "void main() { gl_Position = vec4(0.0); }\n"
                                "#endif\n"
                                "#ifdef FRAGMENT\n"
                                "out vec4 o;\n"
                                "void main() { o = undefinedThing; }\n"
                                "#endif\n",
                                "broken.glsl");
    try {
        gl::CompileOrThrow(*s, 0, {});
        FAIL() << "compiled";
    } catch (const ShaderError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("broken.glsl:9"), std::string::npos) << what;
        EXPECT_NE(what.find("undefinedThing"), std::string::npos) << what;
    }
    // Drawing with it skips the draw and renders the rest of the frame.
    auto& r = Add(Primitives::Box({2, 2, 2}), {0, 1, 0}, {1, 1, 1, 1});
    r.sharedMaterial()->SetShader(s);
    Frame();
    const auto c = At(Pixels(), kW / 2, kH / 2);
    EXPECT_GT(c.b, c.r);
}

// A see-through surface that writes depth (as the sea does) hides whatever lies behind it, itself
// included: drawn nearest first, a far piece behind a near one leaves no trace, while a
// see-through draw that writes no depth still blends over it from in front.
TEST_F(GLScene, SeeThroughSurfacesThatWriteDepthHideWhatIsBehindThem) {
    sun->shadows = LightShadows::None;
    // The two variants differ in their name and in zwrite and are otherwise the same, so a
    // difference in the picture comes down to writing depth.
    auto glass = [](bool zwrite) {
        return Shader::FromSource(std::string("//! shader Test/Glass") + (zwrite ? "Deep" : "Thin") +
                                      "\n"
                                      "//! queue Transparent\n"
                                      "uniform mat4 _ObjectToWorld;\n"
                                      "uniform mat4 _MatrixVP;\n"
                                      "uniform vec4 _Color;\n"
                                      "//! pass Forward\n"
                                      "//! blend SrcAlpha OneMinusSrcAlpha\n"
                                      "//! zwrite " +
                                      (zwrite ? "on" : "off") +
                                      "\n"
                                      "#ifdef VERTEX\n"
                                      "layout(location = 0) in vec3 a_Position;\n"
                                      "void main() { gl_Position = _MatrixVP * (_ObjectToWorld * "
                                      "vec4(a_Position, 1.0)); }\n"
                                      "#endif\n"
                                      "#ifdef FRAGMENT\n"
                                      "out vec4 o_Color;\n"
                                      "void main() { o_Color = _Color; }\n"
                                      "#endif\n",
                                  "glass.glsl");
    };
    const auto deep = glass(true), thin = glass(false);
    auto add = [&](const std::shared_ptr<Shader>& s, float z, const ColorRGBA& c) -> MeshRenderer& {
        MeshRenderer& r = Add(Primitives::Box({3, 3, 0.1f}), {0, 1, z}, c);
        r.sharedMaterial()->SetShader(s);
        return r;
    };
    add(deep, 0, {1, 0, 0, 0.5f});
    // Larger z is further from the camera here, so the pieces stand in the order front (-2), near
    // (0), far (3). They are revealed over three frames: the near one alone, then with the far
    // one, then with the front one too.
    MeshRenderer& far = add(deep, 3, {0, 1, 0, 0.5f});
    MeshRenderer& front = add(thin, -2, {0, 0, 1, 0.5f});
    front.forceHidden = true;
    far.forceHidden = true;
    Frame();
    const auto alone = At(Pixels(), kW / 2, kH / 2);
    far.forceHidden = false;
    Frame();
    const auto behind = At(Pixels(), kW / 2, kH / 2);
    // If the far piece were blended first and the near one over it, green would come out as a
    // quarter of the background plus 64, not half of it: about 104 instead of 80 for a background
    // green of 160.
    EXPECT_NEAR(behind.g, alone.g, 2) << "the far piece does not show through the near one";
    EXPECT_NEAR(behind.r, alone.r, 2);
    front.forceHidden = false;
    Frame();
    const auto over = At(Pixels(), kW / 2, kH / 2);
    // Half of what was there plus half of full blue: an earlier blue of 100 becomes 50 + 127 =
    // 177. The front glass has no red, so red is simply halved.
    EXPECT_NEAR(over.b, alone.b / 2 + 127, 3) << "the depth-less glass in front blends over both";
    EXPECT_NEAR(over.r, alone.r / 2, 3);
}
