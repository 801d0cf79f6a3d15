#pragma once
// platform/core/Clock: the local date and time of day.
//
// Offers LocalNow(), and one seam to pin it: PinLocalTime() makes LocalNow() return a fixed moment
// (the headless runner's --clock, tests) until it is unpinned. ParseLocalDateTime() reads the
// "YYYY-MM-DDTHH:MM:SS" form the command line uses.
// Hides: the C library's time zone conversion.
#include <optional>
#include <string>
#include <string_view>

namespace Skerrow::Clock {

struct LocalDateTime {
    int year = 1970, month = 1, day = 1;  // month 1..12, day 1..31
    int hour = 0, minute = 0, second = 0; // 0..23, 0..59, 0..59
    bool operator==(const LocalDateTime&) const = default;
};

/// The pinned moment when one is set, else the machine's local time.
LocalDateTime LocalNow();
/// Pins LocalNow() to `moment`; nullopt unpins it.
void PinLocalTime(std::optional<LocalDateTime> moment);
bool IsPinned();

/// "YYYY-MM-DDTHH:MM:SS" (a space also separates date and time); nullopt with `error` set when the
/// text is not of that form or names no real moment (month 13, 31 April, hour 24 ...).
std::optional<LocalDateTime> ParseLocalDateTime(std::string_view text, std::string* error = nullptr);
std::string ToString(const LocalDateTime& t);

} // namespace Skerrow::Clock
