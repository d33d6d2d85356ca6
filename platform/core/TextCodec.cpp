#include "core/TextCodec.h"

#include <QHash>
#include <QStringDecoder>
#include <array>

namespace platform {

namespace {

// 0x80..0x9F of Windows-1252; the five unassigned bytes map to the C1 controls
// of the same value, as the Windows conversion does.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

const QHash<char16_t, char>& reverseHighControls()
{
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int i = 0; i < 32; ++i)
            t.insert(kHighControls[i], char(0x80 + i));
        return t;
    }();
    return table;
}

} // namespace

QString decodeWindows1252(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        dst[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHighControls[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray encodeWindows1252(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    const auto& reverse = reverseHighControls();
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out[i] = char(c);
        } else {
            auto it = reverse.constFind(c);
            out[i] = it != reverse.constEnd() ? it.value() : '?';
        }
    }
    return out;
}

TextEncoding detectEncoding(QByteArrayView bytes, qsizetype* bomLength)
{
    auto starts = [&](std::initializer_list<unsigned char> mark) {
        if (bytes.size() < qsizetype(mark.size()))
            return false;
        qsizetype i = 0;
        for (unsigned char m : mark)
            if (static_cast<unsigned char>(bytes[i++]) != m)
                return false;
        return true;
    };
    TextEncoding encoding = TextEncoding::Ansi;
    qsizetype length = 0;
    if (starts({0xEF, 0xBB, 0xBF})) {
        encoding = TextEncoding::Utf8;
        length = 3;
    } else if (starts({0xFF, 0xFE})) {
        encoding = TextEncoding::Utf16LE;
        length = 2;
    } else if (starts({0xFE, 0xFF})) {
        encoding = TextEncoding::Utf16BE;
        length = 2;
    }
    if (bomLength)
        *bomLength = length;
    return encoding;
}

QString decodeText(QByteArrayView bytes)
{
    qsizetype bom = 0;
    TextEncoding encoding = detectEncoding(bytes, &bom);
    QByteArrayView body = bytes.sliced(bom);
    switch (encoding) {
    case TextEncoding::Utf8:
        return QString::fromUtf8(body);
    case TextEncoding::Utf16LE: {
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        return decoder(body);
    }
    case TextEncoding::Utf16BE: {
        QStringDecoder decoder(QStringDecoder::Utf16BE);
        return decoder(body);
    }
    case TextEncoding::Ansi:
        break;
    }
    return decodeWindows1252(body);
}

} // namespace platform
