#pragma once
// LoadingScreen: the screen shown while a scene loads: the game's name, the level's name and a
// progress bar. The bar follows the load: a little while the load is queued, most of the way once
// the scene is built, full when the screen is released (half a second after the scene-loaded
// notification).
#include <string>

#include "platform/core/Object.h"

namespace Skerrow {
class Label;
class RectTransform;
} // namespace Skerrow

namespace Skerrow::UI {

class LoadingScreen : public Component {
public:
    Label* levelName = nullptr;   // configured
    Label* status = nullptr;      // configured
    RectTransform* bar = nullptr; // configured: its right anchor is the progress

    /// Shows which scene is loading ("level_Island" shows "Island").
    void Begin(const std::string& sceneName);
    /// 0..1.
    float progress() const { return _progress; }
    void SetProgress(float p);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    float _progress = 0;
    float _loadedAt = -1; // unscaled time of the scene-loaded notification
    bool _level = true;
    int _token = 0;
};

} // namespace Skerrow::UI
