#include "app/AppSettings.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Assets.h"
#include "platform/scene/SceneServices.h"
#include "ui/LoadingScreen.h"
#include "water/Water.h"

namespace Skerrow {

namespace {
void SetMainCamera(Camera* c, InstanceId& id) {
    AppSettings::MainCamera = c;
    id = c ? c->GetInstanceID() : 0;
    SceneServices::SetMainCamera(c);
}

// Single loads of the game go behind the loading screen while the settings object exists.
void StopLoadingBehindScreen(const AppSettings* settings) {
    if (AppSettings::Instance == settings) SceneServices::SetSingleLoader({});
}
} // namespace

AppSettings::~AppSettings() {
    StopLoadingBehindScreen(this);
    if (Instance == this) Instance = nullptr;
}

// ---- lifecycle ----------------------------------------------------------------------------------

void AppSettings::OnEnable() {
    Initialize();
    beforeRenderToken_ = RenderPipeline::beginCameraRendering.Add(
        [this](RenderContext& context, Camera& camera) { SetRenderScale(context, camera); });
    // Added once: like the engine's, it stays when the component is disabled.
    if (!sceneManager_) {
        sceneManager_ = &gameObject().runtime().System<SceneManager>();
        sceneLoadedToken_ = sceneManager_->sceneLoaded.Add(&AppSettings::LevelWasLoaded);
    }
}

void AppSettings::OnDisable() {
    RenderPipeline::beginCameraRendering.Remove(beforeRenderToken_);
    beforeRenderToken_ = 0;
}

void AppSettings::OnDestroy() {
    if (sceneManager_) sceneManager_->sceneLoaded.Remove(sceneLoadedToken_);
    sceneManager_ = nullptr;
    StopLoadingBehindScreen(this);
    if (Instance == this) Instance = nullptr;
}

void AppSettings::Initialize() {
    Instance = this;
    SceneServices::SetSingleLoader([](int buildIndex) {
        if (Instance) Instance->StartRoutine(Instance->LoadSceneRoutine(buildIndex));
    });
    gameObject().runtime().SetTargetFrameRate(kTargetFrameRate);
    SetMainCamera(Camera::main(), mainCameraId_);
    // The quality-volume manager: made once, from its template, unless an instance is already up.
    if (!volumeManager.empty() && !gameObject().runtime().Find(volumeManager))
        StartRoutine(LoadPrefab(volumeManager, nullptr));
}

void AppSettings::Start() {
    // A debugging helper object that must not run in the game.
    if (GameObject* debug = gameObject().runtime().Find("[Debug Updater]"))
        gameObject().runtime().Destroy(*debug);
}

void AppSettings::Update() {
    UpdateDynamicResolution(Runtime::Current()->deltaTime());
}

void AppSettings::ExitGame() {
    Log::Info("Quitting");
    gameObject().runtime().RequestQuit();
}

void AppSettings::ToggleSRPBatcher(bool enabled) {
    RenderPipeline::settings().useSRPBatcher = enabled;
}

// ---- main camera --------------------------------------------------------------------------------

bool AppSettings::MainCameraAlive() {
    if (!MainCamera) return false;
    for (Camera* c : Camera::everyCamera())
        if (c == MainCamera && c->GetInstanceID() == mainCameraId_) return true;
    return false;
}

void AppSettings::LevelWasLoaded(Scene& scene, LoadSceneMode mode) {
    (void)mode;
    Runtime& rt = scene.runtime();
    if (MainCameraAlive()) {
        GameObject* keep = &MainCamera->gameObject();
        for (GameObject* go : rt.FindGameObjectsWithTag("MainCamera"))
            if (go != keep) rt.Destroy(*go);
    } else {
        SetMainCamera(Camera::main(), mainCameraId_);
    }
    if (Instance) {
        // Only the newest load's screen is up; an earlier load's release must not cut it short.
        Instance->CancelInvoke("CleanupLoadingScreen");
        Instance->StopRoutine(Instance->cleanupWait_);
        Instance->Invoke(
            "CleanupLoadingScreen",
            [] {
                if (!Instance) return;
                if (SceneShown())
                    Instance->CleanupLoadingScreen();
                else
                    Instance->cleanupWait_ = Instance->StartRoutine(Instance->CleanupWhenShown());
            },
            kLoadingScreenLinger);
    }
}

bool AppSettings::SceneShown() {
    // Nothing drawn (no device, a minimised window): nothing half-made can show either, and the
    // first frame drawn later is a finished one.
    Runtime* rt = Runtime::Current();
    const RenderSystem* drawing = rt ? rt->FindSystem<RenderSystem>() : nullptr;
    if (!GraphicsDevice::Current() || !drawing || drawing->paused()) return true;
    WaterSystem::Water* sea = WaterSystem::Water::Instance();
    return !sea || sea->firstFrameDrawn();
}

// A slow machine may not have drawn the level by the time the linger is over: the screen stays
// over the half-made picture (an empty sky, no sea) until the first finished frame.
Routine AppSettings::CleanupWhenShown() {
    Runtime& rt = gameObject().runtime();
    const float giveUpAt = rt.unscaledTime() + kFirstFrameWait;
    co_await WaitUntil{[&rt, giveUpAt] { return SceneShown() || rt.unscaledTime() >= giveUpAt; }};
    if (!SceneShown())
        Log::Warning("the loaded scene drew no finished frame in time; the loading screen goes");
    CleanupLoadingScreen();
}

// ---- loading screen -----------------------------------------------------------------------------

bool AppSettings::loadingScreenAlive() const {
    if (!loadingScreenObject) return false;
    // The pointer may be stale: it counts only while an object at that address is alive.
    // The pointer may be stale, and a later object may have been made at the same address (the
    // race display often is): it counts only while the object with its identity is alive.
    auto same = [this](const GameObject* root) {
        return root == loadingScreenObject && root->GetInstanceID() == loadingScreenId_;
    };
    for (GameObject* root : gameObject().runtime().persistentScene().GetRootGameObjects())
        if (same(root)) return !root->destroyed();
    for (Scene* s : gameObject().runtime().loadedScenes())
        for (GameObject* root : s->GetRootGameObjects())
            if (same(root)) return !root->destroyed();
    return false;
}

void AppSettings::CleanupLoadingScreen() {
    if (loadingScreenAlive()) gameObject().runtime().System<Assets>().ReleaseInstance(loadingScreenObject);
}

bool AppSettings::LoadScene(const std::string& scenePath, LoadSceneMode mode) {
    return SceneServices::LoadScene(scenePath, mode);
}

bool AppSettings::LoadScene(int buildIndex, LoadSceneMode mode) {
    return SceneServices::LoadScene(buildIndex, mode);
}

Routine AppSettings::LoadSceneRoutine(int scene) {
    Runtime& rt = gameObject().runtime();
    if (!loadingScreen.empty()) {
        AsyncOp<GameObject*> op = rt.System<Assets>().InstantiateAsync(loadingScreen);
        GameObject* screen = co_await op;
        if (screen) {
            // A load that follows another at once (the race after the menu) finds the first
            // screen still up; only the newest is kept, or the first would be left for good.
            if (loadingScreenAlive() && loadingScreenObject != screen)
                rt.System<Assets>().ReleaseInstance(loadingScreenObject);
            loadingScreenObject = screen;
            loadingScreenId_ = screen->GetInstanceID();
            rt.DontDestroyOnLoad(*screen);
            if (auto* shown = screen->GetComponent<UI::LoadingScreen>())
                shown->Begin(rt.System<SceneManager>().GetNameByBuildIndex(scene));
        } else {
            Log::Warning("no loading screen: " + op.Error());
        }
    }
    rt.System<SceneManager>().LoadSceneAsync(scene, LoadSceneMode::Single);
}

Routine AppSettings::LoadPrefab(std::string assetRef, Transform* parent) {
    AsyncOp<GameObject*> op = gameObject().runtime().System<Assets>().InstantiateAsync(assetRef, parent);
    co_await op;
}

// ---- render scale and dynamic resolution ----------------------------------------------------------

int AppSettings::TargetWidth(RenderRes res, int cameraPixelWidth) {
    switch (res) {
    case RenderRes::_1440p:
        return 2560;
    case RenderRes::_1080p:
        return 1920;
    case RenderRes::_720p:
        return 1280;
    case RenderRes::_576p:
        return 1024;
    default:
        return cameraPixelWidth;
    }
}

float AppSettings::RenderScaleFor(RenderRes res, int cameraPixelWidth) {
    if (cameraPixelWidth <= 0) return 1.0f; // a camera with no pixels renders nothing anyway
    const float scale =
        static_cast<float>(TargetWidth(res, cameraPixelWidth)) / static_cast<float>(cameraPixelWidth);
    return std::clamp(scale, 0.1f, 1.0f);
}

void AppSettings::SetRenderScale(RenderContext& context, Camera& camera) {
    (void)context;
    SetRenderScale(camera);
}

void AppSettings::SetRenderScale(Camera& camera) {
    maxScale = RenderScaleFor(maxRenderSize, camera.pixelWidth());
    RenderPipeline::settings().renderScale = maxScale;
}

float AppSettings::FrameBudget(Framerate rate) {
    switch (rate) {
    case Framerate::_30:
        return 1.0f / 30.0f;
    case Framerate::_60:
        return 1.0f / 60.0f;
    case Framerate::_120:
        return 1.0f / 120.0f;
    }
    return 0;
}

float AppSettings::NextDynamicScale(float current, Framerate rate, float deltaTime, float minScale) {
    const float budget = FrameBudget(rate);
    const float step = budget > 0 ? (deltaTime > budget ? -0.1f : 0.1f) : 0.0f;
    // Clamp in the order max(min(...)): a minScale above 1 then wins, as the configured floor.
    return std::max(std::min(current + step, 1.0f), minScale);
}

Vec2 AppSettings::DynamicScaleFactors(float scale, float axisBias) {
    const auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    const float w = lerp(1.0f, scale, std::clamp((1.0f - axisBias) * 2.0f, 0.0f, 1.0f));
    const float h = lerp(1.0f, scale, std::clamp(axisBias * 2.0f, 0.0f, 1.0f));
    return {w, h};
}

void AppSettings::UpdateDynamicResolution(float deltaTime) {
    if (!MainCameraAlive()) return;
    if (!variableResolution) {
        MainCamera->allowDynamicResolution = false;
        return;
    }
    MainCamera->allowDynamicResolution = true;
    currentDynamicScale = NextDynamicScale(currentDynamicScale, targetFramerate, deltaTime, minScale);
    const Vec2 f = DynamicScaleFactors(currentDynamicScale, axisBias);
    ScalableBufferManager::ResizeBuffers(f.x, f.y);
}

} // namespace Skerrow
