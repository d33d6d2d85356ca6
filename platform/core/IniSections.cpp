/*
 * Rewrites an INI file's bytes so that every section the caller claims is replaced by one block of
 * new text. All other lines keep their decoded form, including their own line breaks. The block
 * goes where the first owned header was, and the lines of owned sections, headers included, are
 * dropped; with no owned section the block is appended at the end. The result keeps the input's
 * byte-order mark and is re-encoded in the detected encoding.
 */
#include "core/IniSections.h"

#include "core/TextCodec.h"

#include <QString>
#include <QStringEncoder>

namespace platform {

namespace {

QByteArray encodeAs(TextEncoding encoding, QStringView text)
{
    switch (encoding) {
    case TextEncoding::Ansi: return encodeWindows1252(text);
    case TextEncoding::Utf8: return text.toUtf8();
    case TextEncoding::Utf16LE: return QStringEncoder(QStringEncoder::Utf16LE).encode(text);
    case TextEncoding::Utf16BE: return QStringEncoder(QStringEncoder::Utf16BE).encode(text);
    }
    return {};
}

// The name of a section header line ("[name]", blanks around allowed), or a
// null view when the line is no header.
QStringView headerName(QStringView line)
{
    line = line.trimmed();
    if (line.isEmpty() || line.front() != u'[')
        return {};
    const qsizetype close = line.lastIndexOf(u']');
    if (close < 0)
        return {};
    const QStringView name = line.sliced(1, close - 1).trimmed();
    // A null name becomes an empty, non-null view, so "[]" still counts as a header; only
    // non-headers return null.
    return name.isNull() ? QStringView(u"") : name;
}

} // namespace

QByteArray replaceIniSections(
    QByteArrayView file, const std::function<bool(QStringView name)>& owned, QStringView sections)
{
    qsizetype bom = 0;
    const TextEncoding encoding = detectEncoding(file, &bom);
    const QString text = decodeText(file);

    QString out;
    out.reserve(text.size() + sections.size());
    bool inOwned = false;
    bool written = false;
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = QStringView(text).sliced(pos, end - pos);
        if (end < text.size() && text[end] == u'\r')
            ++end;
        if (end < text.size() && text[end] == u'\n')
            ++end;
        // Each header starts or ends an owned stretch, so comments and keys follow the last header
        // above them. Lines before any header are always kept.
        if (const QStringView name = headerName(line); !name.isNull()) {
            inOwned = owned(name);
            if (inOwned && !written) {
                out += sections;
                written = true;
            }
        }
        if (!inOwned)
            out += QStringView(text).sliced(pos, end - pos); // the line with its own break
        pos = end;
    }
    if (!written) {
        // Starts the appended block on its own line; for example, a file ending "x=1" gains a CR
        // LF first.
        if (!out.isEmpty() && !out.endsWith(u'\n') && !out.endsWith(u'\r'))
            out += QStringLiteral("\r\n");
        out += sections;
    }
    // The original byte-order mark bytes are copied as they were; only the text after them is
    // encoded again.
    return file.first(bom).toByteArray() + encodeAs(encoding, out);
}

} // namespace platform
