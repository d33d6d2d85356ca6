#pragma once

// Lists of cell ranges carried by range records, and the sheet's range
// entries: merged cells here; conditional formats use the same lists.

#include "text/UXlMessages.h"
#include "records/URecordSource.h"
#include "records/UXlsBaseRecords.h"
#include "records/UXlsCondFmt.h"

#include <memory>
#include <vector>

namespace xls {

class TOle2File;

// A cell range as the records store it, bounds inclusive.
struct TExcelRange {
    quint16 R1 = 0;
    quint16 R2 = 0;
    quint16 C1 = 0;
    quint16 C2 = 0;
};

class TRangeValuesList {
public:
    // Reads a 16-bit count at data position aPos of aRecord, then that many
    // ranges, running on into its CONTINUE records; "Error reading record"
    // when the data end first.
    void Load(const TBaseRecord& aRecord, int aPos);
    int Count() const { return int(FList.size()); }
    const TExcelRange& operator[](int Index) const { return FList[size_t(Index)]; }
    void Clear() { FList.clear(); }

private:
    std::vector<TExcelRange> FList;
};

class TRangeEntry {
public:
    TRangeEntry() = default;
    virtual ~TRangeEntry() = default;
    TRangeEntry(const TRangeEntry&) = delete;
    TRangeEntry& operator=(const TRangeEntry&) = delete;

    // Loads from the record First (owned from here on) and, for entries made
    // of several records, from the records that follow it in the stream.
    virtual void LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First,
        const TRecordSource& Records)
        = 0;

    TRangeValuesList RangeValuesList;
};

// The ranges of one MERGEDCELLS record.
class TMergedCells : public TRangeEntry {
public:
    void LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First,
        const TRecordSource& Records) override;
    // The first range (in stored order) that holds the cell. Kept for the
    // interface only: the sheet answers merged bounds from its range index.
    bool CheckCell(int aRow, int aCol, TXlsCellRange& CellBounds) const;
};

// A conditional format: its ranges, the rectangle around them and its
// rules, loaded from a CONDFMT record and the CF records that follow it.
class TCondFmt : public TRangeEntry {
public:
    // Reads as many CF records as the CONDFMT states; any other record
    // fails with "Invalid conditional format record".
    void LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First,
        const TRecordSource& Records) override;
    quint16 Flag = 0;
    TExcelRange AllRange;
    TCFRecordList CFs;
};

class TRangeList {
public:
    int Add(std::unique_ptr<TRangeEntry> Entry);
    int Count() const { return int(FList.size()); }
    TRangeEntry* GetItems(int Index) const { return FList[size_t(Index)].get(); }
    void Clear() { FList.clear(); }

private:
    std::vector<std::unique_ptr<TRangeEntry>> FList;
};

} // namespace xls
