// What Water and the planar reflection do before each camera, without a graphics device: the
// camera values, the sea meshes around the look point, and which cameras get a reflection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/LODGroup.h"
#include "platform/render/Render.h"
#include "water/GerstnerWavesJobs.h"
#include "water/PlanarReflections.h"
#include "water/Water.h"
#include "water/WaterContent.h"

using namespace Skerrow;
using WaterSystem::PlanarReflections;
using WaterSystem::Water;

// The look point is cut to whole steps of 6.25 toward zero: 12.4 / 6.25 = 1.98 gives one step, and
// -12.4 gives minus one. Its height is ignored; y comes from the water object.
TEST(WaterDrawing, SeaMovesInStepsTowardZero) {
    const Vec3 water{0, 0.5f, 0};
    const Vec3 at124 = Water::SeaPosition(water, {12.4f, 3, 0});
    EXPECT_FLOAT_EQ(at124.x, 6.25f);
    EXPECT_FLOAT_EQ(at124.y, 0.25f); // 0.25 below the water object
    const Vec3 atMinus = Water::SeaPosition(water, {-12.4f, 3, -0.1f});
    EXPECT_FLOAT_EQ(atMinus.x, -6.25f);
    EXPECT_FLOAT_EQ(atMinus.z, 0.0f);
    // Only the look point is stepped. The water's own x is added afterwards, 100 + 6.25, so it
    // need not be a multiple of the step.
    EXPECT_FLOAT_EQ(Water::SeaPosition({100, 0, 0}, {6.25f, 0, 0}).x, 106.25f);
}

TEST(WaterDrawing, BeforeEachCameraTheSeaMeshesAreQueuedForThatCamera) {
    Log::SetQuiet(true);
    {
        Runtime rt;
        auto resources = std::make_shared<WaterSystem::WaterResources>();
        resources->defaultSeaMaterial = std::make_shared<Material>();
        resources->defaultWaterMeshes = {Primitives::Grid(10, 10, 1, 1), Primitives::Grid(20, 20, 1, 1)};
        GameObject& go = rt.CreateObject("Water");
        go.SetLayer(4);
        go.transform().SetPosition({0, 0.5f, 0});
        go.transform().SetLocalScale({2, 1, 2});
        auto& water =
            go.AddComponent<Water>(std::make_shared<WaterSystem::Data::WaterSurfaceData>(),
                                   std::make_shared<WaterSystem::Data::WaterSettingsData>(), resources);
        auto& cam = rt.CreateObject("cam").AddComponent<Camera>();
        cam.transform().SetPosition({12.4f, 5, -10}); // looks along +z: the look point is (12.4, 5, 0)
        // A roll about z leaves the forward direction alone, so the look point does not move, but
        // it gives _CameraRoll a value to show.
        cam.transform().SetRotation(Quat::Euler(0, 0, 15));

        RenderContext ctx;
        water.BeginCameraRendering(ctx, cam);
        const auto& draws = Graphics::queuedDraws();
        // One draw for each of the two meshes in the resources.
        ASSERT_EQ(draws.size(), 2u);
        for (const auto& d : draws) {
            EXPECT_EQ(d.camera, &cam);
            EXPECT_EQ(d.layer, 4);
            EXPECT_EQ(d.material, resources->defaultSeaMaterial);
            EXPECT_EQ(d.castShadows, ShadowCastingMode::Off);
            EXPECT_TRUE(d.receiveShadows);
            const Vec3 p = d.matrix.GetPosition();
            EXPECT_FLOAT_EQ(p.x, 6.25f);
            EXPECT_FLOAT_EQ(p.y, 0.25f);
            EXPECT_FLOAT_EQ(p.z, 0.0f);
            // A direction is not affected by the translation, so this reads the scale alone.
            EXPECT_FLOAT_EQ(d.matrix.MultiplyVector({1, 0, 0}).x, 2.0f); // the water's scale
        }
        EXPECT_NEAR(ShaderGlobals::Values().GetFloat("_CameraRoll"), 15.0f, 1e-3f);
        const Mat4 inv = ShaderGlobals::Values().GetMatrix("_InvViewProjection");
        // The inverse matrix takes a clip space point back to the world in homogeneous form, so
        // the result has to be divided by w. The camera looks straight along z, which keeps x at
        // 12.4.
        const Vec4 back = inv * Vec4(0, 0, 0.5f, 1);
        const Vec3 world = back.xyz() / back.w; // the middle of the view, ahead of the camera
        EXPECT_NEAR(world.x, 12.4f, 1e-2f);
        EXPECT_GT(world.z, -10.0f);

        cam.cameraType = CameraType::Preview;
        // Without this the two draws of the game camera would still be queued and the check for an
        // empty queue would fail.
        rt.Frame(1.0f / 60); // a new frame drops the queue
        water.BeginCameraRendering(ctx, cam);
        EXPECT_TRUE(Graphics::queuedDraws().empty()) << "previews get no sea";
    }
}

TEST(WaterDrawing, PreviewAndReflectionCamerasNeverTriggerAReflection) {
    Runtime rt;
    auto& pr = rt.CreateObject("Water").AddComponent<PlanarReflections>();
    auto& cam = rt.CreateObject("cam").AddComponent<Camera>();
    RenderContext ctx;
    for (CameraType t : {CameraType::Preview, CameraType::Reflection}) {
        cam.cameraType = t;
        // For these camera types the call returns before a mirror camera or a texture exists.
        pr.ExecutePlanarReflections(ctx, cam);
        EXPECT_EQ(PlanarReflections::reflectionCamera(), nullptr);
        EXPECT_EQ(pr.reflectionTexture(), nullptr);
    }
    int raised = 0;
    // The overrides hold only while the mirror renders and are undone when the call returns, so
    // they have to be checked from inside this event.
    const auto token = PlanarReflections::BeginPlanarReflections.Add([&](RenderContext&, Camera& mirror) {
        ++raised;
        EXPECT_EQ(&mirror, PlanarReflections::reflectionCamera());
        EXPECT_TRUE(Graphics::invertCulling) << "the mirror flips the winding";
        EXPECT_FALSE(RenderSettings::fog);
    });
    // Fog starts on, so the handler finding it off shows the override, and finding it on
    // afterwards shows the restore.
    RenderSettings::fog = true;
    cam.cameraType = CameraType::Game;
    pr.ExecutePlanarReflections(ctx, cam);
    // The event is static and the handler refers to a local variable, so it must be removed before
    // the test ends. The second reflection below is then not counted either.
    PlanarReflections::BeginPlanarReflections.Remove(token);
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(Graphics::invertCulling);
    EXPECT_TRUE(RenderSettings::fog);
    ASSERT_NE(pr.reflectionTexture(), nullptr);
    EXPECT_EQ(ShaderGlobals::Values().GetTexture("_PlanarReflectionTexture"), pr.reflectionTexture());
    EXPECT_EQ(PlanarReflections::reflectionCamera()->targetTexture, pr.reflectionTexture());
    // The texture keeps the size of its first camera.
    const int w = pr.reflectionTexture()->width();
    // Half the former screen size; a texture made anew for it would be narrower than w.
    Screen::SetSize(640, 360);
    pr.ExecutePlanarReflections(ctx, cam);
    EXPECT_EQ(pr.reflectionTexture()->width(), w);
    Screen::SetSize(1280, 720);
    // The mirror camera is reached through a static accessor, so it is released here before the
    // next test looks for one.
    pr.Cleanup();
    RenderSettings::Reset();
}

// The mirror renders inside its camera's turn with coarser level-of-detail settings: the groups
// choose for it (a boat beside the camera shows its far hull there) and again for the camera.
TEST(WaterDrawing, TheMirrorShowsItsOwnLevelOfDetailAndTheCameraKeepsItsOwn) {
    Runtime rt;
    auto& pr = rt.CreateObject("Water").AddComponent<PlanarReflections>();
    auto& cam = rt.CreateObject("cam").AddComponent<Camera>();
    GameObject& boat = rt.CreateObject("Boat");
    boat.transform().SetPosition({0, 0, 10});
    // Makes a child of the boat with a renderer of its own. Both levels use the same box, so the
    // test tells them apart only by their forceHidden flags.
    auto level = [&](const char* name) -> MeshRenderer& {
        GameObject& go = rt.CreateObject(name);
        go.transform().SetParent(&boat.transform(), false);
        auto& r = go.AddComponent<MeshRenderer>();
        r.mesh = Primitives::Box({4, 2, 6});
        return r;
    };
    MeshRenderer &detailed = level("Detailed"), &far = level("Far");
    // The detailed hull is shown down to a relative size of 0.08. The far hull's limit of 0 makes
    // it take over for everything smaller.
    boat.AddComponent<LODGroup>().SetLODs({{0.08f, {&detailed}}, {0.0f, {&far}}});
    RenderContext ctx;
    // Raised by hand so that the group chooses for the real camera first; the mirror then has a
    // choice to change.
    RenderPipeline::beginCameraRendering.Raise(ctx, cam);
    ASSERT_FALSE(detailed.forceHidden);
    ASSERT_TRUE(far.forceHidden);
    // Starts false, so the test also fails if the mirror's event is never raised.
    bool farInMirror = false;
    // The flags are read during the mirror's turn because the groups choose again for the camera
    // before the call returns.
    const auto token = PlanarReflections::BeginPlanarReflections.Add(
        [&](RenderContext&, Camera&) { farInMirror = !far.forceHidden && detailed.forceHidden; });
    pr.ExecutePlanarReflections(ctx, cam);
    PlanarReflections::BeginPlanarReflections.Remove(token);
    EXPECT_TRUE(farInMirror);
    EXPECT_FALSE(detailed.forceHidden);
    EXPECT_TRUE(far.forceHidden);
    pr.Cleanup();
    RenderSettings::Reset();
    QualitySettings::Reset();
}

TEST(WaterDrawing, DepthCaptureOneSecondAfterInitAndFragmentWaveNormals) {
    Log::SetQuiet(true);
    {
        Runtime rt;
        GameObject& go = rt.CreateObject("Water");
        auto& renderer = go.AddComponent<MeshRenderer>();
        // FragWaveNormals switches a keyword on this shared material, so the renderer needs one.
        renderer.SetSharedMaterial(std::make_shared<Material>());
        auto& water = go.AddComponent<Water>(std::make_shared<WaterSystem::Data::WaterSurfaceData>(),
                                             std::make_shared<WaterSystem::Data::WaterSettingsData>(),
                                             std::make_shared<WaterSystem::WaterResources>());
        for (int i = 0; i < 50; ++i)
            rt.Frame(1.0f / 60); // 0.83 s
        EXPECT_EQ(water.depthTexture(), nullptr);
        // Together 70 frames, about 1.17 s, which passes the one second delay; the first 50 stop
        // short of it.
        for (int i = 0; i < 20; ++i)
            rt.Frame(1.0f / 60);
        ASSERT_NE(water.depthTexture(), nullptr) << "captured one second after Init";
        EXPECT_EQ(ShaderGlobals::Values().GetTexture("_WaterDepthMap"), water.depthTexture());
        // Only bit 10 is set, so the depth camera draws objects of layer 10 and nothing else.
        EXPECT_EQ(water.depthCamera()->cullingMask, 1u << 10);
        EXPECT_TRUE(water.depthCamera()->orthographic);
        EXPECT_FLOAT_EQ(water.depthCamera()->farClipPlane, 44.0f);

        water.FragWaveNormals(true);
        EXPECT_TRUE(renderer.sharedMaterial()->IsKeywordEnabled("GERSTNER_WAVES"));
        // Called while the keyword is on, so that the check shows it being removed and not merely
        // absent.
        water.FragWaveNormals(false);
        EXPECT_FALSE(renderer.sharedMaterial()->IsKeywordEnabled("GERSTNER_WAVES"));

        // Deactivating the object is enough to run the cleanup, and both pointers are null at
        // once, with no further frame.
        go.SetActive(false); // Cleanup: the capture's camera and texture go
        EXPECT_EQ(water.depthTexture(), nullptr);
        EXPECT_EQ(water.depthCamera(), nullptr);
    }
}

// The sea's tiles leave no gap out to 1.6 km: every point of a lattice over the whole square lies
// on some tile's triangle, and the fine rings stay fine near the centre.
TEST(WaterDrawing, SeaTilesCoverTheSquareWithoutGaps) {
    const auto tiles = WaterSystem::WaterContent::SeaMeshes();
    ASSERT_GT(tiles.size(), 3u);
    // Triangles' xz extents, binned into 40 m cells of the square for the lookup.
    constexpr float kHalf = 1600, kBin = 40;
    // 3200 / 40 = 80 cells a side, 6400 in all, stored row by row with z choosing the row.
    constexpr int kBins = static_cast<int>(2 * kHalf / kBin);
    struct Tri {
        Vec3 a, b, c;
    };
    std::vector<std::vector<Tri>> bins(kBins * kBins);
    // Clamped because the far edge, 1600, would give cell 80, one past the last.
    auto binOf = [&](float v) { return std::clamp(static_cast<int>((v + kHalf) / kBin), 0, kBins - 1); };
    // Starts huge so that the check on it fails if no triangle reaches the centre.
    float nearestEdge = 1e9f;
    for (const auto& m : tiles) {
        const auto& v = m->vertices();
        const auto& idx = m->GetIndices(0);
        for (size_t i = 0; i + 2 < idx.size(); i += 3) {
            const Tri t{v[idx[i]], v[idx[i + 1]], v[idx[i + 2]]};
            const float x0 = std::min({t.a.x, t.b.x, t.c.x}), x1 = std::max({t.a.x, t.b.x, t.c.x});
            const float z0 = std::min({t.a.z, t.b.z, t.c.z}), z1 = std::max({t.a.z, t.b.z, t.c.z});
            // Takes the x width of triangles whose bounding box contains the origin and keeps the
            // smallest.
            if (x0 <= 0 && x1 >= 0 && z0 <= 0 && z1 >= 0) nearestEdge = std::min(nearestEdge, x1 - x0);
            // A triangle goes into each cell its bounding box touches, so a lookup needs only the
            // one cell that holds the point.
            for (int bz = binOf(z0); bz <= binOf(z1); ++bz)
                for (int bx = binOf(x0); bx <= binOf(x1); ++bx)
                    bins[static_cast<size_t>(bz * kBins + bx)].push_back(t);
        }
    }
    EXPECT_LE(nearestEdge, 1.6f); // 1.5 m cells where the camera looks
    auto covered = [&](float x, float z) {
        // A cross product whose sign tells on which side of the edge from p to q the point lies:
        // for an edge from (0, 0) to (1, 0), the point (0, 1) gives 1 and (0, -1) gives -1.
        auto side = [](float px, float pz, const Vec3& p, const Vec3& q) {
            return (q.x - p.x) * (pz - p.z) - (q.z - p.z) * (px - p.x);
        };
        for (const Tri& t : bins[static_cast<size_t>(binOf(z) * kBins + binOf(x))]) {
            const float s1 = side(x, z, t.a, t.b), s2 = side(x, z, t.b, t.c), s3 = side(x, z, t.c, t.a);
            // A point is inside when the three signs agree. Both signs are accepted, so the
            // winding of the tile does not matter, and the small tolerance keeps points on a
            // shared edge from counting as holes.
            if ((s1 >= -1e-3f && s2 >= -1e-3f && s3 >= -1e-3f) || (s1 <= 1e-3f && s2 <= 1e-3f && s3 <= 1e-3f))
                return true;
        }
        return false;
    };
    int holes = 0;
    // A step of 3.7 is no multiple of the 1.5 m cells, so the samples fall at changing places
    // within them. That makes about 865 samples a side, roughly 750,000 points.
    for (float z = -1597; z < kHalf; z += 3.7f)
        for (float x = -1597; x < kHalf; x += 3.7f)
            if (!covered(x, z)) ++holes;
    EXPECT_EQ(holes, 0);
}
