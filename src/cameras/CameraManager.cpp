/*
 * Switches the view between cutscene, race, drone, static and replay modes by giving virtual
 * cameras high or low priorities and by playing or stopping the cutscene director. Update polls
 * keys, taps and the NextCamera action and calls the mode methods, which record their choice in
 * _camModes before they touch cameras or director. It also keeps the HUD's shown state in
 * interfaceShown_ and applies it to the UI object and each boat's race UI. OnEnable creates the
 * action map and the director subscription; OnDisable takes both down.
 */
#include "cameras/CameraManager.h"

#include "cameras/ReplayCamera.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/input/InputAction.h"
#include "platform/input/InputSystem.h"
#include "platform/input/OnScreenControl.h"
#include "platform/ui/Ui.h"
#include "platform/vcam/ClearShot.h"
#include "platform/vcam/TimelineDirector.h"
#include "platform/vcam/VirtualCamera.h"
#include "race/Boat.h"
#include "race/RaceManager.h"

namespace Skerrow {
namespace {
constexpr size_t kStaticPrefix = 9; // "StaticCam"

void SetPriority(VirtualCameraBase* c, int p) {
    if (c) c->SetPriority(p);
}

// Taps on an on-screen control (the stick, a button) belong to it: quick taps on the stick are
// steering and must not hide the HUD that holds it.
bool OnControl(Runtime& rt, const InputSystem& input, const Touch& touch) {
    const UiSystem* ui = rt.FindSystem<UiSystem>();
    const Vec2 in = input.screenSize();
    // Without a UI or a known screen size nothing can be hit, and the divisions below would have a
    // zero divisor.
    if (!ui || in.x <= 0 || in.y <= 0) return false;
    const Vec2 out = ui->screenSize();
    // Scales from input to UI size and flips y. With an input screen of 1000 x 500 and a UI of
    // 2000 x 1000, a touch at (250, 100) becomes (500, 800).
    const Vec2 at(touch.position.x / in.x * out.x, (1 - touch.position.y / in.y) * out.y);
    const Graphic* hit = ui->HitTest(at);
    // The graphic hit may be a child of the control, such as a button's label, so its parents are
    // searched too.
    for (const Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
        if (t->gameObject().GetComponent<Selectable>() || t->gameObject().GetComponent<OnScreenControl>())
            return true;
    return false;
}
} // namespace

CameraManager::CameraManager() = default;
CameraManager::~CameraManager() = default;

// Cuts the prefix by length without comparing it: "StaticCamDock" gives "Dock", and a name of nine
// characters or fewer gives an empty label.
std::string CameraManager::StaticCamLabel(const std::string& objectName) {
    return objectName.size() > kStaticPrefix ? objectName.substr(kStaticPrefix) : std::string();
}

void CameraManager::OnEnable() {
    // The cycling control, on keyboard and controllers.
    controls_ = std::make_unique<InputActionMap>("CameraControls");
    controls_->AddAction("NextCamera", InputActionType::Button);
    for (const char* path : {"<Keyboard>/c", "<Gamepad>/buttonWest"}) {
        InputBinding b;
        b.path = path;
        b.action = "NextCamera";
        controls_->AddBinding(b);
    }
    controls_->Enable();
    // After the fly-through the race camera takes over.
    if (_cutsceneDirector) {
        // Remembers which director was subscribed to, so OnDisable removes the token from that one
        // even if _cutsceneDirector has changed since.
        listened_ = _cutsceneDirector;
        stoppedToken_ = _cutsceneDirector->stopped.Add([this] {
            // Choosing another mode stops the director too. The mode has already changed by then,
            // so this check keeps the race camera from replacing the player's choice.
            if (_camModes == CameraModes::Cutscene) RaceCam();
        });
    }
}

void CameraManager::OnDisable() {
    if (controls_) controls_->Disable();
    controls_.reset();
    if (listened_) listened_->stopped.Remove(stoppedToken_);
    listened_ = nullptr;
}

// True while at least one human boat has not completed its match; entries without a Boat are
// passed over.
bool CameraManager::PlayerSteering() {
    const auto& race = RaceManager::RaceData;
    if (!race) return false;
    for (const BoatData& b : race->boats)
        if (b.human && b.Boat && !b.Boat->MatchComplete) return true;
    return false;
}

bool CameraManager::ResultsShown() {
    const auto& race = RaceManager::RaceData;
    if (!race) return false;
    for (const BoatData& b : race->boats)
        if (b.Boat && b.Boat->RaceUi && b.Boat->RaceUi->resultsShown()) return true;
    return false;
}

void CameraManager::Update() {
    InputSystem& input = gameObject().runtime().System<InputSystem>();
    // A player who hid the HUD mid-race would otherwise finish to an empty screen and never see
    // the results or the control that leaves them.
    const bool results = ResultsShown();
    // Acts only on the update in which the results appear, so the player can still hide the
    // interface afterwards.
    if (results && !resultsWereShown_ && !interfaceShown_) ShowInterface(true);
    resultsWereShown_ = results;
    // Space and the arrows also drive the boat, so they leave the cameras alone until no human is
    // racing, unless keysWhileSteering allows both.
    if (keysWhileSteering || !PlayerSteering()) {
        if (input.GetKeyDown(Key::Space)) {
            if (_camModes == CameraModes::Cutscene)
                StaticCams();
            else
                PlayCutscene();
        }
        if (input.GetKeyDown(Key::LeftArrow)) NextStaticCam();
        if (input.GetKeyDown(Key::RightArrow)) PrevStaticCam();
    }
    // The touch count is tested first, so touch 0 is read only when there is one. Requiring the
    // Began phase makes the second tap toggle once, not on every update while the finger stays
    // down.
    const bool doubleTap = input.touchCount() > 0 && input.GetTouch(0).tapCount == 2 &&
                           input.GetTouch(0).phase == TouchPhase::Began &&
                           !OnControl(gameObject().runtime(), input, input.GetTouch(0));
    if (input.GetKeyDown(Key::H) || doubleTap) {
        ShowInterface(!interfaceShown_);
    } else if (!interfaceShown_) {
        ShowInterface(false); // a HUD made since (the race's arrives a moment after the level) stays hidden
    }
    if (controls_)
        if (InputAction* next = controls_->FindAction("NextCamera"); next && next->triggered()) CycleMode();
}

void CameraManager::ShowInterface(bool shown) {
    interfaceShown_ = shown;
    if (UI) {
        // A canvas is hidden by its flag and its object stays active; a UI object without one is
        // switched off whole.
        if (auto* canvas = UI->GetComponent<Canvas>())
            canvas->visible = shown;
        else
            UI->SetActive(shown);
    }
    if (RaceManager::RaceData)
        for (const BoatData& b : RaceManager::RaceData->boats)
            if (b.Boat && b.Boat->RaceUi) b.Boat->RaceUi->SetShown(shown);
}

void CameraManager::PlayCutscene() {
    _camModes = CameraModes::Cutscene;
    ShowLabel(false);
    SetPriority(_droneCamera, kUnwanted);
    SetPriority(_raceCamera, kUnwanted);
    SetPriority(_replayShots, kUnwanted);
    // Without a director the mode still becomes Cutscene, with the drone, race and replay cameras
    // lowered.
    if (!_cutsceneDirector) return;
    // The race session switches the intro's object off once it has played; it comes back here.
    if (!_cutsceneDirector->gameObject().activeSelf()) _cutsceneDirector->gameObject().SetActive(true);
    // DisableCutscene may have left the director disabled, so it is enabled before being
    // restarted.
    _cutsceneDirector->SetEnabled(true);
    _cutsceneDirector->Stop();
    _cutsceneDirector->Play();
}

void CameraManager::DisableCutscene() {
    if (!_cutsceneDirector) return;
    _cutsceneDirector->SetEnabled(false);
    _cutsceneDirector->Stop();
}

void CameraManager::StaticCams() {
    _camModes = CameraModes::Static;
    DisableCutscene();
    SetPriority(_droneCamera, kUnwanted);
    SetPriority(_raceCamera, kUnwanted);
    SetPriority(_replayShots, kUnwanted);
    SetStaticCam(_curStaticCam);
    ShowLabel(true);
}

void CameraManager::ShowLabel(bool on) {
    if (_staticCamText && _staticCamText->gameObject().activeSelf() != on)
        _staticCamText->gameObject().SetActive(on);
}

// Gives kModeLive to the chosen camera and kUnwanted to the other two. A null choice lowers
// whichever of the three exist, as SetPriority skips null. Static cameras keep the priority
// SetStaticCam gave them.
void CameraManager::SetModeCamera(VirtualCameraBase* chosen) {
    ShowLabel(false);
    DisableCutscene();
    for (VirtualCameraBase* c : {_droneCamera, _raceCamera, static_cast<VirtualCameraBase*>(_replayShots)})
        SetPriority(c, c == chosen ? kModeLive : kUnwanted);
}

void CameraManager::DroneCam() {
    _camModes = CameraModes::Drone;
    SetModeCamera(_droneCamera);
}

void CameraManager::RaceCam() {
    _camModes = CameraModes::Race;
    SetModeCamera(_raceCamera);
}

void CameraManager::ReplayCam() {
    _camModes = CameraModes::Replay;
    SetModeCamera(_replayShots);
    // Outside spectator mode the shots watch the boat the race camera follows.
    if (_replayShots && !_replayShots->lookAt && _raceCamera) {
        // Set only while lookAt is empty, so a target chosen earlier stays.
        _replayShots->lookAt = _raceCamera->followTarget();
        _replayShots->follow = _raceCamera->followTarget();
    }
}

void CameraManager::NextStaticCam() {
    const int n = static_cast<int>(_cutsceneCameras.size());
    if (n == 0) return;
    _curStaticCam += 1;
    // Wraps around: with 4 cameras, index 3 is followed by 0.
    if (_curStaticCam >= n) _curStaticCam = 0;
    SetStaticCam(_curStaticCam);
}

void CameraManager::PrevStaticCam() {
    const int n = static_cast<int>(_cutsceneCameras.size());
    if (n == 0) return;
    _curStaticCam -= 1;
    // Wraps the other way: with 4 cameras, index 0 is followed by 3.
    if (_curStaticCam < 0) _curStaticCam = n - 1;
    SetStaticCam(_curStaticCam);
}

// Raises the camera at the index and lowers the rest, then passes its label to the text, the log
// and staticCamShown. Empty slots are skipped, so an index that points at one lowers the others
// and leaves the label as it was.
void CameraManager::SetStaticCam(int cameraIndex) {
    for (int i = 0; i < static_cast<int>(_cutsceneCameras.size()); ++i) {
        VirtualCameraBase* c = _cutsceneCameras[static_cast<size_t>(i)];
        if (!c) continue;
        if (i == cameraIndex) {
            c->SetPriority(kStaticLive);
            staticCamLabel_ = StaticCamLabel(c->gameObject().name());
            if (_staticCamText) _staticCamText->SetText(staticCamLabel_);
            Log::Info("Camera: " + staticCamLabel_);
            staticCamShown.Raise(staticCamLabel_);
        } else {
            c->SetPriority(kUnwanted);
        }
    }
}

// The cycle runs Race, Drone, Static, Replay and back to Race; Cutscene joins it at Race and is
// not returned to from here.
void CameraManager::CycleMode() {
    switch (_camModes) {
    case CameraModes::Cutscene:
    case CameraModes::Replay:
        RaceCam();
        break;
    case CameraModes::Race:
        DroneCam();
        break;
    case CameraModes::Drone:
        StaticCams();
        break;
    case CameraModes::Static:
        ReplayCam();
        break;
    }
}

} // namespace Skerrow
