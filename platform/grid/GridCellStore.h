#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace platform {

// The texts of a grid's cells, row by row. Each row keeps its cells in one
// string with the end offset of every cell, so that millions of short cells
// cost little more than their characters. A row holds cells up to its last
// set one; cells beyond read as empty.
class GridCellStore {
public:
    int rowCount() const { return int(rows_.size()); }
    // Rows beyond the new count are dropped; new rows are empty.
    void setRowCount(int count);
    // Drops every cell at or right of `colCount`.
    void truncateColumns(int colCount);

    QString cell(int col, int row) const { return cellView(col, row).toString(); }
    QStringView cellView(int col, int row) const;
    void setCell(int col, int row, QStringView text);
    // Sets the cells from `firstCol` on in one step (the row's storage is
    // built once, at its exact size).
    void setCells(int row, int firstCol, const std::vector<QString>& texts);
    // Number of stored cells in the row (the last set column + 1 at most).
    int cellsInRow(int row) const;
    bool rowIsEmpty(int row) const;

    void clearRow(int row);
    void clearAll();
    void insertRows(int at, int count);
    void removeRows(int at, int count);
    void moveRow(int from, int to);
    void insertColumn(int at);
    void removeColumn(int at);
    void moveColumn(int from, int to);

private:
    struct Row {
        QString text;
        std::vector<std::uint32_t> ends; // end offset of cell i in `text`
    };
    static QStringView view(const Row& row, int col);
    static std::vector<QString> unpack(const Row& row);
    static Row pack(const std::vector<QString>& cells);

    std::vector<Row> rows_;
};

} // namespace platform
