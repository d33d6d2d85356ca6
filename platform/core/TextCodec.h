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

// Follows bytes block by block, wherever the blocks end, and tells whether
// all of them form valid UTF-8 (no overlong forms, surrogates or code points
// beyond U+10FFFF, no sequence cut off at the end) and whether any of them
// is not ASCII.
class Utf8Validator {
public:
    // False once the bytes so far can no longer be UTF-8.
    bool feed(QByteArrayView bytes);
    // The bytes fed so far are complete, valid UTF-8.
    bool valid() const { return valid_ && pending_ == 0; }
    bool sawNonAscii() const { return nonAscii_; }

private:
    int pending_ = 0;          // continuation bytes still due
    unsigned char low_ = 0x80; // range of the next continuation byte
    unsigned char high_ = 0xBF;
    bool valid_ = true;
    bool nonAscii_ = false;
};

// How the bytes of a text without a byte-order mark are read, once the
// validator has seen all of them: as UTF-8 when they are valid UTF-8 and not
// all ASCII (files written on a UTF-8 system), else as Windows-1252.
TextEncoding encodingWithoutMark(const Utf8Validator& allBytes);

// Decodes a whole text file: the byte-order mark selects UTF-8 or UTF-16,
// else the text is Windows-1252. The mark itself is not part of the text.
QString decodeText(QByteArrayView bytes);

// Decodes a whole text file as the viewers read one: a byte-order mark
// selects UTF-8 or UTF-16; without one the bytes are read by
// encodingWithoutMark. The mark itself is not part of the text.
QString decodeTextFile(QByteArrayView bytes);

} // namespace platform
