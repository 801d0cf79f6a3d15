// Reflection probes on a real (software) GL context: what a capture holds, where, when it is made,
// and that the sea's cube-map reflection and lit surfaces read it.
#include <cstdlib>

#include "GLScene.h"
#include "platform/core/Layers.h"
#include "platform/render/ReflectionProbe.h"
#include "water/Water.h"

using namespace Skerrow;
using Skerrow::Test::GLScene;
using Skerrow::Test::Pixel;

namespace {

// How much channel `c` stands out of the other two, averaged over a rectangle.
double MeanExcess(const std::vector<uint8_t>& px, int x0, int y0, int x1, int y1, int w, int c = 0) {
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
            sum += px[i + c] - (px[i + (c + 1) % 3] + px[i + (c + 2) % 3]) * 0.5;
            ++n;
        }
    return sum / n;
}

bool IsRed(const Pixel& p) {
    return p.r > 90 && p.r > p.g + 50 && p.r > p.b + 50;
}

// A still, calm sea in cube-map reflection mode ahead of the camera.
void CubeMapSeaInView(Runtime& rt, Camera& camera, float amplitude) {
    rt.SetTimeScale(0);
    camera.transform().SetPosition({0, 3, -10});
    camera.transform().SetRotation(Quat::Euler(8, 0, 0));
    auto& sea = rt.CreateObject("Water");
    sea.SetActive(false);
    sea.SetLayer(Layers::NameToLayer("Water"));
    auto surface = WaterSystem::Data::WaterSurfaceData::Load("water/IslandSurfaceData.json");
    surface->_basicWaveSettings.amplitude = amplitude;
    auto settings = std::make_shared<WaterSystem::Data::WaterSettingsData>();
    settings->refType = WaterSystem::Data::ReflectionType::Cubemap;
    sea.AddComponent<WaterSystem::Water>(surface, settings);
    sea.SetActive(true);
}

} // namespace

TEST_F(GLScene, ProbeCapturesTheSceneIntoTheRightFacesOnlyWhenAsked) {
    auto& probe = runtime->CreateObject("Probe").AddComponent<ReflectionProbe>();
    probe.transform().SetPosition({0, 1, 0});
    probe.resolution = 32;
    // Red east and a little north of the probe: the +x face, left of its middle (GL's s axis
    // runs towards -z there). Green due north: the middle of the +z face.
    Add(Primitives::Box({3, 3, 3}), {10, 1, 5}, {0.95f, 0.05f, 0.05f, 1});
    Add(Primitives::Box({4, 4, 4}), {0, 1, 10}, {0.05f, 0.9f, 0.05f, 1});
    // West, hidden by a capture handler as the game hides its boats.
    MeshRenderer& boat = Add(Primitives::Box({4, 4, 4}), {-10, 1, 0}, {0.05f, 0.05f, 0.95f, 1});
    const int before =
        ReflectionProbe::beforeCapture.Add([&](ReflectionProbe&, Camera&) { boat.forceHidden = true; });
    const int after =
        ReflectionProbe::afterCapture.Add([&](ReflectionProbe&, Camera&) { boat.forceHidden = false; });

    Frame();
    EXPECT_EQ(probe.capturedCount(), 0) << "no capture without a request";
    EXPECT_FALSE(probe.texture());
    probe.RenderProbe();
    Frame();
    Frame();
    EXPECT_EQ(probe.capturedCount(), 1) << "one capture per request, not one per frame";
    ASSERT_TRUE(probe.texture());
    EXPECT_EQ(probe.texture()->dimension(), TextureDimension::Cube);
    EXPECT_FLOAT_EQ(ShaderGlobals::Values().GetVector("_GlossyEnvironmentParams").x, 1.0f);
    EXPECT_FLOAT_EQ(ShaderGlobals::Values().GetVector("_GlossyEnvironmentParams").y, 5.0f); // 32 .. 1
    EXPECT_FALSE(boat.forceHidden) << "shown again after the capture";

    const int n = 32;
    const auto east = probe.ReadFace(0), west = probe.ReadFace(1), north = probe.ReadFace(4);
    ASSERT_EQ(east.size(), static_cast<size_t>(n * n * 4));
    if (const char* dir = std::getenv("SKERROW_SAVE_PNG"))
        for (int f = 0; f < 6; ++f)
            WriteRgbaPng(std::string(dir) + "/probe_face" + std::to_string(f) + ".png", n, n,
                         probe.ReadFace(f));
    EXPECT_TRUE(IsRed(At(east, n / 4, n / 2, n)));
    EXPECT_FALSE(IsRed(At(east, 3 * n / 4, n / 2, n))) << "the face is not mirrored";
    const Pixel g = At(north, n / 2, n / 2, n);
    EXPECT_GT(g.g, g.r + 50);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const Pixel p = At(west, x, y, n);
            ASSERT_FALSE(p.b > 150 && p.r < 80 && p.g < 80) << "the hidden object stayed out of the capture";
        }
    ReflectionProbe::beforeCapture.Remove(before);
    ReflectionProbe::afterCapture.Remove(after);

    // Disabled, it no longer lights the scene.
    probe.SetEnabled(false);
    EXPECT_FLOAT_EQ(ShaderGlobals::Values().GetVector("_GlossyEnvironmentParams").x, 0.0f);
}

TEST_F(GLScene, SeaInCubeMapModeAndGlossySurfacesReflectWhatTheProbeSaw) {
    CubeMapSeaInView(*runtime, *camera, 0.2f);

    auto& probe = runtime->CreateObject("Probe").AddComponent<ReflectionProbe>();
    probe.transform().SetPosition({0, 2, 0});
    probe.resolution = 32;
    probe.cullingMask = ~Layers::GetMask({"Water"});
    // A wide red wall far ahead: only the probe sees it (the camera's own view of it is masked
    // out), so any red on the sea comes through the probe.
    MeshRenderer& wall = Add(Primitives::Box({300, 60, 4}), {0, 20, 90}, {0.95f, 0.05f, 0.05f, 1}, 9);
    camera->cullingMask = ~Layers::Bit(9);
    // A glossy sphere near the camera mirrors what is behind the camera: a green wall there.
    MeshRenderer& back = Add(Primitives::Box({300, 60, 4}), {0, 20, -70}, {0.05f, 0.95f, 0.05f, 1}, 9);
    MeshRenderer& ball = Add(Primitives::Sphere(1.0f), {2.5f, 2.2f, -4}, {0.3f, 0.3f, 0.3f, 1});
    ball.sharedMaterial()->SetFloat("_Glossiness", 0.95f);
    ball.sharedMaterial()->SetFloat("_Specular", 1.0f);

    wall.forceHidden = back.forceHidden = true;
    probe.RenderProbe();
    Frame();
    const auto plain = Pixels();
    wall.forceHidden = back.forceHidden = false;
    probe.RenderProbe();
    Frame();
    const auto red = Pixels();
    if (const char* dir = std::getenv("SKERROW_SAVE_PNG")) {
        WriteRgbaPng(std::string(dir) + "/probe_sea_plain.png", kW, kH, plain);
        WriteRgbaPng(std::string(dir) + "/probe_sea_red.png", kW, kH, red);
    }
    ASSERT_EQ(probe.capturedCount(), 2);
    // The sea fills the lower part of the view.
    const double seaBefore = MeanExcess(plain, 0, 0, kW, kH / 3, kW);
    const double seaAfter = MeanExcess(red, 0, 0, kW, kH / 3, kW);
    EXPECT_GT(seaAfter, seaBefore + 10) << seaBefore << " -> " << seaAfter;
    const Vec3 b = camera->WorldToScreenPoint({2.5f, 2.2f, -4});
    const int bx = static_cast<int>(b.x), by = static_cast<int>(b.y);
    const double ballBefore = MeanExcess(plain, bx - 3, by - 3, bx + 3, by + 3, kW, 1);
    const double ballAfter = MeanExcess(red, bx - 3, by - 3, bx + 3, by + 3, kW, 1);
    EXPECT_GT(ballAfter, ballBefore + 2) << ballBefore << " -> " << ballAfter;
}

TEST_F(GLScene, ProxySphereMirrorsANearbyObjectWhereItStandsNotWhereTheProbeSeesIt) {
    CubeMapSeaInView(*runtime, *camera, 0.1f);
    // A red block straight ahead of the camera; the probe stands well off to its side, so along
    // the camera's reflected rays it sees open sky.
    Add(Primitives::Box({8, 8, 8}), {0, 4, 40}, {0.95f, 0.05f, 0.05f, 1}, 9);
    camera->cullingMask = ~Layers::Bit(9);
    auto& probe = runtime->CreateObject("Probe").AddComponent<ReflectionProbe>();
    probe.transform().SetPosition({40, 2, 0});
    probe.resolution = 32;
    probe.cullingMask = ~Layers::GetMask({"Water"});
    std::vector<uint8_t> shot[2];
    for (int withProxy = 0; withProxy < 2; ++withProxy) {
        probe.proxySphere = withProxy ? Vec4(0, 4, 40, 5) : Vec4(0, 0, 0, 0);
        probe.RenderProbe();
        Frame();
        shot[withProxy] = Pixels();
    }
    if (const char* dir = std::getenv("SKERROW_SAVE_PNG")) {
        WriteRgbaPng(std::string(dir) + "/proxy_off.png", kW, kH, shot[0]);
        WriteRgbaPng(std::string(dir) + "/proxy_on.png", kW, kH, shot[1]);
    }
    // The block's mirror image on the sea, below the horizon in the middle of the view.
    const Vec3 m = camera->WorldToScreenPoint({0, -4, 40});
    const int x = static_cast<int>(m.x), y = static_cast<int>(m.y);
    const double off = MeanExcess(shot[0], x - 4, y - 3, x + 4, y + 1, kW);
    const double on = MeanExcess(shot[1], x - 4, y - 3, x + 4, y + 1, kW);
    EXPECT_GT(on, off + 10) << off << " -> " << on;
}
