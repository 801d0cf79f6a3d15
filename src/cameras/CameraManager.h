#pragma once
// The camera modes of a level: the scripted fly-through, the race camera, the drone camera, the
// replay shots and a set of static cameras, switched by operations that keys, taps and controls
// call. Space alternates the fly-through and the static cameras, the arrows step through the
// static cameras, H or a one-finger double tap shows and hides the on-screen interface, and C (or
// a controller's west button) cycles race, drone, static and replay. Space and the arrows also
// drive the player's boat, so they switch cameras only while nobody is steering one (a spectator
// race, or once the player has finished).
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Object.h"

namespace Skerrow {

class TimelineDirector;
class VirtualCameraBase;
class ClearShot;
class InputActionMap;
class Label;

class CameraManager : public Component {
public:
    enum class CameraModes : int32_t { Cutscene = 0, Race = 1, Drone = 2, Replay = 3, Static = 4 };

    static constexpr int kUnwanted = 5, kStaticLive = 11, kModeLive = 15;

    GameObject* UI = nullptr; // the camera's own labels; H and the double tap hide them with the HUD
    CameraModes _camModes = CameraModes::Cutscene;
    TimelineDirector* _cutsceneDirector = nullptr;
    std::vector<VirtualCameraBase*> _cutsceneCameras; // the static cameras, in order
    VirtualCameraBase* _droneCamera = nullptr;
    VirtualCameraBase* _raceCamera = nullptr;
    ClearShot* _replayShots = nullptr;
    /// Shows the selected static camera's name without its first 9 characters, in the static
    /// mode only; may be null (headless). staticCamShown is raised with the same text.
    Label* _staticCamText = nullptr;
    Event<const std::string&> staticCamShown;
    /// The text the label shows (kept with or without a label).
    const std::string& staticCamLabel() const { return staticCamLabel_; }
    int _curStaticCam = 0;
    /// Space and the arrows switch cameras even while the player steers a boat with them.
    bool keysWhileSteering = false;

    void PlayCutscene();
    void StaticCams();
    void NextStaticCam();
    void PrevStaticCam();
    void DroneCam();
    void RaceCam();
    void ReplayCam();
    void SetStaticCam(int cameraIndex);
    void DisableCutscene();
    /// Race, drone, static, replay, then race again; from the fly-through, the race camera.
    void CycleMode();
    /// Shows or hides the on-screen interface: the camera's labels and the players' race HUDs
    /// (out of sight only; they go on updating). H and a double tap off the on-screen controls
    /// toggle it; results that come up bring it back, and H may hide it again after.
    void ShowInterface(bool shown);
    bool interfaceShown() const { return interfaceShown_; }

    /// The label for a static camera's object name (names shorter than 9 characters: empty).
    static std::string StaticCamLabel(const std::string& objectName);

    CameraManager();
    ~CameraManager() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void SetModeCamera(VirtualCameraBase* chosen);
    static bool PlayerSteering();
    static bool ResultsShown();
    void ShowLabel(bool on);
    std::unique_ptr<InputActionMap> controls_;
    std::string staticCamLabel_;
    int stoppedToken_ = 0;
    bool interfaceShown_ = true;
    bool resultsWereShown_ = false; // as of the last frame, so only their coming up shows them
    TimelineDirector* listened_ = nullptr;
};

} // namespace Skerrow
