#pragma once

#include "grid/CellProperties.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

// The cell properties of a sheet, kept compact: each distinct set of
// properties is stored once (a sheet has few distinct looks, however many
// cells share them), and each cell holds the small number of its set: a row
// with one or two such cells keeps them in place as column and number, a
// row with more an array over its columns. A set no cell uses any more is
// dropped and its number reused. Number 0 is "no properties of its own".
class CellPropertyStore {
public:
    using Handle = std::uint32_t;
    static constexpr Handle None = 0;

    CellPropertyStore();

    Handle handle(int col, int row) const
    {
        if (row < 0 || col < 0 || std::size_t(row) >= rows_.size())
            return None;
        return rows_[std::size_t(row)].get(std::uint32_t(col));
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
    // The handles of one row's cells: up to two in place, as column and
    // handle (a cell without properties of its own takes no place), or an
    // array indexed by column, as long as the row's last such cell.
    class Row {
    public:
        Row() noexcept { }
        ~Row() { freeArray(); }
        Row(Row&& other) noexcept
            : u_(other.u_)
            , count_(std::exchange(other.count_, 0))
        {
        }
        Row& operator=(Row&& other) noexcept
        {
            if (this != &other) {
                freeArray();
                u_ = other.u_;
                count_ = std::exchange(other.count_, 0);
            }
            return *this;
        }
        Row(const Row&) = delete;
        Row& operator=(const Row&) = delete;

        Handle get(std::uint32_t col) const
        {
            if (count_ == Array)
                return col < u_.array.size ? u_.array.data[col] : None;
            if (count_ > 0 && u_.pairs.cols[0] == col)
                return u_.pairs.handles[0];
            if (count_ > 1 && u_.pairs.cols[1] == col)
                return u_.pairs.handles[1];
            return None;
        }
        // The cell's handle, made a place for (None at first).
        Handle& slot(std::uint32_t col);
        // Room for the columns up to `end` in an array, for many cells at once.
        void reserveArray(std::uint32_t end);
        // Drops the place of a cell whose handle went back to None.
        void dropNone(std::uint32_t col);
        bool empty() const { return count_ == 0; }
        // Calls f(handle) for every place the row holds (None ones too).
        template <class F> void forEach(F&& f) const
        {
            if (count_ == Array) {
                for (std::uint32_t i = 0; i < u_.array.size; ++i)
                    f(u_.array.data[i]);
            } else {
                for (std::uint32_t i = 0; i < count_; ++i)
                    f(u_.pairs.handles[i]);
            }
        }
        void moveColumn(std::uint32_t from, std::uint32_t to);

    private:
        static constexpr std::uint32_t Array = ~std::uint32_t(0);
        void freeArray();
        union Places {
            struct {
                Handle* data;
                std::uint32_t size;
                std::uint32_t capacity;
            } array;
            struct {
                std::uint32_t cols[2];
                Handle handles[2];
            } pairs;
        } u_{};
        std::uint32_t count_ = 0; // pairs in use, or Array
    };
    void addRef(Handle handle) { ++sets_[handle].refs; }
    // Points one cell at another set (None: at none), keeping both counts right.
    void assign(Handle& cell, Handle handle);

    std::deque<Set> sets_; // references stay valid as sets are added
    std::vector<Handle> free_;
    std::unordered_map<TCellProperties, Handle, TCellPropertiesHash> index_;
    std::vector<Row> rows_;
};

} // namespace platform
