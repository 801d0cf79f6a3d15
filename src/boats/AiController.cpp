#include "boats/AiController.h"

namespace Skerrow {

// Stubs: behaviour arrives with the boat dynamics. Until then the computer boat sends nothing to
// its engine and stays on the grid.
void AiController::StartRace(bool start) {
    (void)start;
}

void AiController::AssignWp(const WaypointGroup::Waypoint* wp) {
    (void)wp;
}

void AiController::CalculatePath() {}

} // namespace Skerrow
