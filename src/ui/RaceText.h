#pragma once
// Text helpers of the race HUD, shared with the result rows and the headless results table.
#include <string>
#include <vector>

namespace Skerrow::UI {

/// 1 -> "1st", 2 -> "2nd", 11 -> "11th", 23 -> "23rd", 0 -> "0th".
std::string OrdinalNumber(int number);

/// "MM:SS.mmm", rounded to the millisecond; whole hours are dropped (3725.5 s -> "02:05.500").
/// A negative time gets a leading "-"; a time that is not a number shows "--:--.---".
std::string FormatRaceTime(float seconds);

/// The shortest lap between neighbouring split times, 0 with fewer than two splits.
float BestLapFromSplitTimes(const std::vector<float>& splits);

} // namespace Skerrow::UI
