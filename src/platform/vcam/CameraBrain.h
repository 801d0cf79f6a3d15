#pragma once
// platform/vcam/CameraBrain: gives a real camera the pose and lens of the live virtual camera.
//
// Offers:
//   - CameraBrain, a component next to a Camera. The live virtual camera is the enabled top-level
//     one of highest priority (ties: the one enabled or re-prioritised last) whose object's layer
//     the camera's culling mask renders; while a timeline's camera track plays a clip, that
//     clip's camera instead. A change of live camera cuts or blends (a blend of
//     `time` seconds, linear or eased in and out, ending exactly on the new camera's pose); the
//     blend is the default one unless a custom blend names the pair. cameraActivated is raised
//     at every change. The output never goes below the floor the system reports plus
//     minClearance, and never takes a non-finite pose (the last good one stays).
//   - VirtualCameraSystem, a runtime system: the registry of enabled virtual cameras, the floor
//     (a function the game sets, such as the sea and land height under a point), and the driver
//     that updates cameras then brains after all LateUpdates.
// Headless: the brains run and move their camera's transform; nothing is drawn by them.
// Hides: the registry and the order of updates.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Runtime.h"
#include "platform/vcam/VirtualCamera.h"

namespace Skerrow {

class Camera;

struct CameraBlend {
    enum class Style { Cut, Linear, EaseInOut };
    Style style = Style::EaseInOut;
    float time = 0.8f; // seconds
    /// The blend weight at `t` seconds into the blend, 0..1 (1 once it is over).
    float Weight(float t) const;
};

class CameraBrain : public Component {
public:
    CameraBlend defaultBlend;
    struct CustomBlend {
        std::string from, to; // object names; "*" any, a trailing '*' a prefix
        CameraBlend blend;
    };
    /// The first entry matching the pair wins.
    std::vector<CustomBlend> customBlends;
    float minClearance = 0.8f; // metres over the floor

    /// The live virtual camera, or null.
    VirtualCameraBase* ActiveVirtualCamera() const { return live_; }
    bool IsBlending() const { return blending_; }
    const CameraState& output() const { return out_; }
    /// from (null at the first), to, and whether it was a cut.
    Event<VirtualCameraBase*, VirtualCameraBase*, bool> cameraActivated;

    /// The blend used from `from` to `to`.
    CameraBlend BlendFor(const VirtualCameraBase* from, const VirtualCameraBase* to) const;
    CameraBlend BlendFor(const std::string& fromName, const std::string& toName) const;
    /// Chooses, blends and moves the camera; the system calls it once a frame.
    void ManualUpdate(float dt);
    /// A camera about to go away: blends from it continue from its last pose.
    void Forget(const VirtualCameraBase* cam);

    void OnEnable() override;
    void OnDisable() override;

private:
    VirtualCameraBase* Choose() const;
    Camera* camera_ = nullptr;
    VirtualCameraBase* live_ = nullptr;
    std::string liveName_;              // of the live camera, kept when it goes away
    VirtualCameraBase* from_ = nullptr; // may be null with fromState_ kept
    CameraState fromState_;
    CameraBlend blend_;
    float blendT_ = 0;
    bool blending_ = false;
    CameraState out_;
};

class VirtualCameraSystem : public RuntimeSystem {
public:
    explicit VirtualCameraSystem(Runtime& rt) : runtime_(rt) {}

    /// The height a camera must stay above at a world point (sea, land); -infinity for none.
    std::function<float(const Vec3&)> floor;
    float FloorAt(const Vec3& p) const;

    void Add(VirtualCameraBase& cam);
    void Remove(VirtualCameraBase& cam);
    /// The camera is being destroyed: it goes from every list.
    void Destroyed(VirtualCameraBase& cam);
    void Add(CameraBrain& brain);
    void Remove(CameraBrain& brain);
    /// Enabled virtual cameras, in order of enabling.
    const std::vector<VirtualCameraBase*>& cameras() const { return cameras_; }
    /// A timeline's camera track puts its clip's camera above every priority while it plays;
    /// `owner` identifies the track, so that one track does not clear another's.
    void SetOverride(const void* owner, VirtualCameraBase* cam);
    /// `target` jumped (a reset onto the course, a teleport): every camera that follows it or
    /// looks at it takes its new pose at its next update instead of damping its way there.
    void TargetWarped(const Transform& target);
    void ClearOverride(const void* owner);
    VirtualCameraBase* overrideCamera() const { return override_; }
    int NextActivation() { return ++activations_; }

    /// Updates the top-level cameras, then the brains, with the frame's game time.
    void Step(float dt);

    void AfterLateUpdate() override;
    void OnObjectDestroyed(GameObject& go) override;

private:
    Runtime& runtime_;
    std::vector<VirtualCameraBase*> cameras_;
    std::vector<VirtualCameraBase*> known_; // enabled at least once and not destroyed
    std::vector<CameraBrain*> brains_;
    int activations_ = 0;
    const void* overrideOwner_ = nullptr;
    VirtualCameraBase* override_ = nullptr;
};

} // namespace Skerrow
