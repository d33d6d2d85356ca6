#pragma once

// Chart records: BEGIN, END, series links (AI), and the record list of a
// chart, which also keeps its AI records at hand.

#include "records/UXlsBaseRecordLists.h"
#include "records/UXlsBaseRecords.h"

#include <memory>
#include <vector>

namespace xls {

XLS_RECORD_CLASS(TChartRecord);
XLS_RECORD_CLASS(TBeginRecord);
XLS_RECORD_CLASS(TEndRecord);

// A series link, with its option flags and the length of the link formula
// that follows at offset 8 decoded (0 beyond a short record's data).
class TChartAIRecord : public TBaseRecord {
public:
    TChartAIRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
    quint16 Flags = 0;
    quint16 FLen = 0;
};

// The AI records of a chart list, in the order they were added; not owning.
class TChartAIRecordCache {
public:
    void Add(TChartAIRecord* aRecord) { FList.push_back(aRecord); }
    void Remove(const TChartAIRecord* aRecord);
    int Count() const { return int(FList.size()); }
    TChartAIRecord* operator[](int Index) const { return FList[size_t(Index)]; }
    void Clear() { FList.clear(); }

private:
    std::vector<TChartAIRecord*> FList;
};

// The records of a chart, in stream order.
class TChartRecordList : public TBaseRecordList {
public:
    int Add(std::unique_ptr<TBaseRecord> aRecord);
    void Delete(int Index);
    void Clear();
    const TChartAIRecordCache& AICache() const { return FAICache; }

private:
    TChartAIRecordCache FAICache;
};

} // namespace xls
