/*
 * Converts between bytes and text for Windows-1252, for UTF-8 and UTF-16 with a byte-order mark,
 * and for unmarked files that may be either. Each Windows-1252 byte maps to one UTF-16 unit: bytes
 * 0x80..0x9F go through a 32-entry table and every other byte is its own code point. Encoding
 * inverts this with a hash built once. detectEncoding looks only at the mark. Utf8Validator keeps
 * its state across feed calls, so blocks may end inside a sequence. decodeTextFile combines the
 * two to choose between UTF-8 and Windows-1252 when there is no mark.
 */
#include "core/TextCodec.h"

#include <QHash>
#include <QStringDecoder>
#include <array>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

// 0x80..0x9F of Windows-1252; the five unassigned bytes map to the C1 controls
// of the same value, as the Windows conversion does.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

// Built on first use by inverting kHighControls. The five C1 values map back to their own bytes,
// so decoding and then encoding restores every byte.
const QHash<char16_t, char>& reverseHighControls()
{
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int i = 0; i < 32; ++i)
            t.insert(kHighControls[std::size_t(i)], char(0x80 + i));
        return t;
    }();
    return table;
}

} // namespace

QString decodeWindows1252(QByteArrayView bytes)
{
    // Each byte gives exactly one UTF-16 unit, so the sizes match.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        // For example, 0x80 becomes U+20AC through the table, while 0xB5 becomes U+00B5 directly.
        dst[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHighControls[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray encodeWindows1252(QStringView text)
{
    // One byte per UTF-16 unit: a character outside the Basic Multilingual Plane arrives as two
    // surrogates, and each surrogate becomes '?'.
    QByteArray out(text.size(), Qt::Uninitialized);
    const auto& reverse = reverseHighControls();
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        // Code points 0x80..0x9F take the table path, which holds only the five unassigned ones.
        // So U+0081 goes back to byte 0x81, but U+0080 becomes '?'.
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
    // True when bytes begins with mark; input shorter than the mark never matches.
    auto starts = [&](std::initializer_list<unsigned char> mark) {
        if (bytes.size() < qsizetype(mark.size()))
            return false;
        qsizetype i = 0;
        for (unsigned char m : mark)
            if (static_cast<unsigned char>(bytes[i++]) != m)
                return false;
        return true;
    };
    // With no mark, the result is Ansi and the mark length is 0.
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

// A state machine that runs across calls. pending_ counts the continuation bytes the last lead
// byte still owes, and low_/high_ bound the next one, so a sequence split between blocks is
// checked as if it were whole. Once valid_ is false, every later call returns false at once.
bool Utf8Validator::feed(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (valid_ && i < n) {
        if (pending_ == 0) {
            // ASCII runs eight bytes a step.
            while (i + 8 <= n) {
                std::uint64_t word;
                std::memcpy(&word, p + i, 8);
                // Any byte with its top bit set stops the fast scan, and the byte-by-byte path
                // below takes it.
                if (word & 0x8080808080808080ULL)
                    break;
                i += 8;
            }
            // Every byte was consumed inside the word loop, so nothing is left for the slow path.
            if (i == n)
                break;
            const unsigned char b = p[i++];
            if (b < 0x80)
                continue;
            // Any lead byte, even an invalid one, marks the input as non-ASCII.
            nonAscii_ = true;
            low_ = 0x80;
            high_ = 0xBF;
            // C0 and C1 could only start overlong two-byte forms, so two-byte leads start at C2.
            if (b >= 0xC2 && b <= 0xDF) {
                pending_ = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                pending_ = 2;
                if (b == 0xE0)
                    low_ = 0xA0; // no overlong forms
                else if (b == 0xED)
                    high_ = 0x9F; // no surrogates
            } else if (b >= 0xF0 && b <= 0xF4) {
                pending_ = 3;
                // After F0, the second byte must be at least 0x90; a smaller one would encode a
                // code point that fits in three bytes.
                if (b == 0xF0)
                    low_ = 0x90;
                else if (b == 0xF4)
                    high_ = 0x8F; // nothing beyond U+10FFFF
            } else {
                // This branch takes stray continuation bytes 80..BF, the overlong leads C0 and C1,
                // and F5..FF, which lie beyond Unicode.
                valid_ = false;
            }
            continue;
        }
        const unsigned char b = p[i++];
        // Only the first continuation byte has a narrowed range; the reset below restores 80..BF
        // for the rest. For example, in E0 A0 80, A0 must lie in A0..BF and 80 in 80..BF.
        if (b < low_ || b > high_) {
            valid_ = false;
            break;
        }
        low_ = 0x80;
        high_ = 0xBF;
        --pending_;
    }
    // A sequence cut off at the end still returns true here; valid() also requires pending_ == 0.
    return valid_;
}

TextEncoding encodingWithoutMark(const Utf8Validator& allBytes)
{
    // Pure ASCII reads as Ansi, since both decodings give the same text for it.
    return allBytes.valid() && allBytes.sawNonAscii() ? TextEncoding::Utf8 : TextEncoding::Ansi;
}

QString decodeTextFile(QByteArrayView bytes)
{
    // A mark alone decides the encoding, and decodeText strips the mark.
    if (detectEncoding(bytes) != TextEncoding::Ansi)
        return decodeText(bytes);
    Utf8Validator utf8;
    utf8.feed(bytes);
    // The validator sees the whole buffer in one call. A sequence cut off at the end leaves bytes
    // still due, so the whole file falls back to Windows-1252.
    return encodingWithoutMark(utf8) == TextEncoding::Utf8 ? QString::fromUtf8(bytes) : decodeWindows1252(bytes);
}

QString decodeText(QByteArrayView bytes)
{
    qsizetype bom = 0;
    TextEncoding encoding = detectEncoding(bytes, &bom);
    // With no mark, bom is 0 and the whole input is decoded.
    QByteArrayView body = bytes.sliced(bom);
    switch (encoding) {
    case TextEncoding::Utf8: return QString::fromUtf8(body);
    case TextEncoding::Utf16LE: {
        // A fresh decoder for each call carries no state over from earlier text.
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        return decoder(body);
    }
    case TextEncoding::Utf16BE: {
        QStringDecoder decoder(QStringDecoder::Utf16BE);
        return decoder(body);
    }
    case TextEncoding::Ansi: break;
    }
    return decodeWindows1252(body);
}

} // namespace platform
