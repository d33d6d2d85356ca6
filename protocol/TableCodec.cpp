#include "TableCodec.h"

#include "core/Exception.h"
#include "core/TextCodec.h"

#include <QStringDecoder>

#include <optional>
#include <utility>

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
    // One decoder reads the whole stream, each line with its break (which
    // ends a character cut off before it), so that a line holds what
    // decoding the stream at once gives it. A mark right at the start of the
    // text is not part of it, as there; one at the start of a later line is
    // that line's first character. UTF-16 is read as one text, so an odd
    // byte or half a pair at its end reads as nothing; UTF-8 needs nothing
    // of what came before, and a character cut off at its end reads as
    // replacement characters.
    std::optional<QStringDecoder> decoder;
    if (encoding == TextEncoding::Utf8)
        decoder.emplace(
            QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    else if (wide)
        decoder.emplace(encoding == TextEncoding::Utf16LE ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
            QStringDecoder::Flag::ConvertInitialBom);
    bool atStart = true;
    const auto decode = [&](QByteArrayView part) {
        if (!decoder)
            return platform::decodeWindows1252(part);
        QString text = (*decoder)(part);
        if (std::exchange(atStart, false) && text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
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
        const qsizetype breakLength = c == u'\r' && i + unit < end && at(i + unit) == u'\n' ? 2 : 1;
        QString line = decode(body.sliced(start, i + breakLength * unit - start));
        line.chop(breakLength);
        if (!take(line))
            return;
        i += (breakLength - 1) * unit;
        start = i + unit;
    }
    if (start == body.size())
        return;
    if (body.size() - start > maxLineBytes)
        throw tooLong();
    const QString line = decode(body.sliced(start));
    if (!line.isEmpty())
        take(line);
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
