/*
 * Implements the shared, reference-counted store of cell properties and the per-row storage of
 * cell handles. hold finds a set through index_ or creates one, reusing numbers from free_. set,
 * setRow and assign move cells between sets, and each Set's refs counts the cells and outside
 * holders that point at it. release drops a set from index_ when its count reaches zero. A Row
 * keeps up to two (column, handle) pairs and switches to a column-indexed array through
 * reserveArray. remapRows and moveColumn reorder places, and only dropped rows change any count.
 */
#include "grid/CellPropertyStore.h"

#include <QHashFunctions>
#include <algorithm>

namespace platform {

bool TCellProperties::isDefault() const
{
    // True only when every member has the value a default-constructed TCellProperties has.
    return fontName.isEmpty() && fontSize == 0 && !fontStyle && !fontColor.isValid() && !color.isValid() && !alignment
        && rotation == 0 && !readOnly && comment.isEmpty() && !picture;
}

bool operator==(const TCellProperties& a, const TCellProperties& b)
{
    // The picture compares by pointer, so equal-looking pictures held by different shared_ptrs
    // make different sets; this matches the hash below.
    return a.fontSize == b.fontSize && a.fontStyle == b.fontStyle && a.alignment == b.alignment
        && a.rotation == b.rotation && a.readOnly == b.readOnly && a.picture == b.picture && a.fontColor == b.fontColor
        && a.color == b.color && a.fontName == b.fontName && a.comment == b.comment;
}

namespace {

// On a 64-bit size_t a valid colour carries a bit above its 32 rgba bits, so a valid colour whose
// rgba() is 0 still hashes apart from an invalid colour, which gives 0.
std::size_t colorKey(const QColor& color) { return color.isValid() ? std::size_t(color.rgba()) | (1ull << 32) : 0; }

} // namespace

std::size_t TCellPropertiesHash::operator()(const TCellProperties& p) const
{
    QtPrivate::QHashCombine combine;
    std::size_t seed = 0;
    seed = combine(seed, p.fontName);
    seed = combine(seed, p.fontSize);
    // -1 marks an unset style, keeping it apart from a style whose int value is 0.
    seed = combine(seed, p.fontStyle ? int(*p.fontStyle) : -1);
    seed = combine(seed, colorKey(p.fontColor));
    seed = combine(seed, colorKey(p.color));
    seed = combine(seed, p.alignment ? int(*p.alignment) : -1);
    seed = combine(seed, p.rotation);
    seed = combine(seed, p.readOnly);
    seed = combine(seed, p.comment);
    seed = combine(seed, quintptr(p.picture.get()));
    return seed;
}

CellPropertyStore::CellPropertyStore()
{
    // Slot 0 is the None set. It is never put in index_ or free_, so hold never returns 0 and
    // release ignores it.
    sets_.emplace_back(); // None
}

CellPropertyStore::Handle CellPropertyStore::hold(const TCellProperties& properties)
{
    // Equal properties already held only gain a reference: holding the same properties twice
    // returns the same handle, with refs 2.
    if (auto it = index_.find(properties); it != index_.end()) {
        addRef(it->second);
        return it->second;
    }
    Handle handle;
    if (!free_.empty()) {
        // A number freed by release is reused before the deque grows.
        handle = free_.back();
        free_.pop_back();
        sets_[handle].properties = properties;
    } else {
        handle = Handle(sets_.size());
        sets_.push_back(Set{properties, 0});
    }
    // The set starts with one reference, the caller's; cells that take it add their own through
    // assign.
    sets_[handle].refs = 1;
    index_.emplace(properties, handle);
    return handle;
}

void CellPropertyStore::release(Handle handle)
{
    // None, an out-of-range handle or a set whose count is already zero is ignored.
    if (handle == None || handle >= sets_.size() || sets_[handle].refs == 0)
        return;
    Set& set = sets_[handle];
    if (--set.refs > 0)
        return;
    index_.erase(set.properties);
    // Emptying the set frees its strings and its picture now rather than when the number is
    // reused.
    set.properties = TCellProperties{};
    free_.push_back(handle);
}

// ---- a row's places ----------------------------------------------------------------

void CellPropertyStore::Row::freeArray()
{
    // Only the array form owns heap memory; pairs live inside the union.
    if (count_ == Array)
        delete[] u_.array.data;
}

void CellPropertyStore::Row::reserveArray(std::uint32_t end)
{
    if (count_ == Array && end <= u_.array.capacity)
        return;
    // When converting from pairs, the array must reach past the highest column held: pairs at
    // columns 3 and 7 give size 8.
    std::uint32_t size = 0;
    if (count_ == Array)
        size = u_.array.size;
    else
        for (std::uint32_t i = 0; i < count_; ++i)
            size = std::max(size, u_.pairs.cols[i] + 1);
    // The capacity grows by at least half, so filling columns one after another does not
    // reallocate each time; capacity 8 asked for column 9 (end 10) becomes 12.
    const std::uint32_t capacity
        = std::max({end, size, count_ == Array ? u_.array.capacity + u_.array.capacity / 2 : std::uint32_t(0)});
    auto* data = new Handle[capacity];
    // Every column without a set reads as None, including those past size.
    std::fill(data, data + capacity, None);
    if (count_ == Array) {
        std::copy(u_.array.data, u_.array.data + size, data);
        delete[] u_.array.data;
    } else {
        // The pairs are copied out before u_.array is written, because both share the union's
        // bytes.
        for (std::uint32_t i = 0; i < count_; ++i)
            data[u_.pairs.cols[i]] = u_.pairs.handles[i];
    }
    u_.array.data = data;
    u_.array.size = size;
    u_.array.capacity = capacity;
    count_ = Array;
}

CellPropertyStore::Handle& CellPropertyStore::Row::slot(std::uint32_t col)
{
    if (count_ != Array) {
        for (std::uint32_t i = 0; i < count_; ++i)
            if (u_.pairs.cols[i] == col)
                return u_.pairs.handles[i];
        // A third distinct column turns the row into an array that reaches that column.
        if (count_ < 2) {
            u_.pairs.cols[count_] = col;
            u_.pairs.handles[count_] = None;
            return u_.pairs.handles[count_++];
        }
        reserveArray(col + 1);
    }
    if (col >= u_.array.size) {
        reserveArray(col + 1);
        // Columns between the old end and col already hold None from reserveArray's fill.
        u_.array.size = col + 1;
    }
    return u_.array.data[col];
}

void CellPropertyStore::Row::dropNone(std::uint32_t col)
{
    if (count_ == Array)
        return; // an array keeps its places
    for (std::uint32_t i = 0; i < count_; ++i)
        if (u_.pairs.cols[i] == col && u_.pairs.handles[i] == None) {
            // The last pair fills the gap, so pairs keep no column order.
            if (i + 1 < count_) {
                u_.pairs.cols[i] = u_.pairs.cols[count_ - 1];
                u_.pairs.handles[i] = u_.pairs.handles[count_ - 1];
            }
            --count_;
            return;
        }
}

void CellPropertyStore::Row::moveColumn(std::uint32_t from, std::uint32_t to)
{
    // Example: from 1 to 3 turns [a,b,c,d] into [a,c,d,b]. A row shorter than both columns has
    // nothing to move, and one that reaches only the lower column is extended so that the rotation
    // has both ends.
    if (count_ == Array) {
        if (u_.array.size <= std::min(from, to))
            return;
        const std::uint32_t needed = std::max(from, to) + 1;
        if (u_.array.size < needed) {
            reserveArray(needed);
            u_.array.size = needed;
        }
        Handle* data = u_.array.data;
        if (from < to)
            std::rotate(data + from, data + from + 1, data + to + 1);
        else
            std::rotate(data + to, data + from, data + from + 1);
        return;
    }
    // The cell at `from` goes to `to`, the ones between shift by one.
    for (std::uint32_t i = 0; i < count_; ++i) {
        // Pairs get the same shift as the array's rotate: from 1 to 3 puts column 1 at 3 and moves
        // columns 2 and 3 to 1 and 2.
        std::uint32_t& col = u_.pairs.cols[i];
        if (col == from)
            col = to;
        else if (from < to && col > from && col <= to)
            --col;
        else if (to < from && col >= to && col < from)
            ++col;
    }
}

// ---- the cells --------------------------------------------------------------------------

void CellPropertyStore::set(int col, int row, Handle handle)
{
    if (row < 0 || col < 0)
        return;
    // Clearing a cell beyond the last row adds no rows.
    if (std::size_t(row) >= rows_.size()) {
        if (handle == None)
            return;
        rows_.resize(std::size_t(row) + 1);
    }
    Row& cells = rows_[std::size_t(row)];
    // Clearing a cell that has no set skips slot, which would otherwise make a pair for it.
    if (handle == None && cells.get(std::uint32_t(col)) == None)
        return;
    assign(cells.slot(std::uint32_t(col)), handle);
    if (handle == None)
        cells.dropNone(std::uint32_t(col));
}

void CellPropertyStore::assign(Handle& cell, Handle handle)
{
    if (cell == handle)
        return;
    if (handle != None)
        addRef(handle);
    const Handle old = cell;
    cell = handle;
    // The old set is released last, and if that was its last reference its number goes back to
    // free_.
    release(old);
}

void CellPropertyStore::setRow(int row, int firstCol, const std::vector<Handle>& handles)
{
    if (row < 0 || firstCol < 0)
        return;
    std::size_t count = handles.size();
    // Trailing None handles are trimmed, so an array is sized only up to the last real cell.
    while (count > 0 && handles[count - 1] == None)
        --count;
    if (count == 0)
        return;
    if (std::size_t(row) >= rows_.size())
        rows_.resize(std::size_t(row) + 1);
    Row& cells = rows_[std::size_t(row)];
    std::size_t given = 0;
    for (std::size_t i = 0; i < count; ++i)
        given += handles[i] != None ? 1 : 0;
    // With more than two real cells the array is made once at full size rather than grown cell by
    // cell; firstCol 2 with 5 handles reserves up to end 7.
    if (given > 2)
        cells.reserveArray(std::uint32_t(std::size_t(firstCol) + count));
    for (std::size_t i = 0; i < count; ++i)
        if (handles[i] != None) // None leaves the cell as it is
            assign(cells.slot(std::uint32_t(std::size_t(firstCol) + i)), handles[i]);
}

void CellPropertyStore::clear()
{
    rows_.clear();
    index_.clear();
    free_.clear();
    sets_.clear();
    // Slot 0 is restored so that None stays reserved.
    sets_.emplace_back();
}

void CellPropertyStore::remapRows(const std::function<int(int)>& newRowOf)
{
    std::vector<Row> moved;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        Row& cells = rows_[r];
        // newRowOf is not called for a row that holds no cells.
        if (cells.empty())
            continue;
        const int to = newRowOf(int(r));
        if (to < 0) {
            // A dropped row gives back its cells' references; None places are passed too, and
            // release ignores them.
            cells.forEach([this](Handle h) { release(h); });
            continue;
        }
        if (std::size_t(to) >= moved.size())
            moved.resize(std::size_t(to) + 1);
        moved[std::size_t(to)] = std::move(cells);
    }
    // Moved rows keep their cells' sets, so no count changes; the moved-from rows hold nothing to
    // free.
    rows_ = std::move(moved);
}

void CellPropertyStore::moveColumn(int from, int to)
{
    if (from < 0 || to < 0 || from == to)
        return;
    // Applied to every row, including those that hold no cells.
    for (Row& cells : rows_)
        cells.moveColumn(std::uint32_t(from), std::uint32_t(to));
}

} // namespace platform
