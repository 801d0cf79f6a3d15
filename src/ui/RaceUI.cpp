/*
 * Runs one player's race display from the race's shared data. Setup takes the boat and totals,
 * then starts three routines that create name tags, map dots and result rows and may still be
 * waiting after it returns. Lap, place, speed and checkpoint values are pushed in from outside,
 * while LateUpdate works out the two clocks itself. MatchEnd swaps the gameplay widgets for the
 * results and starts the continue control's wait; FinishMatch then unloads the race.
 */
#include "ui/RaceUI.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/math/Math.h"
#include "platform/scene/Assets.h"
#include "platform/ui/Ui.h"
#include "race/Boat.h"
#include "race/RaceManager.h"
#include "race/WaypointGroup.h"
#include "ui/CourseMap.h"
#include "ui/PlayerMapMarker.h"
#include "ui/PlayerMarker.h"
#include "ui/RaceHints.h"
#include "ui/RaceStatsPlayer.h"
#include "ui/RaceText.h"

namespace Skerrow::UI {
namespace {

// The continue control waits this long after the finish: a player still pressing the throttle
// button as the boat crosses the line must not skip the results by accident.
constexpr float kContinueDelay = 1.5f;

// Multiplies in double, as a float product could land on a neighbouring millisecond for long
// times; 61.25 s gives 61250.
long long Millis(float seconds) {
    return std::llround(static_cast<double>(seconds) * 1000.0);
}

} // namespace

// A value that is not finite counts as 0, since llround gives no usable result for it. Zeros go in
// before the sign, so 7.4 gives "007" and -12.6 gives "-013".
std::string SpeedText(float value) {
    const long long v = std::llround(std::isfinite(value) ? value : 0.0f);
    std::string digits = std::to_string(v < 0 ? -v : v);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return v < 0 ? "-" + digits : digits;
}

void RaceUI::OnEnable() {
    _startToken = RaceManager::raceStarted.Add([this](bool on) { SetGameplayUi(on); });
}

void RaceUI::OnDestroy() {
    RaceManager::raceStarted.Remove(_startToken);
}

// An index outside the boat list leaves _boat unset on a first Setup, and LateUpdate then does
// nothing.
void RaceUI::Setup(int player) {
    _playerIndex = player;
    const auto& race = RaceManager::RaceData;
    if (race && player >= 0 && static_cast<size_t>(player) < race->boats.size())
        _boat = race->boats[static_cast<size_t>(player)].Boat;
    _totalLaps = RaceManager::GetLapCount();
    _totalPlayers = race ? static_cast<int>(race->boats.size()) : 0;
    _timeOffset = gameObject().runtime().unscaledTime();
    const SpeedFormat unit = speedFormatSource ? speedFormatSource() : SpeedFormat::_Kph;
    _speedFormat = unit == SpeedFormat::_Mph ? SpeedFormat::_Mph : SpeedFormat::_Kph;
    if (speedFormatText) speedFormatText->SetText(_speedFormat == SpeedFormat::_Mph ? "mph" : "kph");
    if (hints) hints->SetBoat(_boat);
    BuildMap();
    StartRoutine(SetupPlayerMarkers(player));
    StartRoutine(SetupPlayerMapMarkers());
    StartRoutine(CreateGameStats());
}

void RaceUI::BuildMap() {
    if (!map) return;
    CourseMap::Build(*map, kMapScale, mapParts);
}

// The race can end or change during each wait, so its data and the index are checked again
// afterwards and the entry is looked up only then. With 4 boats and player 1, tags go to boats 0,
// 2 and 3.
Routine RaceUI::SetupPlayerMarkers(int player) {
    Assets& assets = gameObject().runtime().System<Assets>();
    for (size_t i = 0;; ++i) {
        if (static_cast<int>(i) == player) continue;
        if (!RaceManager::RaceData || i >= RaceManager::RaceData->boats.size()) co_return;
        AsyncOp<GameObject*> op =
            assets.InstantiateAsync(playerMarker, gameplayUi ? &gameplayUi->transform() : nullptr);
        GameObject* go = co_await op;
        if (!go || !RaceManager::RaceData || i >= RaceManager::RaceData->boats.size()) {
            if (!go) Log::Warning("RaceUI: no name tag: " + op.Error());
            continue;
        }
        const BoatData& entry = RaceManager::RaceData->boats[i];
        go->SetName(go->name() + entry.boatName);
        if (auto* m = go->GetComponent<PlayerMarker>()) m->Setup(entry);
    }
}

Routine RaceUI::SetupPlayerMapMarkers() {
    Assets& assets = gameObject().runtime().System<Assets>();
    const auto race = RaceManager::RaceData; // the list must not change while it is walked
    if (!race) co_return;
    for (const BoatData& entry : race->boats) {
        AsyncOp<GameObject*> op = assets.InstantiateAsync(playerMapMarker, map ? &map->transform() : nullptr);
        GameObject* go = co_await op;
        if (!go) {
            Log::Warning("RaceUI: no map dot: " + op.Error());
            continue;
        }
        if (auto* m = go->GetComponent<PlayerMapMarker>()) {
            m->Setup(entry, kMapScale);
            m->SetReach(CourseMap::ImageHalfExtent(WaypointGroup::Instance(), kMapScale));
        }
    }
}

Routine RaceUI::CreateGameStats() {
    Assets& assets = gameObject().runtime().System<Assets>();
    const int count = RaceManager::RaceData ? RaceManager::RaceData->boatCount : 0;
    // Sized up front with null slots so that row i belongs to boat i even when another row fails
    // to load; code walking the list must expect null. A negative count is clamped because the
    // cast would make it huge.
    _raceStats.assign(static_cast<size_t>(std::max(count, 0)), nullptr);
    for (int i = 0; i < count; ++i) {
        AsyncOp<GameObject*> op =
            assets.InstantiateAsync(raceStatsPlayer, raceStat ? &raceStat->transform() : nullptr);
        GameObject* go = co_await op;
        if (!go || !RaceManager::RaceData || static_cast<size_t>(i) >= RaceManager::RaceData->boats.size()) {
            if (!go) Log::Warning("RaceUI: no result row: " + op.Error());
            continue;
        }
        const BoatData& entry = RaceManager::RaceData->boats[static_cast<size_t>(i)];
        go->SetName(go->name() + entry.boatName);
        RaceStatsPlayer* row = go->GetComponent<RaceStatsPlayer>();
        _raceStats[static_cast<size_t>(i)] = row;
        if (row) row->Setup(entry.Boat);
    }
}

void RaceUI::UpdateLapCounter(int lap) {
    // Only a new lap number rewrites the text, so the total from Setup must be in place before the
    // first call.
    if (!lapCounter || lap == _shownLap) return;
    _shownLap = lap;
    lapCounter->SetText(std::to_string(lap) + "/" + std::to_string(_totalLaps));
}

void RaceUI::UpdatePlaceCounter(int place) {
    if (!positionNumber || place == _shownPlace) return;
    _shownPlace = place;
    positionNumber->SetText(std::to_string(place) + "/" + std::to_string(_totalPlayers));
}

// Takes m/s: 10 becomes 36 kph or about 22.4 mph. The smoothing keeps its state in _smoothSpeedVel
// and steps by the frame's time, so a second call in one frame would advance it too far.
void RaceUI::UpdateSpeed(float velocity) {
    const float target = velocity * (_speedFormat == SpeedFormat::_Mph ? 2.23694f : 3.6f);
    _smoothedSpeed =
        Math::SmoothDamp(_smoothedSpeed, target, _smoothSpeedVel, 1.0f, gameObject().runtime().deltaTime());
    const int shown = static_cast<int>(std::lround(_smoothedSpeed));
    if (!speedText || shown == _shownSpeed) return;
    _shownSpeed = shown;
    speedText->SetText(SpeedText(_smoothedSpeed));
}

void RaceUI::UpdateCheckPoint(int count) {
    // The count is absolute, not a step: 2 shows the first two parts and hides the rest, 0 hides
    // them all.
    for (size_t i = 0; i < mapParts.size(); ++i)
        if (mapParts[i]) mapParts[i]->SetActive(static_cast<int>(i) < count);
}

void RaceUI::StartLineWithoutLap() {
    if (hints) hints->MissedCheckpoint();
}

void RaceUI::LateUpdate() {
    if (!_boat) return;
    const float raceTime = RaceManager::RaceTime;
    float lapTime = 0;
    const auto& splits = _boat->SplitTimes;
    if (!splits.empty()) {
        // In lap 2 with splits {0, 41.5} and a race time of 60, index 1 gives a lap time of 18.5.
        // Without a split for the current lap the time stays 0.
        const int at = _boat->LapCount - 1;
        if (at >= 0 && static_cast<size_t>(at) < splits.size())
            lapTime = raceTime - splits[static_cast<size_t>(at)];
    }
    // The texts change once a millisecond at most; the comparison keeps frames without a change
    // free of string work.
    if (timeTotal && Millis(raceTime) != _shownTotalMs) {
        _shownTotalMs = Millis(raceTime);
        timeTotal->SetText("time " + FormatRaceTime(raceTime));
    }
    if (timeLap && Millis(lapTime) != _shownLapMs) {
        _shownLapMs = Millis(lapTime);
        timeLap->SetText("lap " + FormatRaceTime(lapTime));
    }
    // Unscaled time lets this wait run on while game time is stopped: a finish at 100 s enables
    // the button from 101.5 s.
    if (continueButton && matchEnd && matchEnd->activeSelf() && !continueButton->interactable &&
        gameObject().runtime().unscaledTime() - _timeOffset >= kContinueDelay)
        continueButton->interactable = true;
}

void RaceUI::SetGameplayUi(bool enable) {
    // Result rows are refreshed only when switching on; slots whose row has not loaded are null.
    if (enable)
        for (RaceStatsPlayer* row : _raceStats)
            if (row) row->UpdateStats();
    if (gameplayUi) gameplayUi->SetActive(enable);
}

void RaceUI::MatchEnd() {
    if (matchEnd) matchEnd->SetActive(true);
    if (raceStat) raceStat->SetActive(true);
    if (gameplayUi) gameplayUi->SetActive(false);
    // _timeOffset now dates the finish, for the continue control's delay.
    _timeOffset = gameObject().runtime().unscaledTime();
    // LateUpdate is what enables the button again, and it needs both a boat and an active matchEnd
    // to do so.
    if (continueButton) continueButton->interactable = false;
}

void RaceUI::FinishMatch() {
    if (_finishing) return; // one press leaves once, however many devices pressed
    // Set before showAd, so a press arriving during that call already returns above.
    _finishing = true;
    if (showAd) showAd();
    RaceManager::UnloadRace();
}

void RaceUI::SetGameStats(bool enable) {
    if (raceStat) raceStat->SetActive(enable);
}

void RaceUI::SetShown(bool shown) {
    // Only out of sight: the timers, tags and hints keep running and are right when it returns.
    if (auto* canvas = gameObject().GetComponent<Canvas>()) canvas->visible = shown;
}

bool RaceUI::resultsShown() const {
    return matchEnd && matchEnd->activeSelf();
}

void RaceUI::Disable() {
    gameObject().SetActive(false);
}

} // namespace Skerrow::UI
