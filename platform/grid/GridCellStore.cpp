#include "grid/GridCellStore.h"

#include <algorithm>

namespace platform {

void GridCellStore::setRowCount(int count) { rows_.resize(std::size_t(std::max(0, count))); }

void GridCellStore::truncateColumns(int colCount)
{
    for (Row& row : rows_) {
        if (int(row.ends.size()) <= colCount)
            continue;
        std::vector<QString> cells = unpack(row);
        cells.resize(std::size_t(std::max(0, colCount)));
        row = pack(cells);
    }
}

QStringView GridCellStore::view(const Row& row, int col)
{
    if (col < 0 || col >= int(row.ends.size()))
        return {};
    const std::uint32_t begin = col == 0 ? 0 : row.ends[std::size_t(col) - 1];
    return QStringView(row.text).sliced(begin, row.ends[std::size_t(col)] - begin);
}

std::vector<QString> GridCellStore::unpack(const Row& row)
{
    std::vector<QString> cells;
    cells.reserve(row.ends.size());
    for (int c = 0; c < int(row.ends.size()); ++c)
        cells.emplace_back(view(row, c).toString());
    return cells;
}

GridCellStore::Row GridCellStore::pack(const std::vector<QString>& cells)
{
    // Trailing empty cells need no storage.
    std::size_t used = cells.size();
    while (used > 0 && cells[used - 1].isEmpty())
        --used;
    Row row;
    qsizetype total = 0;
    for (std::size_t i = 0; i < used; ++i)
        total += cells[i].size();
    row.text.reserve(total);
    row.ends.reserve(used);
    for (std::size_t i = 0; i < used; ++i) {
        row.text += cells[i];
        row.ends.push_back(std::uint32_t(row.text.size()));
    }
    return row;
}

QStringView GridCellStore::cellView(int col, int row) const
{
    if (row < 0 || row >= int(rows_.size()))
        return {};
    return view(rows_[std::size_t(row)], col);
}

void GridCellStore::setCell(int col, int row, QStringView text)
{
    if (row < 0 || col < 0)
        return;
    if (row >= int(rows_.size())) {
        if (text.isEmpty())
            return;
        rows_.resize(std::size_t(row) + 1);
    }
    Row& r = rows_[std::size_t(row)];
    const int stored = int(r.ends.size());
    if (col >= stored) {
        if (text.isEmpty())
            return;
        // Empty cells up to the column, then the text at the end.
        const std::uint32_t size = std::uint32_t(r.text.size());
        r.ends.insert(r.ends.end(), std::size_t(col - stored), size);
        r.text += text;
        r.ends.push_back(std::uint32_t(r.text.size()));
        return;
    }
    // Replace the cell's characters in place and shift the later ends.
    const std::uint32_t begin = col == 0 ? 0 : r.ends[std::size_t(col) - 1];
    const std::uint32_t end = r.ends[std::size_t(col)];
    const qsizetype delta = text.size() - qsizetype(end - begin);
    const QString own = text.toString(); // the text may be a view into this row
    r.text.replace(begin, end - begin, own);
    for (std::size_t i = std::size_t(col); i < r.ends.size(); ++i)
        r.ends[i] = std::uint32_t(qsizetype(r.ends[i]) + delta);
    // Trailing empty cells need no storage.
    while (!r.ends.empty() && (r.ends.size() == 1 ? r.ends.back() == 0 : r.ends.back() == r.ends[r.ends.size() - 2]))
        r.ends.pop_back();
    if (r.ends.empty())
        r = Row();
}

void GridCellStore::setCells(int row, int firstCol, const std::vector<QString>& texts)
{
    if (row < 0 || firstCol < 0 || texts.empty())
        return;
    if (row >= int(rows_.size()))
        rows_.resize(std::size_t(row) + 1);
    Row& r = rows_[std::size_t(row)];
    std::vector<QString> cells = unpack(r);
    if (cells.size() < std::size_t(firstCol) + texts.size())
        cells.resize(std::size_t(firstCol) + texts.size());
    std::copy(texts.begin(), texts.end(), cells.begin() + firstCol);
    r = pack(cells);
}

int GridCellStore::cellsInRow(int row) const
{
    if (row < 0 || row >= int(rows_.size()))
        return 0;
    return int(rows_[std::size_t(row)].ends.size());
}

bool GridCellStore::rowIsEmpty(int row) const { return cellsInRow(row) == 0 || rows_[std::size_t(row)].text.isEmpty(); }

void GridCellStore::clearRow(int row)
{
    if (row >= 0 && row < int(rows_.size()))
        rows_[std::size_t(row)] = Row();
}

void GridCellStore::clearAll()
{
    for (Row& row : rows_)
        row = Row();
}

void GridCellStore::insertRows(int at, int count)
{
    if (count <= 0 || at < 0)
        return;
    if (at > int(rows_.size()))
        rows_.resize(std::size_t(at));
    rows_.insert(rows_.begin() + at, std::size_t(count), Row());
}

void GridCellStore::removeRows(int at, int count)
{
    if (count <= 0 || at < 0 || at >= int(rows_.size()))
        return;
    const int end = std::min(int(rows_.size()), at + count);
    rows_.erase(rows_.begin() + at, rows_.begin() + end);
}

void GridCellStore::moveRow(int from, int to)
{
    const int size = int(rows_.size());
    if (from < 0 || to < 0 || from == to)
        return;
    if (std::max(from, to) >= size)
        rows_.resize(std::size_t(std::max(from, to)) + 1);
    Row moving = std::move(rows_[std::size_t(from)]);
    rows_.erase(rows_.begin() + from);
    rows_.insert(rows_.begin() + to, std::move(moving));
}

void GridCellStore::insertColumn(int at)
{
    for (Row& row : rows_) {
        if (at >= int(row.ends.size()))
            continue;
        std::vector<QString> cells = unpack(row);
        cells.insert(cells.begin() + at, QString());
        row = pack(cells);
    }
}

void GridCellStore::removeColumn(int at)
{
    for (Row& row : rows_) {
        if (at >= int(row.ends.size()))
            continue;
        std::vector<QString> cells = unpack(row);
        cells.erase(cells.begin() + at);
        row = pack(cells);
    }
}

void GridCellStore::moveColumn(int from, int to)
{
    if (from == to)
        return;
    for (Row& row : rows_) {
        if (from >= int(row.ends.size()) && to >= int(row.ends.size()))
            continue;
        std::vector<QString> cells = unpack(row);
        if (int(cells.size()) <= std::max(from, to))
            cells.resize(std::size_t(std::max(from, to)) + 1);
        QString moving = std::move(cells[std::size_t(from)]);
        cells.erase(cells.begin() + from);
        cells.insert(cells.begin() + to, std::move(moving));
        row = pack(cells);
    }
}

} // namespace platform
