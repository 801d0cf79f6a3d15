#include "race/RaceManager.h"

#include <stdexcept>

#include "race/Boat.h"
#include "race/RaceViews.h"

namespace Skerrow {

int RaceManager::GetLapCount() {
    if (RaceData && RaceData->type == RaceType::Race) return RaceData->laps;
    return -1;
}

void RaceManager::BoatFinished(int player) {
    if (!RaceData) return;
    switch (RaceData->game) {
    case GameType::Singleplayer:
        break;
    case GameType::LocalMultiplayer:
    case GameType::Multiplayer:
    case GameType::Spectator:
    case GameType::Benchmark:
        return;
    default:
        throw std::out_of_range("game type " + std::to_string(static_cast<int32_t>(RaceData->game)) +
                                " is not a GameType");
    }
    if (player != 0) return; // only the human's finish changes what the player sees
    Skerrow::Boat* boat = RaceData->boats.at(0).Boat;
    // Both are absent headless and before the display or camera exist; then nothing is shown.
    if (boat && boat->RaceUi) boat->RaceUi->MatchEnd();
    if (SpectatorCamera* camera = SpectatorCamera::Instance()) camera->EnableSpectatorMode();
}

} // namespace Skerrow
