#include "grid/CellPropertyStore.h"

#include <QHashFunctions>
#include <algorithm>

namespace platform {

bool TCellProperties::isDefault() const
{
    return fontName.isEmpty() && fontSize == 0 && !fontStyle && !fontColor.isValid() && !color.isValid()
        && !alignment && rotation == 0 && !readOnly && comment.isEmpty() && !picture;
}

bool operator==(const TCellProperties& a, const TCellProperties& b)
{
    return a.fontSize == b.fontSize && a.fontStyle == b.fontStyle && a.alignment == b.alignment
        && a.rotation == b.rotation && a.readOnly == b.readOnly && a.picture == b.picture && a.fontColor == b.fontColor
        && a.color == b.color && a.fontName == b.fontName && a.comment == b.comment;
}

namespace {

std::size_t colorKey(const QColor& color) { return color.isValid() ? std::size_t(color.rgba()) | (1ull << 32) : 0; }

} // namespace

std::size_t TCellPropertiesHash::operator()(const TCellProperties& p) const
{
    QtPrivate::QHashCombine combine;
    std::size_t seed = 0;
    seed = combine(seed, p.fontName);
    seed = combine(seed, p.fontSize);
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
    sets_.emplace_back(); // None
}

CellPropertyStore::Handle CellPropertyStore::hold(const TCellProperties& properties)
{
    if (auto it = index_.find(properties); it != index_.end()) {
        addRef(it->second);
        return it->second;
    }
    Handle handle;
    if (!free_.empty()) {
        handle = free_.back();
        free_.pop_back();
        sets_[handle].properties = properties;
    } else {
        handle = Handle(sets_.size());
        sets_.push_back(Set{properties, 0});
    }
    sets_[handle].refs = 1;
    index_.emplace(properties, handle);
    return handle;
}

void CellPropertyStore::release(Handle handle)
{
    if (handle == None || handle >= sets_.size() || sets_[handle].refs == 0)
        return;
    Set& set = sets_[handle];
    if (--set.refs > 0)
        return;
    index_.erase(set.properties);
    set.properties = TCellProperties{};
    free_.push_back(handle);
}

void CellPropertyStore::set(int col, int row, Handle handle)
{
    if (row < 0 || col < 0)
        return;
    if (std::size_t(row) >= rows_.size()) {
        if (handle == None)
            return;
        rows_.resize(std::size_t(row) + 1);
    }
    std::vector<Handle>& cells = rows_[std::size_t(row)];
    if (std::size_t(col) >= cells.size()) {
        if (handle == None)
            return;
        cells.resize(std::size_t(col) + 1, None);
    }
    assign(cells[std::size_t(col)], handle);
}

void CellPropertyStore::assign(Handle& cell, Handle handle)
{
    if (cell == handle)
        return;
    if (handle != None)
        addRef(handle);
    const Handle old = cell;
    cell = handle;
    release(old);
}

void CellPropertyStore::setRow(int row, int firstCol, const std::vector<Handle>& handles)
{
    if (row < 0 || firstCol < 0)
        return;
    std::size_t count = handles.size();
    while (count > 0 && handles[count - 1] == None)
        --count;
    if (count == 0)
        return;
    if (std::size_t(row) >= rows_.size())
        rows_.resize(std::size_t(row) + 1);
    std::vector<Handle>& cells = rows_[std::size_t(row)];
    if (cells.size() < std::size_t(firstCol) + count)
        cells.resize(std::size_t(firstCol) + count, None);
    for (std::size_t i = 0; i < count; ++i)
        if (handles[i] != None) // None leaves the cell as it is
            assign(cells[std::size_t(firstCol) + i], handles[i]);
}

void CellPropertyStore::clear()
{
    rows_.clear();
    index_.clear();
    free_.clear();
    sets_.clear();
    sets_.emplace_back();
}

void CellPropertyStore::remapRows(const std::function<int(int)>& newRowOf)
{
    std::vector<std::vector<Handle>> moved;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        std::vector<Handle>& cells = rows_[r];
        if (cells.empty())
            continue;
        const int to = newRowOf(int(r));
        if (to < 0) {
            for (Handle h : cells)
                release(h);
            continue;
        }
        if (std::size_t(to) >= moved.size())
            moved.resize(std::size_t(to) + 1);
        moved[std::size_t(to)] = std::move(cells);
    }
    rows_ = std::move(moved);
}

void CellPropertyStore::moveColumn(int from, int to)
{
    if (from < 0 || to < 0 || from == to)
        return;
    const std::size_t needed = std::size_t(std::max(from, to)) + 1;
    for (std::vector<Handle>& cells : rows_) {
        if (cells.size() <= std::size_t(std::min(from, to)))
            continue;
        if (cells.size() < needed)
            cells.resize(needed, None);
        const Handle moving = cells[std::size_t(from)];
        cells.erase(cells.begin() + from);
        cells.insert(cells.begin() + to, moving);
    }
}

} // namespace platform
