#include "TableCodec.h"

#include "core/Exception.h"
#include "core/TextCodec.h"

#include <QStringDecoder>

QStringList splitTableLines(QStringView text, qsizetype maxLines)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (lines.size() == maxLines)
            return lines;
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.sliced(start, i - start).toString();
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size && lines.size() != maxLines)
        lines << text.sliced(start).toString();
    return lines;
}

QString decodeTableStream(const QByteArray& bytes) { return platform::decodeText(bytes); }

void readTableLines(QByteArrayView stream, qsizetype maxLineBytes, const std::function<bool(const QString& line)>& take)
{
    using platform::TextEncoding;
    qsizetype mark = 0;
    const TextEncoding encoding = platform::detectEncoding(stream, &mark);
    const QByteArrayView body = stream.sliced(mark);
    const bool wide = encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
    const qsizetype unit = wide ? 2 : 1;
    const auto* bytes = reinterpret_cast<const uchar*>(body.data());
    const auto at = [&](qsizetype i) -> char16_t {
        if (!wide)
            return bytes[i];
        return encoding == TextEncoding::Utf16LE ? char16_t(bytes[i] | bytes[i + 1] << 8)
                                                 : char16_t(bytes[i] << 8 | bytes[i + 1]);
    };
    const auto decode = [&](QByteArrayView line) {
        if (encoding == TextEncoding::Ansi)
            return platform::decodeWindows1252(line);
        if (encoding == TextEncoding::Utf8)
            return QString::fromUtf8(line);
        QStringDecoder decoder(encoding == TextEncoding::Utf16LE ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return QString(decoder(line));
    };
    const auto tooLong
        = [&] { return platform::Exception(QStringLiteral("Table line longer than %1 bytes").arg(maxLineBytes)); };
    // A last odd byte of a wide text belongs to its last line.
    const qsizetype end = body.size() - body.size() % unit;
    qsizetype start = 0;
    for (qsizetype i = 0; i < end; i += unit) {
        const char16_t c = at(i);
        if (c != u'\r' && c != u'\n') {
            if (i + unit - start > maxLineBytes)
                throw tooLong();
            continue;
        }
        if (!take(decode(body.sliced(start, i - start))))
            return;
        if (c == u'\r' && i + unit < end && at(i + unit) == u'\n')
            i += unit;
        start = i + unit;
    }
    if (start < end) {
        if (body.size() - start > maxLineBytes)
            throw tooLong();
        take(decode(body.sliced(start)));
    }
}

QString joinTableLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

QByteArray encodeTableLines(const QStringList& lines, TTableEncoding encoding)
{
    if (lines.isEmpty())
        return {};
    const QString text = joinTableLines(lines);
    if (encoding == TTableEncoding::Utf8WithMark)
        return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
    return platform::encodeWindows1252(text);
}
