#pragma once
// Text helpers of the race HUD, shared with the result rows and the headless results table. They
// live with the race's results; the HUD knows them by these names.
#include "race/RaceResults.h"

namespace Skerrow::UI {

using Skerrow::BestLapFromSplitTimes;
using Skerrow::FormatRaceTime;
using Skerrow::OrdinalNumber;

} // namespace Skerrow::UI
