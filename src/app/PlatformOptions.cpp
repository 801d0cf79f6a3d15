/*
 * Small components that write global timing and level-of-detail settings or act on scene objects
 * when they start or are enabled. Two of them share the one lodBias and the last write counts: an
 * enabled LodTweaker replaces MaxLodOption's value before each camera renders.
 */
#include "app/PlatformOptions.h"

#include <cmath>

#include "platform/render/Camera.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/RenderSettings.h"
#include "platform/ui/Ui.h"
#include "race/RaceManager.h"

namespace Skerrow::App {

void PlatformFramerateLock::Start() {
    Runtime& rt = gameObject().runtime();
    rt.SetFixedDeltaTime(lowEndFixedTimeStep);
    if (!allowUmlimitedFPS) rt.SetTargetFrameRate(lowEndFPS);
}

void MaxLodOption::Start() {
    // Truncated for display only: a bias of 1.9 shows as 1 and stays 1.9 until a step writes a
    // whole number.
    _currentLevel = static_cast<int>(std::trunc(QualitySettings::lodBias));
    Show();
}

void MaxLodOption::IncreaseLevel() {
    // The last step up is from 6 to 7; at 7 the level stays.
    if (_currentLevel <= 6) ++_currentLevel;
    QualitySettings::lodBias = static_cast<float>(_currentLevel);
    Show();
}

void MaxLodOption::DecreaseLevel() {
    if (_currentLevel >= 1) --_currentLevel;
    QualitySettings::lodBias = static_cast<float>(_currentLevel);
    Show();
}

void MaxLodOption::Show() {
    if (displayText) displayText->SetText(std::to_string(_currentLevel));
}

void LodTweaker::OnEnable() {
    // A zero token means not subscribed, which keeps the callback from being added twice.
    if (!token_) token_ = RenderPipeline::beginCameraRendering.Add(&LodTweaker::SetMaxLod);
}

void LodTweaker::OnDisable() {
    RenderPipeline::beginCameraRendering.Remove(token_);
    token_ = 0;
}

void LodTweaker::SetMaxLod(RenderContext& context, Camera& camera) {
    (void)context;
    const bool keepDetail = &camera == Camera::main() || camera.cameraType == CameraType::SceneView ||
                            camera.cameraType == CameraType::Reflection;
    QualitySettings::lodBias = keepDetail ? 3.0f : 0.5f;
}

void DoNotDestroy::OnEnable() {
    gameObject().runtime().DontDestroyOnLoad(gameObject());
}

void DemoRun::Start() {
    // With no race described the session sets up its demonstration race.
    if (RaceManager::Instance) StartRoutine(RaceManager::Instance->SetupRace());
}

} // namespace Skerrow::App
