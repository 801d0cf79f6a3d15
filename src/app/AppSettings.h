#pragma once
// AppSettings: the one application-wide settings object. It keeps the main camera across scene
// loads (and removes the extra ones a new scene brings), caps the render width and adapts the
// resolution to hold a frame rate, holds the HUD's speed unit, loads scenes behind a loading
// screen, and offers quitting and the shader-batcher switch to menu controls.
//
// The manager framework makes it from its template before the first scene; nothing else does.
#include <stdexcept>
#include <string>

#include "platform/scene/Managers.h"
#include "platform/scene/SceneManager.h"

namespace Skerrow {

class Camera;
class RenderContext;

class AppSettings : public Manager {
public:
    enum class RenderRes : int { _Native = 0, _1440p = 1, _1080p = 2, _720p = 3, _576p = 4 };
    enum class Framerate : int { _30 = 0, _60 = 1, _120 = 2 };
    enum class SpeedFormat : int { _Kph = 0, _Mph = 1 };

    /// The template address the manager framework instantiates.
    static constexpr const char* kTemplateAddress = "AppSettings";

    static inline AppSettings* Instance = nullptr;
    /// The loading screen instance currently shown (or last shown; released ones are dead).
    GameObject* loadingScreenObject = nullptr;
    /// The main camera kept across scene loads. Use MainCameraAlive() before touching it.
    static inline Camera* MainCamera = nullptr;
    RenderRes maxRenderSize = RenderRes::_720p;
    bool variableResolution = false;
    float axisBias = 0.5f; // share of the dynamic scaling given to height (1) versus width (0)
    float minScale = 0.5f;
    Framerate targetFramerate = Framerate::_30;
    float currentDynamicScale = 1.0f;
    float maxScale = 1.0f; // the render scale applied last
    SpeedFormat speedFormat = SpeedFormat::_Mph;
    std::string loadingScreen; // template address of the loading screen
    std::string volumeManager; // template address of the quality-volume manager

    /// Seconds the loading screen stays after the new scene has loaded.
    static constexpr float kLoadingScreenLinger = 0.5f;
    /// Real seconds it waits beyond that, at most, for the new scene's first finished frame.
    static constexpr float kFirstFrameWait = 10.0f;
    static constexpr int kTargetFrameRate = 300;

    ~AppSettings() override;

    void Initialize();
    /// Scene-loaded handler: one main camera, and the loading screen goes 0.5 s later, or once
    /// the new scene has drawn its first finished frame when that comes later.
    static void LevelWasLoaded(Scene& scene, LoadSceneMode mode);
    void CleanupLoadingScreen();
    /// The loaded scene has been shown whole: its sea (when it has one) was drawn to the screen
    /// with its sea bed. Always true while nothing is drawn (no graphics device, drawing paused).
    static bool SceneShown();
    /// Before-camera-render handler: caps the render width at maxRenderSize.
    void SetRenderScale(RenderContext& context, Camera& camera);
    void SetRenderScale(Camera& camera);
    /// The dynamic-resolution step (each frame).
    void UpdateDynamicResolution(float deltaTime);
    void ToggleSRPBatcher(bool enabled);

    /// Loads a scene by name or path. A name not in the build list is logged as an error naming it
    /// and nothing is loaded (false). Throws std::out_of_range for a mode that is neither single
    /// nor additive.
    static bool LoadScene(const std::string& scenePath, LoadSceneMode mode);
    /// Single: behind the loading screen; additive: straight away, no loading screen.
    static bool LoadScene(int buildIndex, LoadSceneMode mode);
    /// Quits the application.
    void ExitGame();

    /// MainCamera is set and its component still exists.
    static bool MainCameraAlive();
    bool loadingScreenAlive() const;

    // ---- the figures behind the handlers ----
    /// Target width of a RenderRes in pixels; the camera's own width for _Native and any other value.
    static int TargetWidth(RenderRes res, int cameraPixelWidth);
    /// Render scale for a camera of that width, clamped to 0.1..1.
    static float RenderScaleFor(RenderRes res, int cameraPixelWidth);
    /// Frame-time budget of a Framerate, or 0 for a value outside the table.
    static float FrameBudget(Framerate rate);
    /// The next dynamic scale: -0.1 over budget, +0.1 within it (equal counts as within), none for a
    /// rate outside the table; clamped to minScale..1.
    static float NextDynamicScale(float current, Framerate rate, float deltaTime, float minScale);
    /// Width and height factors of a dynamic scale under an axis bias.
    static Vec2 DynamicScaleFactors(float scale, float axisBias);

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    Routine LoadSceneRoutine(int scene);
    Routine CleanupWhenShown();
    RoutineHandle cleanupWait_;
    Routine LoadPrefab(std::string assetRef, Transform* parent);
    static inline InstanceId mainCameraId_ = 0;
    InstanceId loadingScreenId_ = 0;
    int beforeRenderToken_ = 0;
    int sceneLoadedToken_ = 0;
    SceneManager* sceneManager_ = nullptr;
};

} // namespace Skerrow
