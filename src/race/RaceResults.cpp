/*
 * Puts race results into place order and turns places and times into display text. Sorting changes
 * the results in place and recomputes each best lap from the split times, overwriting what was
 * there. The functions share no state, so the text helpers can be called at any time.
 */
#include "race/RaceResults.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace Skerrow {

void SortAndComplete(RaceResults& r) {
    std::stable_sort(r.boats.begin(), r.boats.end(),
                     [](const BoatResult& a, const BoatResult& b) { return a.place < b.place; });
    for (BoatResult& b : r.boats)
        b.bestLap = BestLapFromSplitTimes(b.splitTimes);
}

float BestLapFromSplitTimes(const std::vector<float>& splits) {
    // One split only opens a lap; returning here also keeps the infinity below from becoming the
    // result. Splits 2, 32, 60 give laps 30 and 28, so 28.
    if (splits.size() < 2) return 0;
    float best = std::numeric_limits<float>::infinity();
    for (size_t i = 1; i < splits.size(); ++i) {
        const float lap = splits[i] - splits[i - 1];
        if (lap < best) best = lap;
    }
    return best;
}

std::string OrdinalNumber(int number) {
    std::string s = std::to_string(number);
    auto endsWith = [&](const char* tail) {
        const std::string t(tail);
        return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
    };
    // Must precede the single-digit tests, or 111 would become "111st".
    if (endsWith("11") || endsWith("12") || endsWith("13")) return s + "th";
    if (endsWith("1")) return s + "st";
    if (endsWith("2")) return s + "nd";
    if (endsWith("3")) return s + "rd";
    return s + "th";
}

std::string FormatRaceTime(float seconds) {
    if (std::isnan(seconds)) return "--:--.---";
    double ms = static_cast<double>(seconds) * 1000.0;
    // Half a millisecond away from zero makes the later truncation round to nearest: 1234.6
    // becomes 1235.1, then 1235.
    ms = ms < 0 ? ms - 0.5 : ms + 0.5;
    // Only minutes within the hour are shown, so a huge value may wrap but must not overflow.
    constexpr double kLimit = 9.0e15;
    if (ms > kLimit) ms = kLimit;
    if (ms < -kLimit) ms = -kLimit;
    int64_t total = static_cast<int64_t>(ms); // truncates toward zero
    // Taken after rounding, so -0.0004 s shows no minus sign.
    const bool negative = total < 0;
    if (negative) total = -total;
    const int minutes = static_cast<int>((total / 60000) % 60);
    const int secs = static_cast<int>((total / 1000) % 60);
    const int millis = static_cast<int>(total % 1000);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%02d:%02d.%03d", negative ? "-" : "", minutes, secs, millis);
    return buf;
}

} // namespace Skerrow
