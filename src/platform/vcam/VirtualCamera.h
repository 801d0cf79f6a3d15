#pragma once
// platform/vcam/VirtualCamera: virtual cameras, the shots a camera brain may give a real camera.
//
// Offers:
//   - CameraState: a pose and a lens (vertical field of view, near and far planes).
//   - VirtualCameraBase: what a brain chooses among: a priority, the object's layer, follow and
//     look-at targets, and the state it works out once a frame. Shots of a clear-shot group
//     (ClearShot.h) are children of the group's object and are chosen by the group, not a brain.
//   - VirtualCamera: a shot. Position: the object's own without a follow target, else the target
//     plus an offset in world space, in the target's space, or turned by the target's heading
//     only (the horizon stays level however the target pitches and rolls); damped per axis.
//     Rotation: towards the look-at target (damped), else the follow binding's, else the
//     object's own. A shot may ride a path (a dolly track) at pathPosition 0..1 instead.
// Frame: VirtualCameraSystem (CameraBrain.h) updates every enabled top-level virtual camera once
//   per frame after all LateUpdates, then runs the brains. Damping uses the frame's game time.
// Safety: a zero-length look direction keeps the previous orientation; a target at a non-finite
//   position leaves the state as it was. Targets that are destroyed are dropped (the system
//   clears them), never followed into freed memory.
// Hides: nothing.
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace Skerrow {

class ClearShot;

struct Lens {
    float fieldOfView = 60.0f;    // vertical, degrees
    float nearClipPlane = 0.3f;   // metres
    float farClipPlane = 2000.0f; // metres
};

struct CameraState {
    Vec3 position{};
    Quat rotation{};
    Lens lens;
    bool valid = false; // false until the camera has worked out a pose
};

/// The common part of shots and groups.
class VirtualCameraBase : public Component {
public:
    /// Higher wins; among equals the camera enabled last.
    int priority = 10;
    Transform* follow = nullptr; // null: the group's (for a shot of a group), else none
    Transform* lookAt = nullptr; // null: the group's (for a shot of a group), else none

    /// Sets the priority; a changed one counts as a fresh activation for ties.
    void SetPriority(int p);
    int activationOrder() const { return activation_; }

    /// The pose worked out by the last UpdateState.
    const CameraState& state() const { return state_; }
    /// Works out this frame's state; `dt` in game seconds.
    virtual void UpdateState(float dt) = 0;
    /// The camera has just become live (after a cut): damping restarts from the wanted pose.
    virtual void OnBecameLive() {}

    /// The targets after the group's fall-back.
    Transform* followTarget() const;
    Transform* lookAtTarget() const;
    /// The group whose shot this camera is, or null for a camera the brain chooses among.
    ClearShot* parentGroup() const;
    /// Drops targets on `t` (an object about to go away).
    virtual void ForgetTarget(const Transform* t);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    CameraState state_;

private:
    int activation_ = 0;
};

class VirtualCamera : public VirtualCameraBase {
public:
    enum class Binding {
        World,         // the offset is in world axes
        TargetSpace,   // the offset turns with the target's full rotation
        TargetHeading, // the offset turns with the target's heading (yaw) only
    };

    Lens lens;
    Binding binding = Binding::TargetHeading;
    Vec3 followOffset{0, 3, -10}; // metres, in the binding's axes
    /// Seconds to close 99 % of a gap along each of the binding's axes (0: none).
    Vec3 damping{0, 0, 0};
    /// The point looked at, in the look-at target's heading axes (look a little ahead of a boat).
    Vec3 lookAtOffset{0, 0, 0};
    float lookAtDamping = 0; // seconds, as damping

    /// A dolly track in world space (at least two points: the shot rides it, ignoring follow).
    std::vector<Vec3> path;
    float pathPosition = 0; // 0 .. 1 along the path, by path length

    /// Distances to the look-at target at which the shot sees it well, metres; a clear-shot
    /// group rates the shot lower outside them.
    float shotNear = 0, shotFar = 1e9f;

    void UpdateState(float dt) override;
    void OnBecameLive() override { snap_ = true; }
    /// Where the path puts the camera at `t` (0..1, by length); the object's position without one.
    Vec3 PathPoint(float t) const;

private:
    Quat BindingRotation(const Transform& target) const;
    bool snap_ = true;
    Vec3 heading_{0, 0, 1};
};

/// Fraction of a gap to close this frame for a damping time (seconds to close 99 %).
float DampFraction(float dampingTime, float dt);

} // namespace Skerrow
