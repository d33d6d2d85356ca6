/*
 * Decodes an AI record's flags and formula length, each only when the body reaches it, and keeps a
 * chart list's non-owning cache of AI records in step with the list's Add, Delete and Clear.
 */
#include "records/UXlsChart.h"

#include "base/XlsBytes.h"

#include <algorithm>

namespace xls {

TChartAIRecord::TChartAIRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    if (DataSize() >= 2)
        Flags = GetWord(Body(), 0);
    if (DataSize() >= 8)
        FLen = GetWord(Body(), 6);
}

void TChartAIRecordCache::Remove(const TChartAIRecord* aRecord)
{
    const auto at = std::find(FList.begin(), FList.end(), aRecord);
    if (at != FList.end())
        FList.erase(at);
}

int TChartRecordList::Add(std::unique_ptr<TBaseRecord> aRecord)
{
    // Only AI records enter the cache; the list itself takes ownership.
    if (auto* ai = dynamic_cast<TChartAIRecord*>(aRecord.get()))
        FAICache.Add(ai);
    return TBaseRecordList::Add(std::move(aRecord));
}

void TChartRecordList::Delete(int Index)
{
    // The cache entry is removed before the base Delete frees the record, so the cache never holds
    // a freed pointer.
    if (auto* ai = dynamic_cast<TChartAIRecord*>((*this)[Index]))
        FAICache.Remove(ai);
    TBaseRecordList::Delete(Index);
}

void TChartRecordList::Clear()
{
    FAICache.Clear();
    TBaseRecordList::Clear();
}

} // namespace xls
