/*
 * Drives real cameras from virtual ones. AfterLateUpdate calls Step, which updates the top-level
 * virtual cameras first and the brains second, so that a brain blends poses already worked out for
 * this frame. A brain chooses a camera, starts a cut or a blend when the choice changes, and
 * writes the result to its transform and Camera. Its out_ keeps the last pose written, which is
 * also where an interrupted blend starts. Cameras are held as raw pointers, so Remove makes the
 * registered brains Forget a camera while it can still be read.
 */
#include "platform/vcam/CameraBrain.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Camera.h"
#include "platform/vcam/ClearShot.h"

namespace Skerrow {
namespace {

// "Deck*" matches "Deck" and "DeckLeft" but not "Dec", whose shorter text compares unequal. "*"
// also matches the empty name that BlendFor passes for a null camera.
bool NameMatches(const std::string& pattern, const std::string& name) {
    if (pattern == "*") return true;
    if (!pattern.empty() && pattern.back() == '*')
        return name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return pattern == name;
}

bool Finite(const CameraState& s) {
    return std::isfinite(s.position.x) && std::isfinite(s.position.y) && std::isfinite(s.position.z) &&
           std::isfinite(s.rotation.x) && std::isfinite(s.rotation.y) && std::isfinite(s.rotation.z) &&
           std::isfinite(s.rotation.w) && std::isfinite(s.lens.fieldOfView) &&
           std::isfinite(s.lens.nearClipPlane) && std::isfinite(s.lens.farClipPlane);
}

// The result is marked valid whatever the inputs say, so ManualUpdate checks the target's state
// before mixing and follows an outgoing camera only if its state was valid at the change.
CameraState Mix(const CameraState& a, const CameraState& b, float w) {
    CameraState s;
    s.valid = true;
    s.position = Vec3::Lerp(a.position, b.position, w);
    s.rotation = Quat::Slerp(a.rotation, b.rotation, w);
    s.lens.fieldOfView = a.lens.fieldOfView + (b.lens.fieldOfView - a.lens.fieldOfView) * w;
    s.lens.nearClipPlane = a.lens.nearClipPlane + (b.lens.nearClipPlane - a.lens.nearClipPlane) * w;
    s.lens.farClipPlane = a.lens.farClipPlane + (b.lens.farClipPlane - a.lens.farClipPlane) * w;
    return s;
}

} // namespace

float CameraBlend::Weight(float t) const {
    // Written as !(time > 0) so that a NaN time counts as a cut too, along with zero and negative
    // ones; the division below then has a positive divisor.
    if (style == Style::Cut || !(time > 0) || t >= time) return 1.0f;
    const float u = std::clamp(t / time, 0.0f, 1.0f);
    // At 0.2 s of a 0.8 s blend u is 0.25: linear gives 0.25, eased gives 0.0625 * 2.5 = 0.15625.
    return style == Style::Linear ? u : u * u * (3.0f - 2.0f * u);
}

// ---- CameraBrain ----

void CameraBrain::OnEnable() {
    camera_ = gameObject().GetComponent<Camera>();
    gameObject().runtime().System<VirtualCameraSystem>().Add(*this);
}

void CameraBrain::OnDisable() {
    if (auto* sys = gameObject().runtime().FindSystem<VirtualCameraSystem>()) sys->Remove(*this);
    // Once removed from the system this brain gets no more Forget calls, so it must not keep
    // camera pointers. out_ and liveName_ stay, so after re-enabling the first choice can still
    // blend from the last output.
    live_ = from_ = nullptr;
    blending_ = false;
}

void CameraBrain::Forget(const VirtualCameraBase* cam) {
    if (from_ == cam) {
        // Copied while the camera still exists; ManualUpdate falls back to fromState_ once from_
        // is null.
        fromState_ = cam->state();
        from_ = nullptr;
    }
    if (live_ == cam) {
        // Whatever goes live next blends from where this one was, by this one's blend rules.
        liveName_ = cam->gameObject().name();
        live_ = nullptr;
    }
}

CameraBlend CameraBrain::BlendFor(const VirtualCameraBase* from, const VirtualCameraBase* to) const {
    return BlendFor(from ? from->gameObject().name() : std::string(),
                    to ? to->gameObject().name() : std::string());
}

CameraBlend CameraBrain::BlendFor(const std::string& a, const std::string& b) const {
    // The scan stops at the first hit, so a "*" to "*" entry hides all entries after it and
    // defaultBlend as well.
    for (const CustomBlend& c : customBlends)
        if (NameMatches(c.from, a) && NameMatches(c.to, b)) return c.blend;
    return defaultBlend;
}

VirtualCameraBase* CameraBrain::Choose() const {
    const LayerMask mask = camera_ ? camera_->cullingMask : ~0u;
    auto& sys = gameObject().runtime().System<VirtualCameraSystem>();
    // An override that is disabled or on a culled layer is passed over, and the choice falls back
    // to priority.
    if (VirtualCameraBase* o = sys.overrideCamera();
        o && o->isActiveAndEnabled() && (mask & (1u << o->gameObject().layer())))
        return o;
    VirtualCameraBase* best = nullptr;
    for (VirtualCameraBase* c : sys.cameras()) {
        if (c->parentGroup() || !c->isActiveAndEnabled()) continue;
        if (!(mask & (1u << c->gameObject().layer()))) continue;
        if (!best || c->priority > best->priority ||
            (c->priority == best->priority && c->activationOrder() > best->activationOrder()))
            best = c;
    }
    return best;
}

void CameraBrain::ManualUpdate(float dt) {
    if (!camera_) camera_ = gameObject().GetComponent<Camera>();
    VirtualCameraBase* next = Choose();
    if (next != live_) {
        VirtualCameraBase* prev = live_;
        const bool hadOutput = out_.valid;
        // prev is null after Forget, so the remembered name stands in for it and custom blends
        // naming that camera still apply.
        blend_ = BlendFor(prev ? prev->gameObject().name() : liveName_,
                          next ? next->gameObject().name() : std::string());
        if (next && hadOutput && blend_.style != CameraBlend::Style::Cut && blend_.time > 0) {
            // From the outgoing camera as it moves on, or from the picture on screen now when
            // that was itself a blend or its camera is gone.
            fromState_ = out_;
            // Reads blending_ as the previous change left it, so this must come before the flag is
            // set below.
            from_ = !blending_ && prev && prev->state().valid ? prev : nullptr;
            blendT_ = 0;
            blending_ = true;
        } else {
            blending_ = false;
        }
        live_ = next;
        liveName_ = next ? next->gameObject().name() : std::string();
        if (next) {
            next->OnBecameLive();
            // A zero step, as Step has already given the top-level cameras this frame's time; the
            // new camera's state is then ready to use below.
            next->UpdateState(0);
        }
        // Raised before the new pose is written: a listener sees the new live camera, but output()
        // still holds the previous picture.
        cameraActivated.Raise(prev, next, !blending_);
    }
    if (!live_) return;
    const CameraState& target = live_->state();
    // Returns before blendT_ advances, so a blend waits while its target has no valid state.
    if (!target.valid) return;
    CameraState s = target;
    if (blending_) {
        // The frame of the change already counts. A linear 1 s blend at 0.25 s a frame shows
        // weights 0.25, 0.5 and 0.75, then the target itself on the fourth frame.
        blendT_ += std::max(dt, 0.0f);
        const float w = blend_.Weight(blendT_);
        if (w >= 1.0f) {
            blending_ = false;
        } else {
            s = Mix(from_ ? from_->state() : fromState_, target, w);
        }
    }
    if (!Finite(s)) return; // keep the last good picture
    const float floorY = gameObject().runtime().System<VirtualCameraSystem>().FloorAt(s.position);
    // Applied after mixing, because a path between two poses above the floor can still dip below
    // it. With the floor at 2 and a clearance of 0.8, a height of 1.5 becomes 2.8.
    if (std::isfinite(floorY)) s.position.y = std::max(s.position.y, floorY + minClearance);
    s.rotation = s.rotation.Normalized();
    out_ = s;
    gameObject().transform().SetPositionAndRotation(s.position, s.rotation);
    if (camera_) {
        camera_->fieldOfView = s.lens.fieldOfView;
        camera_->nearClipPlane = s.lens.nearClipPlane;
        camera_->farClipPlane = s.lens.farClipPlane;
    }
}

// ---- VirtualCameraSystem ----

float VirtualCameraSystem::FloorAt(const Vec3& p) const {
    if (!floor) return -INFINITY;
    const float y = floor(p);
    // NaN becomes "no floor", which the brain's finite check then skips.
    return std::isnan(y) ? -INFINITY : y;
}

void VirtualCameraSystem::Add(VirtualCameraBase& cam) {
    if (std::find(cameras_.begin(), cameras_.end(), &cam) == cameras_.end()) cameras_.push_back(&cam);
    // Remove leaves this list alone, so a disabled camera can still be told that its target was
    // destroyed.
    if (std::find(known_.begin(), known_.end(), &cam) == known_.end()) known_.push_back(&cam);
}

void VirtualCameraSystem::Remove(VirtualCameraBase& cam) {
    std::erase(cameras_, &cam);
    if (override_ == &cam) override_ = nullptr;
    for (CameraBrain* b : brains_)
        b->Forget(&cam);
}

void VirtualCameraSystem::Destroyed(VirtualCameraBase& cam) {
    Remove(cam);
    std::erase(known_, &cam);
}

void VirtualCameraSystem::SetOverride(const void* owner, VirtualCameraBase* cam) {
    // The latest caller wins: if A sets, then B sets, a later ClearOverride from A does nothing
    // and B's camera stays.
    overrideOwner_ = owner;
    override_ = cam;
}

void VirtualCameraSystem::ClearOverride(const void* owner) {
    if (overrideOwner_ != owner) return;
    overrideOwner_ = nullptr;
    override_ = nullptr;
}

void VirtualCameraSystem::Add(CameraBrain& brain) {
    if (std::find(brains_.begin(), brains_.end(), &brain) == brains_.end()) brains_.push_back(&brain);
}

void VirtualCameraSystem::Remove(CameraBrain& brain) {
    std::erase(brains_, &brain);
}

void VirtualCameraSystem::Step(float dt) {
    // Nothing draws what the cameras see (Runtime::unseen): every camera stays where it is, so no
    // shot is weighed (the line-of-sight rays) and none is placed.
    if (runtime_.unseen()) return;
    // A snapshot: updates may enable or disable cameras.
    const auto cams = cameras_;
    for (VirtualCameraBase* c : cams)
        if (!c->parentGroup() && c->isActiveAndEnabled()) c->UpdateState(dt);
    const auto brains = brains_;
    for (CameraBrain* b : brains)
        if (b->isActiveAndEnabled()) b->ManualUpdate(dt);
}

void VirtualCameraSystem::AfterLateUpdate() {
    Step(runtime_.deltaTime());
}

void VirtualCameraSystem::TargetWarped(const Transform& target) {
    // OnBecameLive serves here only to drop the damping; no brain changes its live camera and
    // cameraActivated is not raised.
    for (VirtualCameraBase* c : cameras_)
        if (c->followTarget() == &target || c->lookAtTarget() == &target) c->OnBecameLive();
}

void VirtualCameraSystem::OnObjectDestroyed(GameObject& go) {
    const Transform* t = &go.transform();
    for (VirtualCameraBase* c : known_)
        c->ForgetTarget(t);
    // The cameras on the object go from the lists as well.
    for (VirtualCameraBase* c : go.GetComponents<VirtualCameraBase>())
        Destroyed(*c);
    for (CameraBrain* b : go.GetComponents<CameraBrain>())
        std::erase(brains_, b);
}

} // namespace Skerrow
