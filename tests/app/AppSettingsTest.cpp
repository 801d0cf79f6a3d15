/*
 * Drives the settings manager through whole Runtime frames and checks its render scale, dynamic
 * resolution, loading screen, main camera and scene loads. Most tests build an App, which
 * registers the scenes and templates, lets Managers create AppSettings, and then steps time with
 * Frames. A scene load is requested first and carried out during a later frame, so the tests
 * advance frames before they look at the active scene. Screen size, pipeline settings and buffer
 * scales are reached through static functions and outlast an App, so the tests that change them
 * put them back.
 */
#include <gtest/gtest.h>

#include "app/AppSettings.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Managers.h"
#include "platform/scene/SceneManager.h"
#include "water/Water.h"
#include "water/data/WaterSettingsData.h"
#include "water/data/WaterSurfaceData.h"

using namespace Skerrow;
using RenderRes = AppSettings::RenderRes;
using Framerate = AppSettings::Framerate;

namespace {

// Tags the object before the Camera component is added. A null scene leaves the choice of scene to
// CreateObject; the settings template passes its root's scene so that the camera lands beside its
// parent.
GameObject& AddCamera(Runtime& rt, const char* name, bool mainTag, Scene* scene = nullptr) {
    GameObject& go = rt.CreateObject(name, scene);
    if (mainTag) go.SetTag("MainCamera");
    go.AddComponent<Camera>();
    return go;
}

/// A run with the manager framework: AppSettings (with its own main camera) made before the first
/// scene, a menu and a level that each bring a main camera of their own.
struct App {
    Runtime rt;
    SceneManager& scenes = rt.System<SceneManager>();
    Assets& assets = rt.System<Assets>();
    AppSettings* settings = nullptr;

    // Scenes and templates are registered before CreateAll, which builds the manager from its
    // template. The scene builders capture this, so an App has to stay where it was constructed.
    explicit App(bool settingsCamera = true, std::string loadingScreen = "LoadingScreen") {
        Log::Clear();
        // The position in this list is the build index used by the numeric LoadScene calls: Menu
        // is 0, level_Test is 1 and Overlay is 2.
        scenes.SetBuildList({{"Menu", [this](Scene&) { AddCamera(rt, "Menu Camera", true); }},
                             {"level_Test", [this](Scene&) { AddCamera(rt, "Level Camera", true); }},
                             {"Overlay", [](Scene&) {}}});
        assets.RegisterTemplate("LoadingScreen", [](GameObject&) {});
        // The captures are by value because the template stores this function and runs it later,
        // inside CreateAll.
        assets.RegisterTemplate("AppSettings", [settingsCamera, loadingScreen](GameObject& root) {
            // The root stays inactive until the camera child exists and loadingScreen is set, so
            // AppSettings becomes active with both in place.
            root.SetActive(false);
            if (settingsCamera) {
                GameObject& cam = AddCamera(root.runtime(), "Main Camera", true, &root.scene());
                cam.transform().SetParent(&root.transform(), false);
            }
            root.AddComponent<AppSettings>().loadingScreen = loadingScreen;
            root.SetActive(true);
        });
        Managers& managers = rt.System<Managers>();
        managers.Register("AppSettings");
        // An EXPECT, since gtest's ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(managers.CreateAll());
        settings = managers.Get<AppSettings>();
    }
    // Advances n frames of dt seconds. With the default step, five frames make the half second
    // that the loading screen waits.
    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i)
            rt.Frame(dt);
    }
    GameObject* LoadingScreen() { return rt.Find("LoadingScreen"); }
};

} // namespace

// The scale is the target width divided by the camera's width, held between 0.1 and 1. For _576p
// at 4096 that is 1024 / 4096 = 0.25; at 20000 it would be 0.0512, so 0.1 is used. For _720p at
// 1000 it would be 1.28, so 1 is used.
TEST(AppSettings, RenderScaleCapsTheWidth) {
    struct Case {
        RenderRes res;
        int width;
        float scale;
    };
    const Case cases[] = {
        {RenderRes::_Native, 4096, 1.0f},        {RenderRes::_Native, 320, 1.0f},
        {RenderRes::_576p, 4096, 0.25f},         {RenderRes::_720p, 2400, 1280.0f / 2400.0f},
        {RenderRes::_720p, 1000, 1.0f}, // narrower than the target: full resolution
        {RenderRes::_1440p, 2560, 1.0f},         {RenderRes::_1080p, 3840, 0.5f},
        {RenderRes::_576p, 20000, 0.1f},         // below 0.1 is held at 0.1
        {static_cast<RenderRes>(9), 3000, 1.0f}, // outside the table: as native
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(AppSettings::RenderScaleFor(c.res, c.width), c.scale)
            << static_cast<int>(c.res) << " @ " << c.width;

    // On a real camera the handler writes the pipeline's render scale and remembers it.
    App app;
    // The width of 2400 with a target of 1280 gives the 0.5333 expected below.
    Screen::SetSize(2400, 1350);
    app.settings->maxRenderSize = RenderRes::_720p;
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    app.settings->SetRenderScale(*cam);
    EXPECT_NEAR(RenderPipeline::settings().renderScale, 0.5333f, 1e-4f);
    EXPECT_FLOAT_EQ(app.settings->maxScale, RenderPipeline::settings().renderScale);
    // Put back by hand, because a later test in the same process would otherwise start with this
    // size and scale.
    Screen::SetSize(1280, 720);
    RenderPipeline::settings().renderScale = 1;
}

// A frame over the budget lowers the scale by 0.1, and a frame within it raises the scale by 0.1,
// with the result held between minScale and 1.
TEST(AppSettings, DynamicResolutionFallsAndRecoversByTenthsWithinMinScale) {
    App app;
    AppSettings& s = *app.settings;
    Camera* cam = AppSettings::MainCamera;
    ASSERT_TRUE(AppSettings::MainCameraAlive());
    s.variableResolution = true;
    s.targetFramerate = Framerate::_60;
    s.minScale = 0.5f;
    std::vector<float> seen;
    for (int i = 0; i < 6; ++i) {
        app.rt.Frame(0.020f); // over the 1/60 s budget
        seen.push_back(s.currentDynamicScale);
    }
    // Five slow frames take the scale from 1.0 to 0.5, and the sixth is held there by minScale.
    // The comparison allows a small error because repeated steps of 0.1 pick up rounding.
    const float down[] = {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.5f};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(seen[i], down[i], 1e-5f) << i;
    EXPECT_TRUE(cam->allowDynamicResolution);
    EXPECT_NEAR(ScalableBufferManager::widthScaleFactor(), 0.5f, 1e-5f);
    EXPECT_NEAR(ScalableBufferManager::heightScaleFactor(), 0.5f, 1e-5f);
    // 0.016 s is just under 1/60 s (about 0.0167), so five frames climb from 0.5 to 1.0 and the
    // other two show that it stops there.
    for (int i = 0; i < 7; ++i)
        app.rt.Frame(0.016f);
    EXPECT_NEAR(s.currentDynamicScale, 1.0f, 1e-5f);

    // Exactly on budget counts as within it; a rate outside the table only clamps.
    EXPECT_NEAR(AppSettings::NextDynamicScale(0.7f, Framerate::_60, 1.0f / 60.0f, 0.5f), 0.8f, 1e-6f);
    EXPECT_NEAR(AppSettings::NextDynamicScale(0.7f, Framerate::_30, 1.0f / 30.0f, 0.5f), 0.8f, 1e-6f);
    // A frame of 0.5 s is far over a 60 or 30 budget, yet 0.7 stays as it is because this rate has
    // no budget to compare with. The next two calls show the clamp alone: 0.2 rises to the minimum
    // 0.5 and 1.4 falls to 1.
    EXPECT_FLOAT_EQ(AppSettings::NextDynamicScale(0.7f, static_cast<Framerate>(5), 0.5f, 0.5f), 0.7f);
    EXPECT_FLOAT_EQ(AppSettings::NextDynamicScale(0.2f, static_cast<Framerate>(5), 0.5f, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(AppSettings::NextDynamicScale(1.4f, static_cast<Framerate>(5), 0.5f, 0.5f), 1.0f);

    // The axis bias shares the scaling between width and height.
    const Vec2 both = AppSettings::DynamicScaleFactors(0.6f, 0.5f);
    // A bias of 0 scales the width alone and 1 the height alone. At 0.5 both axes take the full
    // 0.6, not a value halfway to 1.
    const Vec2 widthOnly = AppSettings::DynamicScaleFactors(0.6f, 0.0f);
    const Vec2 heightOnly = AppSettings::DynamicScaleFactors(0.6f, 1.0f);
    EXPECT_FLOAT_EQ(both.x, 0.6f);
    EXPECT_FLOAT_EQ(both.y, 0.6f);
    EXPECT_FLOAT_EQ(widthOnly.x, 0.6f);
    EXPECT_FLOAT_EQ(widthOnly.y, 1.0f);
    EXPECT_FLOAT_EQ(heightOnly.x, 1.0f);
    EXPECT_FLOAT_EQ(heightOnly.y, 0.6f);

    // Switched off: the camera stops following the factors.
    s.variableResolution = false;
    // The switch takes effect when the manager next runs, so a frame has to pass before the
    // camera's flag is read.
    app.rt.Frame(0.05f);
    EXPECT_FALSE(cam->allowDynamicResolution);
    // The buffer factors are static state, so they go back to full size for the tests that follow.
    ScalableBufferManager::ResizeBuffers(1, 1);
}

// The 0.05 s frame is well over the 1/60 s budget, so with a main camera the scale would have
// dropped to 0.9. Staying at 1 shows that the step was skipped.
TEST(AppSettings, WithoutAMainCameraTheDynamicStepDoesNothing) {
    App app(/*settingsCamera=*/false);
    ASSERT_FALSE(AppSettings::MainCameraAlive());
    app.settings->variableResolution = true;
    app.settings->targetFramerate = Framerate::_60;
    app.rt.Frame(0.05f);
    EXPECT_FLOAT_EQ(app.settings->currentDynamicScale, 1.0f);
}

TEST(AppSettings, LoadingScreenSurvivesTheLoadAndGoesHalfASecondAfter) {
    App app;
    app.scenes.LoadSceneNow(0);
    app.Frames(10); // the start-up load's cleanup has run and found nothing to release
    // A true result means the request was accepted. The active scene changes during the next
    // frame.
    EXPECT_TRUE(AppSettings::LoadScene("level_Test", LoadSceneMode::Single));
    app.rt.Frame(0.1f); // the loading screen is made, then the level loads at the end of the frame
    ASSERT_EQ(app.rt.activeScene().name(), "level_Test");
    GameObject* screen = app.LoadingScreen();
    ASSERT_NE(screen, nullptr);
    // The screen has to live in the persistent scene, because a Single load replaces the scene
    // that was active when the screen was made.
    EXPECT_EQ(&screen->scene(), &app.rt.persistentScene());
    EXPECT_EQ(app.settings->loadingScreenObject, screen);
    app.Frames(4); // 0.4 s after the scene-loaded notification
    EXPECT_NE(app.LoadingScreen(), nullptr);
    app.Frames(1); // 0.5 s
    EXPECT_EQ(app.LoadingScreen(), nullptr);
    EXPECT_FALSE(app.settings->loadingScreenAlive());

    // An additive load shows no loading screen.
    EXPECT_TRUE(AppSettings::LoadScene(2, LoadSceneMode::Additive));
    app.Frames(2);
    // Counts the scenes by name, so loading the overlay twice would fail as surely as not loading
    // it.
    int overlays = 0;
    for (Scene* sc : app.rt.loadedScenes())
        overlays += sc->name() == "Overlay";
    EXPECT_EQ(overlays, 1);
    EXPECT_EQ(app.LoadingScreen(), nullptr);
    // An additive load leaves the active scene as it was.
    EXPECT_EQ(app.rt.activeScene().name(), "level_Test");
}

// On a machine slow to draw, the level may not have been shown by the time the half second is
// over: the loading screen stays over it until its sea has been drawn to the screen once, so the
// player never sees a level without its sea.
TEST(AppSettings, TheLoadingScreenStaysUntilTheLevelsSeaHasBeenDrawn) {
    DeviceConfig dc;
    dc.offscreen = true;
    dc.width = 64;
    dc.height = 36;
    // Held outside the inner block so that the device outlives the App and the render system that
    // draws with it.
    auto device = GraphicsDevice::Create(dc);
    Camera* levelCamera = nullptr;
    {
        App app(/*settingsCamera=*/false);
        app.rt.System<RenderSystem>();
        // Replaces the list that App set up, before the first load, so that level_Sea exists and
        // neither scene uses App's default builders.
        app.scenes.SetBuildList(
            {{"Menu", [](Scene&) {}}, {"level_Sea", [&app, &levelCamera](Scene&) {
                                           GameObject& cam = AddCamera(app.rt, "Level Camera", true);
                                           cam.transform().SetPosition({0, 4, -10});
                                           levelCamera = cam.GetComponent<Camera>();
                                           levelCamera->SetEnabled(false); // nothing draws the sea yet
                                           GameObject& sea = app.rt.CreateObject("Water");
                                           // The water object is inactive while its layer and
                                           // component are set, so the water first becomes active
                                           // fully configured.
                                           sea.SetActive(false);
                                           sea.SetLayer(Layers::NameToLayer("Water"));
                                           sea.AddComponent<WaterSystem::Water>(
                                               std::make_shared<WaterSystem::Data::WaterSurfaceData>(),
                                               std::make_shared<WaterSystem::Data::WaterSettingsData>());
                                           sea.SetActive(true);
                                       }}});
        app.scenes.LoadSceneNow(0);
        app.Frames(10);
        ASSERT_TRUE(AppSettings::LoadScene("level_Sea", LoadSceneMode::Single));
        app.rt.Frame(0.1f);
        ASSERT_EQ(app.rt.activeScene().name(), "level_Sea");
        ASSERT_NE(levelCamera, nullptr);
        // Eight more frames of 0.1 s pass the half-second delay, so what still holds the screen up
        // is the undrawn sea.
        app.Frames(8); // well past the half second
        EXPECT_NE(app.LoadingScreen(), nullptr) << "the level showed before its sea was drawn";
        EXPECT_FALSE(AppSettings::SceneShown());
        levelCamera->SetEnabled(true);
        // The first frame with the camera enabled draws the sea; the frame after it lets the
        // manager notice and remove the screen.
        app.Frames(1);
        EXPECT_TRUE(WaterSystem::Water::Instance()->firstFrameDrawn());
        app.Frames(1);
        EXPECT_EQ(app.LoadingScreen(), nullptr);
        // Quits while the graphics device still exists, as it is released after this block ends.
        app.rt.Quit();
    }
}

TEST(AppSettings, ALoadRightAfterAnotherLeavesNoLoadingScreenBehind) {
    // The windowed game starts the next race as soon as the menu is back: the second load begins
    // while the first screen waits for its release.
    App app;
    app.scenes.LoadSceneNow(0);
    app.Frames(10);
    EXPECT_TRUE(AppSettings::LoadScene("Menu", LoadSceneMode::Single));
    // Two frames are 0.2 s at most since the load, less than the half second, so the first screen
    // is still up when the second load is requested.
    app.Frames(2);
    EXPECT_TRUE(AppSettings::LoadScene("level_Test", LoadSceneMode::Single));
    app.Frames(2);
    int screens = 0;
    // Walks the root objects because Find returns a single object and would hide a duplicate.
    // Objects already destroyed may still be listed, so they are left out of the count.
    for (GameObject* root : app.rt.persistentScene().GetRootGameObjects())
        screens += root->name() == "LoadingScreen" && !root->destroyed();
    EXPECT_EQ(screens, 1);
    // A full second, enough for the second load's own delay to run out.
    app.Frames(10);
    EXPECT_EQ(app.LoadingScreen(), nullptr);
}

// While a main camera is alive, the tagged camera that a loaded scene brings is removed and the
// first one is kept. A scene's camera is taken over once the kept one has been destroyed.
TEST(AppSettings, OneMainCameraSurvivesSceneLoads) {
    App app;
    Camera* kept = AppSettings::MainCamera;
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->gameObject().name(), "Main Camera");
    app.scenes.LoadSceneNow(0);
    AppSettings::LoadScene(1, LoadSceneMode::Single);
    // Gives the load and the removal of the level's own camera time to finish.
    app.Frames(2);
    EXPECT_EQ(AppSettings::MainCamera, kept);
    const auto mains = app.rt.FindGameObjectsWithTag("MainCamera");
    ASSERT_EQ(mains.size(), 1u);
    EXPECT_EQ(mains[0], &kept->gameObject());
    EXPECT_EQ(app.rt.Find("Level Camera"), nullptr);
    // The manager itself came through both loads.
    EXPECT_EQ(AppSettings::Instance, app.settings);
    EXPECT_EQ(app.rt.System<Managers>().Get<AppSettings>(), app.settings);

    // When the kept camera is gone, the next scene's main camera is adopted.
    app.rt.Destroy(kept->gameObject());
    // The destruction is completed by running a frame, after which MainCameraAlive reports the
    // loss.
    app.rt.Frame(0.1f);
    EXPECT_FALSE(AppSettings::MainCameraAlive());
    AppSettings::LoadScene(0, LoadSceneMode::Single);
    app.Frames(2);
    ASSERT_TRUE(AppSettings::MainCameraAlive());
    EXPECT_EQ(AppSettings::MainCamera->gameObject().name(), "Menu Camera");
}

// An unknown scene name or index is refused with false, while a mode outside the enumeration
// throws std::out_of_range.
TEST(AppSettings, BadLoadsFailClearlyAndLoadNothing) {
    App app;
    app.scenes.LoadSceneNow(0);
    app.Frames(1);
    EXPECT_FALSE(AppSettings::LoadScene("level_Nowhere", LoadSceneMode::Single));
    bool named = false;
    // The error has to quote the requested name, so that a mistyped scene can be found from the
    // log.
    for (const auto& e : Log::Entries())
        named |= e.level == Log::Level::Error && e.text.find("'level_Nowhere'") != std::string::npos;
    EXPECT_TRUE(named);
    // The build list has three entries, so index 7 lies beyond its end.
    EXPECT_FALSE(AppSettings::LoadScene(7, LoadSceneMode::Single));
    // The scene is a real one here and on the next line, so the mode alone causes the exception.
    EXPECT_THROW(AppSettings::LoadScene(1, static_cast<LoadSceneMode>(2)), std::out_of_range);
    EXPECT_THROW(AppSettings::LoadScene("level_Test", static_cast<LoadSceneMode>(-1)), std::out_of_range);
    // Runs a few frames so that a load wrongly left pending would show up as a changed scene.
    app.Frames(3);
    EXPECT_EQ(app.rt.activeScene().name(), "Menu");
    EXPECT_EQ(app.LoadingScreen(), nullptr);
    EXPECT_FALSE(app.scenes.loadPending());
}

// No template has the name NoSuchScreen, so no loading screen can be made, and the level still has
// to become active.
TEST(AppSettings, AMissingLoadingScreenDoesNotHoldTheLoadUp) {
    App app(true, "NoSuchScreen");
    app.scenes.LoadSceneNow(0);
    AppSettings::LoadScene("level_Test", LoadSceneMode::Single);
    app.Frames(2);
    EXPECT_EQ(app.rt.activeScene().name(), "level_Test");
}

// Uses a bare Runtime instead of App, with a template that holds nothing but the AppSettings
// component.
TEST(AppSettings, StartUpQuitDebugUpdaterAndBatcher) {
    Runtime rt;
    rt.System<SceneManager>();
    // Made before the managers, so that the object is there for AppSettings to find. It is still
    // present after CreateAll and gone after the first frame.
    rt.CreateObject("[Debug Updater]");
    rt.System<Assets>().RegisterTemplate("AppSettings",
                                         [](GameObject& root) { root.AddComponent<AppSettings>(); });
    rt.System<Managers>().Register("AppSettings");
    ASSERT_TRUE(rt.System<Managers>().CreateAll());
    AppSettings* s = AppSettings::Instance;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(rt.targetFrameRate(), AppSettings::kTargetFrameRate);
    EXPECT_EQ(s->speedFormat, AppSettings::SpeedFormat::_Mph);
    EXPECT_NE(rt.Find("[Debug Updater]"), nullptr);
    rt.Frame(0.1f);
    EXPECT_EQ(rt.Find("[Debug Updater]"), nullptr);

    s->ToggleSRPBatcher(false);
    EXPECT_FALSE(RenderPipeline::settings().useSRPBatcher);
    s->ToggleSRPBatcher(true);
    EXPECT_TRUE(RenderPipeline::settings().useSRPBatcher);

    // A second CreateAll makes no second manager.
    ASSERT_TRUE(rt.System<Managers>().CreateAll());
    EXPECT_EQ(rt.FindObjectsOfType<AppSettings>().size(), 1u);

    EXPECT_FALSE(rt.quitRequested());
    // ExitGame raises the quit request on the runtime; the test reads that flag and needs no game
    // loop.
    s->ExitGame();
    EXPECT_TRUE(rt.quitRequested());
}

// Both registrations are bad in different ways, and both messages are expected, so CreateAll must
// carry on past the first failure before it returns false.
TEST(Managers, MissingOrWrongTemplatesAreReported) {
    Runtime rt;
    rt.System<Assets>().RegisterTemplate("NotAManager", [](GameObject&) {});
    Managers& m = rt.System<Managers>();
    m.Register("NotAManager");
    m.Register("Missing");
    Log::Clear();
    EXPECT_FALSE(m.CreateAll());
    EXPECT_TRUE(Log::Contains("manager template 'Missing' is not registered"));
    EXPECT_TRUE(Log::Contains("template 'NotAManager' carries no manager component"));
    // A frame lets the object built from the rejected template be removed, so no stray root is
    // left.
    rt.Frame(0.1f);
    EXPECT_EQ(rt.Find("NotAManager"), nullptr);
}
