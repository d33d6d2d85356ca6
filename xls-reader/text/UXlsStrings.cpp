/*
 * Parses and writes BIFF8 unicode strings. TExcelString reads a count, an option byte, the
 * optional run count and far-east size, then characters that may be split over CONTINUE records.
 * It keeps the runs and far-east bytes raw, so CopyToPtr can write the string back in TotalSize
 * bytes. scanFlatString checks a string's bounds inside one buffer for ReadBiffString and
 * BiffStringSize. LABEL and RSTRING cells read their string at body offset 6, and RSTRING then
 * reads its own run list after it.
 */
#include "text/UXlsStrings.h"

#include "base/XlsBytes.h"
#include "base/XlsMessages.h"

#include <cstring>

namespace xls {

namespace {

// The count may itself straddle a record boundary. The bytes start zeroed, so a 1-byte read leaves
// the unused byte at 0.
quint32 readCount(int width, const TBaseRecord*& record, int& ofs)
{
    quint8 bytes[2] = {0, 0};
    ReadAcrossContinue(record, ofs, width, bytes);
    return width == 1 ? bytes[0] : GetWord(bytes, 0);
}

void checkStrLenLength(int width)
{
    if (width != 1 && width != 2)
        XlsRaise(msg::ErrStrLenLength);
}

} // namespace

TExcelString::TExcelString(int aStrLenLength, const TBaseRecord*& aRecord, int& Ofs)
    : StrLenLength(aStrLenLength)
{
    checkStrLenLength(StrLenLength);
    StrLen = quint16(readCount(StrLenLength, aRecord, Ofs));
    // The fields follow a fixed order: count, option byte, run count, far-east size. The
    // characters come after all of them.
    ReadAcrossContinue(aRecord, Ofs, 1, &OptionFlags);
    if (HasRichText())
        NumberRichTextFormats = quint16(readCount(2, aRecord, Ofs));
    if (HasFarInfo()) {
        quint8 bytes[4];
        ReadAcrossContinue(aRecord, Ofs, 4, bytes);
        FarEastDataSize = GetCardinal(bytes, 0);
    }

    // Characters: each piece has its own width; once a 16-bit piece is met
    // the string stays 16-bit and earlier 8-bit characters are widened.
    bool wide = (OptionFlags & STR_WIDE) != 0;
    // Only the first piece's width sets the reservation. A later switch to 16-bit rebuilds
    // WideData anyway.
    if (wide)
        WideData.reserve(StrLen);
    else
        ShortData.reserve(StrLen);
    ReadStringAcrossContinue(aRecord, Ofs, StrLen, wide, [this, &wide](bool pieceWide, const quint8* chars, int n) {
        // Example: 3 8-bit characters, then a 16-bit piece. The 3 bytes become 3 QChars and
        // ShortData empties. STR_WIDE is set, so GetValue, TotalSize and CopyToPtr all use
        // WideData from then on.
        if (pieceWide && !wide) {
            WideData = CompressedToWide(ShortData);
            ShortData.clear();
            OptionFlags |= STR_WIDE;
            wide = true;
        }
        if (!wide) {
            ShortData.append(reinterpret_cast<const char*>(chars), n);
        } else {
            // StoredChars widens an 8-bit piece that arrives after the switch, so both widths land
            // in WideData.
            WideData.append(StoredChars(chars, n, pieceWide));
        }
    });

    // Runs and far-east bytes follow all the characters and are kept as raw bytes. At 4 bytes per
    // run, 3 runs take 12 bytes.
    RichTextFormats = ReadBytesAcrossContinue(aRecord, Ofs, qint64(NumberRichTextFormats) * 4);
    FarEastData = ReadBytesAcrossContinue(aRecord, Ofs, FarEastDataSize);
}

TExcelString::TExcelString(int aStrLenLength, const QString& s, bool ForceWide)
    : StrLenLength(aStrLenLength)
{
    // A 1-byte count caps the text at 255 characters and a 2-byte count at 65535. Longer text
    // fails.
    if (StrLenLength == 1 && s.size() > 255)
        XlsRaise(msg::ErrInvalidStringRecord);
    if (s.size() > 0xFFFF)
        XlsRaise(msg::ErrInvalidStringRecord);
    StrLen = quint16(s.size());
    // No run or far-east flag is set here. So "abc" with a 2-byte count takes 2+1+3 = 6 bytes, or
    // 2+1+6 = 9 when wide.
    if (ForceWide || IsWideString(s)) {
        OptionFlags = STR_WIDE;
        WideData = s;
    } else {
        ShortData = WideToCompressed(s);
    }
}

QString ReadStringAt(int StrLenLength, const TBaseRecord& Record, int Offset)
{
    // The reading constructor advances the record pointer it is given, so it gets a local copy.
    const TBaseRecord* record = &Record;
    return TExcelString(StrLenLength, record, Offset).GetValue();
}

QString TExcelString::GetValue() const { return (OptionFlags & STR_WIDE) ? WideData : CompressedToWide(ShortData); }

TRTFRunList TExcelString::Runs() const
{
    TRTFRunList runs;
    const auto* bytes = reinterpret_cast<const quint8*>(RichTextFormats.constData());
    // Only whole 4-byte groups are read. Each group gives two 16-bit words, in stored order.
    for (qsizetype i = 0; i + 4 <= RichTextFormats.size(); i += 4)
        runs.push_back(TRTFRun{GetWord(bytes, int(i)), GetWord(bytes, int(i + 2))});
    return runs;
}

qint64 TExcelString::TotalSize() const
{
    // Example: 5 8-bit characters with a 2-byte count and 2 runs give 2+1+5 = 8 bytes, plus 2+8,
    // for 18 in all.
    qint64 size = StrLenLength + 1 + qint64(StrLen) * GetCharSize();
    if (HasRichText())
        size += 2 + 4 * qint64(NumberRichTextFormats);
    if (HasFarInfo())
        size += 4 + qint64(FarEastDataSize);
    return size;
}

void TExcelString::CopyToPtr(quint8* Ptr, qint64 aPos) const
{
    // Writes the layout the reading constructor reads, with every character at one width. The
    // caller provides TotalSize bytes from aPos.
    checkStrLenLength(StrLenLength);
    quint8* out = Ptr + aPos;
    if (StrLenLength == 1)
        *out++ = quint8(StrLen);
    else {
        SetWord(out, 0, StrLen);
        out += 2;
    }
    *out++ = OptionFlags;
    if (HasRichText()) {
        SetWord(out, 0, NumberRichTextFormats);
        out += 2;
    }
    if (HasFarInfo()) {
        SetCardinal(out, 0, FarEastDataSize);
        out += 4;
    }
    if (OptionFlags & STR_WIDE) {
        // Each character is written as a 16-bit little-endian code.
        for (QChar c : WideData) {
            SetWord(out, 0, c.unicode());
            out += 2;
        }
    } else {
        std::memcpy(out, ShortData.constData(), size_t(ShortData.size()));
        out += ShortData.size();
    }
    if (HasRichText()) {
        std::memcpy(out, RichTextFormats.constData(), size_t(RichTextFormats.size()));
        out += RichTextFormats.size();
    }
    if (HasFarInfo())
        std::memcpy(out, FarEastData.constData(), size_t(FarEastData.size()));
}

// ---- Flat-buffer strings ----------------------------------------------------------------

namespace {

struct FlatString {
    qint64 charsPos = 0;
    quint16 count = 0;
    bool wide = false;
    qint64 size = 0; // from Pos, all included
};

FlatString scanFlatString(
    bool TwoByteCount, const quint8* Data, qint64 DataSize, qint64 Pos, bool CountGiven, quint16 GivenCount)
{
    FlatString s;
    qint64 p = Pos;
    // need checks the current position plus the bytes to read against DataSize before each read. A
    // count, run or far-east size beyond the buffer raises ErrReadingRecord.
    auto need = [&](qint64 bytes) {
        if (p < 0 || bytes < 0 || p + bytes > DataSize)
            XlsRaise(msg::ErrReadingRecord);
    };
    // With CountGiven, no count bytes are read and size does not include a count.
    if (CountGiven) {
        s.count = GivenCount;
    } else {
        const int width = TwoByteCount ? 2 : 1;
        need(width);
        s.count = TwoByteCount ? GetWord(Data, int(p)) : Data[p];
        p += width;
    }
    need(1);
    const quint8 options = Data[p++];
    s.wide = (options & STR_WIDE) != 0;
    qint64 runs = 0, farEast = 0;
    if (options & STR_RICH) {
        need(2);
        runs = GetWord(Data, int(p));
        p += 2;
    }
    if (options & STR_FAR_EAST) {
        need(4);
        farEast = GetCardinal(Data, int(p));
        p += 4;
    }
    s.charsPos = p;
    // Example: count 4, wide, 1 run, no far-east data gives rest = 8 + 4 = 12. With a 2-byte count
    // read, size = 2+1+2+12 = 17. The sum is taken in qint64, so a large far-east size does not
    // wrap.
    const qint64 rest = qint64(s.count) * (s.wide ? 2 : 1) + 4 * runs + farEast;
    need(rest);
    s.size = p + rest - Pos;
    return s;
}

} // namespace

void ReadBiffString(bool TwoByteCount, const quint8* Data, qint64 DataSize, qint64 Pos, bool CountGiven,
    quint16 GivenCount, QString& Text, qint64& StoredSize)
{
    const FlatString s = scanFlatString(TwoByteCount, Data, DataSize, Pos, CountGiven, GivenCount);
    Text = StoredChars(Data + s.charsPos, s.count, s.wide);
    StoredSize = s.size;
}

qint64 BiffStringSize(
    bool TwoByteCount, const quint8* Data, qint64 DataSize, qint64 Pos, bool CountGiven, quint16 GivenCount)
{
    return scanFlatString(TwoByteCount, Data, DataSize, Pos, CountGiven, GivenCount).size;
}

// ---- LABEL and RSTRING ----------------------------------------------------------------

QString TLabelRecord::AsString() const
{
    // An empty text may end with its count, the option byte left out.
    constexpr int CountEnd = 8;
    // Example: an 8-byte body whose word at 6 is 0, with the record reported at its end after byte
    // 8, gives an empty string without reading the absent option byte.
    if (DataSize() == CountEnd && GetWord(Data(), 6) == 0 && AtEndAcrossContinue(this, CountEnd))
        return QString();
    return ReadStringAt(2, *this, 6);
}

QVariant TLabelRecord::GetValue() const { return AsString(); }

QString TRStringRecord::AsString() const { return ReadStringAt(2, *this, 6); }

QVariant TRStringRecord::GetValue() const { return AsString(); }

TRichString TRStringRecord::AsRichString() const
{
    const TBaseRecord* record = this;
    int ofs = 6;
    TRichString result;
    // The constructor leaves record and ofs after the string, possibly inside a continuation. So
    // the run count is read where the string ends, whatever the string's own rich flag says.
    result.Value = TExcelString(2, record, ofs).GetValue();
    quint8 countBytes[2];
    ReadAcrossContinue(record, ofs, 2, countBytes);
    // The run list is a 2-byte count, then 4 bytes per run holding two 16-bit words. A count of 2
    // reads 2+8 = 10 bytes.
    const quint16 count = GetWord(countBytes, 0);
    result.RTFRuns.reserve(count);
    for (quint16 i = 0; i < count; ++i) {
        quint8 run[4];
        ReadAcrossContinue(record, ofs, 4, run);
        result.RTFRuns.push_back(TRTFRun{GetWord(run, 0), GetWord(run, 2)});
    }
    return result;
}

} // namespace xls
