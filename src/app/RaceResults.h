#pragma once
// The results of a race as the headless runner reports them: a table for people and a JSON file
// for tools.
#include <string>
#include <vector>

namespace Skerrow::App {

struct BoatResult {
    int place = 0;
    std::string name;
    bool human = false;
    bool finished = false;
    std::vector<float> splitTimes; // race time at every counted crossing of the start line
    float bestLap = 0;             // 0 when the boat completed no lap
    float time = 0;                // race time at the finish, or when the race was stopped
};

struct RaceResults {
    std::string level;
    int laps = 0;
    bool reversed = false;
    int seed = 0;
    float simulatedSeconds = 0;
    std::vector<BoatResult> boats; // in place order
};

/// Orders boats by place (roster order on equal places) and fills in each best lap.
void SortAndComplete(RaceResults& results);

/// place, name, best lap and race time, one line per boat.
std::string FormatResultsTable(const RaceResults& results);

/// {"level", "laps", "reversed", "seed", "simulatedSeconds", "boats": [{"place", "name", "human",
/// "finished", "splitTimes", "bestLap", "time"}]}
std::string ResultsToJson(const RaceResults& results);

/// Writes ResultsToJson to `file` atomically (never a half-written file); false with `error` set
/// when it could not, leaving the old file as it was.
bool WriteResultsJson(const RaceResults& results, const std::string& file, std::string* error);

} // namespace Skerrow::App
