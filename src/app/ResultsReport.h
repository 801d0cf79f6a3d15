#pragma once
// The results of a race as the game reports them: a table for people and a JSON file for tools.
#include <string>

#include "race/RaceResults.h"

namespace Skerrow::App {

/// place, name, best lap and race time, one line per boat.
std::string FormatResultsTable(const RaceResults& results);

/// {"level", "laps", "reversed", "seed", "simulatedSeconds", "boats": [{"place", "name", "human",
/// "finished", "splitTimes", "bestLap", "time"}]}
std::string ResultsToJson(const RaceResults& results);

/// Writes ResultsToJson to `file` whole (never a half-written file); false with `error` set when
/// it could not, leaving the old file as it was.
bool WriteResultsJson(const RaceResults& results, const std::string& file, std::string* error);

} // namespace Skerrow::App
