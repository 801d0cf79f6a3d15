// The sun's shadow on real (software) GL pixels: its edges at the lowest quality's shadow map.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "GLScene.h"

using namespace Skerrow;
using Skerrow::Test::EdgeRow;
using Skerrow::Test::FitEdge;
using Skerrow::Test::GLScene;

namespace {
// The camera 20 m up looking straight down into a target of its own, the sun casting hard
// shadows into a map of the given size.
std::shared_ptr<RenderTexture> LookStraightDown(Camera& camera, Light& sun, int w, int h, float far,
                                                int mapSize) {
    auto target = std::make_shared<RenderTexture>(w, h, 24);
    camera.targetTexture = target;
    camera.farClipPlane = far;
    camera.transform().SetPosition({0, 20, 0});
    camera.transform().SetRotation(Quat::Euler(90, 0, 0));
    RenderPipeline::settings().mainLightShadowmapResolution = mapSize;
    sun.shadows = LightShadows::Hard;
    return target;
}
} // namespace

// A slanted board's shadow on open ground, seen from 20 m up as a boat's shadow is from the drone,
// with the 512-texel shadow map of the Low quality. The map used to cover the whole view out to
// the shadow distance, half a metre a texel, each read as one sharp step: the shadow's edge was a
// staircase (1.2 px off a straight line against 3.5 px of softness). Now the map covers only what
// the camera sees near the ground and is read with a few filtered taps (0.16 px against 2.6).
// And the ground out of the shadow is lit all over (no speckles of the ground shadowing itself).
TEST_F(GLScene, ShadowEdgesAreSoftAndStraightAtTheLowestMapSize) {
    constexpr int W = 320, H = 180;
    auto target = LookStraightDown(*camera, *sun, W, H, 1000, 512);
    sun->transform().SetRotation(Quat::Euler(50, 20, 0));
    auto& ground = Add(Primitives::Grid(200, 200, 8, 8), {0, 0, 0}, {0.8f, 0.8f, 0.8f, 1});
    ground.sharedMaterial()->SetFloat("_Specular", 0.0f); // an even, matte ground
    // Held 4 m up, so that from above only its shadow shows (its top is as lit as the ground).
    auto& board = Add(Primitives::Box({14, 0.3f, 3}), {0, 4, -4}, {0.8f, 0.8f, 0.8f, 1});
    board.transform().SetRotation(Quat::Euler(0, -28, 0));
    Frame();
    const auto px = target->ReadPixels();
    if (const char* dir = std::getenv("SKERROW_SAVE_PNG"))
        WriteRgbaPng(std::string(dir) + "/shadow_edge.png", W, H, px);
    auto luma = [&](int x, int y) {
        const auto p = At(px, x, y, W);
        return 0.3f * static_cast<float>(p.r) + 0.59f * static_cast<float>(p.g) +
               0.11f * static_cast<float>(p.b);
    };
    // Down each column from the top of the picture, where the ground goes from lit into the
    // shadow: a quarter, half and three quarters of the way, to a fraction of a pixel.
    std::vector<EdgeRow> edge;
    float contrast = 0;
    for (int x = 10; x < W - 10; ++x) {
        float lit = 0, dark = 1e9f;
        for (int y = 0; y < H; ++y) {
            lit = std::max(lit, luma(x, y));
            dark = std::min(dark, luma(x, y));
        }
        if (lit - dark < 30) continue; // no shadow in this column
        contrast = std::max(contrast, lit - dark);
        float at[3] = {-1, -1, -1};
        const float share[3] = {0.75f, 0.5f, 0.25f};
        for (int k = 0; k < 3; ++k) {
            const float level = dark + (lit - dark) * share[k];
            // Into the shadow, not across the board's one-pixel rim: still dark 4 pixels in.
            for (int y = H - 2; y >= 4 && at[k] < 0; --y)
                if (luma(x, y + 1) >= level && luma(x, y) < level && luma(x, y - 4) < level)
                    at[k] =
                        static_cast<float>(y + 1) - (luma(x, y + 1) - level) / (luma(x, y + 1) - luma(x, y));
        }
        if (at[0] >= 0 && at[1] >= 0 && at[2] >= 0)
            edge.push_back({static_cast<float>(x), at[0], at[1], at[2]});
    }
    ASSERT_GT(contrast, 40) << "a shadow shows";
    ASSERT_GE(edge.size(), 50u) << "the shadow's edge crosses the picture";
    // The long edge only, not the shadow's ends.
    edge = std::vector<EdgeRow>(edge.begin() + static_cast<long>(edge.size() / 6),
                                edge.end() - static_cast<long>(edge.size() / 6));
    const auto [slope, width, rms] = FitEdge(edge);
    std::printf("shadow edge: %zu columns, slope %.2f px/column, %.2f px wide, off the line by %.2f px rms\n",
                edge.size(), slope, width, rms);
    EXPECT_GT(std::abs(slope), 0.2) << "the edge is slanted, so a staircase would show";
    EXPECT_LT(rms / width, 0.15) << "the edge steps sideways by " << rms << " px but is only " << width
                                 << " px soft";
    // The ground well away from the board is lit evenly: no acne.
    int speckles = 0, open = 0;
    float openLit = 0;
    for (int x = 0; x < W; ++x)
        openLit = std::max(openLit, luma(x, H - 3));
    for (int y = H - 40; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            ++open;
            speckles += luma(x, y) < openLit - 6;
        }
    EXPECT_EQ(speckles, 0) << "of " << open << " pixels of open ground";
}

// The shadow map reaches far up-sun so that the hills behind the camera still cast; what stands
// there but is too low for its shadow to fall inside the shadowed range is no caster at all, and
// what is tall enough, or near, still is.
TEST_F(GLScene, ShadowCastersFarUpSunCountOnlyWhenTheirShadowComesInReach) {
    camera->targetTexture = std::make_shared<RenderTexture>(320, 180, 24);
    camera->farClipPlane = 1000;
    camera->transform().SetPosition({0, 20, 0});
    camera->transform().SetRotation(Quat::Euler(90, 0, 0));
    RenderPipeline::settings().shadowDistance = 40;
    RenderPipeline::settings().shadowReceiversBottom = 0; // shadows fall on the ground alone
    sun->transform().SetRotation(Quat::Euler(15, 30, 0)); // a low sun: long shadows, a long map
    const Vec3 light = sun->direction();
    const Vec3 upSun = Vec3(-light.x, 0, -light.z).Normalized();
    Add(Primitives::Grid(60, 60, 1, 1), {0, 0, 0}, {0.8f, 0.8f, 0.8f, 1}).shadowCastingMode =
        ShadowCastingMode::Off;
    struct Case {
        const char* what;
        Vec3 size, at;
        bool casts;
    } cases[] = {
        {"a rock 40 m up-sun", {2, 1, 2}, upSun * 40 + Vec3(0, 0.5f, 0), false},
        {"a tower 40 m up-sun", {2, 30, 2}, upSun * 40 + Vec3(0, 15, 0), true},
        {"a rock in view", {2, 1, 2}, upSun * 6 + Vec3(0, 0.5f, 0), true},
        // Light falls downwards: a wide slab wholly under the floor shades nothing above it.
        {"a wide slab under the floor", {50, 1, 50}, {0, -3, 0}, false},
        {"a wide slab in view", {50, 1, 50}, {0, 0.5f, 0}, true},
    };
    std::vector<MeshRenderer*> boxes;
    for (const Case& c : cases) {
        boxes.push_back(&Add(Primitives::Box(c.size), c.at, {0.8f, 0.8f, 0.8f, 1}));
        boxes.back()->gameObject().SetActive(false);
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        boxes[i]->gameObject().SetActive(true);
        Frame();
        EXPECT_EQ(renderer->lastFrame().shadowCasters, cases[i].casts ? 1 : 0) << cases[i].what;
        boxes[i]->gameObject().SetActive(false);
    }
}

// The island's ground and its plants are lit by Lambert alone (no gloss): they still take the
// sun's shadow and darken as the sun goes down, with their own shaders. Their own ground noise
// varies too, so each check compares the same pixels with and without the change.
TEST_F(GLScene, TheGroundAndItsPlantsTakeTheSunsShadowAndItsHeight) {
    constexpr int W = 160, H = 90;
    for (const char* shader : {"Skerrow/Terrain", "Skerrow/Vegetation"}) {
        SCOPED_TRACE(shader);
        TearDown();
        SetUp();
        auto target = LookStraightDown(*camera, *sun, W, H, 500, 1024);
        Add(Primitives::Grid(200, 200, 8, 8), {0, 3, 0}, {0.8f, 0.8f, 0.8f, 1}, 0, shader);
        // Held 4 m up: from above, its shadow shows beside it on the ground.
        auto& board = Add(Primitives::Box({6, 0.3f, 6}), {0, 7, 0}, {0.8f, 0.8f, 0.8f, 1});
        auto shot = [&](float sunPitch, bool withBoard) {
            board.gameObject().SetActive(withBoard);
            sun->transform().SetRotation(Quat::Euler(sunPitch, 30, 0));
            Frame();
            const auto px = target->ReadPixels();
            std::vector<float> luma;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const auto p = At(px, x, y, W);
                    luma.push_back(0.3f * static_cast<float>(p.r) + 0.59f * static_cast<float>(p.g) +
                                   0.11f * static_cast<float>(p.b));
                }
            return luma;
        };
        const auto open = shot(60, false), shaded = shot(60, true), lowSun = shot(20, false);
        float deepest = 0, meanHigh = 0, meanLow = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const size_t i = static_cast<size_t>(y * W + x);
                meanHigh += open[i] / (W * H);
                meanLow += lowSun[i] / (W * H);
                // Beside the board, not the board itself in the middle of the picture.
                if (std::abs(x - W / 2) >= 22 || std::abs(y - H / 2) >= 22)
                    deepest = std::max(deepest, open[i] - shaded[i]);
            }
        EXPECT_GT(deepest, 25) << "the board's shadow darkens the ground beside it";
        EXPECT_GT(meanHigh, meanLow + 10) << "a low sun lights the open ground less";
    }
}

// The plain depth pass culls as the caster's material does: a closed box whose material culls its
// back faces casts the same shadow as when both sides go into the map, and a sheet facing away
// from the sun still casts when its material draws both sides (as leaves and sails do).
TEST_F(GLScene, CastersCullInTheShadowMapAsTheirMaterialsDo) {
    constexpr int W = 160, H = 90;
    auto target = LookStraightDown(*camera, *sun, W, H, 1000, 1024);
    Add(Primitives::Grid(60, 60, 1, 1), {0, 0, 0}, {0.8f, 0.8f, 0.8f, 1}).shadowCastingMode =
        ShadowCastingMode::Off;
    auto lit = Shader::Find("Skerrow/Lit");
    auto twoSided = Skerrow::Test::TwoSided("Lit.glsl");
    ASSERT_TRUE(lit && twoSided);
    ASSERT_EQ(lit->passes()[0].cull, CullMode::Back);
    // Only the shadow shows: the casters are drawn into the map alone.
    int shots = 0;
    auto shadowed = [&](std::shared_ptr<Mesh> mesh, const Quat& turn, std::shared_ptr<Shader> shader) {
        auto& r = Add(std::move(mesh), {0, 4, 0}, {0.8f, 0.8f, 0.8f, 1});
        r.transform().SetRotation(turn);
        r.SetSharedMaterial(std::make_shared<Material>(std::move(shader)));
        r.shadowCastingMode = ShadowCastingMode::ShadowsOnly;
        Frame();
        r.gameObject().SetActive(false);
        const auto px = target->ReadPixels();
        if (const char* dir = std::getenv("SKERROW_SAVE_PNG"))
            WriteRgbaPng(std::string(dir) + "/caster_cull_" + std::to_string(++shots) + ".png", W, H, px);
        int brightest = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                brightest = std::max(brightest, At(px, x, y, W).g);
        int open = 0, dark = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                (At(px, x, y, W).g < brightest - 30 ? dark : open)++;
        EXPECT_GT(open, W * H / 2) << "the ground is lit round the shadow";
        return dark;
    };
    const Quat upsideDown = Quat::Euler(180, 0, 0);
    const int boxCulled = shadowed(Primitives::Box({4, 2, 3}), Quat::Euler(0, 25, 0), lit);
    const int boxBoth = shadowed(Primitives::Box({4, 2, 3}), Quat::Euler(0, 25, 0), twoSided);
    EXPECT_GT(boxCulled, 200);
    EXPECT_NEAR(boxCulled, boxBoth, 4) << "the box's shadow, culled against drawn both sides";
    const int sheet = shadowed(Primitives::Grid(4, 3, 1, 1), upsideDown, twoSided);
    EXPECT_GT(sheet, 150) << "a two-sided sheet facing away from the sun";
}
