// The table text on the wire, byte for byte.
#include "TableCodec.h"

#include "core/Exception.h"

#include <gtest/gtest.h>

TEST(TableText, LinesEndAtCrLfCrOrLfAndATrailingBreakAddsNoLine)
{
    // CR LF counts as one break, not CR then an empty line, and the final CR LF adds no line.
    EXPECT_EQ(splitTableLines(u"a\r\nb\rc\nd\r\n"), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(splitTableLines(u"a\n\nb"), (QStringList{"a", "", "b"}));
    EXPECT_TRUE(splitTableLines(u"").isEmpty());
    // With a limit of 2 the third line is never taken.
    EXPECT_EQ(splitTableLines(u"a\nb\nc", 2), (QStringList{"a", "b"}));
    // The second line ends the text without a break and still counts toward the limit.
    EXPECT_EQ(splitTableLines(u"a\nb", 2), (QStringList{"a", "b"}));
}

TEST(TableText, LinesAreEncodedWithCrLfInAnsiOrUtf8WithAMarkAndDecodeBack)
{
    const QStringList lines{QStringLiteral("K,V"), QStringLiteral("\u00B5g,\u20AC")};
    // In the ANSI code page each of the two non-ASCII characters is one byte; in UTF-8 they take
    // two and three bytes after the three-byte mark.
    EXPECT_EQ(encodeTableLines(lines, TTableEncoding::Ansi), QByteArray("K,V\r\n\xB5g,\x80\r\n"));
    EXPECT_EQ(encodeTableLines(lines, TTableEncoding::Utf8WithMark),
        QByteArray("\xEF\xBB\xBFK,V\r\n\xC2\xB5g,\xE2\x82\xAC\r\n"));
    // No lines give no bytes, not even the mark.
    EXPECT_TRUE(encodeTableLines({}, TTableEncoding::Utf8WithMark).isEmpty());
    for (TTableEncoding encoding : {TTableEncoding::Ansi, TTableEncoding::Utf8WithMark})
        EXPECT_EQ(splitTableLines(decodeTableStream(encodeTableLines(lines, encoding))), lines);
    EXPECT_EQ(joinTableLines(lines), QStringLiteral("K,V\r\n\u00B5g,\u20AC\r\n"));
}

namespace {

// Mimics the line limit of splitTableLines: take returns false once maxLines lines are held, and
// -1 never matches a size, so all lines are read.
QStringList readLines(const QByteArray& stream, qsizetype maxLineBytes = 1024, qsizetype maxLines = -1)
{
    QStringList lines;
    readTableLines(stream, maxLineBytes, [&](const QString& line) {
        lines << line;
        return lines.size() != maxLines;
    });
    return lines;
}

} // namespace

TEST(TableText, AStreamReadLineByLineGivesTheLinesOfTheWholeDecodedText)
{
    const QByteArray utf16le = QByteArray("\xFF\xFE", 2) + QByteArray("a\0\r\0\n\0\xAC\x20\r\0", 10);
    const QByteArray utf16be = QByteArray("\xFE\xFF", 2) + QByteArray("\0a\0\n\0\n\xD8\x3D\xDE\x00", 10);
    const QList<QByteArray> streams{
        "",
        "\r\n",
        "a\r\nb\rc\nd\r\n",
        "a\n\nb",
        "K,V\r\n\xB5g,\x80",                       // the ANSI code page
        "\xEF\xBB\xBF\xC2\xB5g\r\n\xE2\x82\xAC\n", // UTF-8 with a mark
        "\xEF\xBB\xBF"
        "a\xC3\nb", // a broken character before a break
        utf16le,
        utf16be,
        utf16le + "x", // a last odd byte
        // Marks at the start of lines, and a second mark at the start of the text.
        QByteArray("\xFF\xFEx\0\r\0\n\0\xFF\xFEy\0\n\0\xFF\xFE\n\0\xFF\xFE", 20),
        QByteArray("\xFE\xFF\xFE\xFF\0x\0\r\xFE\xFF\0y", 12),
        "\xEF\xBB\xBFx\r\n\xEF\xBB\xBFy\n\xEF\xBB\xBF",
        "\xEF\xBB\xBF\xEF\xBB\xBFx",
        // Characters cut off at a line's end and at the text's end.
        "\xEF\xBB\xBF"
        "a\xE2\x82\r\nb\xF0\x9F",
        QByteArray("\xFF\xFE"
                   "a\0\x3D\xD8\n\0b\0\x3D\xD8",
            12),
    };
    for (const QByteArray& stream : streams) {
        SCOPED_TRACE(stream.toHex().toStdString());
        // Each stream, read line by line, must give exactly what decoding it whole and splitting
        // gives, also when stopped after two lines.
        EXPECT_EQ(readLines(stream), splitTableLines(decodeTableStream(stream)));
        EXPECT_EQ(readLines(stream, 1024, 2), splitTableLines(decodeTableStream(stream), 2));
    }
}

TEST(TableText, AMarkAtTheStartOfALineIsPartOfThatLine)
{
    const QString mark(QChar(0xFEFF));
    const QStringList lines{"K,V", mark + "a,1", mark};
    // Only the first mark selects UTF-16LE and is dropped; the later ones start their lines as
    // U+FEFF characters, the last forming a line of its own.
    EXPECT_EQ(readLines(QByteArray("\xFF\xFEK\0,\0V\0\r\0\n\0\xFF\xFE"
                                   "a\0,\0\x31\0\r\0\n\0\xFF\xFE",
                  26)),
        lines);
    EXPECT_EQ(readLines(encodeTableLines(lines, TTableEncoding::Utf8WithMark)), lines);
}

TEST(TableText, ALineLongerThanTheLimitEndsTheReadingUnlessItIsNeverReached)
{
    const QByteArray longLine(100, 'x');
    for (const QByteArray& stream :
        {QByteArray("a\r\n" + longLine + "\r\nb"), QByteArray("a\r\n" + longLine), QByteArray(longLine)}) {
        SCOPED_TRACE(stream.toStdString());
        // The 100-byte line exceeds a limit of 99 wherever it stands; at 100 it fits, and as no
        // stream ends with a break each has one line more than it has LF bytes.
        EXPECT_THROW(readLines(stream, 99), platform::Exception);
        EXPECT_EQ(readLines(stream, 100).size(), stream.count('\n') + 1);
    }
    // Reading stops before the long line: it is never looked at.
    EXPECT_EQ(readLines("a\r\n" + longLine, 10, 1), QStringList{"a"});
}
