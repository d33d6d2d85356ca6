#pragma once

#include "grid/CellProperties.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_map>
#include <vector>

namespace platform {

// The cell properties of a sheet, kept compact: each distinct set of
// properties is stored once (a sheet has few distinct looks, however many
// cells share them), and each cell holds the small number of its set in a
// per-row array. A set no cell uses any more is dropped and its number
// reused. Number 0 is "no properties of its own".
class CellPropertyStore {
public:
    using Handle = std::uint32_t;
    static constexpr Handle None = 0;

    CellPropertyStore();

    Handle handle(int col, int row) const
    {
        if (row < 0 || col < 0 || std::size_t(row) >= rows_.size())
            return None;
        const std::vector<Handle>& cells = rows_[std::size_t(row)];
        return std::size_t(col) < cells.size() ? cells[std::size_t(col)] : None;
    }
    // The set of a handle; valid while the store is not changed.
    const TCellProperties& at(Handle handle) const { return sets_[handle].properties; }

    // The handle of `properties`, held once for the caller (so that it stays
    // valid while cells change) until `release`.
    Handle hold(const TCellProperties& properties);
    void release(Handle handle);
    // Gives the cell the set (None: no properties of its own).
    void set(int col, int row, Handle handle);
    // Gives the cells of a row from `firstCol` on the sets of `handles` in
    // one step; a cell whose handle is None keeps what it has.
    void setRow(int row, int firstCol, const std::vector<Handle>& handles);
    // Number of distinct sets in use.
    int setCount() const { return int(index_.size()); }

    void clear();
    // Room for the rows of a sheet of `count` rows, so that rows filled one
    // after the other do not move the others. A sheet that grows in steps
    // gets its room doubled, not one step at a time.
    void reserveRows(int count)
    {
        const std::size_t wanted = std::size_t(std::max(0, count));
        if (wanted > rows_.capacity())
            rows_.reserve(std::max(wanted, rows_.capacity() * 2));
    }
    // Moves every row to newRowOf(row); a row mapped below 0 is dropped.
    void remapRows(const std::function<int(int)>& newRowOf);
    void moveColumn(int from, int to);

private:
    struct Set {
        TCellProperties properties;
        std::uint32_t refs = 0;
    };
    void addRef(Handle handle) { ++sets_[handle].refs; }
    // Points one cell at another set (None: at none), keeping both counts right.
    void assign(Handle& cell, Handle handle);

    std::deque<Set> sets_; // references stay valid as sets are added
    std::vector<Handle> free_;
    std::unordered_map<TCellProperties, Handle, TCellPropertiesHash> index_;
    std::vector<std::vector<Handle>> rows_;
};

} // namespace platform
