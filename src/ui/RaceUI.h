#pragma once
// RaceUI: the heads-up display of the human player in a single-player race. Lap and place, race
// and lap time, speed, a course map with a dot per boat and the checkpoints passed this lap, a
// name tag over every opponent, and at the finish the match-end panel with the results table and
// its continue control. Built from a UI template (pointer or touch layout); the race session
// creates it and the player's boat feeds it every frame through RaceDisplay.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "race/RaceViews.h"

namespace Skerrow {
class Boat;
class BoatData;
class Label;
class RectTransform;
class Button;
} // namespace Skerrow

namespace Skerrow::UI {

class RaceHints;
class RaceStatsPlayer;

class RaceUI : public Component, public RaceDisplay {
public:
    enum class SpeedFormat : int { _Kph = 0, _Mph = 1 };
    /// Where the unit comes from (the application settings set it); kph when unset.
    static inline std::function<SpeedFormat()> speedFormatSource;
    /// Called by FinishMatch before the race unloads: the advert, when an ad service exists.
    static inline std::function<void()> showAd;
    /// Map units per metre: the map square covers about 357 m of sea around the origin.
    static constexpr float kMapScale = 0.0028f;

    // Configured: the template's widgets (found by name when the template is built).
    Label* lapCounter = nullptr;
    Label* positionNumber = nullptr;
    Label* timeTotal = nullptr;
    Label* timeLap = nullptr;
    Label* speedText = nullptr;
    Label* speedFormatText = nullptr;
    RectTransform* map = nullptr;
    GameObject* gameplayUi = nullptr;
    GameObject* raceStat = nullptr;
    GameObject* matchEnd = nullptr;
    std::vector<GameObject*> mapParts; // one per course segment, in course order
    Button* continueButton = nullptr;  // in matchEnd: FinishMatch
    RaceHints* hints = nullptr;        // countdown and the new player's hints
    std::string playerMarker = "PlayerMarker";
    std::string playerMapMarker = "PlayerMapMarker";
    std::string raceStatsPlayer = "RaceStatsPlayer";

    // RaceDisplay
    void Setup(int player) override;
    void MatchEnd() override;
    void UpdateLapCounter(int lap) override;
    void UpdatePlaceCounter(int place) override;
    void UpdateSpeed(float velocity) override;
    void UpdateCheckPoint(int checkPointCount) override;
    void StartLineWithoutLap() override;
    void SetShown(bool shown) override;
    bool resultsShown() const override;

    void FinishMatch();
    void SetGameStats(bool enable);
    void Disable();
    void SetGameplayUi(bool enable);

    Skerrow::Boat* boat() const { return _boat; }
    int totalLaps() const { return _totalLaps; }
    float smoothedSpeed() const { return _smoothedSpeed; }
    const std::vector<RaceStatsPlayer*>& raceStats() const { return _raceStats; }
    /// Fills mapParts with one group per checkpoint segment and draws the map (the HUD does it
    /// at Setup; public for tests).
    void BuildMap();

    void OnEnable() override;
    void OnDestroy() override;
    void LateUpdate() override;

private:
    Routine SetupPlayerMarkers(int player);
    Routine SetupPlayerMapMarkers();
    Routine CreateGameStats();

    Skerrow::Boat* _boat = nullptr;
    int _playerIndex = 0;
    int _totalLaps = 0;
    int _totalPlayers = 0;
    float _timeOffset = 0;
    float _smoothedSpeed = 0;
    float _smoothSpeedVel = 0;
    SpeedFormat _speedFormat = SpeedFormat::_Kph;
    std::vector<RaceStatsPlayer*> _raceStats;
    int _startToken = 0;
    bool _finishing = false;
    // Values last written, so texts are rebuilt only when they change.
    int _shownLap = -1, _shownPlace = -1, _shownSpeed = -1;
    long long _shownTotalMs = -1, _shownLapMs = -1;
};

/// "000"-style speed text: rounded, at least three digits.
std::string SpeedText(float value);

} // namespace Skerrow::UI
