/*
 * Checks the low-level helpers: little-endian byte access on raw pointers and bounded spans,
 * conversion between 8-bit and 16-bit text, column letters, strict number parsing, date formatting
 * in both date systems, cached format settings, and message text filled from fixed templates.
 */
#include "text/UXlMessages.h"
#include "base/XlsBytes.h"
#include "base/XlsMessages.h"

#include <gtest/gtest.h>

using namespace xls;

TEST(XlsByteAccessors, ReadAndWriteLittleEndian)
{
    quint8 data[8] = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0, 0};
    EXPECT_EQ(GetWord(data, 0), 0x1234);
    EXPECT_EQ(GetCardinal(data, 2), 0x12345678u);
    SetWord(data, 6, 0x1ABCD); // only the low 16 bits are stored
    EXPECT_EQ(GetWord(data, 6), 0xABCD);
    EXPECT_EQ(data[6], 0xCD);
    SetCardinal(data, 0, 0xFFFFFFFF);
    AddToCardinal(data, 0, 2); // wraps
    EXPECT_EQ(GetCardinal(data, 0), 1u);
    // Adding -2 wraps back the other way, from 1 to 0xFFFFFFFF.
    AddToCardinal(data, 0, -2);
    EXPECT_EQ(GetCardinal(data, 0), 0xFFFFFFFFu);
}

TEST(XlsByteAccessors, SpansAndDoublesByBytes)
{
    // 1.5 stored little-endian at an odd offset: read by bytes, whatever the
    // host's alignment rules and byte order.
    const quint8 data[11] = {0xEE, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0x34, 0x12};
    const TByteSpan span(data);
    EXPECT_EQ(GetDouble(data, 1), 1.5);
    EXPECT_EQ(GetDouble(span, 1), 1.5);
    EXPECT_EQ(GetWord(span, 9), 0x1234);
    // Bytes 7 to 10 are F8 3F 34 12, read low byte first as 0x12343FF8.
    EXPECT_EQ(GetCardinal(span, 7), 0x12343FF8u);
    EXPECT_EQ(GetByte(span, 0), 0xEE);
    EXPECT_EQ(GetWord(SubSpan(span, 9, 2), 0), 0x1234);

    const struct {
        qint64 pos, count;
        bool holds;
    } cases[] = {{0, 11, true}, {9, 2, true}, {10, 2, false}, {11, 0, true}, {12, 0, false}, {-1, 2, false},
        {0, -1, false}, {1, INT64_MAX, false}};
    // A range holds when pos and count are not negative and pos + count is at most 11. An empty
    // range at the very end holds, and INT64_MAX must fail without overflowing.
    for (const auto& c : cases)
        EXPECT_EQ(SpanHolds(span, c.pos, c.count), c.holds) << c.pos << "+" << c.count;
}

TEST(XlsTextConversions, CompressedAndWide)
{
    const QByteArray bytes("\x41\xE9\x00\xFF", 4);
    // Each byte becomes the character of the same code, NUL included, and the reverse keeps the
    // low byte, which is why 0x0141 becomes 'A'.
    const QString text = CompressedToWide(bytes);
    EXPECT_EQ(text, QString::fromUtf16(u"A\u00E9\u0000\u00FF", 4));
    EXPECT_EQ(WideToCompressed(text), bytes);
    EXPECT_FALSE(IsWideString(text));
    const QString wide = QString::fromUtf16(u"\u0141x"); // 0x0141 keeps its low byte 0x41
    EXPECT_TRUE(IsWideString(wide));
    EXPECT_EQ(WideToCompressed(wide), QByteArray("Ax"));
}

TEST(XlsHelpers, ColumnLetters)
{
    // Letters count in base 26 with no zero digit: 27 is "AA", 702 = 26 * 27 is "ZZ", and 703
    // starts three letters.
    const std::pair<int, const char*> cases[]
        = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}};
    for (auto [n, letters] : cases)
        EXPECT_EQ(ColumnLetters(n), QString::fromLatin1(letters)) << n;
}

TEST(XlsHelpers, TryStrToXlsFloatIsStrict)
{
    long double v = 0;
    EXPECT_TRUE(TryStrToXlsFloat("1.5", v));
    EXPECT_EQ(v, 1.5L);
    EXPECT_TRUE(TryStrToXlsFloat("-2E3", v));
    EXPECT_EQ(v, -2000.0L);
    EXPECT_TRUE(TryStrToXlsFloat("+.5e-1", v));
    EXPECT_EQ(v, 0.05L);
    // A failed parse leaves v unchanged. Spaces, comma separators, hex, inf and nan are all
    // refused.
    for (const char* bad : {"1,5", "1.5x", "", " 1", "1 ", "e5", "1e", ".", "inf", "nan", "0x10", "1,000"}) {
        v = 42;
        EXPECT_FALSE(TryStrToXlsFloat(QString::fromLatin1(bad), v)) << bad;
        EXPECT_EQ(v, 42.0L) << bad;
    }
}

TEST(XlsHelpers, UpperCaseWideFoldsAllLetters)
{
    EXPECT_EQ(UpperCaseWide(QString::fromUtf16(u"sheet\u00e9\u03b1")), QString::fromUtf16(u"SHEET\u00c9\u0391"));
}

TEST(XlsHelpers, FormatDateTimeWith1904System)
{
    const platform::FormatSettings us = platform::FormatSettings::englishUS();
    // Serial 0 in the 1904 system and serial 1462 in the 1900 system both give 1 January 1904.
    EXPECT_EQ(XlsFormatDateTime("yyyy-mm-dd", true, us, 0), "1904-01-01");
    EXPECT_EQ(XlsFormatDateTime("yyyy-mm-dd", false, us, 1462), "1904-01-01");
    EXPECT_EQ(XlsFormatDateTime("yyyy-mm-dd", false, us, 1e12), "##"); // failure is shown, not raised
}

TEST(XlsHelpers, CachedSettingsAreMadeOnce)
{
    EXPECT_EQ(&DefaultFormatSettings(), &DefaultFormatSettings());
    EXPECT_EQ(EnglishUSFormatSettings().decimalSeparator, u'.');
    platform::FormatSettings s;
    s.timeAMString.clear();
    s.timePMString = "pm";
    // Only the empty AM string is filled with "AM"; the PM string that was set is kept.
    EnsureAmPmStrings(s);
    EXPECT_EQ(s.timeAMString, "AM");
    EXPECT_EQ(s.timePMString, "pm");
}

TEST(XlsMessagesText, FilledVerbatim)
{
    EXPECT_EQ(XlsFormat(msg::ErrInvalidRecord, 0xFD), "Record with ID 0xfd is invalid");
    EXPECT_EQ(XlsFormat(msg::ErrFileIsInvalid, ""), "The file \"\" is invalid");
    // The expected text keeps "0x 3", with its space, exactly as the template produces it.
    EXPECT_EQ(XlsFormat(msg::ErrFormulaNotSupported, 1, 2, 0x3),
        "Formula at Row 1, column 2 is not supported. Token Id: 0x 3");
    EXPECT_EQ(XlsFormat(msg::ErrTokenNotSupported, 0x1FF), "Error reading formula, Token Id: 0x1ff is not supported");
    EXPECT_EQ(XlsFormat(msg::ErrDuplicatedSheetName, QStringLiteral("S\u00e9")),
        QStringLiteral("Sheet name already exists: S\u00e9"));
    EXPECT_EQ(XlsFormat(msg::ErrIndexOutOfRange, -1, "Name Index", 0, 4),
        "The index \"-1\" of the property \"Name Index\" is not in the range 0-4");
    // Only numbers and texts are taken (a text for %d, or a wrong count of
    // arguments, fails the build too).
    static_assert(
        !std::is_invocable_v<decltype([](auto... a) -> decltype(XlsFormat(msg::ErrInvalidRow, a...)) {}), double>);
    // XlsRaise throws a platform::Exception whose message is the filled template.
    try {
        XlsRaise(msg::ErrReadingRecord);
        FAIL();
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.message(), "Error reading record");
    }
}
