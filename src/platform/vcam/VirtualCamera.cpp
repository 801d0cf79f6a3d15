/*
 * Works out the pose of a virtual camera from its targets, its path or its own transform. Enabling
 * a camera stamps it with an activation number, registers it with the camera system and asks for a
 * snap. UpdateState builds the new pose in a local copy, position first because the look direction
 * depends on it, and stores it in state_ only at the end. An early return therefore leaves the
 * last good pose in place. Damping goes through DampFraction, which ClearShot's zero-length
 * updates also rely on.
 */
#include "platform/vcam/VirtualCamera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Runtime.h"
#include "platform/vcam/CameraBrain.h"
#include "platform/vcam/ClearShot.h"

namespace Skerrow {
namespace {

bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The target's heading as a level forward; the previous one when it points straight up or down.
Vec3 LevelForward(const Transform& t, const Vec3& previous) {
    Vec3 f = t.forward();
    f.y = 0;
    return f.SqrLength() > 1e-8f && Finite(f) ? f.Normalized() : previous;
}

} // namespace

// Exponential decay makes the result independent of the frame rate. With a damping time of 1 s, a
// step of 0.5 s closes 90 % of the gap and a second one 90 % of the rest, 99 % together.
float DampFraction(float dampingTime, float dt) {
    if (dampingTime <= 0 || !std::isfinite(dampingTime)) return 1.0f;
    if (dt <= 0) return 0.0f;
    constexpr float kLn100 = 4.60517f; // 99 % of the gap within dampingTime
    return 1.0f - std::exp(-kLn100 * dt / dampingTime);
}

// ---- VirtualCameraBase ----

void VirtualCameraBase::SetPriority(int p) {
    // An unchanged priority must not renew the activation number: CameraTrack calls this every
    // frame while a clip is active, and the camera would keep winning ties afresh.
    if (p == priority) return;
    priority = p;
    activation_ = gameObject().runtime().System<VirtualCameraSystem>().NextActivation();
}

Transform* VirtualCameraBase::followTarget() const {
    if (follow) return follow;
    const ClearShot* g = parentGroup();
    return g ? g->follow : nullptr;
}

Transform* VirtualCameraBase::lookAtTarget() const {
    if (lookAt) return lookAt;
    const ClearShot* g = parentGroup();
    return g ? g->lookAt : nullptr;
}

ClearShot* VirtualCameraBase::parentGroup() const {
    // Only the direct parent is looked at, matching ClearShot, which collects shots from its
    // direct children.
    const Transform* p = transform().parent();
    return p ? p->gameObject().GetComponent<ClearShot>() : nullptr;
}

// Compares addresses only, so the object behind t is not read.
void VirtualCameraBase::ForgetTarget(const Transform* t) {
    if (follow == t) follow = nullptr;
    if (lookAt == t) lookAt = nullptr;
}

void VirtualCameraBase::OnEnable() {
    auto& sys = gameObject().runtime().System<VirtualCameraSystem>();
    activation_ = sys.NextActivation();
    sys.Add(*this);
    OnBecameLive();
}

void VirtualCameraBase::OnDisable() {
    if (auto* sys = gameObject().runtime().FindSystem<VirtualCameraSystem>()) sys->Remove(*this);
}

void VirtualCameraBase::OnDestroy() {
    if (auto* sys = gameObject().runtime().FindSystem<VirtualCameraSystem>()) sys->Destroyed(*this);
}

// ---- VirtualCamera ----

Vec3 VirtualCamera::PathPoint(float t) const {
    if (path.size() < 2) return path.empty() ? transform().position() : path.front();
    // By length along the polyline, smoothed with a Catmull-Rom curve through the points.
    std::vector<float> lengths(path.size(), 0.0f);
    for (size_t i = 1; i < path.size(); ++i)
        lengths[i] = lengths[i - 1] + (path[i] - path[i - 1]).Length();
    const float total = lengths.back();
    // Points that all coincide have no length to divide along; the negated test catches a NaN
    // total as well.
    if (!(total > 0)) return path.front();
    const float s = std::clamp(std::isfinite(t) ? t : 0.0f, 0.0f, 1.0f) * total;
    size_t i = 1;
    // Stops at the last segment at the latest. For lengths 0, 10, 40 and t = 0.5, s is 20, i ends
    // at 2 and u is (20 - 10) / 30, a third of the way along the second segment.
    while (i + 1 < path.size() && lengths[i] < s)
        ++i;
    const float seg = lengths[i] - lengths[i - 1];
    const float u = seg > 0 ? (s - lengths[i - 1]) / seg : 0.0f;
    const Vec3 p1 = path[i - 1], p2 = path[i];
    // The ends have no outer neighbour, so one is mirrored through the end point. With just two
    // points this makes the curve a straight line.
    const Vec3 p0 = i >= 2 ? path[i - 2] : p1 * 2.0f - p2;
    const Vec3 p3 = i + 1 < path.size() ? path[i + 1] : p2 * 2.0f - p1;
    const float u2 = u * u, u3 = u2 * u;
    return (p1 * 2.0f + (p2 - p0) * u + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * u2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * u3) *
           0.5f;
}

Quat VirtualCamera::BindingRotation(const Transform& target) const {
    switch (binding) {
    case Binding::World:
        return Quat::Identity();
    case Binding::TargetSpace:
        return target.rotation();
    case Binding::TargetHeading:
        break;
    }
    // Uses the damped heading_, so UpdateState has to refresh it before asking for this rotation.
    return Quat::LookRotation(heading_, Vec3::Up());
}

void VirtualCamera::UpdateState(float dt) {
    // A snap skips damping: on the first valid pose there is nothing to trail from, and after a
    // cut the old pose belongs to another moment.
    const bool snap = snap_ || !state_.valid;
    snap_ = false;
    CameraState next = state_;
    next.lens = lens;
    if (!next.valid) {
        next.position = transform().position();
        next.rotation = transform().rotation();
    }

    Transform* target = followTarget();
    Quat frame = Quat::Identity();
    if (path.size() >= 2) {
        next.position = PathPoint(pathPosition);
    } else if (target) {
        const Vec3 tp = target->position();
        if (!Finite(tp)) return;
        const Vec3 f = LevelForward(*target, heading_);
        // The heading trails the target by the damping of the lateral axis, so turns swing round.
        heading_ = snap ? f : Vec3::Slerp(heading_, f, DampFraction(damping.x, dt));
        // Blending nearly opposite headings can shrink towards zero, which gives LookRotation no
        // direction to work with.
        if (heading_.SqrLength() < 1e-8f) heading_ = f;
        frame = BindingRotation(*target);
        const Vec3 wanted = tp + frame * followOffset;
        if (snap) {
            next.position = wanted;
        } else {
            // Per-axis damping in the binding's axes.
            const Vec3 gap = frame.Inverse() * (wanted - next.position);
            // The gap is turned into the binding's axes, scaled and turned back. With damping {0,
            // 0, 2} the camera follows sideways and vertical moves at once but trails in distance.
            const Vec3 step{gap.x * DampFraction(damping.x, dt), gap.y * DampFraction(damping.y, dt),
                            gap.z * DampFraction(damping.z, dt)};
            next.position = next.position + frame * step;
        }
    } else {
        next.position = transform().position();
    }

    Transform* look = lookAtTarget();
    if (look) {
        const Vec3 lp = look->position();
        if (!Finite(lp)) return;
        // Only the target's level heading turns the offset, so a point ahead of a boat does not
        // swing up and down as it pitches.
        const Quat lookFrame = Quat::LookRotation(LevelForward(*look, Vec3::Forward()), Vec3::Up());
        const Vec3 dir = lp + lookFrame * lookAtOffset - next.position;
        if (dir.SqrLength() > 1e-8f && Finite(dir)) {
            const Quat wanted = Quat::LookRotation(dir, Vec3::Up());
            next.rotation =
                snap ? wanted : Quat::Slerp(next.rotation, wanted, DampFraction(lookAtDamping, dt));
        }
    } else if (path.size() >= 2) {
        // Along the track.
        const float t = std::clamp(pathPosition, 0.0f, 1.0f);
        // The direction is a chord across 0.02 on either side. Clamping makes it one-sided at the
        // ends, 0..0.02 at the start and 0.98..1 at the finish, so it keeps some length there.
        const Vec3 dir = PathPoint(std::min(1.0f, t + 0.02f)) - PathPoint(std::max(0.0f, t - 0.02f));
        if (dir.SqrLength() > 1e-8f) next.rotation = Quat::LookRotation(dir, Vec3::Up());
    } else if (target) {
        // The object's local rotation acts as a fixed turn on top of the binding frame.
        next.rotation = frame * transform().localRotation();
    } else {
        next.rotation = transform().rotation();
    }
    if (!Finite(next.position)) return;
    next.rotation = next.rotation.Normalized();
    if (!std::isfinite(next.rotation.w)) return;
    next.valid = true;
    state_ = next;
}

} // namespace Skerrow
