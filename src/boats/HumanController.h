#pragma once
// HumanController: turns the player's input into throttle and steering for the boat's engine,
// and handles the reset, pause and time-of-day commands. Input comes from its own InputControls
// set: gamepad, keyboard (arrows, WSAD, Z and space; R resets, F pauses, 1 and 2 step the time of
// day) and touch (height of the touch, tilt, taps).
#include <memory>

#include "boats/BaseController.h"
#include "boats/InputControls.h"
#include "platform/core/Event.h"

namespace Skerrow {

class HumanController : public BaseController {
public:
    HumanController();
    ~HumanController() override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;

    /// Puts the boat back on the course (Reset).
    void ResetBoat();
    /// The pause command (Freeze): raises pauseRequested when the game listens (its pause menu),
    /// else pauses the whole game, or resumes it when this controller paused it.
    void FreezeBoat();
    static inline Event<> pauseRequested;
    /// Steps the time of day by the rounded value (Time): raises timeSelected.
    void SelectTime(float value);
    /// The Time action's value, for the level's time of day (the game connects it).
    static inline Event<float> timeSelected;

    float throttle() const { return _throttle; }
    float steering() const { return _steering; }
    bool paused() const { return _paused; }
    InputControls* controls() const { return _controls.get(); }

private:
    std::unique_ptr<InputControls> _controls;
    float _throttle = 0; // last throttle, -1..1
    float _steering = 0; // last steering, -1..1
    bool _paused = false;
    bool _reportedNoEngine = false;
    bool _reportedNoTimeOfDay = false;
};

} // namespace Skerrow
