#pragma once

#include "grid/CellView.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The texts of a grid's cells, row by row. Each row is one block of memory:
// the end offset of every cell, then the characters of all its cells, 8-bit
// while they are all Latin-1 and UTF-16 otherwise, so that millions of short
// cells cost little more than their characters. A row holds cells up to its
// last non-empty one; cells beyond read as empty.
class GridCellStore {
public:
    GridCellStore();
    ~GridCellStore();
    GridCellStore(GridCellStore&&) noexcept;
    GridCellStore& operator=(GridCellStore&&) noexcept;

    int rowCount() const { return int(rows_.size()); }
    // Rows beyond the new count are dropped; new rows are empty.
    void setRowCount(int count);
    // Drops every cell at or right of `colCount`.
    void truncateColumns(int colCount);

    QString cell(int col, int row) const { return cellView(col, row).toString(); }
    CellView cellView(int col, int row) const;
    void setCell(int col, int row, QStringView text);
    // Sets the cells from `firstCol` on in one step (the row's storage is
    // built once, at its exact size).
    void setCells(int row, int firstCol, const std::vector<QString>& texts);
    // The same from a reader's buffer: cell i is chars[ends[i-1]..ends[i]).
    void setCells(int row, int firstCol, std::u16string_view chars, const std::vector<std::uint32_t>& ends);
    // Number of stored cells in the row (the last non-empty column + 1 at most).
    int cellsInRow(int row) const;

    void clearAll();
    void insertRows(int at, int count);
    void removeRows(int at, int count);
    void moveRow(int from, int to);
    void moveColumn(int from, int to);

    // A row taken apart for editing: all its characters and the cell ends.
    struct Cells {
        std::u16string text;
        std::vector<std::uint32_t> ends;
        int count() const { return int(ends.size()); }
        std::u16string_view cell(int col) const;
        void resize(int count);
        void set(int col, std::u16string_view text);
    };

private:
    struct Row;
    struct RowDeleter {
        void operator()(Row* row) const;
    };
    using RowPtr = std::unique_ptr<Row, RowDeleter>;
    RowPtr pack(const Cells& cells, int cellRoom, int charRoom);
    // `leading` empty cells, then the cells of `text` that `ends` mark.
    RowPtr pack(
        std::u16string_view text, int leading, const std::uint32_t* ends, int count, int cellRoom, int charRoom);
    static Cells unpack(const Row* row);
    // Room for a row: small rows come from slabs (one allocation for
    // thousands of rows; the first small, each next twice the last up to a
    // huge page, in huge pages where the system has them), large ones from
    // the heap. A replaced row's room in a slab is reused only
    // once every row is cleared.
    void* allocate(std::size_t size, bool& heap);
    void releaseSlabs();

    std::vector<void*> slabs_;
    unsigned char* slabNext_ = nullptr;
    std::size_t slabLeft_ = 0;
    std::vector<RowPtr> rows_;
};

} // namespace platform
