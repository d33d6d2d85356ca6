#include "UMergedRangeIndex.h"

#include <algorithm>

namespace xls {

namespace {

// Calls File(node) for each node of a tree over Pieces leaves (leaf i is
// node Pieces + i, the parent of node n is n / 2) that together cover the
// pieces First..Last - 1.
template <typename F> void coverPieces(int Pieces, int First, int Last, F File)
{
    for (int l = First + Pieces, r = Last + Pieces; l < r; l /= 2, r /= 2) {
        if (l & 1)
            File(l++);
        if (r & 1)
            File(--r);
    }
}

} // namespace

void TMergedRangeIndex::Reset(std::vector<TExcelRange> Ranges)
{
    FRanges = std::move(Ranges);
    FBounds.clear();
    for (const TExcelRange& r : FRanges)
        if (r.R1 <= r.R2) {
            FBounds.push_back(r.R1);
            FBounds.push_back(r.R2 + 1);
        }
    std::sort(FBounds.begin(), FBounds.end());
    FBounds.erase(std::unique(FBounds.begin(), FBounds.end()), FBounds.end());
    const int pieces = std::max(0, int(FBounds.size()) - 1);
    const auto pieceOf
        = [this](int Row) { return int(std::lower_bound(FBounds.begin(), FBounds.end(), Row) - FBounds.begin()); };

    // Two passes: count the ranges of each node, then file them in stored order.
    FFirst.assign(size_t(2 * pieces + 1), 0);
    const auto eachNode = [&](auto File) {
        for (int i = 0; i < int(FRanges.size()); ++i) {
            const TExcelRange& r = FRanges[size_t(i)];
            if (r.R1 <= r.R2)
                coverPieces(pieces, pieceOf(r.R1), pieceOf(r.R2 + 1), [&](int node) { File(node, i); });
        }
    };
    eachNode([this](int node, int) { ++FFirst[size_t(node) + 1]; });
    for (size_t n = 1; n < FFirst.size(); ++n)
        FFirst[n] += FFirst[n - 1];
    FEntries.assign(size_t(FFirst.back()), 0);
    std::vector<int> next(FFirst.begin(), FFirst.end() - 1);
    eachNode([&](int node, int i) { FEntries[size_t(next[size_t(node)]++)] = i; });

    FNodes.clear();
    FRow = -1;
    FVisited = 0;
}

const std::vector<int>& TMergedRangeIndex::NodesAt(int aRow)
{
    if (aRow == FRow)
        return FNodes;
    FRow = aRow;
    FNodes.clear();
    // The piece holding the row: the last bound at or before it.
    const auto after = std::upper_bound(FBounds.begin(), FBounds.end(), aRow);
    const int pieces = std::max(0, int(FBounds.size()) - 1);
    const int piece = int(after - FBounds.begin()) - 1;
    if (piece < 0 || piece >= pieces)
        return FNodes;
    for (int node = piece + pieces; node >= 1; node /= 2)
        if (FFirst[size_t(node)] != FFirst[size_t(node) + 1])
            FNodes.push_back(node);
    return FNodes;
}

bool TMergedRangeIndex::CrossesRow(int aRow) { return !NodesAt(aRow).empty(); }

bool TMergedRangeIndex::Find(int aRow, int aCol, TExcelRange& Found)
{
    // Within a node the ranges are in stored order: its first that holds the
    // column is its answer, and the earliest of those answers wins.
    int best = -1;
    for (const int node : NodesAt(aRow)) {
        for (int e = FFirst[size_t(node)]; e < FFirst[size_t(node) + 1]; ++e) {
            const int i = FEntries[size_t(e)];
            if (best >= 0 && i > best)
                break;
            ++FVisited;
            const TExcelRange& r = FRanges[size_t(i)];
            if (r.C1 <= aCol && aCol <= r.C2) {
                best = i;
                break;
            }
        }
    }
    if (best < 0)
        return false;
    Found = FRanges[size_t(best)];
    return true;
}

} // namespace xls
