// The small device components: frame-rate lock, level-of-detail widget and tweaker, keep-alive.
#include <cstddef>
#include <gtest/gtest.h>

#include "app/PlatformOptions.h"
#include "platform/core/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/RenderSettings.h"
#include "platform/ui/Ui.h"

using namespace Skerrow;
using namespace Skerrow::App;

// The fixed step changes in both runs, but the frame-rate cap gives way to the flag: a limit of
// 300 becomes 30 unless allowUmlimitedFPS is set.
TEST(PlatformOptions, FramerateLockSetsTheStepAndCapsUnlessUnlimited) {
    for (const bool unlimited : {false, true}) {
        Runtime rt;
        // 300 differs from the 30 the component sets, so the unlimited run can tell a limit left
        // alone from one that was overwritten.
        rt.SetTargetFrameRate(300);
        auto& lock = rt.CreateObject("lock").AddComponent<PlatformFramerateLock>();
        lock.allowUmlimitedFPS = unlimited;
        rt.Frame(1.0f / 60.0f);
        EXPECT_FLOAT_EQ(rt.fixedDeltaTime(), 0.033f);
        EXPECT_EQ(rt.targetFrameRate(), unlimited ? 300 : 30);
        rt.Quit();
    }
}

TEST(PlatformOptions, MaxLodOptionStepsTheBiasBetweenZeroAndSeven) {
    Runtime rt;
    // The fraction is dropped, not rounded: 2.7 is shown as 2, and the first press then gives a
    // bias of 3, not 3.7.
    QualitySettings::lodBias = 2.7f;
    GameObject& go = rt.CreateObject("lod");
    go.AddComponent<RectTransform>();
    Label& text = go.AddComponent<Label>();
    auto& option = go.AddComponent<MaxLodOption>();
    // The label has to be set before the first frame, which is expected to write the starting
    // level into it.
    option.displayText = &text;
    rt.Frame(1.0f / 60.0f);
    EXPECT_EQ(text.text(), "2");
    option.IncreaseLevel();
    EXPECT_FLOAT_EQ(QualitySettings::lodBias, 3.0f);
    EXPECT_EQ(text.text(), "3");
    // Six more steps from 3 would reach 9, so the level has to stop at 7.
    for (int i = 0; i < 6; ++i)
        option.IncreaseLevel();
    QualitySettings::lodBias = 1.0f; // someone else moved it: the next press sets the widget's own
    option.IncreaseLevel();
    EXPECT_EQ(option.currentLevel(), 7);
    EXPECT_FLOAT_EQ(QualitySettings::lodBias, 7.0f);
    // Nine steps down from 7 would reach -2, so the level has to stop at 0.
    for (int i = 0; i < 9; ++i)
        option.DecreaseLevel();
    EXPECT_EQ(option.currentLevel(), 0);
    EXPECT_FLOAT_EQ(QualitySettings::lodBias, 0.0f);
    EXPECT_EQ(text.text(), "0");
    rt.Quit();
    // The settings are static and outlive the Runtime, so they are put back for the tests that
    // follow.
    QualitySettings::Reset();
}

// The renderer's context is opaque and the tweaker never reads it: any storage stands in.
RenderContext& Context() {
    alignas(std::max_align_t) static unsigned char storage[64] = {};
    return *reinterpret_cast<RenderContext*>(storage);
}

// The event is raised by hand and the global bias read straight after. The first two rows share
// the type Game, so there the camera itself decides: 3 for the main one, 0.5 for the other.
// Scene-view and reflection cameras get 3 without being the main camera.
TEST(PlatformOptions, LodTweakerBiasByCameraKind) {
    Runtime rt;
    GameObject& mainGo = rt.CreateObject("Main Camera");
    mainGo.SetTag("MainCamera");
    Camera& mainCam = mainGo.AddComponent<Camera>();
    Camera& other = rt.CreateObject("other").AddComponent<Camera>();
    const struct {
        Camera* cam;
        CameraType type;
        float bias;
    } cases[] = {{&mainCam, CameraType::Game, 3.0f},    {&other, CameraType::Game, 0.5f},
                 {&other, CameraType::SceneView, 3.0f}, {&other, CameraType::Reflection, 3.0f},
                 {&other, CameraType::Preview, 0.5f},   {&other, CameraType::VR, 0.5f}};
    auto& tweaker = rt.CreateObject("tweaker").AddComponent<LodTweaker>();
    for (const auto& c : cases) {
        c.cam->cameraType = c.type;
        // 1 is neither of the expected results, so each row proves a fresh write and not the value
        // the row before left behind.
        QualitySettings::lodBias = 1.0f;
        // No frame has run yet, so the tweaker must be listening from the moment it is added.
        RenderPipeline::beginCameraRendering.Raise(Context(), *c.cam);
        EXPECT_FLOAT_EQ(QualitySettings::lodBias, c.bias) << static_cast<int>(c.type);
    }
    tweaker.SetEnabled(false);
    QualitySettings::lodBias = 1.0f;
    RenderPipeline::beginCameraRendering.Raise(Context(), mainCam);
    EXPECT_FLOAT_EQ(QualitySettings::lodBias, 1.0f); // disabled: no longer listening
    rt.Quit();
    QualitySettings::Reset();
}
