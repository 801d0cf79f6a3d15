// The read-outs on a real (offscreen, software GL) frame: live figures from the renderer's
// timestamps, and panels whose text is only rewritten as often as a reader can follow.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "diagnostics/PerformanceOverlay.h"
#include "platform/core/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderTimings.h"
#include "platform/ui/Ui.h"

namespace Skerrow {
namespace {

class Readouts : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceConfig c;
        c.offscreen = true;
        c.width = 320;
        c.height = 180;
        device = GraphicsDevice::Create(c);
        rt = std::make_unique<Runtime>();
        rt->System<RenderSystem>();
        rt->System<UiSystem>();
        auto& cam = rt->CreateObject("Main Camera").AddComponent<Camera>();
        cam.clearFlags = CameraClearFlags::SolidColor;
        overlay = &rt->CreateObject("readouts").AddComponent<Diagnostics::PerformanceOverlay>();
    }
    void TearDown() override {
        rt->Quit();
        rt.reset();
        device.reset();
    }
    void Frame(float dt) {
        rt->Frame(dt);
        device->Finish();
    }
    Label& Text(const char* panel, const char* label) {
        GameObject* canvas = rt->Find("[Performance Overlay]");
        EXPECT_NE(canvas, nullptr);
        Transform* p = canvas->transform().Find(panel);
        EXPECT_NE(p, nullptr) << panel;
        Transform* l = p->Find(label);
        EXPECT_NE(l, nullptr) << label;
        return *l->gameObject().GetComponent<Label>();
    }

    std::unique_ptr<GraphicsDevice> device;
    std::unique_ptr<Runtime> rt;
    Diagnostics::PerformanceOverlay* overlay = nullptr;
};

TEST_F(Readouts, ShowLiveFiguresAndRewriteTheFrameTimePanelAFewTimesASecond) {
    if (!RenderTimings::supported()) GTEST_SKIP() << "no timestamp queries on this device";
    Frame(1 / 64.0f);
    overlay->SetVisible(true);
    Frame(1 / 64.0f);
    Label& stats = Text("Stats", "Frame");
    EXPECT_EQ(stats.text().rfind("Total time:", 0), 0u) << "written as soon as it shows: " << stats.text();
    // Two seconds of ever slower frames: the mean moves every frame, the panel follows it four
    // times a second.
    std::set<std::string> seen{stats.text()};
    int writes = 0;
    for (int i = 0; i < 128; ++i) {
        const std::string before = stats.text();
        Frame(1 / 64.0f + static_cast<float>(i) * 1e-5f);
        if (stats.text() != before) ++writes;
        seen.insert(stats.text());
    }
    EXPECT_GE(writes, 7);
    EXPECT_LE(writes, 9);
    EXPECT_EQ(seen.size(), static_cast<size_t>(writes) + 1) << "each write carries new figures";
    EXPECT_NE(stats.text().find("Total Memory:"), std::string::npos);
    EXPECT_NE(Text("Stats", "FPS").text().find(" FPS"), std::string::npos);
    EXPECT_EQ(Text("Profiler", "Title").text(), "(SRP batcher ON)");
    EXPECT_EQ(Text("Profiler", "Stats").text().rfind("Rendering Loop Main Thread:", 0), 0u);
    // The device timed some of those frames and the timings came back without a wait.
    const MarkerTiming frame = RenderTimings::Last("RenderLoop.Frame");
    EXPECT_EQ(frame.count, 1);
    EXPECT_GT(frame.milliseconds, 0.0);
    EXPECT_GE(RenderTimings::Last("RenderLoop.ScheduleDraw").count, 1);

    // Hidden, nothing is timed; shown again, the figures are live again.
    overlay->SetVisible(false);
    EXPECT_FALSE(RenderTimings::enabled());
    Frame(0.5f);
    overlay->SetVisible(true);
    EXPECT_TRUE(RenderTimings::enabled());
    const std::string before = stats.text();
    Frame(0.1f);
    EXPECT_NE(stats.text(), before);
}

} // namespace
} // namespace Skerrow
