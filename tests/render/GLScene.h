#pragma once
// A small offscreen GL world for render tests: a device, a runtime with the render system, a
// camera and a sun. Frames are tiny (the CI machine has two cores and runs these under ASan).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Runtime.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Primitives.h"
#include "platform/render/Render.h"
#include "platform/render/RenderPass.h"
#include "platform/render/RenderSystem.h"

namespace Skerrow::Test {

struct Pixel {
    int r, g, b, a;
};

class GLScene : public ::testing::Test {
protected:
    static constexpr int kW = 96, kH = 64;

    void SetUp() override {
        DeviceConfig c;
        c.offscreen = true;
        c.width = kW;
        c.height = kH;
        c.debug = true;
        device = GraphicsDevice::Create(c);
        runtime = std::make_unique<Runtime>();
        renderer = &runtime->System<RenderSystem>();
        ShaderGlobals::Reset();
        RenderSettings::Reset();
        RenderPipeline::settings() = PipelineSettings{};
        auto& camGo = runtime->CreateObject("Main Camera");
        camGo.SetTag("MainCamera");
        camera = &camGo.AddComponent<Camera>();
        camGo.transform().SetPosition({0, 1, -5});
        auto& sunGo = runtime->CreateObject("Sun");
        sun = &sunGo.AddComponent<Light>();
        sunGo.transform().SetRotation(Quat::Euler(50, 30, 0));
    }
    void TearDown() override {
        runtime->Quit();
        runtime.reset();
        RenderSettings::Reset();
        device.reset();
    }

    /// A lit object of `color` with mesh `m` at `pos`.
    MeshRenderer& Add(std::shared_ptr<Mesh> m, const Vec3& pos, const ColorRGBA& color, int layer = 0,
                      const char* shader = "Skerrow/Lit") {
        auto& go = runtime->CreateObject("obj");
        go.SetLayer(layer);
        go.transform().SetPosition(pos);
        auto& r = go.AddComponent<MeshRenderer>();
        r.mesh = std::move(m);
        auto mat = std::make_shared<Material>(Shader::Find(shader));
        mat->SetColor("_Color", color);
        r.SetSharedMaterial(mat);
        return r;
    }

    void Frame() { runtime->Frame(1.0f / 60.0f); }
    std::vector<uint8_t> Pixels() const { return device->ReadPixels(); }
    /// x from the left, y from the bottom.
    static Pixel At(const std::vector<uint8_t>& px, int x, int y, int w = kW) {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
        return {px[i], px[i + 1], px[i + 2], px[i + 3]};
    }

    std::unique_ptr<GraphicsDevice> device;
    std::unique_ptr<Runtime> runtime;
    RenderSystem* renderer = nullptr;
    Camera* camera = nullptr;
    Light* sun = nullptr;
};

/// A copy of a content shader (file name under content/shaders) whose Forward pass draws both
/// sides of every triangle; null when the file has no such pass.
inline std::shared_ptr<Shader> TwoSided(const std::string& file) {
    std::ifstream in(Shader::Directory() + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    const std::string pass = "//! pass Forward\n";
    const size_t at = s.find(pass);
    if (at == std::string::npos) return nullptr;
    s.insert(at + pass.size(), "//! cull off\n");
    return Shader::FromSource(s, file);
}

/// One row (or column) across a soft edge: where it is, and where the brightness crosses 25, 50
/// and 75 % of the way from one side to the other.
struct EdgeRow {
    float y, x25, x50, x75;
};

/// A straight line fitted to an edge's 50 % crossings: how steep it is, how soft the edge is (the
/// mean 25-75 % distance) and how far the crossings stray from the line. A staircase of magnified
/// texels strays by about its step; a filtered edge only by a fraction of its softness.
struct EdgeFit {
    double slope = 0, width = 0, rms = 0;
};

inline EdgeFit FitEdge(const std::vector<EdgeRow>& edge) {
    double sy = 0, sx = 0, syy = 0, sxy = 0, width = 0;
    const double n = static_cast<double>(edge.size());
    for (const EdgeRow& r : edge) {
        sy += r.y;
        sx += r.x50;
        syy += r.y * r.y;
        sxy += r.x50 * r.y;
        width += std::abs(r.x75 - r.x25);
    }
    EdgeFit fit;
    fit.width = width / n;
    fit.slope = (n * sxy - sy * sx) / (n * syy - sy * sy);
    const double offset = (sx - fit.slope * sy) / n;
    double sq = 0;
    for (const EdgeRow& r : edge) {
        const double d = r.x50 - (fit.slope * r.y + offset);
        sq += d * d;
    }
    fit.rms = std::sqrt(sq / n);
    return fit;
}

} // namespace Skerrow::Test
