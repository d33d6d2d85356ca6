/*
 * Checks fixed-width and fixed-precision number formatting, and locale-aware parsing. Each is
 * tried against US settings and against a German locale, whose decimal separator is a comma.
 */
#include "core/FloatFormat.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {
FormatSettings us() { return FormatSettings::englishUS(); }
FormatSettings german() { return FormatSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany)); }
} // namespace

TEST(FloatFormat, FixedWidthLikePrintfWithLocaleSeparator)
{
    struct Case {
        long double value;
        int width, decimals;
        QString us, de;
    };
    // The width pads on the left but never truncates: the 15-character value overflows the width
    // of 11. Rounding is half away from zero, so 0.125 gives 0.13. A negative value that rounds to
    // zero loses its sign.
    const Case cases[] = {
        {1.5L, 11, 5, "    1.50000", "    1,50000"},
        {-0.0015L, 11, 4, "    -0.0015", "    -0,0015"},
        {2.5L, 11, 2, "       2.50", "       2,50"},
        {0.125L, 11, 2, "       0.13", "       0,13"},     // half away from zero
        {-0.000001L, 11, 5, "    0.00000", "    0,00000"}, // no negative zero
        {123456789.123456L, 11, 5, "123456789.12346", "123456789,12346"},
        {0.99999999L, 11, 4, "     1.0000", "     1,0000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatFixedWidth(c.value, c.width, c.decimals, us()), c.us);
        EXPECT_EQ(formatFixedWidth(c.value, c.width, c.decimals, german()), c.de);
    }
}

TEST(FloatFormat, FixedPrecision20AndSpecials)
{
    EXPECT_EQ(floatToStrFixed(1.5L, 20, 5, us()), QString("1.50000"));
    EXPECT_EQ(floatToStrFixed(-12.345678L, 20, 5, us()), QString("-12.34568"));
    EXPECT_EQ(floatToStrFixed(0.0L, 20, 5, us()), QString("0.00000"));
    // At precision 20, 1e19 switches to exponent form, while NaN and negative infinity print as
    // NAN and -INF.
    EXPECT_EQ(floatToStrFixed(1e19L, 20, 5, us()), QString("1.00000000000000000E+19"));
    EXPECT_EQ(floatToStrFixed(std::numeric_limits<long double>::quiet_NaN(), 20, 5, us()), QString("NAN"));
    EXPECT_EQ(floatToStrFixed(-std::numeric_limits<long double>::infinity(), 20, 5, us()), QString("-INF"));
}

TEST(FloatFormat, ParsesLocaleNumbersWithBlanks)
{
    struct Case {
        QString text;
        bool ok;
        long double value;
    };
    // Surrounding spaces are accepted, but tabs and inner blanks are not. A sign, a leading or
    // trailing point, and an exponent with digits all parse. A bare point, an exponent without
    // digits, trailing text or the other locale's separator all fail.
    const Case usCases[] = {
        {"1.5", true, 1.5L},
        {"  2.25  ", true, 2.25L},
        {"-3", true, -3},
        {"+4.", true, 4},
        {".5", true, 0.5L},
        {"1e3", true, 1000},
        {"1.5E-2", true, 0.015L},
        {"", false, 0},
        {" ", false, 0},
        {"1,5", false, 0},
        {"abc", false, 0},
        {"1e", false, 0},
        {"1.5x", false, 0},
        {".", false, 0},
        {"1 000", false, 0},
        {"\t1", false, 0},
    };
    for (const Case& c : usCases) {
        // v starts at -99, and its value is checked only for accepted text.
        long double v = -99;
        EXPECT_EQ(tryStrToFloat(c.text, v, us()), c.ok) << c.text.toStdString();
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text.toStdString();
        }
    }
    long double v = 0;
    // The German locale reads the comma and rejects the point.
    EXPECT_TRUE(tryStrToFloat(u" 1,5 ", v, german()));
    EXPECT_EQ(v, 1.5L);
    EXPECT_FALSE(tryStrToFloat(u"1.5", v, german()));
}
