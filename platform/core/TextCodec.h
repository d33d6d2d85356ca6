#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Files from the instruments' Windows machines are in the ANSI code page,
// Windows-1252, unless a byte-order mark says otherwise.
QString decodeWindows1252(QByteArrayView bytes);

// Characters that Windows-1252 cannot hold become '?'.
QByteArray encodeWindows1252(QStringView text);

enum class TextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// The encoding a byte-order mark selects, and the mark's length in bytes.
TextEncoding detectEncoding(QByteArrayView bytes, qsizetype* bomLength = nullptr);

// Decodes a whole text file: the byte-order mark selects UTF-8 or UTF-16,
// else the text is Windows-1252. The mark itself is not part of the text.
QString decodeText(QByteArrayView bytes);

} // namespace platform
