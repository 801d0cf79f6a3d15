// The post-processing stack: profiles from JSON, the volumes' blend, and what it does to a frame.
#include <gtest/gtest.h>

#include "GLScene.h"
#include "platform/render/Overlay.h"
#include "platform/render/PostProcess.h"
#include "platform/scene/Resources.h"

using namespace Skerrow;
using Skerrow::Test::GLScene;
using Skerrow::Test::Pixel;

TEST(PostProfile, ReadsTheEffectsItSetsAndNamesWhatIsWrong) {
    std::string error;
    auto p = PostProfile::Parse(R"({"tonemapping": {"mode": "filmic", "exposure": 1.5},
                                     "vignette": {"intensity": 0.4, "color": [0.1, 0, 0]}})",
                                "p", &error);
    ASSERT_TRUE(p) << error;
    EXPECT_TRUE(p->tonemapping.active);
    EXPECT_EQ(p->tonemapping.mode, TonemapMode::Filmic);
    EXPECT_FLOAT_EQ(p->tonemapping.exposure, 1.5f);
    EXPECT_TRUE(p->vignette.active);
    EXPECT_FALSE(p->bloom.active);
    EXPECT_FALSE(p->colorGrading.active);

    const std::pair<const char*, const char*> bad[] = {
        {"{", "p: not JSON"},
        {"[]", "p: a profile is a JSON object"},
        {R"({"blom": {}})", "p: : unknown key 'blom'"},
        {R"({"bloom": {"intensity": -1}})", "p: /bloom/intensity: -1 is outside 0.0 to 10.0"},
        {R"({"tonemapping": {"mode": "reinhard"}})",
         "p: /tonemapping/mode: \"reinhard\" is not aces, filmic or none"},
        {R"({"colorGrading": {"gain": [1, 1]}})", "p: /colorGrading/gain: must be [r, g, b]"},
    };
    for (const auto& [text, why] : bad) {
        error.clear();
        EXPECT_FALSE(PostProfile::Parse(text, "p", &error)) << text;
        EXPECT_EQ(error.rfind(why, 0), 0u) << text << " -> " << error;
    }
    // The game's own profiles all read.
    for (const char* name : {"base", "low", "medium", "high"})
        EXPECT_TRUE(
            PostProfile::Load(Resources::ContentDir() / "post" / (std::string(name) + ".json"), &error))
            << error;
}

TEST_F(GLScene, VolumesBlendByPriorityAndWeight) {
    auto make = [](const char* json) { return PostProfile::Parse(json, "t", nullptr); };
    auto& a = runtime->CreateObject("a").AddComponent<Volume>();
    a.sharedProfile = make(R"({"tonemapping": {"exposure": 2.0}, "vignette": {"intensity": 0.4}})");
    auto& b = runtime->CreateObject("b").AddComponent<Volume>();
    b.priority = 1;
    b.weight = 0.5f;
    b.sharedProfile = make(R"({"tonemapping": {"exposure": 1.0}})");
    PostProfile r = PostProcessing::Evaluate();
    EXPECT_FLOAT_EQ(r.tonemapping.exposure, 1.5f); // halfway from a's 2.0 to b's 1.0
    EXPECT_FLOAT_EQ(r.vignette.intensity, 0.4f);   // b does not set it: a's stands
    b.sharedProfile = nullptr;                     // an empty volume gives nothing
    EXPECT_FLOAT_EQ(PostProcessing::Evaluate().tonemapping.exposure, 2.0f);
    a.gameObject().SetActive(false);
    EXPECT_FALSE(PostProcessing::Evaluate().anyActive());
}

TEST_F(GLScene, TheStackChangesRealPixelsAndStaysInRange) {
    Add(Primitives::Box({2, 2, 2}), {0, 1, 0}, {0.9f, 0.1f, 0.1f, 1});
    Frame();
    const auto plain = Pixels();
    auto& go = runtime->CreateObject("volume");
    auto& v = go.AddComponent<Volume>();
    auto load = [](const char* name) {
        std::string error;
        auto p = PostProfile::Load(Resources::ContentDir() / "post" / (std::string(name) + ".json"), &error);
        EXPECT_TRUE(p) << error;
        return p;
    };
    auto base = load("base");
    auto& q = go.AddComponent<Volume>();
    q.priority = 1;
    v.sharedProfile = base;
    q.sharedProfile = load("low");
    Frame();
    const auto low = Pixels();
    q.sharedProfile = load("high");
    Frame();
    const auto high = Pixels();
    auto differing = [](const std::vector<uint8_t>& x, const std::vector<uint8_t>& y) {
        int n = 0;
        for (size_t i = 0; i < x.size(); i += 4)
            if (std::abs(x[i] - y[i]) + std::abs(x[i + 1] - y[i + 1]) + std::abs(x[i + 2] - y[i + 2]) > 6)
                ++n;
        return n;
    };
    const int all = kW * kH;
    EXPECT_GT(differing(plain, low), all / 4);
    EXPECT_GT(differing(low, high), all / 10);
    // High darkens the corners (its vignette), and no channel goes out of range or to NaN black.
    const Pixel centre = At(high, kW / 2, kH / 2), corner = At(high, 1, kH - 2),
                plainCorner = At(plain, 1, kH - 2);
    EXPECT_LT(corner.r + corner.g + corner.b, plainCorner.r + plainCorner.g + plainCorner.b);
    EXPECT_GT(centre.r, centre.g); // the red box is still red
    for (size_t i = 3; i < high.size(); i += 4)
        ASSERT_EQ(high[i], 255);
    // Off for the run: the plain frame again.
    PostProcessing::enabled = false;
    Frame();
    EXPECT_LE(differing(plain, Pixels()), all / 100);
    PostProcessing::enabled = true;
}

// The screen's clear is left out when a composite covers all of it; wherever no camera draws it must
// still come out black, not keep an earlier frame's picture (with and without post-processing, the
// composite and the plain copy to the screen, and with no camera at all).
TEST_F(GLScene, WhatNoCameraCoversIsClearedEveryFrame) {
    Add(Primitives::Box({6, 6, 6}), {0, 1, 0}, {0.9f, 0.8f, 0.7f, 1});
    auto& go = runtime->CreateObject("volume");
    auto& v = go.AddComponent<Volume>();
    std::string error;
    v.sharedProfile = PostProfile::Load(Resources::ContentDir() / "post" / "base.json", &error);
    ASSERT_TRUE(v.sharedProfile) << error;
    auto lit = [](const Pixel& p) { return p.r + p.g + p.b > 30; };
    for (const bool post : {true, false}) {
        SCOPED_TRACE(post ? "post-processing" : "plain");
        PostProcessing::enabled = post;
        camera->rect = {0, 0, 1, 1};
        Frame();
        ASSERT_TRUE(lit(At(Pixels(), kW * 3 / 4, kH / 2))) << "the whole screen shows the scene first";
        camera->rect = {0, 0, 0.5f, 1};
        Frame();
        const auto half = Pixels();
        EXPECT_TRUE(lit(At(half, kW / 4, kH / 2)));
        for (const int x : {kW / 2 + 2, kW * 3 / 4, kW - 2}) {
            const Pixel p = At(half, x, kH / 2);
            EXPECT_EQ(p.r + p.g + p.b, 0) << "at x " << x;
        }
    }
    camera->rect = {0, 0, 1, 1};
    camera->SetEnabled(false);
    Frame();
    const Pixel p = At(Pixels(), kW / 2, kH / 2);
    EXPECT_EQ(p.r + p.g + p.b, 0) << "no camera: a black screen";
    PostProcessing::enabled = true;
}

// The glow spreads round what is brighter than white, fading with distance and the same on either
// side of it: each of the wider levels lands where its part of the frame is.
TEST_F(GLScene, BloomSpreadsEvenlyRoundABrightSpot) {
    RenderPipeline::settings().supportsHDR = true;
    sun->intensity = 12.0f;
    camera->backgroundColor = {0, 0, 0, 1};
    camera->clearFlags = CameraClearFlags::SolidColor;
    Add(Primitives::Box({0.6f, 0.6f, 0.6f}), {0, 1, 0}, {1, 1, 1, 1});
    auto& v = runtime->CreateObject("volume").AddComponent<Volume>();
    std::string error;
    v.sharedProfile = PostProfile::Parse(
        R"({"bloom": {"intensity": 1.0, "threshold": 1.0, "iterations": 4}})", "glow", &error);
    ASSERT_TRUE(v.sharedProfile) << error;
    Frame();
    const auto glow = Pixels();
    PostProcessing::enabled = false;
    Frame();
    const auto plain = Pixels();
    PostProcessing::enabled = true;
    auto sum = [](const Pixel& p) { return p.r + p.g + p.b; };
    int cx = 0, cy = 0, best = -1; // the spot's centre in the plain frame
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (sum(At(plain, x, y)) > best) {
                best = sum(At(plain, x, y));
                cx = x;
                cy = y;
            }
    ASSERT_GT(best, 360) << "the box is lit to white";
    int edge = cx;
    while (edge + 1 < kW && sum(At(plain, edge + 1, cy)) >= best - 10)
        ++edge;
    cx = (cx + edge) / 2;
    auto added = [&](int x) { return sum(At(glow, x, cy)) - sum(At(plain, x, cy)); };
    int last = 1 << 30;
    for (const int d : {8, 14, 22}) {
        SCOPED_TRACE(d);
        ASSERT_TRUE(cx - d >= 0 && cx + d < kW);
        const int left = added(cx - d), right = added(cx + d);
        EXPECT_GT(left, 6);
        EXPECT_GT(right, 6);
        EXPECT_LE(std::abs(left - right), std::max(left, right) / 3 + 6)
            << left << " left, " << right << " right";
        EXPECT_LT(std::max(left, right), last + 6) << "fades outwards";
        last = std::max(left, right);
    }
}

// With a presenter the renderer shows each post-processed scene during the next frame: the picture
// presented must be the one a frame of its own gives, a frame late, with the overlays over it; a
// frame that cannot be pipelined (post-processing off) is presented whole at its end.
TEST_F(GLScene, PipelinedFramesPresentTheLastSceneWithTheOverlays) {
    auto& box = Add(Primitives::Box({3, 3, 3}), {0, 1, 0}, {0.9f, 0.1f, 0.1f, 1});
    auto& v = runtime->CreateObject("volume").AddComponent<Volume>();
    std::string error;
    v.sharedProfile = PostProfile::Load(Resources::ContentDir() / "post" / "base.json", &error);
    ASSERT_TRUE(v.sharedProfile) << error;
    struct Corner : OverlayPainter { // a white square in the top-left corner
        void PaintOverlay(OverlayFrame& f) override {
            const OverlayVertex q[4] = {
                {0, 0, 0, 0, ~0u}, {8, 0, 0, 0, ~0u}, {8, 8, 0, 0, ~0u}, {0, 8, 0, 0, ~0u}};
            const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
            const OverlayCommand c{
                nullptr, 0, 0, static_cast<float>(f.width()), static_cast<float>(f.height()), 0, 6, 0};
            f.Draw(q, idx, {&c, 1});
        }
    } corner;
    Overlay::Add(&corner);
    const ColorRGBA red{0.9f, 0.1f, 0.1f, 1}, green{0.1f, 0.9f, 0.1f, 1};
    auto paint = [&](const ColorRGBA& c) { box.sharedMaterial()->SetColor("_Color", c); };
    paint(red);
    Frame();
    const auto wholeRed = Pixels();
    paint(green);
    Frame();
    const auto wholeGreen = Pixels();
    ASSERT_NE(wholeRed, wholeGreen);
    ASSERT_EQ(At(wholeRed, 2, kH - 3).g, 255) << "the overlay's square";

    std::vector<std::vector<uint8_t>> shown;
    renderer->SetPresenter([&] { shown.push_back(Pixels()); });
    paint(red);
    Frame();
    EXPECT_TRUE(shown.empty()) << "the first pipelined frame has nothing to show yet";
    paint(green);
    Frame();
    paint(green);
    Frame();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], wholeRed);
    EXPECT_EQ(shown[1], wholeGreen);

    PostProcessing::enabled = false;
    paint(red);
    Frame();
    ASSERT_EQ(shown.size(), 3u) << "presented at its end";
    const auto plainRed = shown.back();
    EXPECT_EQ(At(plainRed, 2, kH - 3).g, 255);
    renderer->SetPresenter(nullptr);
    Frame();
    EXPECT_EQ(Pixels(), plainRed);
    PostProcessing::enabled = true;
    Overlay::Remove(&corner);
}
