/*
 * Checks SecondsToTimeStr: hours are padded to two characters with a blank, minutes and seconds
 * with zeros, and 100 hours widens the hour field.
 */
#include "ClockText.h"

#include <gtest/gtest.h>

TEST(SecondsToTimeStr, PadsHoursWithABlankAndMinutesAndSecondsWithZeros)
{
    const struct {
        int seconds;
        const char* text;
    } cases[] = {
        {0, " 0:00:00"},
        {45, " 0:00:45"},
        {3725, " 1:02:05"},
        {36000, "10:00:00"},
        {359999, "99:59:59"},
        {360000, "100:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecondsToTimeStr(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}
