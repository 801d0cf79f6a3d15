#pragma once
// The spectator camera: a clear-shot group that follows one boat of the race, picks a boat at
// random, and each time the group cuts to another shot switches to another random boat half of
// the time. The race session turns it on (SpectatorCamera) when a spectator race begins or the
// player has finished. Its random draws come from its own generator, so watching a race never
// changes how the race goes.
#include "platform/core/Object.h"
#include "platform/core/Random.h"
#include "race/BoatData.h"
#include "race/RaceViews.h"

namespace Skerrow {

class ClearShot;
class VirtualCameraBase;

class ReplayCamera : public Component, public SpectatorCamera {
public:
    /// The component enabled last, or null.
    static inline ReplayCamera* Instance = nullptr;

    ClearShot* clearShot = nullptr;          // configured per level
    VirtualCameraBase* currentCam = nullptr; // the group's live shot as last seen
    float timeSinceCut = 0;                  // seconds towards the next reshuffle of shots
    int seed = 1;                            // of the camera's own generator

    void EnableSpectatorMode() override;
    void DisableSpectatorMode() {}
    /// A boat drawn at random from the race's roster.
    void SetRandomTarget();
    /// Follows the boat at roster position boatIndex; std::out_of_range outside the roster.
    void SetTarget(int boatIndex);
    void SetReplayTarget(Transform* target);
    void SetReplayTarget(GameObject* go) { SetReplayTarget(go ? &go->transform() : nullptr); }

    bool spectatorEnabled() const { return _spectatorEnabled; }
    /// Roster position of the followed boat, or -1.
    int focusedIndex() const { return _focusedIndex; }
    Transform* focusPoint() const { return _focusPoint; }

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    float Draw(); // uniform in [0, 1) from the camera's generator

    // Per level rather than for the whole run: a finished race's focus would point at boats that
    // are gone, and spectator mode left on would hide the next single-player race.
    bool _spectatorEnabled = false;
    int _focusedIndex = -1;
    Transform* _focusPoint = nullptr;
    Random::State rng_{};
    bool seeded_ = false;
};

} // namespace Skerrow
