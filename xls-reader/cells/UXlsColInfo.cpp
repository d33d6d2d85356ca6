/*
 * Reads COLINFO records and expands each column range into one entry per column, kept in a list
 * that is sorted only when needed. AddRecord appends entries and clears Sorted, and Find sorts on
 * demand before a binary search. A bitset of described columns makes the first description of a
 * column win over later ones.
 */
#include "cells/UXlsColInfo.h"

#include "base/XlsBytes.h"

#include <algorithm>

namespace xls {

TColInfoRecord::TColInfoRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(10); // every field the reader uses; the reserved word may be missing
}

TColInfoDat TColInfoRecord::D() const
{
    const TByteSpan d = Body();
    // Reserved is read only when the record has 12 bytes; a 10-byte record gives 0.
    return TColInfoDat{GetWord(d, 0), GetWord(d, 2), GetWord(d, 4), GetWord(d, 6), GetWord(d, 8),
        quint16(DataSize() >= 12 ? GetWord(d, 10) : 0)};
}

void TColInfoList::AddRecord(std::unique_ptr<TColInfoRecord> R)
{
    const TColInfoDat d = R->D();
    // Columns past MaxColumn are dropped: a record for 250 to 300 adds only 250 to 255. A
    // FirstColumn above the clamped last column adds nothing.
    const int last = std::min<int>(d.LastColumn, MaxColumn);
    for (int c = d.FirstColumn; c <= last; ++c) {
        if (FDescribed[size_t(c)])
            continue;
        FDescribed[size_t(c)] = true;
        FList.push_back(TColInfo{quint16(c), d.Width, d.XF, d.Options});
        Sorted = false;
    }
}

bool TColInfoList::Find(int aColumn, int& Index)
{
    if (!Sorted) {
        std::sort(FList.begin(), FList.end(), [](const TColInfo& a, const TColInfo& b) { return a.Column < b.Column; });
        Sorted = true;
    }
    const auto it = std::lower_bound(
        FList.begin(), FList.end(), aColumn, [](const TColInfo& info, int column) { return info.Column < column; });
    Index = int(it - FList.begin());
    return it != FList.end() && it->Column == aColumn;
}

void TColInfoList::Clear()
{
    FList.clear();
    // Resetting the bitset lets later records describe the same columns again; an empty list
    // counts as sorted.
    FDescribed.reset();
    Sorted = true;
}

} // namespace xls
