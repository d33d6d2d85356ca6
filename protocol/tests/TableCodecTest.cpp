// The table text on the wire, byte for byte.
#include "TableCodec.h"

#include <gtest/gtest.h>

TEST(TableText, LinesEndAtCrLfCrOrLfAndATrailingBreakAddsNoLine)
{
    EXPECT_EQ(splitTableLines(u"a\r\nb\rc\nd\r\n"), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(splitTableLines(u"a\n\nb"), (QStringList{"a", "", "b"}));
    EXPECT_TRUE(splitTableLines(u"").isEmpty());
    EXPECT_EQ(splitTableLines(u"a\nb\nc", 2), (QStringList{"a", "b"}));
    EXPECT_EQ(splitTableLines(u"a\nb", 2), (QStringList{"a", "b"}));
}

TEST(TableText, LinesAreEncodedWithCrLfInAnsiOrUtf8WithAMarkAndDecodeBack)
{
    const QStringList lines{QStringLiteral("K,V"), QStringLiteral("\u00B5g,\u20AC")};
    EXPECT_EQ(encodeTableLines(lines, TTableEncoding::Ansi), QByteArray("K,V\r\n\xB5g,\x80\r\n"));
    EXPECT_EQ(encodeTableLines(lines, TTableEncoding::Utf8WithMark),
        QByteArray("\xEF\xBB\xBFK,V\r\n\xC2\xB5g,\xE2\x82\xAC\r\n"));
    EXPECT_TRUE(encodeTableLines({}, TTableEncoding::Utf8WithMark).isEmpty());
    for (TTableEncoding encoding : {TTableEncoding::Ansi, TTableEncoding::Utf8WithMark})
        EXPECT_EQ(splitTableLines(decodeTableStream(encodeTableLines(lines, encoding))), lines);
    EXPECT_EQ(joinTableLines(lines), QStringLiteral("K,V\r\n\u00B5g,\u20AC\r\n"));
}
