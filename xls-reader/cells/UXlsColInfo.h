#pragma once

// Column descriptions: the COLINFO record and the sheet's list of columns
// that its records turn into.

#include "records/UXlsBaseRecords.h"

#include <bitset>
#include <memory>
#include <vector>

namespace xls {

struct TColInfoDat {
    quint16 FirstColumn = 0;
    quint16 LastColumn = 0; // inclusive
    quint16 Width = 0;      // 1/256 of a character
    quint16 XF = 0;
    quint16 Options = 0; // bit 0 hidden, bits 8-10 outline level, bit 12 collapsed
    quint16 Reserved = 0;
};

class TColInfoRecord : public TBaseRecord {
public:
    TColInfoRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
    TColInfoDat D() const;
};

// One described column.
struct TColInfo {
    quint16 Column = 0;
    quint16 Width = 0;
    quint16 XF = 0;
    quint16 Options = 0;
    bool IsHidden() const { return (Options & 0x01) != 0; }
};

class TColInfoList {
public:
    // Last column a description can reach: the model's columns are 0 to 255.
    static constexpr int MaxColumn = 255;

    // One entry per column of the record (the first description of a column
    // is the one kept); the record is freed.
    void AddRecord(std::unique_ptr<TColInfoRecord> R);
    // Binary search by column (sorting first when needed): true with the
    // entry's index, else false with the insertion index.
    bool Find(int aColumn, int& Index);
    const TColInfo& GetItems(int Index) const { return FList[size_t(Index)]; }
    int Count() const { return int(FList.size()); }
    void Clear();

    bool Sorted = true;

private:
    std::vector<TColInfo> FList;
    std::bitset<MaxColumn + 1> FDescribed;
};

} // namespace xls
