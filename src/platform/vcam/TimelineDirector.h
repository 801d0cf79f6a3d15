#pragma once
// platform/vcam/TimelineDirector: plays a timeline (a cutscene: camera cuts, objects switched on and
// off) over its duration on the game clock.
//
// Offers: a component with a duration, a playhead, Play, Pause and Stop, what happens at the end
// (stop and rewind, hold the last frame, loop), timed cues that run when the playhead passes them,
// and played / stopped notifications. With playOnAwake (the default) it starts playing as soon as
// it is enabled, so a scene's intro is already playing when the scene-loaded notification comes.
// The playhead advances in the per-frame step, by scaled or unscaled frame time.
// Hides: nothing; virtual-camera shots are bound to it through cues.
#include <functional>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Object.h"

namespace Skerrow {

class TimelineDirector : public Component {
public:
    enum class PlayState { Paused, Playing };
    enum class WrapMode {
        None, // stop and rewind at the end
        Hold, // keep playing, holding the last frame
        Loop  // start over
    };

    /// playOnAwake is taken here because the component is enabled as soon as it is added.
    explicit TimelineDirector(bool playWhenAwake = true) : playOnAwake(playWhenAwake) {}

    float duration = 0;      // seconds
    bool playOnAwake = true; // start when first enabled
    WrapMode extrapolationMode = WrapMode::None;
    bool unscaledTime = false; // advance by real time instead of game time

    PlayState state() const { return state_; }
    bool playing() const { return state_ == PlayState::Playing; }
    /// The playhead, seconds from the start.
    float time() const { return time_; }
    void SetTime(float t);

    /// Plays from the playhead (from 0 after Stop).
    void Play();
    /// Halts, keeping the playhead.
    void Pause();
    /// Halts and rewinds to 0.
    void Stop();

    /// Runs `fn` each time the playhead passes `at` seconds while playing (once per pass).
    void AddCue(float at, std::function<void()> fn);

    Event<> played;
    Event<> stopped;

    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

private:
    void RunCues(float from, float to);
    struct Cue {
        float at;
        std::function<void()> fn;
    };
    std::vector<Cue> cues_;
    PlayState state_ = PlayState::Paused;
    float time_ = 0;
    bool everPlayed_ = false;
    bool fromStart_ = false;
};

} // namespace Skerrow
