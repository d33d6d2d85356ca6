#pragma once
// Answers "which merged range holds this cell" without walking every merged
// range of the sheet for every cell. Ranges keep their stored order: where
// ranges overlap, the first one stored wins.
//
// Built once per set of ranges: the rows are cut where a range begins or
// ends, and each range is filed under the few nodes of a tree over those
// pieces that together make up its rows (a row lies in one node per level
// of the tree). A question about a row looks at the nodes above its piece,
// in whatever order rows are asked for; the nodes of the row asked last are
// kept for the next cell of the same row.
#include "UXlsRangeRecords.h"

#include <cstddef>
#include <vector>

namespace xls {

class TMergedRangeIndex {
public:
    // Takes the ranges in stored order; drops what was asked before.
    void Reset(std::vector<TExcelRange> Ranges);
    // The first stored range that holds the cell (rows and columns from 0).
    bool Find(int aRow, int aCol, TExcelRange& Found);
    // Whether any range crosses the row.
    bool CrossesRow(int aRow);
    // Ranges Find looked at since Reset: the work the questions took.
    size_t Visited() const { return FVisited; }

private:
    // The nodes holding ranges that cross the row.
    const std::vector<int>& NodesAt(int aRow);

    std::vector<TExcelRange> FRanges; // stored order
    std::vector<int> FBounds;         // rows where a piece begins, ascending; the last ends the last piece
    std::vector<int> FFirst;          // per node, its first entry in FEntries (one more for the end)
    std::vector<int> FEntries;        // indices into FRanges, by node, ascending within a node
    std::vector<int> FNodes;          // nodes of FRow holding ranges
    int FRow = -1;
    size_t FVisited = 0;
};

} // namespace xls
