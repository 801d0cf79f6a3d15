#pragma once
// What the race asks of the player's heads-up display and of the spectator camera, as small
// interfaces, so the race runs (headless, in tests) whether or not a display or camera exists.
// Skerrow::UI::RaceUI implements RaceDisplay; the replay camera implements SpectatorCamera and
// registers itself while it is enabled.

namespace Skerrow {

class RaceDisplay {
public:
    virtual ~RaceDisplay() = default;
    virtual void Setup(int player) = 0;                     // bound to the boat at roster position player
    virtual void MatchEnd() = 0;                            // the player's boat has finished
    virtual void UpdatePlaceCounter(int place) = 0;         // 1 = leading
    virtual void UpdateSpeed(float velocity) = 0;           // metres per second
    virtual void UpdateLapCounter(int lap) = 0;             // laps begun
    virtual void UpdateCheckPoint(int checkPointCount) = 0; // checkpoints passed this lap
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

} // namespace Skerrow
