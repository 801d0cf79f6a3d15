#pragma once
// What the race asks of the player's heads-up display, the spectator camera, a boat's motor and
// the makers of boat controllers, as small interfaces: the race runs (headless, in tests) whether
// or not a display or camera exists, and knows nothing of the folders above it.
// Skerrow::UI::RaceUI implements RaceDisplay; the replay camera implements SpectatorCamera and
// registers itself while it is enabled; boats/ implements BoatMotor (its Engine) and registers the
// controller makers (RegisterBoatControllers).

namespace Skerrow {

class Component;
class GameObject;
class Rigidbody;

class RaceDisplay {
public:
    virtual ~RaceDisplay() = default;
    virtual void Setup(int player) = 0;                     // bound to the boat at roster position player
    virtual void MatchEnd() = 0;                            // the player's boat has finished
    virtual void UpdatePlaceCounter(int place) = 0;         // 1 = leading
    virtual void UpdateSpeed(float velocity) = 0;           // metres per second
    virtual void UpdateLapCounter(int lap) = 0;             // laps begun
    virtual void UpdateCheckPoint(int checkPointCount) = 0; // checkpoints passed this lap
    /// The boat crossed the start line but the lap did not count: a checkpoint was missed.
    virtual void StartLineWithoutLap() {}
    /// The player hid or showed the on-screen interface; the display goes on updating meanwhile.
    virtual void SetShown(bool) {}
    /// Whether the results (the match-end panel) are up: they come up in sight even when the
    /// player had hidden the interface.
    virtual bool resultsShown() const { return false; }
};

class SpectatorCamera {
public:
    virtual ~SpectatorCamera() = default;
    virtual void EnableSpectatorMode() = 0;

    /// The registered spectator camera, or null when the level has none.
    static SpectatorCamera* Instance() { return instance_; }
    /// The camera registers itself when enabled and unregisters (passing null) when disabled.
    static void Register(SpectatorCamera* camera) { instance_ = camera; }
    static void Unregister(SpectatorCamera* camera) {
        if (instance_ == camera) instance_ = nullptr;
    }

private:
    static inline SpectatorCamera* instance_ = nullptr;
};

/// A boat's motor as the race sees it: the body it pushes and how fast that body goes.
class BoatMotor {
public:
    virtual ~BoatMotor() = default;
    /// The body the motor pushes; null until the boat hands it one.
    virtual Rigidbody* motorBody() const = 0;
    virtual void SetMotorBody(Rigidbody* body) = 0;
    /// Squared speed of that body, m²/s², as of the last physics step.
    virtual float squaredSpeed() const = 0;
};

/// Makes the component that steers a boat, the player's (human) or the computer's.
struct BoatControllerFactory {
    /// Adds a controller of that kind to `boat` and returns it.
    Component& (*make)(GameObject& boat, bool human) = nullptr;
    /// Whether `controller` is of that kind.
    bool (*isKind)(const Component& controller, bool human) = nullptr;

    /// The registered makers (empty until boats/ registers them: boats then get no controller).
    static const BoatControllerFactory& Current() { return Storage(); }
    static void Set(BoatControllerFactory factory) { Storage() = factory; }

private:
    static BoatControllerFactory& Storage() {
        static BoatControllerFactory factory;
        return factory;
    }
};

} // namespace Skerrow
