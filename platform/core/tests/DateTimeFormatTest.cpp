/*
 * Checks date-time pictures under US settings, and the serial day count, in which 0 is 30 December
 * 1899 and the fraction is the time of day.
 */
#include "core/DateTimeFormat.h"
#include "core/Exception.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(DateTimeFormat, PicturesWithUsSettings)
{
    const FormatSettings us = FormatSettings::englishUS();
    // The 45 ms shows as "045" through zzz. The hour 14 shows as 2 with am/pm markers, whose case
    // follows the picture.
    const double serial = dateTimeToSerial(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 45)));
    struct Case {
        const char16_t* picture;
        const char* text;
    };
    const Case cases[] = {
        {u"yymmdd", "240305"},
        {u"YYMMDD", "240305"},
        {u"dd/mm/yyyy", "05/03/2024"},
        {u"d-m-yy", "5-3-24"},
        {u"hh:mm:ss", "14:07:09"},
        {u"h:nn am/pm", "2:07 pm"},
        {u"h:nn AMPM", "2:07 PM"},
        {u"h:nn a/p", "2:07 p"},
        {u"ddd dddd mmm mmmm", "Tue Tuesday Mar March"},
        {u"ddddd", "3/5/2024"},
        {u"c", "3/5/2024 2:07:09 PM"},
        {u"zzz \"at\" 'x'", "045 at x"},
        {u"tt", "2:07:09 PM"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDateTime(c.picture, serial, us), QString(c.text)) << c.text;
    // At midnight, "c" leaves the time out and shows only the date.
    EXPECT_EQ(
        formatDateTime(u"c", dateTimeToSerial(QDateTime(QDate(2024, 3, 5), QTime(0, 0))), us), QString("3/5/2024"));
}

TEST(DateTimeFormat, SerialDaysAndBounds)
{
    EXPECT_EQ(serialToDateTime(0).date(), QDate(1899, 12, 30));
    // 1462 days after 30 December 1899 is 1 January 1904: 2 days reach 1900, and 1900 to 1903 add
    // 4 × 365.
    EXPECT_EQ(serialToDateTime(1462).date(), QDate(1903, 12, 31).addDays(1));
    EXPECT_EQ(serialToDateTime(36526.5).time(), QTime(12, 0));
    // For a negative serial, the whole part counts days back but the fraction still runs forward.
    // So -1.25 is 29 December 1899 at 06:00.
    EXPECT_EQ(serialToDateTime(-1.25).date(), QDate(1899, 12, 29));
    EXPECT_EQ(serialToDateTime(-1.25).time(), QTime(6, 0));
    // Serials far beyond any supported date, and NaN, throw instead of formatting.
    EXPECT_THROW(formatDateTime(u"yyyy", 1e12, FormatSettings::englishUS()), Exception);
    EXPECT_THROW(formatDateTime(u"yyyy", std::nan(""), FormatSettings::englishUS()), Exception);
}
