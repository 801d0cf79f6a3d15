/*
 * Keeps one child shot live and copies its state as the group's own. An update rebuilds the shot
 * list, updates the shots, spends a few rays on blocked views, rates the shots and then decides
 * whether to cut. entries_ carries the blocked flags and ranks from frame to frame and has to
 * match shots_, so Refresh runs first. When the camera system is marked unseen, rays and rating
 * are skipped and only the live shot is updated.
 */
#include "platform/vcam/ClearShot.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Runtime.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/vcam/CameraBrain.h"

namespace Skerrow {
namespace {

constexpr float kTie = 1e-3f;            // qualities closer than this are equal
constexpr float kBlockedFactor = 0.2f;   // a blocked view is worth a fifth
constexpr float kTargetClearance = 3.0f; // metres of the ray left out at the target's end (its own hull)

} // namespace

float ClearShot::QualityOf(const VirtualCamera* shot) const {
    for (const Entry& e : entries_)
        if (e.shot == shot) return e.quality;
    return 0.0f;
}

uint32_t ClearShot::NextRandom() {
    // Zero maps to itself under xorshift, so it can stand for "not seeded yet", and a zero seed is
    // swapped for a constant. Changing seed after the first draw has no effect.
    if (rng_ == 0) rng_ = seed ? seed : 0x9e3779b9u;
    // xorshift32: the group's own sequence.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return rng_;
}

void ClearShot::ResetRandomization() {
    for (Entry& e : entries_)
        e.rank = randomizeChoice ? NextRandom() : 0;
    reshuffled_ = true;
}

void ClearShot::OnBecameLive() {
    if (live_) live_->OnBecameLive();
}

void ClearShot::ForgetTarget(const Transform* t) {
    VirtualCameraBase::ForgetTarget(t);
    for (VirtualCamera* s : shots_)
        s->ForgetTarget(t);
    if (live_ && &live_->transform() == t) live_ = nullptr;
}

bool ClearShot::LineOfSightBlocked(const Vec3& from, const Vec3& to) const {
    const Vec3 d = to - from;
    const float len = d.Length();
    // The negated test also takes a NaN length as clear. A target 10 m away gets a 7 m ray.
    if (!(len > kTargetClearance)) return false;
    RaycastHit hit;
    return Physics::Raycast(from, d / len, hit, len - kTargetClearance, obstacles, false);
}

void ClearShot::Refresh() {
    shots_.clear();
    for (Transform* ch : transform().children())
        if (ch->gameObject().activeSelf())
            if (auto* s = ch->gameObject().GetComponent<VirtualCamera>(); s && s->enabled())
                shots_.push_back(s);
    // Keep what is known of shots that stay; new shots start clear with a fresh rank.
    std::vector<Entry> next;
    next.reserve(shots_.size());
    for (VirtualCamera* s : shots_) {
        auto it = std::find_if(entries_.begin(), entries_.end(), [s](const Entry& e) { return e.shot == s; });
        next.push_back(it != entries_.end() ? *it : Entry{s, false, 0, randomizeChoice ? NextRandom() : 0});
    }
    entries_ = std::move(next);
    // A live shot that was disabled or taken out of the group is dropped here, so the selection in
    // UpdateState cuts without waiting for minDuration.
    if (live_ && std::find(shots_.begin(), shots_.end(), live_) == shots_.end()) live_ = nullptr;
}

void ClearShot::UpdateState(float dt) {
    Refresh();
    liveFor_ += dt;
    if (const auto* sys = gameObject().runtime().FindSystem<VirtualCameraSystem>(); sys && sys->unseen) {
        // Nobody watches: the shot there is (or the first) stays, unweighed.
        if (!live_ && !shots_.empty()) {
            live_ = shots_.front();
            liveFor_ = 0;
            live_->OnBecameLive();
        }
        if (live_) live_->UpdateState(dt);
        state_ = live_ ? live_->state() : CameraState{};
        return;
    }
    // Shots that are not live are updated too, because rating needs their current positions.
    for (VirtualCamera* s : shots_)
        s->UpdateState(dt);
    if (entries_.empty()) {
        state_.valid = false;
        return;
    }

    // A few line-of-sight checks a frame, in turn.
    const int checks = std::min<int>(std::max(raycastsPerFrame, 0), static_cast<int>(entries_.size()));
    for (int k = 0; k < checks; ++k) {
        // The wrap comes before the access because the list may have shrunk since the last frame.
        // Three shots at two rays a frame are checked as 0, 1, then 2, 0, then 1, 2.
        nextCheck_ %= entries_.size();
        Entry& e = entries_[nextCheck_++];
        const Transform* target = e.shot->lookAtTarget();
        e.blocked = target && e.shot->state().valid &&
                    LineOfSightBlocked(e.shot->state().position, target->position());
    }

    for (Entry& e : entries_) {
        // With shotNear 10, a target at 4 m rates 0.4. With shotFar 50, one at 100 m rates 0.5, or
        // 0.1 if the view is blocked.
        float q = e.shot->state().valid ? 1.0f : 0.0f;
        if (const Transform* target = e.shot->lookAtTarget(); target && q > 0) {
            const float d = (target->position() - e.shot->state().position).Length();
            if (d < e.shot->shotNear)
                q = e.shot->shotNear > 0 ? d / e.shot->shotNear : 1.0f;
            else if (d > e.shot->shotFar)
                q = e.shot->shotFar / d;
            if (!std::isfinite(q)) q = 0;
        }
        e.quality = e.blocked ? q * kBlockedFactor : q;
    }

    // The best: highest quality, ties by rank, then child order.
    const Entry* best = nullptr;
    for (const Entry& e : entries_)
        if (!best || e.quality > best->quality + kTie ||
            (std::abs(e.quality - best->quality) <= kTie && e.rank > best->rank))
            best = &e;
    const Entry* current = nullptr;
    for (const Entry& e : entries_)
        if (e.shot == live_) current = &e;

    bool cut = false;
    if (!current) {
        cut = true;
    } else if (best->shot != live_ && liveFor_ >= minDuration) {
        const bool better = best->quality > current->quality + kTie;
        const bool reshuffledTie = reshuffled_ && std::abs(best->quality - current->quality) <= kTie;
        cut = better || reshuffledTie;
    }
    // The flag outlasts the minDuration wait, so a reshuffle made early still gets one comparison
    // in which a tie may cut.
    if (liveFor_ >= minDuration) reshuffled_ = false;
    if (cut) {
        live_ = best->shot;
        liveFor_ = 0;
        reshuffled_ = false;
        // The order matters: OnBecameLive requests a snap, and the zero-length update then puts
        // the shot at its wanted pose in this same frame. Without the snap, a zero step would
        // leave damped axes where they were.
        live_->OnBecameLive();
        live_->UpdateState(0);
    }
    state_ = live_->state();
}

} // namespace Skerrow
