#include "UMergedRangeIndex.h"

#include <algorithm>
#include <numeric>

namespace xls {

void TMergedRangeIndex::Reset(std::vector<TExcelRange> Ranges)
{
    FRanges = std::move(Ranges);
    FByTop.resize(FRanges.size());
    std::iota(FByTop.begin(), FByTop.end(), 0);
    std::stable_sort(FByTop.begin(), FByTop.end(), [this](int a, int b) { return FRanges[size_t(a)].R1 < FRanges[size_t(b)].R1; });
    FNextByTop = 0;
    FCrossing.clear();
    FRow = -1;
}

void TMergedRangeIndex::MoveTo(int aRow)
{
    if (aRow < FRow) {
        FNextByTop = 0;
        FCrossing.clear();
    }
    FRow = aRow;
    std::erase_if(FCrossing, [&](int i) { return FRanges[size_t(i)].R2 < aRow; });
    const size_t before = FCrossing.size();
    for (; FNextByTop < FByTop.size() && FRanges[size_t(FByTop[FNextByTop])].R1 <= aRow; ++FNextByTop) {
        const int i = FByTop[FNextByTop];
        if (FRanges[size_t(i)].R2 >= aRow)
            FCrossing.push_back(i);
    }
    if (FCrossing.size() != before)
        std::sort(FCrossing.begin(), FCrossing.end());
}

const std::vector<int>& TMergedRangeIndex::CrossingAt(int aRow)
{
    if (!FRanges.empty() && aRow != FRow)
        MoveTo(aRow);
    return FCrossing;
}

bool TMergedRangeIndex::CrossesRow(int aRow) { return !CrossingAt(aRow).empty(); }

bool TMergedRangeIndex::Find(int aRow, int aCol, TExcelRange& Found)
{
    for (const int i : CrossingAt(aRow)) {
        const TExcelRange& r = FRanges[size_t(i)];
        if (r.C1 <= aCol && aCol <= r.C2) {
            Found = r;
            return true;
        }
    }
    return false;
}

} // namespace xls
