#pragma once

// Manual page breaks of a worksheet: the HORIZONTALPAGEBREAKS and
// VERTICALPAGEBREAKS records and the sorted lists their entries go into.

#include "records/UXlsBaseRecords.h"
#include "base/XlsBytes.h"

#include <algorithm>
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
// row (or column); the first one read is kept. Records add their entries at
// the end; the list is put in order once, when it is next read.
template <typename TData> class TPageBreakList {
public:
    // Adds the entries of a page-break record (an entry count, then three
    // words per entry); entries beyond the record's data are not read.
    void AddRecord(const TBaseRecord& aRecord) { AddEntries(aRecord.Data(), aRecord.DataSize()); }
    void AddEntries(const quint8* Data, int Size);
    // Binary search by key (putting the list in order first when needed):
    // true with the position when found, else false with the insertion
    // position.
    bool Find(quint16 Key, int& Index);
    int Count() const
    {
        Sort();
        return int(FList.size());
    }
    const TPageBreak<TData>& operator[](int Index) const
    {
        Sort();
        return FList[size_t(Index)];
    }
    void Clear()
    {
        FList.clear();
        Sorted = true;
    }
    // Orders the breaks by key, keeping of each key the break read first.
    void Sort() const;
    mutable bool Sorted = true;

private:
    mutable std::vector<TPageBreak<TData>> FList;
};

template <typename TData> void TPageBreakList<TData>::AddEntries(const quint8* Data, int Size)
{
    if (Size < 2)
        return;
    const int count = std::min(int(GetWord(Data, 0)), (Size - 2) / 6);
    for (int i = 0; i < count; ++i) {
        const int pos = 2 + 6 * i;
        FList.push_back(TPageBreak<TData>{TData{GetWord(Data, pos), GetWord(Data, pos + 2), GetWord(Data, pos + 4)}});
    }
    if (count > 0)
        Sorted = false;
}

template <typename TData> void TPageBreakList<TData>::Sort() const
{
    if (Sorted)
        return;
    const auto byKey
        = [](const TPageBreak<TData>& a, const TPageBreak<TData>& b) { return a.BreakData.Key() < b.BreakData.Key(); };
    // Breaks of one key keep the order they were read in; the first stays.
    std::stable_sort(FList.begin(), FList.end(), byKey);
    const auto sameKey
        = [](const TPageBreak<TData>& a, const TPageBreak<TData>& b) { return a.BreakData.Key() == b.BreakData.Key(); };
    FList.erase(std::unique(FList.begin(), FList.end(), sameKey), FList.end());
    Sorted = true;
}

template <typename TData> bool TPageBreakList<TData>::Find(quint16 Key, int& Index)
{
    Sort();
    const auto at = std::lower_bound(FList.begin(), FList.end(), Key,
        [](const TPageBreak<TData>& item, quint16 key) { return item.BreakData.Key() < key; });
    Index = int(at - FList.begin());
    return at != FList.end() && at->BreakData.Key() == Key;
}

using THPageBreakList = TPageBreakList<THBreakData>;
using TVPageBreakList = TPageBreakList<TVBreakData>;

} // namespace xls
