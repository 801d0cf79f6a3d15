#pragma once
// platform/vcam/CameraTrack: a timeline's camera track: clips that make virtual cameras live while
// the timeline's playhead is over them.
//
// Offers: CameraTrack, next to (or reading) a TimelineDirector. Each clip names a virtual camera,
// a start and a length in timeline seconds; while the director plays and its playhead is inside a
// clip, that clip's camera is enabled at livePriority (and a camera with a path rides it from 0 at
// the clip's start to 1 at its end); every other clip camera is disabled. When the director stops,
// all of them are off and the brain falls back to whichever camera is next in priority.
// Frame: LateUpdate, after the director has moved its playhead.
// Hides: nothing.
#include <vector>

#include "platform/core/Object.h"

namespace Skerrow {

class TimelineDirector;
class VirtualCameraBase;

class CameraTrack : public Component {
public:
    struct Clip {
        float start = 0;    // seconds on the timeline
        float duration = 0; // seconds
        VirtualCameraBase* camera = nullptr;
    };
    TimelineDirector* director = nullptr;
    std::vector<Clip> clips;
    int livePriority = 50;

    /// The clip under the playhead while playing, or null.
    const Clip* ActiveClip() const;
    /// The end of the last clip, seconds.
    float Length() const;

    void LateUpdate() override;
    void OnDisable() override;

private:
    void Apply(const Clip* active);
};

} // namespace Skerrow
