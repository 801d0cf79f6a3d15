/*
 * Pausing remembers the time scale and the sources playing at that moment, and resuming restores
 * just those; repeating either call changes nothing.
 */
#include "app/GamePause.h"

#include <algorithm>

#include "platform/audio/Audio.h"
#include "platform/core/Runtime.h"

namespace Skerrow::App {

void GamePause::Pause(Runtime& rt) {
    if (paused_) return;
    paused_ = true;
    // A scale already at 0 is stored as 1, so Resume cannot leave the game standing still.
    timeScale_ = rt.timeScale() > 0 ? rt.timeScale() : 1.0f;
    rt.SetTimeScale(0);
    sounds_.clear();
    for (Audio::AudioSource* s : rt.FindObjectsOfType<Audio::AudioSource>())
        if (s->isPlaying()) {
            s->Pause();
            sounds_.push_back(s);
        }
}

void GamePause::Resume(Runtime& rt) {
    if (!paused_) return;
    paused_ = false;
    rt.SetTimeScale(timeScale_);
    // Sources destroyed meanwhile (a level left while paused) are simply not found again.
    for (Audio::AudioSource* s : rt.FindObjectsOfType<Audio::AudioSource>())
        if (std::find(sounds_.begin(), sounds_.end(), s) != sounds_.end()) s->UnPause();
    sounds_.clear();
}

} // namespace Skerrow::App
