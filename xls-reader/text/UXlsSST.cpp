#include "text/UXlsSST.h"

#include "records/UXlsOtherRecords.h"
#include "text/UXlsStrings.h"
#include "base/XlsBytes.h"
#include "base/XlsMessages.h"

#include <algorithm>
#include <cstring>

namespace xls {

TSST::TSST() = default;

void TSST::Clear()
{
    FList.clear();
    FSorted = false;
    FFileOrder = {};
    MemSST.UsedSize = 0;
    FTextCache.clear();
}

const std::vector<quint32>& TSST::FileOrder() const
{
    if (FFileOrder.size() != FList.size()) {
        FFileOrder = FList;
        std::sort(FFileOrder.begin(), FFileOrder.end());
    }
    return FFileOrder;
}

void TSST::Append(const TExcelString& s)
{
    const qint64 entrySize = s.TotalSize();
    // Offsets are 32-bit: a table that would not fit cannot come from a real file.
    if (MemSST.UsedSize + entrySize > qint64(0xFFFFFFFF))
        XlsRaise(msg::ErrExcelInvalid);
    if (MemSST.UsedSize + entrySize > MemSST.BufferSize) {
        qint64 newSize = MemSST.BufferSize;
        while (MemSST.UsedSize + entrySize > newSize)
            newSize += MemSSTDeltaSize;
        std::unique_ptr<quint8[]> grown(new quint8[size_t(newSize)]);
        if (MemSST.UsedSize > 0)
            std::memcpy(grown.get(), MemSST.Buffer.get(), size_t(MemSST.UsedSize));
        MemSST.Buffer = std::move(grown);
        MemSST.BufferSize = newSize;
    }
    s.CopyToPtr(MemSST.Buffer.get(), MemSST.UsedSize);
    FList.push_back(quint32(MemSST.UsedSize));
    MemSST.UsedSize += entrySize;
}

void TSST::Load(const TSSTRecord& aSSTRecord)
{
    if (FSorted) { // strings added after a sort follow the others in file order
        FList = FileOrder();
        FSorted = false;
        FFileOrder = {};
    }
    // One buffer for the whole table. An entry is at most twice the record
    // bytes of its string (8-bit characters widened), so a small table does
    // not take the full first step; a large one grows in whole steps.
    if (!MemSST.Buffer) {
        const qint64 recordBytes = aSSTRecord.TotalSizeNoHeaders();
        MemSST.BufferSize = std::min<qint64>(MemSSTDeltaSize, 2 * recordBytes + 64);
        MemSST.Buffer.reset(new quint8[size_t(MemSST.BufferSize)]);
    }
    const quint32 count = aSSTRecord.Count();
    const TBaseRecord* record = &aSSTRecord;
    int ofs = 8;
    for (quint32 i = 0; i < count; ++i) {
        // Excel sometimes states more strings than the table holds: the
        // strings that are not there are simply absent.
        if (AtEndAcrossContinue(record, ofs))
            break;
        TExcelString s(2, record, ofs);
        Append(s);
    }
}

namespace {

struct EntryShape {
    quint16 count;
    bool wide;
    quint16 runs;
    quint32 farEast;
    int charsPos; // from the start of the entry
};

EntryShape shapeOf(const quint8* entry)
{
    EntryShape s{};
    s.count = GetWord(entry, 0);
    const quint8 options = entry[2];
    s.wide = (options & STR_WIDE) != 0;
    int p = 3;
    if (options & STR_RICH) {
        s.runs = GetWord(entry, p);
        p += 2;
    }
    if (options & STR_FAR_EAST) {
        s.farEast = GetCardinal(entry, p);
        p += 4;
    }
    s.charsPos = p;
    return s;
}

} // namespace

qint64 TSST::EntrySize(quint32 aEntry) const
{
    const EntryShape s = shapeOf(GetEntry(aEntry));
    return s.charsPos + qint64(s.count) * (s.wide ? 2 : 1) + 4 * qint64(s.runs) + s.farEast;
}

TRichString TSST::EntryRichString(quint32 aEntry) const
{
    const quint8* entry = GetEntry(aEntry);
    const EntryShape s = shapeOf(entry);
    TRichString result;
    const quint8* chars = entry + s.charsPos;
    result.Value = StoredChars(chars, s.count, s.wide);
    const quint8* runs = chars + qint64(s.count) * (s.wide ? 2 : 1);
    result.RTFRuns.reserve(s.runs);
    for (int i = 0; i < s.runs; ++i)
        result.RTFRuns.push_back(TRTFRun{GetWord(runs, 4 * i), GetWord(runs, 4 * i + 2)});
    return result;
}

QString TSST::EntryText(quint32 aEntry) const
{
    if (FTextCache.empty())
        FTextCache.resize(TextCacheSets);
    // Entries lie a few bytes apart, evenly: mixed, they spread over the sets.
    quint32 h = aEntry;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    TTextSet& set = FTextCache[h & (TextCacheSets - 1)];
    for (quint8 i = 0; i < 2; ++i) {
        if (set.Slots[i].Entry == aEntry && !set.Slots[i].Text.isNull()) {
            set.Older = quint8(1 - i);
            return set.Slots[i].Text;
        }
    }
    TTextSlot& slot = set.Slots[set.Older];
    const quint8* entry = GetEntry(aEntry);
    const EntryShape s = shapeOf(entry);
    slot.Text = StoredChars(entry + s.charsPos, s.count, s.wide);
    slot.Entry = aEntry;
    set.Older = quint8(1 - set.Older);
    return slot.Text;
}

void TSST::Sort()
{
    struct Key {
        qint64 size;
        quint32 offset;
    };
    std::vector<Key> keys;
    keys.reserve(FList.size());
    for (quint32 offset : FList)
        keys.push_back(Key{EntrySize(offset), offset});
    const quint8* base = MemSST.Buffer.get();
    std::sort(keys.begin(), keys.end(), [base](const Key& a, const Key& b) {
        if (a.size != b.size)
            return a.size < b.size;
        return std::memcmp(base + a.offset, base + b.offset, size_t(a.size)) < 0;
    });
    for (size_t i = 0; i < keys.size(); ++i)
        FList[i] = keys[i].offset;
    FSorted = true;
    FFileOrder = {};
}

// ---- TLabelSSTRecord ----------------------------------------------------------------

TLabelSSTRecord::TLabelSSTRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TCellRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(10); // the index follows the cell position
}

quint32 TLabelSSTRecord::SSTIndex() const { return GetCardinal(Body(), 6); }

void TLabelSSTRecord::AttachToSST(TSST* aSST)
{
    const quint32 index = SSTIndex();
    if (!aSST || index >= quint32(aSST->Count()))
        XlsRaise(msg::ErrExcelInvalid);
    pSSTEntry = aSST->FileItem(int(index));
    SST = aSST;
}

QString TLabelSSTRecord::AsString() const { return SST ? SST->EntryText(pSSTEntry) : QString(); }

QVariant TLabelSSTRecord::GetValue() const { return AsString(); }

TRichString TLabelSSTRecord::AsRichString() const { return SST ? SST->EntryRichString(pSSTEntry) : TRichString{}; }

} // namespace xls
