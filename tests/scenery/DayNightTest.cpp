// Time of day: presets, the values one time gives the sun, sky, clouds and shaders, the automatic
// swing, the clouds' camera-near copy, and the gradient file's errors.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Prefs.h"
#include "platform/core/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/ReflectionProbe.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/ShaderGlobals.h"
#include "scenery/DayNight.h"

using namespace Skerrow;

namespace {

// Each test gets a fresh scene: a sun, a cloud layer and a probe wired by hand into one
// controller, with the gradients read from the content file. RenderSettings is static and outlives
// the Runtime, so it is reset both before and after each test; otherwise one test's fog would
// carry over into the next.
class DayNight : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        RenderSettings::Reset();
        GameObject& sunGo = rt.CreateObject("Sun");
        sun = &sunGo.AddComponent<Light>();
        cloudLayer = &rt.CreateObject("Clouds").transform();
        probe = &rt.CreateObject("Probe").AddComponent<ReflectionProbe>();
        GameObject& go = rt.CreateObject("DayNight");
        // The object stays inactive while the component is added and filled in, so the controller
        // starts only at SetActive(true), with its references and gradients already in place.
        go.SetActive(false);
        dn = &go.AddComponent<DayNightController>();
        dn->_sun = sun;
        dn->_skybox = std::make_shared<Material>(nullptr, "Sky");
        dn->clouds = cloudLayer;
        // An offset other than zero makes it show up in the cloud layer's yaw, which the noon test
        // checks.
        dn->cloudOffset = 10;
        dn->reflections = {probe};
        std::string error;
        auto g = LoadDayNightGradients("sky/DayNight.json", &error);
        // A failed load leaves SetUp here, before *g is read, and gtest then skips the test body.
        ASSERT_TRUE(g) << error;
        dn->SetGradients(*g);
        go.SetActive(true);
    }
    void TearDown() override { RenderSettings::Reset(); }
    float NightFade() const { return ShaderGlobals::Values().GetFloat("_NightFade"); }

    // The pointers below are borrowed from objects created in this runtime and are good for one
    // test only.
    Runtime rt;
    Light* sun = nullptr;
    Transform* cloudLayer = nullptr;
    ReflectionProbe* probe = nullptr;
    DayNightController* dn = nullptr;
};

} // namespace

TEST_F(DayNight, StartsAtPresetTwoAndPresetsWrapBothWays) {
    // The steps below call the static SelectPreset and look for its effect on dn, so dn has to be
    // the registered instance.
    EXPECT_EQ(DayNightController::_instance, dn);
    EXPECT_EQ(dn->_currentPreset, 2);
    EXPECT_FLOAT_EQ(dn->time, 0.45f);
    struct Step {
        int from;
        float input;
        int to;
    };
    // Six presets: 0 - 1 wraps to 5 and 5 + 1 to 0. The input is rounded, with halves going to the
    // even number: 0.4 moves nothing, while 1.5 and 2.5 both take preset 2 to 4. Rounding halves
    // up would take 2.5 to 5 instead.
    for (const Step s : {Step{0, -1, 5}, Step{5, 1, 0}, Step{2, 0.4f, 2}, Step{2, 1.5f, 4}, Step{2, 2.5f, 4},
                         Step{1, -7, 0}}) {
        dn->_currentPreset = s.from;
        // The count keeps growing over the steps, so each step compares with its own starting
        // value.
        const int before = probe->requestedCount();
        DayNightController::SelectPreset(s.input);
        EXPECT_EQ(dn->_currentPreset, s.to) << s.from << " + " << s.input;
        EXPECT_FLOAT_EQ(dn->time, dn->_presets[static_cast<size_t>(s.to)]);
        // Stored, and the reflections re-rendered, even when nothing changed.
        EXPECT_EQ(rt.System<Prefs>().GetInt(DayNightController::PresetKey, -1), s.to);
        EXPECT_EQ(probe->requestedCount(), before + 1);
    }
}

TEST_F(DayNight, NoonAndMidnightValues) {
    dn->SetTimeOfDay(0.5f, false);
    // The gradient position is the distance from noon: 0 at noon, 1 at midnight.
    EXPECT_FLOAT_EQ(DayNightController::TimeToGradient(0.5f), 0.0f);
    EXPECT_FLOAT_EQ(dn->_skybox->GetFloat("_Rotation"), 85.0f);
    EXPECT_FLOAT_EQ(NightFade(), 0.0f);
    // 0.5 * 22.5 + 10 = 21.25 degrees: the part that turns with the time, plus cloudOffset.
    EXPECT_NEAR(cloudLayer->eulerAngles().y, 0.5f * 22.5f + 10, 1e-3f);
    // Copied now, because the light and RenderSettings hold only the current time's values and the
    // next call overwrites them.
    const Vec3 noonSun = sun->direction();
    const ColorRGBA noonFog = RenderSettings::fogColor;

    dn->SetTimeOfDay(0.0f, false);
    EXPECT_FLOAT_EQ(DayNightController::TimeToGradient(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(dn->_skybox->GetFloat("_Rotation"), 75.0f);
    EXPECT_FLOAT_EQ(NightFade(), 1.0f);
    // The angle about x went from 0 to -180 degrees: the sun now shines from below the horizon.
    EXPECT_LT(noonSun.y, -0.3f) << "the noon sun shines down";
    EXPECT_GT(sun->direction().y, 0.3f);
    // Only red and green are summed, so a night fog that keeps its blue still passes.
    EXPECT_LT(RenderSettings::fogColor.r + RenderSettings::fogColor.g, noonFog.r + noonFog.g);
    // Mirrored about noon: morning and evening look alike.
    dn->SetTimeOfDay(0.3f, false);
    // 0.3 and 0.7 both lie 0.2 from noon, so they read the gradient at the same place.
    const ColorRGBA morning = sun->color;
    dn->SetTimeOfDay(0.7f, false);
    EXPECT_NEAR(sun->color.g, morning.g, 1e-5f);
    // The night fade: 0 between 1/3 and 2/3, 1 before 1/6 and after 5/6.
    for (const auto& [t, fade] : {std::pair{0.34f, 0.0f}, {0.66f, 0.0f}, {0.16f, 1.0f}, {0.9f, 1.0f}}) {
        // 0.34, 0.66 and 0.16 each sit within 0.007 of a band edge, so a shifted edge soon exceeds
        // the tolerance.
        dn->SetTimeOfDay(t, false);
        EXPECT_NEAR(NightFade(), fade, 0.03f) << "t = " << t;
    }
}

TEST_F(DayNight, AutomaticTimeSwingsFromQuarterToThreeQuartersAndBack) {
    dn->autoIcrement = true;
    float at[3] = {};
    // Forty frames of 0.05 s make two seconds, one full swing: 0.5 after half a second, 0.75 after
    // one and 0.25 after two. The average pace is 0.025 a frame, so the 0.03 tolerance allows for
    // being one frame out.
    for (int i = 1; i <= 40; ++i) {
        rt.Frame(0.05f);
        if (i == 10) at[0] = dn->time;
        if (i == 20) at[1] = dn->time;
        if (i == 40) at[2] = dn->time;
    }
    EXPECT_NEAR(at[0], 0.5f, 0.03f);
    EXPECT_NEAR(at[1], 0.75f, 0.03f);
    EXPECT_NEAR(at[2], 0.25f, 0.03f);
    // The one request dates from the controller's start; the forty frames add none.
    EXPECT_EQ(probe->requestedCount(), 1) << "the swing never re-renders the reflections";
}

TEST_F(DayNight, CloudsFollowEveryCameraButPreviews) {
    GameObject& cm = rt.CreateObject("Cloud Ring");
    // Inactive until the puff and the material are in place, so the manager starts with both.
    cm.SetActive(false);
    GameObject& puff = rt.CreateObject("Cloud");
    puff.transform().SetParent(&cm.transform(), false);
    // The ring stands at the origin, so this local position is also the world position used as o
    // below.
    puff.transform().SetLocalPosition({700, 200, 0});
    auto& r = puff.AddComponent<MeshRenderer>();
    r.mesh = Primitives::Box();
    auto& clouds = cm.AddComponent<CloudManager>();
    clouds.material = std::make_shared<Material>(nullptr, "Cloud");
    cm.SetActive(true);
    EXPECT_FALSE(r.enabled()) << "only the camera-near copy draws";
    ASSERT_EQ(clouds._clouds.size(), 1u);

    auto& cam = rt.CreateObject("Cam").AddComponent<Camera>();
    cam.transform().SetPosition({100, 10, -50});
    // The preview camera goes first, while the queue is still empty; the single draw found
    // afterwards can then only come from the game camera.
    cam.cameraType = CameraType::Preview;
    clouds.BeforeCamera(cam);
    EXPECT_TRUE(Graphics::queuedDraws().empty());
    EXPECT_EQ(cm.transform().position(), Vec3());

    cam.cameraType = CameraType::Game;
    clouds.BeforeCamera(cam);
    ASSERT_EQ(Graphics::queuedDraws().size(), 1u);
    // Drawn at p + s (o - p): from the camera it lies where the full-size cloud would.
    const Vec3 p = cam.transform().position(), o{700, 200, 0};
    // Sending the zero point through the matrix gives the place where the copy's origin is drawn.
    // With s = 0.1 that is (100 + 60, 10 + 19, -50 + 5) = (160, 29, -45).
    const Vec3 drawn = Graphics::queuedDraws()[0].matrix.MultiplyPoint3x4({});
    EXPECT_LT((drawn - (p + (o - p) * 0.1f)).Length(), 1e-3f);
    EXPECT_EQ(Graphics::queuedDraws()[0].layer, CloudManager::kLayer);
}

TEST(DayNightGradients, MalformedFilesNameTheFileAndField) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const std::string good = R"({"g": 0, "colour": [1, 1, 1]})";
    // The second case has the other three lists present but empty, and the later ones leave them
    // out, yet the error must name sunColour: it is checked first. Changing the order of the
    // checks would change these messages.
    const Case cases[] = {
        {"{", "sky.json: "},
        {R"({"skyboxColour": [], "ambientColour": [], "fogColour": []})",
         "sky.json: field 'sunColour' is missing"},
        {R"({"sunColour": [{"g": 2, "colour": [1, 1, 1]}]})",
         "sky.json: field 'sunColour' key 0: \"g\" must be a number in 0..1"},
        {R"({"sunColour": [{"g": 0, "colour": [1, 1]}]})",
         "sky.json: field 'sunColour' key 0: \"colour\" must be [r, g, b] or [r, g, b, a]"},
        {R"({"sunColour": [{"g": 0.5, "colour": [1, 1, 1]}, {"g": 0.2, "colour": [1, 1, 1]}]})",
         "sky.json: field 'sunColour' key 1: \"g\" values must rise"},
        {R"({"sunColour": "red"})", "sky.json: field 'sunColour' must be a non-empty list of colour keys"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseDayNightGradients(c.text, "sky.json", &error));
        // rfind from position 0 tests for a prefix, so the first case fixes only the file name and
        // leaves the parser's own wording free.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
    }
    std::string error;
    // One key per list is enough for a valid file.
    const std::string all = "{\"sunColour\": [" + good + "], \"skyboxColour\": [" + good +
                            "], \"ambientColour\": [" + good + "], \"fogColour\": [" + good + "]}";
    EXPECT_TRUE(ParseDayNightGradients(all, "sky.json", &error)) << error;
}

TEST_F(DayNight, FogOverrideWinsOverTheTimeOfDayWhileItIsOn) {
    auto& fo = rt.CreateObject("Fog").AddComponent<FogOverride>();
    fo.mFogColor = {0.2f, 0.3f, 0.4f, 1};
    // Choosing a preset makes the controller set the fog, so the override has something to win
    // over in the next frame.
    DayNightController::SelectPreset(1);
    rt.Frame(0.02f);
    EXPECT_EQ(RenderSettings::fogColor, fo.mFogColor) << "it runs after the controller";
    fo.SetEnabled(false);
    // Chosen again so that the controller writes its fog once more; RenderSettings keeps the last
    // colour written until something replaces it.
    DayNightController::SelectPreset(1);
    rt.Frame(0.02f);
    EXPECT_NE(RenderSettings::fogColor, fo.mFogColor) << "off again, the gradient decides";
}
