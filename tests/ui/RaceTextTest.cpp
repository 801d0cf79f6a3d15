/*
 * Checks the race text helpers as plain calls with no runtime or fixture, using tables whose loops
 * print the failing input.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ui/RaceText.h"

using namespace Skerrow::UI;

TEST(RaceText, OrdinalNumbers) {
    // The last two digits decide before the last one: 111 ends in 11 and takes "th", while 101
    // takes "st". Negatives go by magnitude.
    const std::pair<int, const char*> cases[] = {
        {1, "1st"},     {2, "2nd"},   {3, "3rd"},   {4, "4th"},    {11, "11th"},   {12, "12th"},
        {13, "13th"},   {21, "21st"}, {22, "22nd"}, {23, "23rd"},  {101, "101st"}, {111, "111th"},
        {112, "112th"}, {0, "0th"},   {-1, "-1st"}, {-12, "-12th"}};
    for (auto [n, text] : cases)
        EXPECT_EQ(OrdinalNumber(n), text) << n;
}

TEST(RaceText, FormatRaceTimeRoundsToTheMillisecondAndDropsHours) {
    // Rounding has to come before the split into fields: 59.9996 becomes 60.000 and carries into
    // the minute, never "00:60.000". 3725.5 is 62 minutes 5.5 seconds, shown as 02.
    const std::pair<float, const char*> cases[] = {
        {0.0f, "00:00.000"},
        {65.432f, "01:05.432"},
        {59.9996f, "01:00.000"},
        {3725.5f, "02:05.500"},
        {0.0004f, "00:00.000"},
        {0.0005f, "00:00.001"},
        {599.999f, "09:59.999"},
        {-65.432f, "-01:05.432"},
        {1e30f, "00:00.000"}, // out of range still formats (hours dropped), never overflows
        {std::numeric_limits<float>::quiet_NaN(), "--:--.---"},
    };
    for (auto [s, text] : cases)
        EXPECT_EQ(FormatRaceTime(s), text) << s;
    // Infinity formats like any huge value: the text stays well formed.
    EXPECT_EQ(FormatRaceTime(std::numeric_limits<float>::infinity()).size(), 9u);
}

TEST(RaceText, BestLapIsTheShortestNeighbourDifference) {
    EXPECT_EQ(BestLapFromSplitTimes({}), 0.0f);
    EXPECT_EQ(BestLapFromSplitTimes({12.0f}), 0.0f);
    EXPECT_FLOAT_EQ(BestLapFromSplitTimes({10, 70, 125}), 55.0f);
    EXPECT_FLOAT_EQ(BestLapFromSplitTimes({10, 70, 130, 180}), 50.0f);
    // The first split only marks a start: 5 and 30 give 25, not 5.
    EXPECT_FLOAT_EQ(BestLapFromSplitTimes({5, 30}), 25.0f);
}
