#include "drawing/UXlsMetafileLimits.h"

#include "base/XlsBytes.h"

#include <algorithm>

namespace xls {

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// EMF records that end the file and that carry EMF+ records.
constexpr quint32 kEmrEof = 14;
constexpr quint32 kEmrComment = 70;
constexpr quint32 kEmfPlusIdentifier = 0x2B464D45; // "EMF+"
// The placeable header RebuildMetafile puts before a WMF.
constexpr qint64 kPlaceableHeader = 22;

// The EMF+ records inside the comment whose data (DataSize bytes) starts at
// Pos, added to Count as long as it is not above Limit.
void countEmfPlus(const quint8* Data, qint64 Pos, qint64 DataSize, qint64 Limit, qint64& Count)
{
    qint64 at = Pos + 4; // after the identifier
    const qint64 end = Pos + DataSize;
    while (at + 12 <= end && Count <= Limit) {
        const qint64 size = GetCardinal(Data, int(at + 4));
        if (size < 12 || size > end - at)
            return;
        ++Count;
        at += size;
    }
}

qint64 countEmf(const quint8* Data, qint64 Size, qint64 Limit)
{
    qint64 count = 0;
    qint64 at = 0;
    while (at + 8 <= Size && count <= Limit) {
        const quint32 type = GetCardinal(Data, int(at));
        const qint64 size = GetCardinal(Data, int(at + 4));
        if (size < 8 || size % 4 != 0 || size > Size - at)
            break;
        ++count;
        if (type == kEmrComment && size >= 16) {
            const qint64 dataSize = std::min<qint64>(GetCardinal(Data, int(at + 8)), size - 12);
            if (dataSize >= 4 && GetCardinal(Data, int(at + 12)) == kEmfPlusIdentifier)
                countEmfPlus(Data, at + 12, dataSize, Limit, count);
        }
        if (type == kEmrEof)
            break;
        at += size;
    }
    return count;
}

qint64 countWmf(const quint8* Data, qint64 Size, qint64 Limit)
{
    qint64 at = kPlaceableHeader;
    if (at + 18 > Size)
        return 0;
    at += 2 * qint64(std::max<quint16>(GetWord(Data, int(at + 2)), 9)); // the header's size in words
    qint64 count = 0;
    while (at + 6 <= Size && count <= Limit) {
        const qint64 size = 2 * qint64(GetCardinal(Data, int(at))); // in words
        if (size < 6 || size > Size - at)
            break;
        ++count;
        if (GetWord(Data, int(at + 4)) == 0) // the end record
            break;
        at += size;
    }
    return count;
}

} // namespace

TMetafileLimits TMetafileLimits::ForShownPixels(qint64 Pixels)
{
    TMetafileLimits limits;
    limits.Records = std::clamp<qint64>(Pixels / 8, 5000, MostRecords);
    limits.Bytes = std::clamp<qint64>(Pixels * 16, 2 * kMiB, 32 * kMiB);
    limits.DrawingBytes = 2 * limits.Bytes + 512 * limits.Records;
    return limits;
}

TMetafileLimits TMetafileLimits::WithRecordsAtMost(qint64 Most) const
{
    TMetafileLimits limits = *this;
    limits.Records = std::min(limits.Records, Most);
    return limits;
}

qint64 CountMetafileRecords(const QByteArray& Metafile, TXlsImgTypes PicType, qint64 Limit)
{
    const auto* data = reinterpret_cast<const quint8*>(Metafile.constData());
    return PicType == TXlsImgTypes::xli_Emf ? countEmf(data, Metafile.size(), Limit)
                                            : countWmf(data, Metafile.size(), Limit);
}

} // namespace xls
