/*
 * Gives the local time from one pinned value or the system clock, and converts moments to and from
 * fixed-width text. The pin is a single global without a lock, shared by the whole process.
 * Parsing checks the shape first and the ranges afterwards, so no partly read moment is returned.
 */
#include "platform/core/Clock.h"

#include <cstdio>
#include <ctime>

namespace Skerrow::Clock {
namespace {
std::optional<LocalDateTime> g_pinned;

// month must be 1..12, as it indexes the table. 2000 and 2024 are leap years, 1900 is not.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}
} // namespace

LocalDateTime LocalNow() {
    if (g_pinned) return *g_pinned;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm counts years from 1900 and months from 0, so 124 and 0 mean January 2024.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void PinLocalTime(std::optional<LocalDateTime> moment) {
    g_pinned = moment;
}

bool IsPinned() {
    return g_pinned.has_value();
}

std::optional<LocalDateTime> ParseLocalDateTime(std::string_view text, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<LocalDateTime> {
        if (error) *error = "bad date and time '" + std::string(text) + "': " + why;
        return std::nullopt;
    };
    // Fixed positions: YYYY-MM-DDTHH:MM:SS
    if (text.size() != 19) return fail("expected YYYY-MM-DDTHH:MM:SS");
    // The length test above keeps these fixed positions in bounds. "07" builds up as 0, then 0 *
    // 10 + 7.
    auto digits = [&](size_t from, size_t count, int& out) {
        out = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    LocalDateTime t;
    const bool shape = text[4] == '-' && text[7] == '-' && (text[10] == 'T' || text[10] == ' ') &&
                       text[13] == ':' && text[16] == ':';
    if (!shape || !digits(0, 4, t.year) || !digits(5, 2, t.month) || !digits(8, 2, t.day) ||
        !digits(11, 2, t.hour) || !digits(14, 2, t.minute) || !digits(17, 2, t.second))
        return fail("expected YYYY-MM-DDTHH:MM:SS");
    // Must precede the day test, which looks the month up in the table.
    if (t.month < 1 || t.month > 12) return fail("month out of range");
    if (t.day < 1 || t.day > DaysInMonth(t.year, t.month)) return fail("day out of range");
    // Upper limits are enough, since digits alone cannot give a negative number. A leap second,
    // 60, is refused.
    if (t.hour > 23 || t.minute > 59 || t.second > 59) return fail("time of day out of range");
    return t;
}

std::string ToString(const LocalDateTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

} // namespace Skerrow::Clock
