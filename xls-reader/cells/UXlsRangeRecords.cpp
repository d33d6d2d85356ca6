/*
 * Loads cell-range lists from range records, finds the merged range that holds a cell, and builds
 * a conditional format from its CONDFMT header and the CF records after it. Each read goes through
 * ReadAcrossContinue with a record and offset that move on together. This way a list split over
 * CONTINUE records reads as one run of bytes.
 */
#include "cells/UXlsRangeRecords.h"

#include "base/XlsBytes.h"
#include "base/XlsMessages.h"

namespace xls {

void TRangeValuesList::Load(const TBaseRecord& aRecord, int aPos)
{
    const TBaseRecord* record = &aRecord;
    int ofs = aPos;
    quint8 word[2];
    // The layout is a 2-byte count, then 8 bytes per range in R1, R2, C1, C2 order; a count of 2
    // reads 18 bytes in all.
    ReadAcrossContinue(record, ofs, 2, word);
    const int count = GetWord(word, 0);
    for (int i = 0; i < count; ++i) {
        quint8 bytes[8];
        ReadAcrossContinue(record, ofs, 8, bytes);
        FList.push_back(TExcelRange{GetWord(bytes, 0), GetWord(bytes, 2), GetWord(bytes, 4), GetWord(bytes, 6)});
    }
}

// Only First is read here; the stream and record source go unused. Clearing first makes a reload
// replace the ranges rather than append to them.
void TMergedCells::LoadFromStream(TOle2File&, TRecordHeader&, std::unique_ptr<TBaseRecord> First, const TRecordSource&)
{
    RangeValuesList.Clear();
    RangeValuesList.Load(*First, 0);
}

bool TMergedCells::CheckCell(int aRow, int aCol, TXlsCellRange& CellBounds) const
{
    for (int i = 0; i < RangeValuesList.Count(); ++i) {
        const TExcelRange& r = RangeValuesList[i];
        if (r.R1 <= aRow && aRow <= r.R2 && r.C1 <= aCol && aCol <= r.C2) {
            // TXlsCellRange takes its bounds column first: C1, R1, C2, R2.
            CellBounds = TXlsCellRange{r.C1, r.R1, r.C2, r.R2};
            return true;
        }
    }
    return false;
}

void TCondFmt::LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First,
    const TRecordSource& Records)
{
    RangeValuesList.Clear();
    CFs.Clear();
    const TBaseRecord* record = First.get();
    int ofs = 0;
    quint8 head[12];
    // The 12-byte header holds the CF count, the flag, and the enclosing range as R1, R2, C1, C2.
    // The range list is then loaded from offset 12 of First.
    ReadAcrossContinue(record, ofs, 12, head);
    const int count = GetWord(head, 0);
    Flag = GetWord(head, 2);
    AllRange = TExcelRange{GetWord(head, 4), GetWord(head, 6), GetWord(head, 8), GetWord(head, 10)};
    RangeValuesList.Load(*First, 12);
    for (int i = 0; i < count; ++i) {
        // Each CF record must follow directly in the stream. Any other record raises, leaving CFs
        // holding the records read so far.
        std::unique_ptr<TBaseRecord> next = Records.ReadNextRecord(DataStream, RecordHeader);
        if (!dynamic_cast<TCFRecord*>(next.get()))
            XlsRaise(msg::ErrInvalidCondFmt);
        // Ownership passes to CFs only after the dynamic_cast has confirmed the type.
        CFs.Add(std::unique_ptr<TCFRecord>(static_cast<TCFRecord*>(next.release())));
    }
}

int TRangeList::Add(std::unique_ptr<TRangeEntry> Entry)
{
    FList.push_back(std::move(Entry));
    return Count() - 1;
}

} // namespace xls
