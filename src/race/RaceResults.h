#pragma once
// race/RaceResults: what a race leaves behind (each boat's place, name, hull, lap times and finish)
// and the text helpers that show race times and places. Plain values, copied freely: they stay
// valid after the level and its boats are gone.
#include <string>
#include <vector>

namespace Skerrow {

/// One boat's line of the results.
struct BoatResult {
    int place = 0;      // 1 = winner; 0 when the boat never spawned
    std::string name;   // as shown in the race
    std::string hull;   // asset address of the hull's template ("" when the roster had none)
    bool human = false; // steered by a player
    bool finished = false;
    bool dnf = false;              // ranked last without finishing: the time allowed after the others ran out
    std::vector<float> splitTimes; // race time at every counted crossing of the start line
    float bestLap = 0;             // 0 when the boat completed no lap
    float time = 0;                // race time at the finish, or when the results were taken
};

/// The results of one race, boats in place order.
struct RaceResults {
    std::string level; // the level's scene name
    int laps = 0;
    bool reversed = false;
    int seed = 0;               // the race's random seed; the race does not know it, its runner fills it in
    float simulatedSeconds = 0; // race time when taken; a runner may put its own clock here
    std::vector<BoatResult> boats;
};

/// Orders boats by place (roster order on equal places) and fills in each best lap.
void SortAndComplete(RaceResults& results);

/// The shortest lap between neighbouring split times, 0 with fewer than two splits.
float BestLapFromSplitTimes(const std::vector<float>& splits);

/// 1 -> "1st", 2 -> "2nd", 11 -> "11th", 23 -> "23rd", 0 -> "0th".
std::string OrdinalNumber(int number);

/// "MM:SS.mmm", rounded to the millisecond; whole hours are dropped (3725.5 s -> "02:05.500").
/// A negative time gets a leading "-"; a time that is not a number shows "--:--.---".
std::string FormatRaceTime(float seconds);

} // namespace Skerrow
