#include "ui/LoadingScreen.h"

#include <algorithm>

#include "platform/core/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Ui.h"

namespace Skerrow::UI {
namespace {
constexpr float kReleaseDelay = 0.5f; // the settings object releases the screen this long after the load
}

void LoadingScreen::Begin(const std::string& scene) {
    _level = scene.rfind("level_", 0) == 0;
    // A level shows its own name; anything else is the way back to the menu.
    if (levelName) levelName->SetText(_level ? scene.substr(6) : std::string("Back to the harbour"));
    SetProgress(0.08f);
}

void LoadingScreen::SetProgress(float p) {
    _progress = std::clamp(p, 0.0f, 1.0f);
    if (bar) {
        bar->anchorMin = {0, 0};
        bar->anchorMax = {_progress, 1};
        bar->sizeDelta = {0, 0};
    }
}

void LoadingScreen::OnEnable() {
    SceneManager& sm = gameObject().runtime().System<SceneManager>();
    _token = sm.sceneLoaded.Add([this](Scene&, LoadSceneMode mode) {
        if (mode != LoadSceneMode::Single) return;
        _loadedAt = gameObject().runtime().unscaledTime();
        SetProgress(0.85f);
        if (status) status->SetText(_level ? "Setting up the race…" : "Ready");
    });
}

void LoadingScreen::OnDisable() {
    if (SceneManager* sm = gameObject().runtime().FindSystem<SceneManager>()) sm->sceneLoaded.Remove(_token);
}

void LoadingScreen::Update() {
    if (_loadedAt < 0) {
        // Queued: creep toward a third while the load waits for the end of the frame.
        SetProgress(std::min(0.33f, _progress + 0.02f));
        return;
    }
    const float t = (gameObject().runtime().unscaledTime() - _loadedAt) / kReleaseDelay;
    SetProgress(0.85f + 0.15f * std::clamp(t, 0.0f, 1.0f));
}

} // namespace Skerrow::UI
