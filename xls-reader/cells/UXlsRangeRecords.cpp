#include "cells/UXlsRangeRecords.h"

#include "text/XlsMessages.h"

namespace xls {

void TRangeValuesList::Load(const TBaseRecord& aRecord, int aPos)
{
    const TBaseRecord* record = &aRecord;
    int ofs = aPos;
    quint8 word[2];
    ReadAcrossContinue(record, ofs, 2, word);
    const int count = GetWord(word, 0);
    for (int i = 0; i < count; ++i) {
        quint8 bytes[8];
        ReadAcrossContinue(record, ofs, 8, bytes);
        FList.push_back(TExcelRange{GetWord(bytes, 0), GetWord(bytes, 2), GetWord(bytes, 4), GetWord(bytes, 6)});
    }
}

void TMergedCells::LoadFromStream(TOle2File&, TRecordHeader&, std::unique_ptr<TBaseRecord> First)
{
    RangeValuesList.Clear();
    RangeValuesList.Load(*First, 0);
}

bool TMergedCells::CheckCell(int aRow, int aCol, TXlsCellRange& CellBounds) const
{
    for (int i = 0; i < RangeValuesList.Count(); ++i) {
        const TExcelRange& r = RangeValuesList[i];
        if (r.R1 <= aRow && aRow <= r.R2 && r.C1 <= aCol && aCol <= r.C2) {
            CellBounds = TXlsCellRange{r.C1, r.R1, r.C2, r.R2};
            return true;
        }
    }
    return false;
}

int TRangeList::Add(std::unique_ptr<TRangeEntry> Entry)
{
    FList.push_back(std::move(Entry));
    return Count() - 1;
}

} // namespace xls
