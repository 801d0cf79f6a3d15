#pragma once
// Small components that adapt the game to the device, placed in scenes or templates:
//   PlatformFramerateLock  sets the physics step and caps the frame rate, once at start
//   MaxLodOption           a menu widget stepping the global level-of-detail bias from 0 to 7
//   LodTweaker             before each camera renders, a level-of-detail bias by camera kind; the
//                          game's scenes do not place it: its fixed 3.0 / 0.5 would replace the
//                          bias of the quality level the player chose (every level would draw
//                          the main camera at 3.0, more detail than High's 1.0)
//   DoNotDestroy           keeps its object across scene loads
//   DemoRun                starts a race set-up directly (the demonstration race when no race
//                          has been described); the attract mode's demonstration scene has one
#include <string>

#include "platform/core/Event.h"
#include "platform/core/Runtime.h"

namespace Skerrow {
class Camera;
class Label;
class RenderContext;
} // namespace Skerrow

namespace Skerrow::App {

class PlatformFramerateLock : public Component {
public:
    bool allowUmlimitedFPS = false;
    int highEndFPS = 60;                // kept for a high-end device; not applied here
    float highEndFixedTimeStep = 0.02f; // kept for a high-end device; not applied here
    int lowEndFPS = 30;
    float lowEndFixedTimeStep = 0.033f;
    void Start() override;
};

class MaxLodOption : public Component {
public:
    Label* displayText = nullptr;
    void Start() override;
    void IncreaseLevel();
    void DecreaseLevel();
    int currentLevel() const { return _currentLevel; }

private:
    void Show();
    int _currentLevel = 0;
};

class LodTweaker : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
    /// The main camera and scene-view and mirror cameras keep detail (3.0); the others 0.5.
    static void SetMaxLod(RenderContext& context, Camera& camera);

private:
    Event<RenderContext&, Camera&>::Token token_ = 0;
};

class DoNotDestroy : public Component {
public:
    void OnEnable() override;
};

class DemoRun : public Component {
public:
    void Start() override;
};

} // namespace Skerrow::App
