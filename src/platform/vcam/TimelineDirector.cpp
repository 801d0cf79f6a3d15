#include "platform/vcam/TimelineDirector.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Runtime.h"

namespace Skerrow {

void TimelineDirector::SetTime(float t) {
    time_ = std::isfinite(t) ? std::clamp(t, 0.0f, std::max(duration, 0.0f)) : 0.0f;
}

void TimelineDirector::Play() {
    everPlayed_ = true;
    if (state_ == PlayState::Playing) return;
    state_ = PlayState::Playing;
    // Cues at 0 run with the first advance, so cues added right after Play still see the start.
    fromStart_ = time_ <= 0;
    played.Raise();
}

void TimelineDirector::Pause() {
    state_ = PlayState::Paused;
}

void TimelineDirector::Stop() {
    const bool was = state_ == PlayState::Playing;
    state_ = PlayState::Paused;
    time_ = 0;
    if (was) stopped.Raise();
}

void TimelineDirector::AddCue(float at, std::function<void()> fn) {
    cues_.push_back({at, std::move(fn)});
}

void TimelineDirector::OnEnable() {
    if (playOnAwake && !everPlayed_) Play();
}

void TimelineDirector::OnDisable() {
    // A switched-off timeline does not play on by itself.
    state_ = PlayState::Paused;
}

void TimelineDirector::RunCues(float from, float to) {
    // Snapshot: a cue may add cues or stop the timeline.
    const auto cues = cues_;
    for (const Cue& c : cues)
        if (c.at > from && c.at <= to) c.fn();
}

void TimelineDirector::Update() {
    if (state_ != PlayState::Playing) return;
    Runtime* rt = Runtime::Current();
    const float dt = unscaledTime ? rt->unscaledDeltaTime() : rt->deltaTime();
    const float end = std::max(duration, 0.0f);
    const float from = fromStart_ ? -1.0f : time_;
    fromStart_ = false;
    float to = time_ + dt;
    if (to < end) {
        time_ = to;
        RunCues(from, to);
        return;
    }
    RunCues(from, end);
    if (state_ != PlayState::Playing) return; // a cue stopped it
    switch (extrapolationMode) {
    case WrapMode::Hold:
        time_ = end;
        break;
    case WrapMode::Loop:
        if (end <= 0) {
            time_ = 0;
            break;
        }
        to = std::fmod(to - end, end);
        time_ = to;
        RunCues(-1.0f, to);
        break;
    case WrapMode::None:
        Stop();
        break;
    }
}

} // namespace Skerrow
