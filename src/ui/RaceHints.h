#pragma once
// RaceHints: what keeps a new player from getting lost, on top of the race HUD: the 3-2-1-GO
// countdown over the race's start (with a tone per step), a marker over the next gate, a "WRONG
// WAY" warning after 2 s heading against the course, a "MISSED CHECKPOINT" note when the start
// line is crossed without the lap counting, a reset hint after 3 s stuck or beached, and a
// "PAUSED" label while the game is paused (unless a pause screen already says so).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace Skerrow {
namespace Audio {
class AudioClip;
class AudioSource;
} // namespace Audio
class Boat;
class GameObject;
class Label;
class RectTransform;
} // namespace Skerrow

namespace Skerrow::UI {

class RaceHints : public Component {
public:
    static constexpr float kWrongWaySeconds = 2.0f;
    static constexpr float kStuckSeconds = 3.0f;
    static constexpr float kStuckSpeed = 1.0f; // m/s: slower than this counts as stuck
    static constexpr float kMissedShowSeconds = 4.0f;
    static constexpr float kMissedMinSpeed = 2.0f; // m/s along the course through the start line
    /// True while a screen of the game's own covers the paused race (the pause menu): the
    /// "PAUSED" label would only show through behind it. Unset: the label shows whenever paused.
    static inline std::function<bool()> pauseScreenShown;

    // Configured from the template.
    Label* countdown = nullptr;
    GameObject* wrongWay = nullptr;
    GameObject* missedCheckpoint = nullptr;
    GameObject* resetHint = nullptr;
    GameObject* paused = nullptr;
    RectTransform* nextGate = nullptr; // pinned over the next gate
    /// HUD panels the marker keeps clear of when it holds a screen edge (the corner boxes, the
    /// map, the touch stick): at the edge its height says little, and over a panel it hid it.
    std::vector<RectTransform*> keepClear;
    Label* nextGateArrow = nullptr;
    Label* nextGateDistance = nullptr;

    void SetBoat(Skerrow::Boat* boat) { _boat = boat; }
    /// The start line was crossed but the lap did not count (a checkpoint was missed).
    void MissedCheckpoint();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

    /// The seconds left of the countdown when it is running (tests), else a negative value.
    float countdownLeft() const { return _countdownLeft; }
    bool wrongWayShown() const;

private:
    void UpdateCountdown(float dt);
    void UpdateNextGate();
    float ClearOfPanels(float x, float y) const;
    void Beep(bool go);
    static void Show(GameObject* go, bool on);

    Skerrow::Boat* _boat = nullptr;
    int _countdownToken = 0;
    float _countdownLeft = -1; // seconds, while counting down
    float _goShown = -1;       // seconds "GO!" has been up
    int _shownStep = -1;
    float _wrongWayFor = 0, _stuckFor = 0, _missedFor = -1;
    int _shownGateMetres = -1;
    std::string _arrow;
    Audio::AudioSource* _tone = nullptr;
    std::shared_ptr<Audio::AudioClip> _beep, _go;
};

} // namespace Skerrow::UI
