/*
 * Checks the Windows-1252 round trip, decoding selected by the mark, the block-by-block UTF-8
 * validator, and the choice between UTF-8 and Windows-1252 for files without a mark.
 */
#include "core/TextCodec.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(TextCodec, Windows1252RoundTrip)
{
    // The 14 bytes cover table entries (80, 93, 94) and Latin-1 letters (B5, B3, E9), and each
    // maps back to the same byte.
    const QByteArray bytes("\x80 \x93q\x94 \xB5g m-\xB3 \xE9", 14);
    const QString text = decodeWindows1252(bytes);
    EXPECT_EQ(text, QString::fromUtf8("€ “q” µg m-³ é"));
    EXPECT_EQ(encodeWindows1252(text), bytes);
    // A character that Windows-1252 lacks becomes a single '?'.
    EXPECT_EQ(encodeWindows1252(u"\u4E2D"), QByteArray("?"));
}

TEST(TextCodec, ByteOrderMarkSelectsEncoding)
{
    EXPECT_EQ(decodeText(QByteArray("\xEF\xBB\xBF\xC2\xB5g")), QString::fromUtf8("µg"));
    // The explicit lengths keep the NUL bytes of the UTF-16 text in the array.
    EXPECT_EQ(decodeText(QByteArray("\xFF\xFE"
                                    "a\0b\0",
                  6)),
        QString("ab"));
    EXPECT_EQ(decodeText(QByteArray("\xFE\xFF"
                                    "\0a\0b",
                  6)),
        QString("ab"));
    // Without a mark, decodeText reads Windows-1252 and never tries UTF-8.
    EXPECT_EQ(decodeText(QByteArray("\xB5g")), QString::fromUtf8("µg"));
    // A mark with nothing after it, and no bytes at all, both give empty text.
    EXPECT_EQ(decodeText(QByteArray("\xEF\xBB\xBF")), QString());
    EXPECT_EQ(decodeText(QByteArray()), QString());
}

TEST(TextCodec, Utf8ValidatorFollowsBlocksWhereverTheyEnd)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool valid;
        bool nonAscii;
    };
    // Each case is fed whole and then one byte per call, and both ways must agree. The ASCII case
    // is long enough to run the eight-byte scan. The cut-off case passes every feed but fails
    // valid(), since bytes are still due.
    const QList<Case> cases = {
        {"empty", "", true, false},
        {"ascii", "plain text, 12 and more than eight bytes", true, false},
        {"two, three and four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true, true},
        {"highest code point", "\xF4\x8F\xBF\xBF", true, true},
        {"windows-1252 letter", "Jos\xE9", false, true},
        {"lone continuation byte", "a\x80", false, true},
        {"overlong slash", "\xC0\xAF", false, true},
        {"overlong three bytes", "\xE0\x80\xAF", false, true},
        {"surrogate", "\xED\xA0\x80", false, true},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, true},
        {"cut off at the end", "ab\xE2\x82", false, true},
        {"lead byte F5", "\xF5\x80\x80\x80", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole, and fed one byte at a time.
        Utf8Validator whole;
        whole.feed(c.bytes);
        EXPECT_EQ(whole.valid(), c.valid);
        EXPECT_EQ(whole.sawNonAscii(), c.nonAscii);
        Utf8Validator bytewise;
        for (char b : c.bytes)
            bytewise.feed(QByteArrayView(&b, 1));
        EXPECT_EQ(bytewise.valid(), c.valid);
    }
}

TEST(TextCodec, TextFilesWithoutAMarkAreUtf8WhenTheyCanBe)
{
    const QString unit = QString::fromUtf8("µg L-¹");
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    // Valid non-ASCII UTF-8 reads as UTF-8 with or without a mark, while Latin-1 and Windows-1252
    // bytes fail validation and read as Windows-1252. A sequence cut off at the end turns the
    // whole file into Windows-1252, so even the complete "µ" reads as "Âµ".
    const QList<Case> cases = {
        {"utf-8 without a mark", unit.toUtf8(), unit},
        {"utf-8 with a mark", "\xEF\xBB\xBF" + unit.toUtf8(), unit},
        {"latin-1", "\xB5g L-\xB9", unit},
        {"windows-1252", "\x80 5", QString::fromUtf8("€ 5")},
        {"ascii", "Unit=pg", "Unit=pg"},
        {"utf-8 cut off at the end", "\xC2\xB5g \xE2\x82", QString::fromUtf8("Âµg â‚")},
        {"utf-16 with a mark", QByteArray("\xFF\xFE\xB5\0g\0", 6), QString::fromUtf8("µg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeTextFile(c.bytes), c.text);
    }
}
