#pragma once
// GamePause: stopping a race and going on with it. Paused, the time scale is 0 (physics, the race
// clock and every game-time wait stand still; the frame loop, input and the menus go on) and every
// sound that was playing is paused; resuming gives back the time scale and those sounds.
#include <vector>

namespace Skerrow {
class Runtime;
namespace Audio {
class AudioSource;
}
} // namespace Skerrow

namespace Skerrow::App {

class GamePause {
public:
    void Pause(Runtime& rt);
    void Resume(Runtime& rt);
    bool paused() const { return paused_; }

private:
    bool paused_ = false;
    float timeScale_ = 1;
    std::vector<Audio::AudioSource*> sounds_; // compared with live sources only, never followed
};

} // namespace Skerrow::App
