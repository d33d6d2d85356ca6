#pragma once

// Manual page breaks of a worksheet: the HORIZONTALPAGEBREAKS and
// VERTICALPAGEBREAKS records and the sorted lists their entries go into.

#include "records/UXlsBaseRecords.h"

#include <memory>
#include <vector>

namespace xls {

XLS_RECORD_CLASS(THPageBreakRecord);
XLS_RECORD_CLASS(TVPageBreakRecord);

// A break above 0-based row Row, over columns Col1..Col2.
struct THBreakData {
    quint16 Row = 0;
    quint16 Col1 = 0;
    quint16 Col2 = 0;
    quint16 Key() const { return Row; }
};

// A break left of 0-based column Col, over rows Row1..Row2.
struct TVBreakData {
    quint16 Col = 0;
    quint16 Row1 = 0;
    quint16 Row2 = 0;
    quint16 Key() const { return Col; }
};

template <typename TData> struct TPageBreak {
    TData BreakData;
};
using THPageBreak = TPageBreak<THBreakData>;
using TVPageBreak = TPageBreak<TVBreakData>;

// The breaks of one kind, ascending by row (or column), at most one per
// row (or column); the first one read is kept.
template <typename TData> class TPageBreakList {
public:
    // Adds the entries of a page-break record (an entry count, then three
    // words per entry); entries beyond the record's data are not read.
    void AddRecord(const TBaseRecord& aRecord);
    // Binary search by key (sorting first when needed): true with the
    // position when found, else false with the insertion position.
    bool Find(quint16 Key, int& Index);
    int Count() const { return int(FList.size()); }
    const TPageBreak<TData>& operator[](int Index) const { return *FList[size_t(Index)]; }
    void Clear() { FList.clear(); }
    bool Sorted = true;

private:
    std::vector<std::unique_ptr<TPageBreak<TData>>> FList;
};

using THPageBreakList = TPageBreakList<THBreakData>;
using TVPageBreakList = TPageBreakList<TVBreakData>;

extern template class TPageBreakList<THBreakData>;
extern template class TPageBreakList<TVBreakData>;

} // namespace xls
