#include "TableCodec.h"

#include "core/TextCodec.h"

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
