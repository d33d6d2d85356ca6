/*
 * Stores the text of a sheet's cells row by row. Each row is one packed Row block holding its
 * cells' end offsets and its characters, one byte per character when all are Latin-1 and two bytes
 * otherwise. Blocks up to 128 KiB are carved from slabs that grow from 16 KiB toward a 2 MiB huge
 * page. Slab space is returned only all at once, by clearAll, move assignment or destruction;
 * larger blocks get their own heap allocation. Reads go straight into the packed block. Writes
 * unpack a row into the editable Cells form, change it and pack a new block, except appends that
 * fit the room setCell reserved.
 */
#include "grid/GridCellStore.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <cstdlib>
#include <new>
#include <utility>
#include <sys/mman.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace platform {

// One row's block: this header, the end offsets of the cells (1, 2 or 4
// bytes each, as the character room needs), then the characters (1 or 2
// bytes each). The room may exceed the use, so that cells set one after the
// other at the row's end do not rebuild it every time.
struct GridCellStore::Row {
    // The number of stored cells; any column past it reads as empty.
    std::uint32_t cells;
    // The characters in use, equal to the last stored end offset.
    std::uint32_t chars;
    // The capacity for end offsets. The text starts after cellRoom of them, so the cell count
    // cannot exceed it without repacking.
    std::uint32_t cellRoom;
    // The capacity in characters; endBytes is chosen from this room, so every end up to charRoom
    // fits.
    std::uint32_t charRoom;
    std::uint8_t wide;     // 1: UTF-16 characters
    std::uint8_t endBytes; // width of an end offset
    std::uint8_t heap;     // 1: allocated on its own, not in a slab

    unsigned char* base() { return reinterpret_cast<unsigned char*>(this) + sizeof(Row); }
    const unsigned char* base() const { return reinterpret_cast<const unsigned char*>(this) + sizeof(Row); }
    static std::size_t textOffset(std::uint32_t cellRoom, std::uint8_t endBytes)
    {
        // Example: cellRoom 5 with 1-byte ends takes 5 bytes, rounded up to 6.
        return (std::size_t(cellRoom) * endBytes + 1) & ~std::size_t(1); // even, for UTF-16
    }
    unsigned char* text() { return base() + textOffset(cellRoom, endBytes); }
    const unsigned char* text() const { return base() + textOffset(cellRoom, endBytes); }

    // Ends are read and written through memcpy at their stored width, because an offset of 2 or 4
    // bytes may sit at any byte position.
    std::uint32_t end(std::uint32_t i) const
    {
        const unsigned char* p = base() + std::size_t(i) * endBytes;
        switch (endBytes) {
        case 1: return p[0];
        case 2: {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        default: {
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        }
    }
    void setEnd(std::uint32_t i, std::uint32_t value)
    {
        unsigned char* p = base() + std::size_t(i) * endBytes;
        switch (endBytes) {
        case 1: p[0] = std::uint8_t(value); break;
        case 2: {
            const auto v = std::uint16_t(value);
            std::memcpy(p, &v, 2);
            break;
        }
        default: std::memcpy(p, &value, 4); break;
        }
    }
    // Cell i spans [begin(i), end(i)) in the text; cell 0 starts at 0.
    std::uint32_t begin(std::uint32_t i) const { return i == 0 ? 0 : end(i - 1); }
    char16_t charAt(std::uint32_t i) const
    {
        if (wide) {
            char16_t c;
            std::memcpy(&c, text() + std::size_t(i) * 2, 2);
            return c;
        }
        return text()[i];
    }
};

// A slab row is not freed here; its memory goes back only when its slab is released. Row's members
// are plain integers, so no destructor needs to run.
void GridCellStore::RowDeleter::operator()(Row* row) const
{
    if (row->heap)
        ::operator delete(row);
}

namespace {

constexpr std::size_t kSlabSize = std::size_t(2) << 20; // one huge page
constexpr std::size_t kFirstSlabSize = std::size_t(16) << 10;

// Example: room for 300 characters needs 2-byte ends, and room for 70000 needs 4-byte ends.
std::uint8_t endBytesFor(std::uint32_t charRoom) { return charRoom <= 0xFF ? 1 : (charRoom <= 0xFFFF ? 2 : 4); }

// Both walks below take eight or sixteen characters a step where the
// processor has 128-bit registers (every x86-64 one does): a row of a large
// sheet is mostly these two loops.
bool isLatin1(std::u16string_view text)
{
    // ORs every character together; the result fits in a byte only when each character does. The
    // SIMD loop ORs eight characters a step and then folds the lanes, and the scalar loop takes
    // the remainder.
    const char16_t* p = text.data();
    const std::size_t n = text.size();
    std::size_t i = 0;
    char16_t high = 0;
#ifdef __SSE2__
    __m128i any = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8)
        any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    alignas(16) char16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), any);
    for (char16_t c : lanes)
        high |= c;
#endif
    for (; i < n; ++i)
        high |= p[i];
    return high <= 0xFF;
}

// The characters, all Latin-1, one byte each.
void narrow(std::u16string_view text, unsigned char* out)
{
    const char16_t* p = text.data();
    const std::size_t n = text.size();
    std::size_t i = 0;
#ifdef __SSE2__
    for (; i + 16 <= n; i += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
        // The saturating pack clamps to 0..255, which leaves each value unchanged because the
        // caller has already found them all Latin-1.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < n; ++i)
        out[i] = static_cast<unsigned char>(p[i]);
}

} // namespace

GridCellStore::GridCellStore() = default;

GridCellStore::~GridCellStore()
{
    // Rows go before slabs because a row's deleter reads its heap flag from memory that may lie
    // inside a slab.
    rows_.clear();
    releaseSlabs();
}

GridCellStore::GridCellStore(GridCellStore&& other) noexcept { *this = std::move(other); }

GridCellStore& GridCellStore::operator=(GridCellStore&& other) noexcept
{
    if (this == &other)
        return *this;
    // The current rows and slabs are released in the same order as in the destructor before
    // ownership is taken from other.
    rows_.clear();
    releaseSlabs();
    rows_ = std::move(other.rows_);
    slabs_ = std::move(other.slabs_);
    slabNext_ = std::exchange(other.slabNext_, nullptr);
    slabLeft_ = std::exchange(other.slabLeft_, 0);
    // Leaves the source empty, so its own destructor frees nothing that this store now owns.
    other.rows_.clear();
    other.slabs_.clear();
    return *this;
}

void* GridCellStore::allocate(std::size_t size, bool& heap)
{
    // Rounds up to a multiple of 8 so that the next row in a slab stays 8-byte aligned. Example:
    // 61 becomes 64.
    size = (size + 7) & ~std::size_t(7);
    // Blocks above one sixteenth of a huge page (128 KiB) are allocated on their own.
    heap = size > kSlabSize / 16;
    if (heap)
        return ::operator new(size);
    if (size > slabLeft_) {
        // A few cells (a new sheet's headers) take a small slab; each next
        // slab is twice the last, up to the huge page.
        const std::size_t doublings = std::min<std::size_t>(slabs_.size(), 7);
        std::size_t slabSize = std::min(kSlabSize, kFirstSlabSize << doublings);
        while (slabSize < size)
            slabSize *= 2;
        // Only a full huge-page slab is aligned to its size, which lets the kernel back it with
        // one huge page.
        void* slab = slabSize == kSlabSize ? std::aligned_alloc(kSlabSize, kSlabSize) : std::malloc(slabSize);
        if (!slab)
            throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        if (slabSize == kSlabSize)
            madvise(slab, kSlabSize, MADV_HUGEPAGE);
#endif
        slabs_.push_back(slab);
        slabNext_ = static_cast<unsigned char*>(slab);
        slabLeft_ = slabSize;
    }
    void* room = slabNext_;
    slabNext_ += size;
    slabLeft_ -= size;
    return room;
}

void GridCellStore::releaseSlabs()
{
    for (void* slab : slabs_)
        std::free(slab);
    slabs_.clear();
    slabNext_ = nullptr;
    slabLeft_ = 0;
}

// ---- the editable form ------------------------------------------------------------

std::u16string_view GridCellStore::Cells::cell(int col) const
{
    // A column outside the cells reads as empty.
    if (col < 0 || col >= count())
        return {};
    const std::uint32_t begin = col == 0 ? 0 : ends[std::size_t(col) - 1];
    return std::u16string_view(text).substr(begin, ends[std::size_t(col)] - begin);
}

// Shrinking cuts the text at the new last end. Growing appends empty cells whose end is the text's
// current length.
void GridCellStore::Cells::resize(int count)
{
    count = std::max(0, count);
    if (count < this->count())
        text.resize(count == 0 ? 0 : ends[std::size_t(count) - 1]);
    ends.resize(std::size_t(count), std::uint32_t(text.size()));
}

// An empty value past the last cell stores nothing. Otherwise the cells widen up to col, the span
// is replaced, and this end and every later one shift by the change in length. Example: ends
// {3,5,9}, setting col 1 (2 characters) to 4 characters gives {3,7,11}.
void GridCellStore::Cells::set(int col, std::u16string_view value)
{
    if (col >= count()) {
        if (value.empty())
            return;
        resize(col + 1);
    }
    const std::uint32_t begin = col == 0 ? 0 : ends[std::size_t(col) - 1];
    const std::uint32_t end = ends[std::size_t(col)];
    text.replace(begin, end - begin, value);
    const std::int64_t delta = std::int64_t(value.size()) - std::int64_t(end - begin);
    for (std::size_t i = std::size_t(col); i < ends.size(); ++i)
        ends[i] = std::uint32_t(std::int64_t(ends[i]) + delta);
}

// Builds a Row from cumulative ends, with `leading` empty cells before them; cellRoom and charRoom
// reserve space for later appends. Returns null when no stored cell has text, so an empty row
// takes no memory.
GridCellStore::RowPtr GridCellStore::pack(
    std::u16string_view text, int leading, const std::uint32_t* ends, int count, int cellRoom, int charRoom)
{
    // Trailing empty cells need no storage.
    while (count > 0 && ends[count - 1] == (count == 1 ? 0 : ends[count - 2]))
        --count;
    if (count == 0)
        return nullptr;
    // The ends are cumulative, so the last one is the total character count; text past it is
    // dropped.
    const std::uint32_t chars = ends[count - 1];
    text = text.substr(0, chars);
    const bool wide = !isLatin1(text);
    const int cells = leading + count;
    const auto cellCap = std::uint32_t(std::max(cells, cellRoom));
    const auto charCap = std::uint32_t(std::max<std::int64_t>(chars, charRoom));
    // Offsets are sized by capacity rather than use, so appends up to charRoom still fit in them.
    const std::uint8_t endBytes = endBytesFor(charCap);
    const std::size_t size = sizeof(Row) + Row::textOffset(cellCap, endBytes) + std::size_t(charCap) * (wide ? 2 : 1);
    bool heap = false;
    void* room = allocate(size, heap);
    // The Row is constructed in the raw block and owned from the next line on, so its deleter runs
    // however pack exits.
    auto* row = new (room) Row{std::uint32_t(cells), chars, cellCap, charCap, wide, endBytes, heap};
    RowPtr owned(row);
    for (int i = 0; i < leading; ++i)
        row->setEnd(std::uint32_t(i), 0);
    for (int i = 0; i < count; ++i)
        row->setEnd(std::uint32_t(leading + i), ends[i]);
    unsigned char* out = row->text();
    if (wide)
        std::memcpy(out, text.data(), text.size() * 2);
    else
        narrow(text, out);
    return owned;
}

GridCellStore::RowPtr GridCellStore::pack(const Cells& cells, int cellRoom, int charRoom)
{
    return pack(cells.text, 0, cells.ends.data(), cells.count(), cellRoom, charRoom);
}

// Widens the row back to UTF-16 text and 32-bit ends; a null row gives no cells.
GridCellStore::Cells GridCellStore::unpack(const Row* row)
{
    Cells cells;
    if (!row)
        return cells;
    cells.ends.resize(row->cells);
    for (std::uint32_t i = 0; i < row->cells; ++i)
        cells.ends[i] = row->end(i);
    cells.text.resize(row->chars);
    for (std::uint32_t i = 0; i < row->chars; ++i)
        cells.text[i] = row->charAt(i);
    return cells;
}

// ---- reading ----------------------------------------------------------------------------

CellView GridCellStore::cellView(int col, int row) const
{
    // Missing rows, null rows and columns past the stored cells all read as an empty view.
    if (row < 0 || row >= int(rows_.size()) || col < 0)
        return {};
    const Row* r = rows_[std::size_t(row)].get();
    if (!r || std::uint32_t(col) >= r->cells)
        return {};
    const std::uint32_t begin = r->begin(std::uint32_t(col));
    const std::uint32_t length = r->end(std::uint32_t(col)) - begin;
    // The view holds no copy: it points into the packed block, which a later write to the row may
    // replace.
    if (r->wide)
        return CellView::utf16(reinterpret_cast<const char16_t*>(r->text()) + begin, length);
    return CellView::latin1(reinterpret_cast<const char*>(r->text()) + begin, length);
}

int GridCellStore::cellsInRow(int row) const
{
    if (row < 0 || row >= int(rows_.size()) || !rows_[std::size_t(row)])
        return 0;
    return int(rows_[std::size_t(row)]->cells);
}

// ---- writing ----------------------------------------------------------------------------

void GridCellStore::setRowCount(int count) { rows_.resize(std::size_t(std::max(0, count))); }

// Repacks, without spare room, only the rows that store more cells than colCount.
void GridCellStore::truncateColumns(int colCount)
{
    for (RowPtr& row : rows_) {
        if (!row || int(row->cells) <= colCount)
            continue;
        Cells cells = unpack(row.get());
        cells.resize(colCount);
        row = pack(cells, 0, 0);
    }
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
    RowPtr& r = rows_[std::size_t(row)];
    const std::u16string_view value(text.utf16(), std::size_t(text.size()));
    // A cell at the row's end goes into the room left for it.
    if (r && std::uint32_t(col) >= r->cells && !value.empty() && std::uint32_t(col) < r->cellRoom
        && std::uint64_t(r->chars) + value.size() <= r->charRoom && (r->wide || isLatin1(value))) {
        // This append path runs only when col lies within cellRoom, the characters fit within
        // charRoom, and a narrow row receives only Latin-1 text. Skipped columns become empty
        // cells by ending at the current length.
        for (std::uint32_t i = r->cells; i < std::uint32_t(col); ++i)
            r->setEnd(i, r->chars);
        unsigned char* out = r->text();
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (r->wide)
                std::memcpy(out + (std::size_t(r->chars) + i) * 2, &value[i], 2);
            else
                out[r->chars + i] = static_cast<unsigned char>(value[i]);
        }
        r->chars += std::uint32_t(value.size());
        r->cells = std::uint32_t(col) + 1;
        // Raising the count and writing col's end last makes the new cell readable only once its
        // characters are in place.
        r->setEnd(std::uint32_t(col), r->chars);
        return;
    }
    // Every other write unpacks the row, sets the cell and repacks it.
    Cells cells = unpack(r.get());
    const bool appending = col >= cells.count();
    cells.set(col, value);
    // Rows filled cell by cell get room to grow.
    const int cellRoom = appending ? cells.count() + cells.count() / 2 + 4 : 0;
    // Example: an append leaving 8 cells and 40 characters gets room for 8+4+4 = 16 cells and
    // 40+20+16 = 76 characters, so the next appends take the fast path.
    const int charRoom = appending ? int(cells.text.size() + cells.text.size() / 2 + 16) : 0;
    r = pack(cells, cellRoom, charRoom);
}

// Concatenates the texts with their cumulative ends and hands them to the span overload.
void GridCellStore::setCells(int row, int firstCol, const std::vector<QString>& texts)
{
    if (row < 0 || firstCol < 0 || texts.empty())
        return;
    std::u16string chars;
    std::vector<std::uint32_t> ends;
    ends.reserve(texts.size());
    for (const QString& t : texts) {
        chars.append(reinterpret_cast<const char16_t*>(t.utf16()), std::size_t(t.size()));
        ends.push_back(std::uint32_t(chars.size()));
    }
    setCells(row, firstCol, chars, ends);
}

void GridCellStore::setCells(int row, int firstCol, std::u16string_view chars, const std::vector<std::uint32_t>& ends)
{
    if (row < 0 || firstCol < 0 || ends.empty())
        return;
    if (row >= int(rows_.size()))
        rows_.resize(std::size_t(row) + 1);
    RowPtr& r = rows_[std::size_t(row)];
    // A null row is packed directly, with empty cells before firstCol.
    if (!r) {
        // An empty row: empty cells up to the first column, then the cells.
        r = pack(chars, firstCol, ends.data(), int(ends.size()), 0, 0);
        return;
    }
    Cells cells = unpack(r.get());
    for (std::size_t i = 0; i < ends.size(); ++i) {
        const std::uint32_t begin = i == 0 ? 0 : ends[i - 1];
        const int col = firstCol + int(i);
        // Empty values past the row's last cell are skipped so that they do not widen the row;
        // existing cells are overwritten whether the new value is empty or not.
        if (col < cells.count() || begin != ends[i])
            cells.set(col, chars.substr(begin, ends[i] - begin));
    }
    r = pack(cells, 0, 0);
}

// Rows are reset before their slabs are freed, since each row's deleter reads its header.
void GridCellStore::clearAll()
{
    for (RowPtr& row : rows_)
        row.reset();
    releaseSlabs();
}

// Inserts null (empty) rows at `at`, first padding with null rows when `at` is past the end.
void GridCellStore::insertRows(int at, int count)
{
    if (count <= 0 || at < 0)
        return;
    if (at > int(rows_.size()))
        rows_.resize(std::size_t(at));
    std::vector<RowPtr> empty(static_cast<std::size_t>(count));
    rows_.insert(rows_.begin() + at, std::make_move_iterator(empty.begin()), std::make_move_iterator(empty.end()));
}

void GridCellStore::removeRows(int at, int count)
{
    if (count <= 0 || at < 0 || at >= int(rows_.size()))
        return;
    // The range is clipped to the rows that exist.
    const int end = std::min(int(rows_.size()), at + count);
    rows_.erase(rows_.begin() + at, rows_.begin() + end);
}

// Pads with null rows so that both from and to exist, then takes the row out and reinserts it at
// to. Example: rows A B C D with moveRow(0, 2) become B C A D.
void GridCellStore::moveRow(int from, int to)
{
    const int size = int(rows_.size());
    if (from < 0 || to < 0 || from == to)
        return;
    if (std::max(from, to) >= size)
        rows_.resize(std::size_t(std::max(from, to)) + 1);
    RowPtr moving = std::move(rows_[std::size_t(from)]);
    rows_.erase(rows_.begin() + from);
    rows_.insert(rows_.begin() + to, std::move(moving));
}

// A row storing fewer cells than both from and to holds only empties from there on, so moving
// changes nothing and the row is skipped.
void GridCellStore::moveColumn(int from, int to)
{
    if (from == to)
        return;
    for (RowPtr& row : rows_) {
        if (!row || (from >= int(row->cells) && to >= int(row->cells)))
            continue;
        const Cells cells = unpack(row.get());
        std::vector<std::u16string> texts;
        // Pads the list so that both from and to index real entries; pack then drops any trailing
        // empty cells this creates.
        for (int c = 0; c < std::max({cells.count(), from + 1, to + 1}); ++c)
            texts.emplace_back(cells.cell(c));
        std::u16string moving = std::move(texts[std::size_t(from)]);
        texts.erase(texts.begin() + from);
        texts.insert(texts.begin() + to, std::move(moving));
        Cells moved;
        for (const std::u16string& t : texts) {
            moved.text += t;
            moved.ends.push_back(std::uint32_t(moved.text.size()));
        }
        row = pack(moved, 0, 0);
    }
}

} // namespace platform
