#pragma once
// Answers "which merged range holds this cell" without walking every merged
// range of the sheet for every cell. Ranges keep their stored order: where
// ranges overlap, the first one stored wins.
//
// Cells are usually asked for row by row (an import, a walk over the sheet):
// the index keeps the ranges that cross the row asked for last and moves them
// on as the row grows, so a whole sheet costs each range once plus the ranges
// that cross each row. A row before the last one rebuilds that set.
#include "UXlsRangeRecords.h"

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

private:
    void MoveTo(int aRow);
    // The ranges crossing the row (none when the sheet has none).
    const std::vector<int>& CrossingAt(int aRow);

    std::vector<TExcelRange> FRanges; // stored order
    std::vector<int> FByTop;          // indices into FRanges by first row
    size_t FNextByTop = 0;            // first of FByTop not yet started at FRow
    std::vector<int> FCrossing;       // indices of ranges crossing FRow, ascending
    int FRow = -1;
};

} // namespace xls
