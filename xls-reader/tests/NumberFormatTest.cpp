// Number-format rendering under fixed en-US settings: a table of value,
// format, expected text and colour.
#include "cells/UXlNumberFormat.h"
#include "cells/UXlNumberFormatParts.h"
#include "cells/UXlPreparedFormat.h"

#include "FormatCompare.h"

#include "core/FormatSettings.h"

#include <QDateTime>
#include <QVariant>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

using xls::FormatCellValue;

namespace {

constexpr quint32 Unchanged = 0x123456;
constexpr quint32 Red = 0x0000FF, Blue = 0xFF0000;

struct Case {
    QVariant value;
    const char16_t* format;
    const char16_t* text;
    quint32 color = Unchanged;
    bool dates1904 = false;
};

const platform::FormatSettings& enUS()
{
    static const platform::FormatSettings settings = platform::FormatSettings::englishUS();
    return settings;
}

// Values within an ulp or two of a 15-digit halfway point (a 16-digit
// decimal ending in 5), where the rounding of a value and of its shortest
// text may part, and random values of every magnitude the fast rounding
// takes; the same sequence on every run.
std::vector<double> roundingValues()
{
    std::mt19937_64 random(20261213);
    std::vector<double> values;
    for (int i = 0; i < 4000; ++i) {
        const std::uint64_t digits = 100'000'000'000'000 + random() % 900'000'000'000'000;
        const int exponent = int(random() % 23) - 8;
        const std::string text = std::to_string(digits) + "5e" + std::to_string(exponent - 15);
        const double h = std::strtod(text.c_str(), nullptr);
        for (double x : {h, std::nextafter(h, 0.0), std::nextafter(h, 1e300),
                 std::nextafter(std::nextafter(h, 0.0), 0.0), std::nextafter(std::nextafter(h, 1e300), 1e300)})
            values.push_back(x);
        const double uniform = double(random() >> 11) / double(std::uint64_t(1) << 53);
        values.push_back(std::pow(10.0, exponent) * (1 + 9 * uniform));
        // Near a half at the places a format shows, and just off the
        // margin the quick rounding keeps from it.
        const int places = int(random() % 6);
        const double half = (double(random() % 10'000'000) + 0.5) / std::pow(10.0, places);
        for (double x : {half, std::nextafter(half, 0.0), std::nextafter(half, 1e300),
                 half + 0.00099 / std::pow(10.0, places), half - 0.00101 / std::pow(10.0, places)})
            values.push_back(x);
    }
    // Around the powers of ten, where the exponent of a number may change.
    for (int k = -10; k <= 23; ++k) {
        const double power = std::pow(10.0, k);
        for (double x : {power, std::nextafter(power, 0.0), std::nextafter(power, 1e300), power * (1 + 1e-13),
                 power * (1 - 1e-13), power * (1 + 3e-14), power * (1 - 3e-14)})
            values.push_back(x);
    }
    return values;
}

// x's shortest round-trip text rounded to 15 significant digits, half away
// from zero: the digits as an integer of 15 digits and the power of ten of
// the first.
void referenceFifteen(double x, std::uint64_t& N, int& Exponent)
{
    char buffer[64];
    char* end = std::to_chars(buffer, buffer + sizeof buffer - 1, x, std::chars_format::scientific).ptr;
    *end = 0;
    std::string digits;
    const char* p = buffer;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            digits += *p;
    Exponent = std::atoi(p + 1);
    const bool up = digits.size() > 15 && digits[15] >= '5';
    digits.resize(15, '0');
    N = std::stoull(digits) + (up ? 1 : 0);
    if (N == 1'000'000'000'000'000) {
        N = 100'000'000'000'000;
        ++Exponent;
    }
}

} // namespace

TEST(NumberFormat, FifteenDigitRoundingFollowsTheShortestText)
{
    int either = 0;
    for (const double x : roundingValues()) {
        std::uint64_t expected = 0;
        int expectedExponent = 0;
        referenceFifteen(x, expected, expectedExponent);
        std::uint64_t n = 0;
        int exponent = 0;
        bool inDoubt = false;
        if (!xls::numfmt::FifteenDigitRounding(x, n, exponent, inDoubt))
            continue; // out of its range: the slow path's
        ASSERT_EQ(exponent, expectedExponent) << x;
        if (inDoubt) {
            ++either;
            EXPECT_TRUE(expected == n || expected == n + 1) << x;
        } else {
            EXPECT_EQ(n, expected) << x;
        }
        std::uint64_t single = 0;
        EXPECT_EQ(xls::numfmt::FifteenDigitInteger(x, single, exponent), !inDoubt) << x;
    }
    EXPECT_GT(either, 0); // the values reach the points in doubt
}

TEST(NumberFormat, RendersEveryKindOfSection)
{
    // The largest double: 309 places, 15 significant digits.
    static const std::u16string largest = u"179769313486232" + std::u16string(294, u'0');
    const Case cases[] = {
        {0.5, u"", u"0.5"},
        {true, u"", u"True"},
        {true, u"0", u"TRUE"},
        {12345.678, u"General", u"12345.678"},
        {3.14159, u"0.00", u"3.14"},
        {-3.14159, u"0.00", u"-3.14"},
        {2.675, u"0.00", u"2.68"},
        {44687.22900390625, u"0.00000000000", u"44687.22900390630"},   // halfway at 15 digits: away from zero
        {1.234567890123455, u"0.00000000000000", u"1.23456789012346"}, // from its shortest text, as General
        {-1234, u"#,##0 _$;[Red]-#,##0 _$", u"-1,234  ", Red},
        {1234567.891, u"#,##0.00", u"1,234,567.89"},
        {0.125, u"0.00%", u"12.50%"},
        {12345, u"0.00E+00", u"1.23E+04"},
        {0.000123, u"0.00E+00", u"1.23E-04"},
        {12345, u"##0.0E+0", u"12.3E+3"},
        {50, u"[>100]\"big\";\"small\"", u"small"},
        {150, u"[>100]\"big\";\"small\"", u"big"},
        {0, u"0;-0;\"zero\"", u"zero"},
        {0, u"0;-0", u"0"},
        {-5, u"0;(0)", u"(5)"},
        {5, u"[>100]0;[<-100]0", u"###################"},
        {0, u"0;-0;", u""},
        {1.5, u"[h]:mm:ss", u"36:00:00"},
        {-1.5, u"[hh]", u"-36"},
        {1e18, u"[h]", u"24000000000000000000"}, // beyond 64-bit integers: every digit still
        {-1e18, u"[s]", u"-86400000000000000000000"},
        {0.999988, u"[mm]", u"1439"},
        {45000, u"mm/dd/YYYY", u"03/15/2023"},
        {45000, u"mm/dd/YYYY", u"03/16/2027", Unchanged, true},
        {45000.75, u"dd-mmm-yy h:mm", u"15-Mar-23 18:00"},
        {45000.75, u"h:mm AM/PM", u"6:00 PM"},
        {0.25, u"hh:mm:ss", u"06:00:00"},
        {0.0104166667, u"mm:ss", u"15:00"},
        {45000, u"[$-F800]dddd, mmmm dd, yyyy", u"Wednesday, March 15, 2023"},
        {1234.5, u"[$\u20AC-407] #,##0.00", u"\u20AC 1,234.50"},
        {5, u"[Blue]0", u"5", Blue},
        {5, u"0 \"pcs\"", u"5 pcs"},
        {5, u"\\(0\\)", u"(5)"},
        {0.5, u"#.00", u".50"},
        {7, u"000", u"007"},
        {QString("abc"), u"[Blue]@", u"abc", Blue},
        {QString("abc"), u"[Blue]General", u"abc"},
        {QString("abc"), u"\"<\"@\">\"", u"<abc>"},
        {QString("abc"), u"0;0;0;\"text: \"@", u"text: abc"},
        {QString("abc"), u"0.00", u"abc"},
        {QVariant(), u"0.00", u""},
        // Quoted text after an underscore pair stays literal text (accounting
        // formats); the fill character is written once.
        {1234.5, u"_-\"\u00A3\"* #,##0.00_-", u" \u00A3 1,234.50 "},
        {1234, u"_ \"\u00A5\"* #,##0_ ", u" \u00A5 1,234 "},
        {123456, u"_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)", u" $ 123,456 "},
        {-123456, u"_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)", u" $ (123,456)"},
        {0, u"_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)", u" $ - "},
        {QString("abc"), u"_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)", u" abc "},
        {123456, u"_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)", u" $ 123,456.00 "},
        {0, u"_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)", u" $ - "},
        // Digit formats show every integer place, never an exponent of their
        // own; the places past the fifteenth significant digit show zeros.
        {1e15, u"#,##0", u"1,000,000,000,000,000"},
        {1234567890123456.0, u"0", u"1234567890123460"},
        {-2.5e15, u"#,##0.00", u"-2,500,000,000,000,000.00"},
        {1e20, u"0", u"100000000000000000000"},
        {1180591620717411303424.0, u"#,##0", u"1,180,591,620,717,410,000,000"},
        {1000000000000000.5, u"0", u"1000000000000000"},
        {1000000000000000.5, u"0.0", u"1000000000000000.0"},
        {-1000000000000000.25, u"0.0", u"-1000000000000000.0"},
        {9999999999999999.0, u"0", u"10000000000000000"},
        {1.7976931348623157e308, u"0", largest.c_str()},
        {999999999999999.9, u"0", u"1000000000000000"},
        {1e14, u"0%", u"10000000000000000%"},
        {1e20, u"0.00E+00", u"1.00E+20"},
        // A comma between date parts is literal text.
        {45000, u"mmmm d, yyyy", u"March 15, 2023"},
        {45000, u"dddd, mmmm d, yyyy", u"Wednesday, March 15, 2023"},
        {45000, u"d,m", u"15,3"},
    };
    // Each case on its own, then all through one cache of parsed formats
    // (twice, so formats met before with other values come from the cache).
    xls::TNumberFormatCache cache;
    for (int pass = 0; pass < 3; ++pass)
        for (const Case& c : cases) {
            QString text;
            quint32 color = Unchanged;
            const QString format = QString::fromUtf16(c.format);
            if (pass == 0)
                FormatCellValue(c.value, format, c.dates1904, text, &enUS(), color);
            else
                FormatCellValue(c.value, format, c.dates1904, text, &enUS(), color, cache);
            EXPECT_EQ(text, QString::fromUtf16(c.text)) << format.toStdString() << " pass " << pass;
            EXPECT_EQ(color, c.color) << format.toStdString() << " pass " << pass;
        }
}

TEST(NumberFormat, InfinitiesAndNaNShowTheirPlainTextUnderEveryFormat)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Digit runs with an exponent, a 12-hour clock, dates, elapsed times,
    // fractions and conditions: none of them has anything to show.
    for (const char16_t* f : {u"", u"General", u"0.00", u"0.00E+00", u"##0.0E+0", u"h:mm AM/PM", u"mm/dd/YYYY",
             u"[h]:mm", u"# ?/?", u"[Red]0;[Blue]-0", u"[>100]\"big\";\"small\"", u"[$-F800]dddd"}) {
        const QString format = QString::fromUtf16(f);
        for (const auto& [value, expected] : {std::pair{nan, u"NAN"}, {inf, u"INF"}, {-inf, u"-INF"}}) {
            QString text;
            quint32 color = Unchanged;
            FormatCellValue(value, format, false, text, &enUS(), color);
            EXPECT_EQ(text, QString::fromUtf16(expected)) << format.toStdString();
            EXPECT_EQ(color, Unchanged) << format.toStdString();
        }
    }
    std::u16string text;
    xls::AppendGeneralNumber(-inf, &enUS(), text);
    EXPECT_EQ(text, u"-INF");
    // A percent sign takes the largest numbers beyond what a double holds.
    for (const char16_t* f : {u"0.00E+00%", u"##0.0E+0%", u"0%"}) {
        QString shown;
        quint32 color = Unchanged;
        FormatCellValue(-1.7e308, QString::fromUtf16(f), false, shown, &enUS(), color);
        EXPECT_EQ(shown, u"-INF") << QString::fromUtf16(f).toStdString();
    }
}

TEST(NumberFormat, FractionsShowTheClosestFractionTheirDigitsHold)
{
    // The closest fraction whose denominator has the digits the format
    // gives it (the smaller denominator on a tie), a fixed denominator as
    // it stands, "?" places padded with blanks: the numerator to the right,
    // the denominator to the left.
    const struct {
        double value;
        const char16_t* format;
        const char16_t* text;
    } cases[] = {
        // No whole number, and the built-in format 13.
        {2.5, u"?/?", u"5/2"},
        {-2.5, u"?/?", u"-5/2"},
        {0.75, u"?/?", u"3/4"},
        {0.1, u"?/?", u"1/9"},
        {3.14159265, u"?/?", u"22/7"},
        {0.99, u"?/?", u"1/1"}, // rounded up to a whole
        {5, u"?/?", u"5/1"},
        {0, u"?/?", u"0/1"},
        {1e-10, u"?/?", u"0/1"},
        {-1e-10, u"?/?", u"0/1"},
        {3.14159265, u"# ?\?/??", u"3 14/99"}, // a semiconvergent, closer than 1/7
        {0.75, u"# ?\?/??", u"  3/4 "},
        {12345.6789, u"# ?\?/??", u"12345 55/81"},
        // A whole number and a fraction.
        {12345.6789, u"# ?/?", u"12345 2/3"},
        {1.0 / 3, u"# ?/?", u" 1/3"},
        {-1.0 / 3, u"# ?/?", u"- 1/3"},
        {0.5, u"0 ?/?", u"0 1/2"},
        {1234567.5, u"#,##0 ?/?", u"1,234,567 1/2"},
        {1.25, u"0\" and \"?/?", u"1 and 1/4"},
        {1.5, u"# ?/? \"kg\"", u"1 1/2 kg"},
        // A zero fraction: blanks after the whole number, which shows 0 rather
        // than nothing.
        {5, u"# ?/?", u"5    "},
        {-5, u"# ?/?", u"-5    "},
        {2.96, u"# ?/?", u"3    "},
        {0, u"# ?/?", u"0    "},
        {5, u"# ?\?/??", u"5      "},
        // Fixed denominators.
        {1.5, u"# ?/8", u"1 4/8"},
        {0.3, u"# ?/8", u" 2/8"},
        {2.97, u"# ?/8", u"3    "},
        {2.3, u"# ?\?/16", u"2  5/16"},
        {0.5, u"?\?/100", u"50/100"},
        {0.05, u"?\?/100", u" 5/100"},
        {1.25, u"?\?/100", u"125/100"},
        {0.004, u"?\?/100", u" 0/100"},
        // Padding with zeros, blanks and nothing; more digits than places.
        {0.5, u"00/00", u"01/02"},
        {0.3, u"?\?/??", u" 3/10"},
        {0.3, u"#/#", u"2/7"},
        {0.1, u"# ?/????????????", u" 1/10          "},
        // Sections, signs dropped by the second one, beyond 64 bits.
        {-1.5, u"# ?/?;(# ?/?)", u"(1 1/2)"},
        {1e20, u"?/?", u"100000000000000000000/1"},
        {1e20, u"?/8", u"800000000000000000000/8"},
        {1e20, u"# ?/?", u"100000000000000000000    "},
    };
    for (const auto& c : cases) {
        QString text;
        quint32 color = Unchanged;
        const QString format = QString::fromUtf16(c.format);
        FormatCellValue(c.value, format, false, text, &enUS(), color);
        EXPECT_EQ(text, QString::fromUtf16(c.text)) << format.toStdString() << " with " << c.value;
        const auto prepared = xls::TPreparedNumberFormat::Prepare(format, enUS());
        ASSERT_TRUE(prepared) << format.toStdString();
        std::u16string appended;
        ASSERT_TRUE(prepared->AppendNumber(c.value, false, appended, color));
        EXPECT_EQ(QString::fromStdU16String(appended), QString::fromUtf16(c.text))
            << format.toStdString() << " with " << c.value;
    }
}

TEST(NumberFormat, NegativeDatesAndDateFlags)
{
    QString text;
    quint32 color = 0;
    FormatCellValue(QDateTime(QDate(1899, 12, 1), QTime(0, 0)), "dd/mm/yyyy", false, text, &enUS(), color);
    EXPECT_EQ(text, QString(19, u'#'));

    bool hasDate = false, hasTime = false;
    EXPECT_TRUE(xls::FormatHasDateTime("dd/mm/yy", hasDate, hasTime, &enUS()));
    EXPECT_TRUE(hasDate);
    EXPECT_FALSE(hasTime);
    EXPECT_TRUE(xls::FormatHasDateTime("[h]:mm", hasDate, hasTime, &enUS()));
    EXPECT_FALSE(hasDate);
    EXPECT_TRUE(hasTime);
    EXPECT_FALSE(xls::FormatHasDateTime("#,##0.00", hasDate, hasTime, &enUS()));
}

TEST(NumberFormat, GeneralNumbersHaveFifteenSignificantDigits)
{
    const struct {
        double value;
        const char16_t* text;
    } cases[] = {
        {-0.0, u"0"}, {123456789012345, u"123456789012345"}, {-987654321, u"-987654321"}, {1e15, u"1E+15"},
        {1234567890123456789.0, u"1.23456789012346E+18"}, {0.1 + 0.2, u"0.3"},
        // Fifteen digits taken from the shortest text that reads back as
        // the value: a 16th digit 5 there rounds away from zero.
        {-37.73299999999995, u"-37.733"}, {37.73299999999995, u"37.733"}, {1.0000000000000002, u"1"},
        {0.30000000000000004, u"0.3"}, {1.0 / 3, u"0.333333333333333"}, {0.0001, u"0.0001"}, {0.00001234, u"1.234E-05"},
        {1e-300, u"1E-300"}, {65537 * 1.000123 + 1 / 3.0, u"65545.3943843333"},
        // Exactly halfway between two 15-digit texts: rounded away from zero.
        {44687.22900390625, u"44687.2290039063"}, {-44687.22900390625, u"-44687.2290039063"},
        {1184.613525390625, u"1184.61352539063"}, {123456789012346.5, u"123456789012347"},
        {11.0 / (1 << 20), u"1.04904174804688E-05"},
        // Shortest texts that end in a 16th digit 5 while the value is not
        // halfway: rounded by that text, away from zero.
        {1.234567890123455, u"1.23456789012346"}, {12345.67890123455, u"12345.6789012346"},
        {9.9999999999998746e-308, u"9.99999999999988E-308"},
        // Rounding carries into a new digit and may change the form.
        {999999999999999.9, u"1E+15"}, {0.00009999999999999999, u"0.0001"}, {9.999999999999999e-6, u"1E-05"},
        // Just below a power of ten: the digits stay as they are.
        {999999999999999.4, u"999999999999999"}, {9.99999999999999e-6, u"9.99999999999999E-06"}, {0.00001, u"1E-05"},
        {5e-324, u"4.94065645841247E-324"}, // subnormal: fewer digits than shown
    };
    for (const auto& c : cases) {
        QString text;
        quint32 color = Unchanged;
        FormatCellValue(c.value, QString(), false, text, &enUS(), color);
        EXPECT_EQ(text, QString::fromUtf16(c.text)) << c.value;
        std::u16string appended = u"|";
        xls::AppendGeneralNumber(c.value, &enUS(), appended);
        EXPECT_EQ(appended, u"|" + std::u16string(c.text)) << c.value;
    }
    // Another decimal separator, in both paths.
    platform::FormatSettings comma = enUS();
    comma.decimalSeparator = u',';
    QString text;
    quint32 color = Unchanged;
    FormatCellValue(1.5e-7, QString(), false, text, &comma, color);
    EXPECT_EQ(text, u"1,5E-07");
    std::u16string appended;
    xls::AppendGeneralNumber(1.5e-7, &comma, appended);
    EXPECT_EQ(appended, u"1,5E-07");
}

TEST(NumberFormat, PreparedFormatsWriteWhatTheGeneralPathWrites)
{
    // Formats of every kind that a prepared format takes on, each with
    // values that reach its sections, roundings, carries and date limits.
    const char16_t* const formats[] = {
        u"0",
        u"0.00",
        u"#,##0",
        u"#,##0.00",
        u"0%",
        u"0.00%",
        u"0.00E+00",
        u"##0.0E+0",
        u"0.0E-0",
        u"#.00",
        u"000",
        u"# ?/?",
        u"0.0,",
        u"#,##0;(#,##0)",
        u"#,##0 _$;[Red]-#,##0 _$",
        u"[Blue]0.0;[Red]-0.0;[Green]\"zero\"",
        u"[>100]\"big\";[<-100]\"small\";0",
        u"[<=0]0;0.0",
        u"0;-0;",
        u"0 \"pcs\"",
        u"\\(0\\)",
        u"$#,##0.00",
        u"[$\u20AC-407] #,##0.00",
        u"_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)",
        u"_-\"\u00A3\"* #,##0.00_-;\\-\"\u00A3\"* #,##0.00_-;_-\"\u00A3\"* \"-\"??_-;_-@_-",
        u"0.0 \"kg\"",
        u"0\" \"%",
        u"mm/dd/YYYY",
        u"DD-MMM-YY",
        u"MMM-YY",
        u"mmmm d, yyyy",
        u"dddd, mmmm d, yyyy",
        u"ddd d mmm yy",
        u"yyyy-mm-dd hh:mm:ss",
        u"mm/dd/YYYY hh:mm",
        u"h:mm AM/PM",
        u"h:mm:ss am/pm",
        u"hh:mm a/p",
        u"hh:mm",
        u"mm:ss",
        u"mm:ss.0",
        u"ss.00",
        u"mmss.000",
        u"[mm]:ss.00",
        u"h:mm:ss.0 AM/PM",
        u"dd/mm/yyyy hh:mm:ss.0 \"h\"",
        u".00",
        u".0 \"kg\";(.0)",
        u"[h]:mm:ss",
        u"[mm]:ss",
        u"[ss]",
        u"[h] mm",
        u"d/m/y h\\h",
        u"General",
        u"G",
        u"hh:mm:ss.000",
        u"mmmmm yyyyy",
        u"dd\\.mm\\.yyyy",
        u"@",
        u"",
        u"0;0;0;@",
    };
    const double values[] = {0, 1, -1, 0.5, -0.5, 2.675, 1234.5, -1234.5, 123456, -123456, 0.125, -0.0049, 1e-7,
        9.999999, 99.95, 45000, 45000.75, 45000.999999, 0.999999999, 36526.5, 1.5, -37.73299999999995, 1e15, -2.5e15,
        1e20, 1e300, 2958465.5, 2958466, -700000, 123456789012.345, 0.1 + 0.2,
        // 15 digits from a rounding up at the places shown
        1.0049999999999995, -2.6749999999999995, 0.49999999999999994, 99.994999999999995};
    for (const bool dates1904 : {false, true}) {
        for (const char16_t* f : formats) {
            const QString format = QString::fromUtf16(f);
            const auto prepared = xls::TPreparedNumberFormat::Prepare(format, enUS());
            if (format.isEmpty()) {
                EXPECT_FALSE(prepared);
                continue;
            }
            ASSERT_TRUE(prepared) << format.toStdString();
            for (const double v : values) {
                QString expected;
                quint32 expectedColor = Unchanged;
                FormatCellValue(v, format, dates1904, expected, &enUS(), expectedColor);
                std::u16string text = u"|";
                quint32 color = Unchanged;
                ASSERT_TRUE(prepared->AppendNumber(v, dates1904, text, color));
                EXPECT_EQ(QString::fromStdU16String(text), u'|' + expected) << format.toStdString() << " with " << v;
                EXPECT_EQ(color, expectedColor) << format.toStdString() << " with " << v;
            }
        }
    }
    // Digit formats against the general path where the 15th digit is in
    // doubt, and for the numbers around them.
    for (const char16_t* f :
        {u"0", u"0.00", u"#,##0.000", u"0.00%", u"0.000000000", u"0.00E+00", u"##0.0E+0", u"0.0000000000000"}) {
        const QString format = QString::fromUtf16(f);
        const auto prepared = xls::TPreparedNumberFormat::Prepare(format, enUS());
        ASSERT_TRUE(prepared);
        for (const double v : roundingValues()) {
            QString expected;
            quint32 color = Unchanged;
            FormatCellValue(v, format, false, expected, &enUS(), color);
            std::u16string text;
            ASSERT_TRUE(prepared->AppendNumber(v, false, text, color));
            ASSERT_EQ(QString::fromStdU16String(text), expected) << format.toStdString() << " with " << v;
        }
    }
    // The long date and time forms and the locale's own pictures are left
    // to the general path, as are values it alone writes.
    for (const char16_t* f : {u"[$-F800]dddd, mmmm dd, yyyy", u"[$-F400]h:mm:ss AM/PM", u"c", u"tt", u"ddddd"})
        EXPECT_FALSE(xls::TPreparedNumberFormat::Prepare(QString::fromUtf16(f), enUS()))
            << QString::fromUtf16(f).toStdString();
    const auto prepared = xls::TPreparedNumberFormat::Prepare(QStringLiteral("[h]:mm"), enUS());
    std::u16string text;
    quint32 color = Unchanged;
    EXPECT_FALSE(prepared->AppendNumber(std::numeric_limits<double>::quiet_NaN(), false, text, color));
    EXPECT_FALSE(prepared->AppendNumber(-std::numeric_limits<double>::infinity(), false, text, color));
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(color, Unchanged);
}

TEST(NumberFormat, BothRenderersAgreeOnGeneratedFormats)
{
    // Formats put together from the pieces the renderers recognise, cut
    // anywhere, so that many end in an unfinished quote, escape or bracket;
    // the same sequence on every run.
    static const char16_t* const pieces[] = {u"0", u"#", u"?", u".", u",", u"%", u"E+", u"E-", u"e", u"/", u":", u" ",
        u"\"", u"\"ab\"", u"\\", u"\\x", u"*", u"*-", u"_", u"_)", u"[", u"]", u"[Red]", u"[Blue]", u"[h]", u"[mm]",
        u"[ss]", u"[$\u20AC-407]", u"[$", u"[$-409]", u"[>100]", u"[<=-5]", u"[=0]", u";", u"d", u"dd", u"ddd", u"m",
        u"mm", u"mmm", u"mmmm", u"y", u"yy", u"yyyy", u"h", u"hh", u"n", u"s", u"ss", u".0", u"AM/PM", u"am/pm", u"a/p",
        u"A/P", u"ampm", u"ss.00", u".000", u"@", u"General", u"G", u"-", u"+", u"(", u")", u"$", u"x", u"q", u"w",
        u"z", u"# ?/?", u"?/8", u"0/0", u"\u00B4", u"~", u"!"};
    const double values[] = {0, 1, -1, 0.5, -2.75, 45000.75, 1234567.891, -0.0049, 1e15, 1e-7, 2958465.999, 3e6, 1e300,
        -45000.25, 0.999999999, 36.6, -1.7e308};
    platform::FormatSettings comma = enUS();
    comma.decimalSeparator = u',';
    comma.thousandSeparator = u'.';
    comma.dateSeparator = u'.';
    comma.timeAMString.clear();
    comma.timePMString.clear();

    // Formats ending in an unfinished escape, quote or bracket: after the
    // first, the general path once wrote the whole date and time.
    for (const char16_t* f : {u"\"x\"\\", u"0\\", u"[", u"0[", u"[h", u"0.0[$", u"mm\\", u"\"x"})
        for (const double v : values)
            EXPECT_EQ(xls_fuzz::CompareNumberRenderers(QString::fromUtf16(f), v, false, enUS()), QString());

    std::mt19937 random(20270611);
    for (int i = 0; i < 4000; ++i) {
        QString format;
        const int count = 1 + int(random() % 8);
        for (int k = 0; k < count; ++k)
            format += QString::fromUtf16(pieces[random() % std::size(pieces)]);
        if (random() % 3 == 0)
            format.truncate(qsizetype(random() % std::uint32_t(format.size() + 1)));
        const platform::FormatSettings& settings = i % 4 == 3 ? comma : enUS();
        for (const double v : values) {
            const QString difference = xls_fuzz::CompareNumberRenderers(format, v, i % 2 == 1, settings);
            ASSERT_TRUE(difference.isEmpty()) << difference.toStdString();
        }
    }
}
