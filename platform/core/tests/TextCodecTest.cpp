#include "core/TextCodec.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(TextCodec, Windows1252RoundTrip)
{
    const QByteArray bytes("\x80 \x93q\x94 \xB5g m-\xB3 \xE9", 14);
    const QString text = decodeWindows1252(bytes);
    EXPECT_EQ(text, QString::fromUtf8("€ “q” µg m-³ é"));
    EXPECT_EQ(encodeWindows1252(text), bytes);
    EXPECT_EQ(encodeWindows1252(u"\u4E2D"), QByteArray("?"));
}

TEST(TextCodec, ByteOrderMarkSelectsEncoding)
{
    EXPECT_EQ(decodeText(QByteArray("\xEF\xBB\xBF\xC2\xB5g")), QString::fromUtf8("µg"));
    EXPECT_EQ(decodeText(QByteArray("\xFF\xFE" "a\0b\0", 6)), QString("ab"));
    EXPECT_EQ(decodeText(QByteArray("\xFE\xFF" "\0a\0b", 6)), QString("ab"));
    EXPECT_EQ(decodeText(QByteArray("\xB5g")), QString::fromUtf8("µg"));
    EXPECT_EQ(decodeText(QByteArray("\xEF\xBB\xBF")), QString());
    EXPECT_EQ(decodeText(QByteArray()), QString());
}
