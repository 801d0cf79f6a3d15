// The GL-free half of the renderer: everything here runs with no graphics device.
#include <gtest/gtest.h>

#include <functional>

#include <cmath>

#include "platform/core/Runtime.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Primitives.h"
#include "platform/render/Render.h"

using namespace Skerrow;

namespace {
// The tolerance is absolute and applies to each component on its own, so a failure names the axis
// that is off. Callers whose values go through more arithmetic pass a wider eps.
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
} // namespace

// Three things take a camera out of the running here: no tag, a disabled component and an inactive
// object. With no candidate left the answer is null, so callers have to check for it.
TEST(CameraData, MainIsFirstEnabledCameraTaggedMainCamera) {
    Runtime rt;
    EXPECT_EQ(Camera::main(), nullptr);
    // Made first, enabled but untagged: a lookup that took simply the first enabled camera would
    // return this one.
    auto& other = rt.CreateObject("other").AddComponent<Camera>();
    auto& a = rt.CreateObject("a");
    a.SetTag("MainCamera");
    auto& camA = a.AddComponent<Camera>();
    auto& b = rt.CreateObject("b");
    b.SetTag("MainCamera");
    auto& camB = b.AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), &camA);
    camA.SetEnabled(false);
    EXPECT_EQ(Camera::main(), &camB);
    b.SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    (void)other;
}

// Lowest depth comes first: c2 at -10 precedes c1 at 5 although it was made later, and the
// disabled c3 is left out altogether.
TEST(CameraData, AllCamerasByDepthEnabledOnly) {
    Runtime rt;
    auto& c1 = rt.CreateObject("c1").AddComponent<Camera>();
    auto& c2 = rt.CreateObject("c2").AddComponent<Camera>();
    auto& c3 = rt.CreateObject("c3").AddComponent<Camera>();
    c1.depth = 5;
    c2.depth = -10;
    c3.SetEnabled(false);
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{&c2, &c1}));
}

TEST(CameraData, PixelSizeFollowsTargetRectAndDynamicResolution) {
    Runtime rt;
    Screen::SetSize(1920, 1080);
    auto& cam = rt.CreateObject("cam").AddComponent<Camera>();
    EXPECT_EQ(cam.pixelWidth(), 1920);
    EXPECT_EQ(cam.pixelHeight(), 1080);
    // The rect is in fractions of the target, so the right half of 1920 pixels starts at 0.5 *
    // 1920 = 960 and is 960 wide.
    cam.rect = {0.5f, 0, 0.5f, 1};
    EXPECT_EQ(cam.pixelWidth(), 960);
    EXPECT_FLOAT_EQ(cam.pixelRect().x, 960);
    cam.rect = {0, 0, 1, 1};
    // A target texture replaces the screen as the base of the pixel size; once it is reset the
    // 1920x1080 screen counts again, which the scaled sizes below rely on.
    cam.targetTexture = std::make_shared<RenderTexture>(633, 356, 16);
    EXPECT_EQ(cam.pixelWidth(), 633);
    EXPECT_EQ(cam.pixelHeight(), 356);
    cam.targetTexture.reset();

    // The factors are shared by all cameras, but one takes them up only when it allows dynamic
    // resolution: 1920 * 0.5 = 960 and 1080 * 0.25 = 270.
    ScalableBufferManager::ResizeBuffers(0.5f, 0.25f);
    EXPECT_EQ(cam.scaledPixelWidth(), 1920); // dynamic resolution off
    cam.allowDynamicResolution = true;
    EXPECT_EQ(cam.scaledPixelWidth(), 960);
    EXPECT_EQ(cam.scaledPixelHeight(), 270);
    ScalableBufferManager::ResizeBuffers(0.0f, 7.0f); // clamped to 0.1..1
    EXPECT_FLOAT_EQ(ScalableBufferManager::widthScaleFactor(), 0.1f);
    EXPECT_FLOAT_EQ(ScalableBufferManager::heightScaleFactor(), 1.0f);
    // The scale factors and the screen size are static and outlive this test's Runtime, so they
    // are set back to full scale and 1280x720 for whatever test runs next in the process.
    ScalableBufferManager::ResizeBuffers(1, 1);
    Screen::SetSize(1280, 720);
}

TEST(CameraData, ProjectsPointsAheadAndBehind) {
    Runtime rt;
    auto& go = rt.CreateObject("cam");
    auto& cam = go.AddComponent<Camera>();
    go.transform().SetPosition({0, 2, 0});
    go.transform().SetRotation(Quat::Euler(0, 90, 0)); // looking along +x
    // The camera stands at height 2 and faces +x, so this point is dead ahead: the middle of the
    // viewport, with z the distance along the view, 10.
    ExpectNear(cam.WorldToViewportPoint({10, 2, 0}), {0.5f, 0.5f, 10});
    const Vec3 right = cam.WorldToViewportPoint({10, 2, -1}); // -z is to the right when facing +x
    EXPECT_GT(right.x, 0.5f);
    EXPECT_LT(cam.WorldToViewportPoint({-5, 2, 0}).z, 0.0f);
    ExpectNear(cam.ViewportToWorldPoint({0.5f, 0.5f, 4}), {4, 2, 0});
    // A point off the axis in both directions, so that errors in field of view or aspect would
    // show if the two conversions were not each other's inverse.
    const Vec3 p{7, 3, 1.5f};
    ExpectNear(cam.ViewportToWorldPoint(cam.WorldToViewportPoint(p)), p, 1e-3f);
    // Near and far map to depth 0 and 1.
    const Mat4 vp = cam.projectionMatrix() * cam.worldToCameraMatrix();
    // As the camera looks along +x from x = 0, the clip distances serve directly as world x, with
    // y = 2 to stay on the axis. The results are clip coordinates and need the division by w
    // before they are depths.
    const Vec4 n = vp * Vec4(cam.nearClipPlane, 2, 0, 1), f = vp * Vec4(cam.farClipPlane, 2, 0, 1);
    EXPECT_NEAR(n.z / n.w, 0.0f, 1e-5f);
    EXPECT_NEAR(f.z / f.w, 1.0f, 1e-4f);
}

TEST(CameraData, CustomMatricesOverrideAndReset) {
    Runtime rt;
    auto& cam = rt.CreateObject("cam").AddComponent<Camera>();
    const Mat4 m = Mat4::Translate({1, 2, 3});
    cam.SetWorldToCameraMatrix(m);
    // Moved after the matrix was set: the override must ignore the transform, and the reset must
    // pick up this new position, which then maps to the view-space origin.
    cam.transform().SetPosition({50, 0, 0});
    EXPECT_EQ(cam.worldToCameraMatrix(), m);
    cam.ResetWorldToCameraMatrix();
    ExpectNear(cam.worldToCameraMatrix().MultiplyPoint3x4({50, 0, 0}), Vec3::Zero());
}

TEST(CameraData, ObliqueNearPlaneClipsBelowThePlaneAndKeepsFarDepth) {
    Runtime rt;
    auto& cam = rt.CreateObject("cam").AddComponent<Camera>();
    cam.transform().SetPosition({0, 5, 0});
    cam.transform().SetRotation(Quat::Euler(20, 0, 0)); // looking down a little
    // The plane y = 0 in view space, keeping the side above it.
    const Mat4 w2c = cam.worldToCameraMatrix();
    // Any point of the plane will do; the world origin lies on y = 0. The normal goes through
    // MultiplyVector, since a direction must not take the camera's translation.
    const Vec3 q = w2c.MultiplyPoint3x4(Vec3::Zero());
    const Vec3 nrm = w2c.MultiplyVector(Vec3::Up()).Normalized();
    // Stored as normal and offset, so that dot(n, p) + w is zero on the plane and positive on the
    // kept side. With an untilted camera at height 5, q is (0, -5, 0) and w is 5; a point at world
    // height 0.5 has view y -4.5 and gives +0.5.
    const Vec4 plane(nrm, -Vec3::Dot(q, nrm));
    const Mat4 p = cam.CalculateObliqueMatrix(plane) * w2c;
    // Takes world points, because p already includes the world-to-camera step. Depth 0 is the near
    // plane, so a negative result means clipped.
    auto depth = [&](const Vec3& w) {
        const Vec4 c = p * Vec4(w, 1);
        return c.z / c.w;
    };
    EXPECT_LT(depth({0, -0.5f, 20}), 0.0f); // below the water: clipped
    EXPECT_GT(depth({0, 0.5f, 20}), 0.0f);  // above: kept
    EXPECT_LE(depth({0, 1.0f, 20}), 1.0f);
    EXPECT_NEAR(depth({0, 0.0f, 20}), 0.0f, 1e-4f); // on the plane: the new near plane
}

TEST(MaterialData, PropertiesKeywordsAndInstances) {
    Runtime rt;
    // Made without a shader: properties and keywords are kept by the material itself and need no
    // graphics device.
    auto shared = std::make_shared<Material>(nullptr, "Hull");
    shared->SetColor("_Color1", {1, 0, 0, 1});
    shared->SetFloat("_Glossiness", 0.5f);
    shared->EnableKeyword("GERSTNER_WAVES");
    EXPECT_EQ(shared->GetColor("_Color1"), ColorRGBA(1, 0, 0, 1));
    EXPECT_EQ(shared->GetColor(PropertyToID("_Color1")), ColorRGBA(1, 0, 0, 1));
    EXPECT_EQ(shared->GetColor("_Color2"), ColorRGBA::Clear()); // unset
    EXPECT_TRUE(shared->IsKeywordEnabled("GERSTNER_WAVES"));

    auto& a = rt.CreateObject("a").AddComponent<MeshRenderer>();
    auto& b = rt.CreateObject("b").AddComponent<MeshRenderer>();
    a.SetSharedMaterial(shared);
    b.SetSharedMaterial(shared);
    // The first call to material() gives this renderer a copy of its own, with the shared one's
    // keywords; later calls return that same copy. Changes to it must reach neither the shared
    // material nor the other renderer.
    auto own = a.material();
    ASSERT_NE(own, shared);
    EXPECT_EQ(a.material(), own); // made once
    EXPECT_TRUE(own->IsKeywordEnabled("GERSTNER_WAVES"));
    own->SetColor("_Color1", {0, 0, 1, 1});
    EXPECT_EQ(shared->GetColor("_Color1"), ColorRGBA(1, 0, 0, 1));
    EXPECT_EQ(b.sharedMaterial()->GetColor("_Color1"), ColorRGBA(1, 0, 0, 1));
    EXPECT_NE(own->uid(), shared->uid());
    EXPECT_EQ(MeshRenderer().material(), nullptr); // no material at all
}

TEST(MeshData, StreamsSubMeshesBoundsAndBadIndices) {
    Mesh m("quad");
    m.SetVertices({{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}, {1, 0, 1}});
    // The order 0, 2, 1 makes the edges (0, 0, 2) and (2, 0, 0), whose cross product is (0, 4, 0):
    // the face points up. Swapping two indices would turn the recalculated normals down.
    m.SetTriangles({0, 2, 1, 2, 3, 1});
    // Setting submesh 2 while 1 was never set grows the count to 3 and leaves 1 empty. Its line
    // indices do not count as triangles.
    m.SetIndices({0, 1}, MeshTopology::Lines, 2);
    EXPECT_EQ(m.subMeshCount(), 3);
    EXPECT_EQ(m.triangleCount(), 2u);
    EXPECT_TRUE(m.GetIndices(1).empty());
    m.RecalculateBounds();
    ExpectNear(m.bounds().size(), {2, 0, 2});
    m.RecalculateNormals();
    ExpectNear(m.normals()[3], Vec3::Up()); // the caustic quad's winding faces up
    // With four vertices the highest valid index is 3. The calls after it fail on an index count
    // that is no multiple of three, on one UV for four vertices, and on a submesh past the last,
    // 2.
    EXPECT_THROW(m.SetTriangles({0, 1, 4}), MeshError);
    EXPECT_THROW(m.SetTriangles({0, 1}), MeshError);
    EXPECT_THROW(m.SetUVs({{0, 0}}), MeshError);
    EXPECT_THROW(m.GetIndices(3), MeshError);
    EXPECT_EQ(m.triangleCount(), 2u); // failed calls left it unchanged
}

TEST(RendererData, WorldBoundsFollowTheTransform) {
    Runtime rt;
    auto& go = rt.CreateObject("r");
    auto& r = go.AddComponent<MeshRenderer>();
    r.mesh = std::make_shared<Mesh>();
    r.mesh->SetVertices({{-1, -1, -1}, {1, 1, 1}});
    r.mesh->RecalculateBounds();
    go.transform().SetPosition({10, 0, 0});
    // Extents are half sizes: the mesh reaches 1 each way, so a scale of 2 along x gives 2, while
    // y and z stay at 1.
    go.transform().SetLocalScale({2, 1, 1});
    ExpectNear(r.bounds().center, {10, 0, 0});
    ExpectNear(r.bounds().extents, {2, 1, 1});
}

TEST(PipelineData, DrawMeshQueueLastsOneFrame) {
    Runtime rt;
    auto mesh = std::make_shared<Mesh>();
    auto mat = std::make_shared<Material>();
    Graphics::DrawMesh(mesh, Mat4::Identity(), mat, 4);
    Graphics::DrawMesh(nullptr, Mat4::Identity(), mat, 4); // ignored
    ASSERT_EQ(Graphics::queuedDraws().size(), 1u);
    EXPECT_EQ(Graphics::queuedDraws()[0].layer, 4);
    // The queue is emptied by the frame even though no pipeline is there to draw it, so a mesh
    // that should stay visible has to be queued again every frame.
    rt.Frame(1.0f / 60);
    EXPECT_TRUE(Graphics::queuedDraws().empty());
    EXPECT_FLOAT_EQ(RenderPipeline::settings().renderScale, 1.0f);
    EXPECT_FALSE(RenderPipeline::available());
}

TEST(ShaderData, ParsesPassesStateAndKeepsLineNumbers) {
    const char* src = "//! shader Test/Thing\n"
                      "//! queue Transparent\n"
                      "//! keywords _DEBUG\n"
                      "uniform vec4 _Color;\n"
                      "//! pass Forward\n"
                      "//! blend [_SrcBlend] [_DstBlend]\n"
                      "//! zwrite off\n"
                      "void main() {}\n"
                      "//! pass WaterFX\n"
                      "//! cull off\n";
    auto s = Shader::FromSource(src, "thing.glsl");
    EXPECT_EQ(s->name(), "Test/Thing");
    EXPECT_EQ(s->renderQueue(), RenderQueue::Transparent);
    ASSERT_EQ(s->passes().size(), 2u);
    const ShaderPass& fwd = s->passes()[0];
    EXPECT_TRUE(fwd.blend);
    // A blend factor in square brackets names a material property, so the pass keeps the
    // property's ID rather than a fixed factor.
    EXPECT_EQ(fwd.src.property, PropertyToID("_SrcBlend"));
    EXPECT_FALSE(fwd.zWrite);
    EXPECT_EQ(s->FindPass("WaterFX"), 1);
    EXPECT_EQ(s->passes()[1].cull, CullMode::Off);
    EXPECT_EQ(s->FindPass("ShadowCaster"), -1);
    // "void main" is line 8 of the file: the #line markers must say so.
    const std::string& text = fwd.source;
    const size_t at = text.find("void main");
    ASSERT_NE(at, std::string::npos);
    int line = 0;
    // The last marker before the text gives the number of the line that follows it. Each newline
    // from there on adds one: a marker reading 6 with two newlines before the text would give 8.
    size_t i = text.rfind("#line ", at);
    line = std::stoi(text.substr(i + 6));
    for (size_t k = text.find('\n', i) + 1; k < at; ++k)
        line += text[k] == '\n';
    EXPECT_EQ(line, 8);

    EXPECT_THROW(Shader::FromSource("//! shader X\n//! pass\n//! blend Sideways One\n", "bad.glsl"),
                 ShaderError);
    // A source with no shader directive has no name to be found by and is refused, whereas looking
    // up an unknown name just gives null.
    EXPECT_THROW(Shader::FromSource("void main(){}\n", "nameless.glsl"), ShaderError);
    EXPECT_EQ(Shader::Find("No/Such/Shader"), nullptr);
}

TEST(TextureData, PixelsBilinearAndWrap) {
    Texture2D t(2, 1);
    t.SetPixel(0, 0, {0, 0, 0, 1});
    t.SetPixel(1, 0, {1, 1, 1, 1});
    t.SetWrapMode(TextureWrapMode::Clamp);
    // The two texel centres lie at u = 0.25 and 0.75, so u = 0.5 is an even mix of black and
    // white. At u = 0 clamping finds texel 0 on both sides and stays black.
    EXPECT_NEAR(t.GetPixelBilinear(0.5f, 0.5f).r, 0.5f, 0.01f);
    EXPECT_NEAR(t.GetPixelBilinear(0.0f, 0.5f).r, 0.0f, 0.01f);
    t.SetWrapMode(TextureWrapMode::Repeat);
    EXPECT_NEAR(t.GetPixelBilinear(0.0f, 0.5f).r, 0.5f, 0.01f); // halfway between texel 1 (wrapped) and 0
    EXPECT_THROW(Texture2D(0, 4), TextureError);
    ComputeBuffer buf(10, 24);
    EXPECT_EQ(buf.bytes().size(), 240u);
    // Ten elements of 24 bytes hold 240, so 241 is one byte too many.
    EXPECT_THROW(buf.SetBytes(std::vector<uint8_t>(241).data(), 241), std::out_of_range);
    EXPECT_THROW(ComputeBuffer(0, 24), std::invalid_argument);
}

TEST(TextureData, DeferredPixelsAreMadeOnceOnFirstUseWhateverTheUse) {
    struct Use {
        const char* what;
        std::function<float(Texture2D&)> read; // gives the red of texel (1, 0) after the use
    };
    // Each entry is a different way to touch the pixels first. Sampling at u = 0.75 hits the
    // centre of texel 1, so nothing of texel 0 mixes in; in the raw bytes, four to a texel, the
    // red of texel 1 is at index 4.
    const Use uses[] = {
        {"GetPixel", [](Texture2D& t) { return t.GetPixel(1, 0).r; }},
        {"bilinear sample", [](Texture2D& t) { return t.GetPixelBilinear(0.75f, 0.5f).r; }},
        {"raw bytes", [](Texture2D& t) { return t.bytes()[4] / 255.0f; }},
        {"GetPixels", [](Texture2D& t) { return t.GetPixels()[1].r; }},
        {"SetPixel elsewhere",
         [](Texture2D& t) {
             t.SetPixel(0, 0, {0, 0, 0, 1}); // must not be overwritten by a fill that runs later
             // If the late fill had overwritten the black texel, -1 comes back and fails the check
             // for 1 below.
             return t.GetPixel(0, 0).r == 0 ? t.GetPixel(1, 0).r : -1.0f;
         }},
    };
    for (const Use& u : uses) {
        SCOPED_TRACE(u.what);
        int fills = 0;
        // The callback writes with SetPixel, which from outside sets off the fill, so its own
        // writes must not start it again. It captures the counter by reference, which therefore
        // has to outlive the texture.
        auto t = Texture2D::Deferred(2, 1, TextureFormat::RGBA32, false, [&fills](Texture2D& tex) {
            ++fills;
            tex.SetPixel(0, 0, {1, 1, 1, 1});
            tex.SetPixel(1, 0, {1, 1, 1, 1});
        });
        t->SetWrapMode(TextureWrapMode::Clamp);
        EXPECT_EQ(t->width(), 2); // the size is known before the pixels
        EXPECT_FALSE(t->IsFilled());
        EXPECT_EQ(fills, 0);
        EXPECT_FLOAT_EQ(u.read(*t), 1.0f);
        EXPECT_TRUE(t->IsFilled());
        // A second use must find the pixels already there, so the count stays at 1.
        u.read(*t);
        EXPECT_EQ(fills, 1);
    }
}

TEST(MeshData, PrimitivesFaceOutwards) {
    // The stored normals must agree with the winding (clockwise seen from outside).
    for (const auto& m : {Primitives::Box({1, 2, 3}), Primitives::Grid(4, 4, 3, 2),
                          Primitives::Sphere(2, 8, 6), Primitives::Cylinder(1, 2, 8)}) {
        const auto given = m->normals();
        const auto& v = m->vertices();
        const auto& t = m->GetIndices(0);
        for (size_t i = 0; i < t.size(); i += 3) {
            // For a clockwise triangle this product points outwards here. It is held against the
            // sum of the three corner normals, because on rounded shapes a single corner's normal
            // leans away from the face.
            const Vec3 f = Vec3::Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
            // Where corners coincide the triangle has no area and so no direction to compare.
            if (f.SqrLength() < 1e-10f) continue; // sphere poles
            EXPECT_GT(Vec3::Dot(f, given[t[i]] + given[t[i + 1]] + given[t[i + 2]]), 0.0f)
                << m->name << " tri " << i / 3;
        }
    }
}

TEST(WindowFit, StoredSizeShrinksToASmallerScreenKeepingItsShape) {
    // The stored size, the screen's bounds and the size wanted. The smaller of the two ratios
    // applies to both sides: 1920x1080 in 1280x1000 scales by 1280 / 1920 to 1280x720, and
    // 1280x720 in 1280x600 by 600 / 720 to 1066.67, cut to 1066. The 320x180 floor wins even over
    // a screen that is smaller still.
    struct Case {
        int w, h, boundsW, boundsH, wantW, wantH;
    } cases[] = {
        {1280, 720, 1920, 1080, 1280, 720},  // fits: unchanged
        {1280, 720, 640, 360, 640, 360},     // a phone-sized screen
        {1920, 1080, 1280, 1000, 1280, 720}, // width binds
        {1280, 720, 1280, 600, 1066, 600},   // height binds (a desktop with a panel)
        {1280, 720, 0, 0, 1280, 720},        // bounds unknown
        {1280, 720, 100, 60, 320, 180},      // never smaller than the floor
    };
    for (const Case& c : cases) {
        int w = c.w, h = c.h;
        // Width and height are changed in place, so each case works on copies and the messages can
        // still print the stored size.
        Skerrow::FitWindowToDisplay(w, h, c.boundsW, c.boundsH);
        EXPECT_EQ(w, c.wantW) << c.w << "x" << c.h << " on " << c.boundsW << "x" << c.boundsH;
        EXPECT_EQ(h, c.wantH) << c.w << "x" << c.h << " on " << c.boundsW << "x" << c.boundsH;
    }
}
