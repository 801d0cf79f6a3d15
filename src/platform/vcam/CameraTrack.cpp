/*
 * Turns the clip under a director's playhead into the live virtual camera. LateUpdate picks that
 * clip and hands it to Apply, which switches the other clips' cameras off before it raises the
 * chosen one and sets it as the brain override. With no active clip, or when the track is
 * disabled, Apply gets null, switches the clip cameras off and clears the override.
 */
#include "platform/vcam/CameraTrack.h"

#include <algorithm>

#include "platform/core/Runtime.h"
#include "platform/vcam/CameraBrain.h"
#include "platform/vcam/TimelineDirector.h"
#include "platform/vcam/VirtualCamera.h"

namespace Skerrow {

const CameraTrack::Clip* CameraTrack::ActiveClip() const {
    if (!director || !director->playing() || !director->isActiveAndEnabled()) return nullptr;
    const float t = director->time();
    // The end is exclusive: with clips 0..2 and 2..5, time 2 belongs to the second. Where clips
    // overlap, the earlier in the list wins.
    for (const Clip& c : clips)
        if (c.camera && t >= c.start && t < c.start + c.duration) return &c;
    return nullptr;
}

float CameraTrack::Length() const {
    float end = 0;
    for (const Clip& c : clips)
        end = std::max(end, c.start + c.duration);
    return end;
}

void CameraTrack::Apply(const Clip* active) {
    auto* sys = gameObject().runtime().FindSystem<VirtualCameraSystem>();
    for (const Clip& c : clips) {
        if (!c.camera || &c == active) continue;
        // A camera may be in several clips: only the active one's keeps it on.
        if (active && active->camera == c.camera) continue;
        if (c.camera->enabled()) c.camera->SetEnabled(false);
    }
    if (!active) {
        if (sys) sys->ClearOverride(this);
        return;
    }
    active->camera->SetPriority(livePriority);
    if (auto* v = dynamic_cast<VirtualCamera*>(active->camera)) {
        // With start 4 and duration 8, time 6 gives 0.25.
        const float u = active->duration > 0 ? (director->time() - active->start) / active->duration : 1.0f;
        v->pathPosition = std::clamp(u, 0.0f, 1.0f);
    }
    if (!active->camera->enabled()) active->camera->SetEnabled(true);
    gameObject().runtime().System<VirtualCameraSystem>().SetOverride(this, active->camera);
}

void CameraTrack::LateUpdate() {
    Apply(ActiveClip());
}

void CameraTrack::OnDisable() {
    Apply(nullptr);
}

} // namespace Skerrow
