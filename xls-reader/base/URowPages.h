#pragma once

// A table indexed by row (0..65535) that holds only the pages of rows in
// use: a sheet with one cell at its last row costs one page, not a slot for
// every row above it. A page of 128 rows starts with room for the rows up to
// the one asked for (rounded up to a power of two) and doubles as later rows
// of it are asked for, so a sheet of a few rows costs a few entries.
// Count is 1 + the highest row asked for by At.
//
// At may move the entries of a page when it grows: a reference it returned
// holds only until the next call of At.

#include <QtGlobal>
#include <bit>
#include <memory>
#include <utility>
#include <vector>

namespace xls {

template <typename T> class TRowPages {
public:
    static constexpr int PageBits = 7;
    static constexpr int PageSize = 1 << PageBits;

    int Count() const { return FCount; }

    // The row's entry, or null when it was never given room.
    T* Find(int Row)
    {
        if (Row < 0 || Row >= FCount)
            return nullptr;
        const size_t index = size_t(Row >> PageBits);
        const unsigned offset = unsigned(Row & (PageSize - 1));
        const TPage& page = FPages[index];
        return offset < page.Size ? &page.Entries[offset] : nullptr;
    }
    const T* Find(int Row) const { return const_cast<TRowPages*>(this)->Find(Row); }

    // The row's entry, made when new.
    T& At(int Row)
    {
        const size_t index = size_t(Row >> PageBits);
        const unsigned offset = unsigned(Row & (PageSize - 1));
        if (index >= FPages.size())
            FPages.resize(index + 1);
        if (offset >= FPages[index].Size)
            GrowPage(FPages[index], offset + 1);
        if (Row >= FCount)
            FCount = Row + 1;
        return FPages[index].Entries[offset];
    }

    // Calls Visit(row, entry) for every entry made, in row order.
    template <typename F> void ForEach(F Visit)
    {
        for (size_t p = 0; p < FPages.size(); ++p)
            for (unsigned i = 0; i < FPages[p].Size; ++i)
                if (int(p) * PageSize + int(i) < FCount)
                    Visit(int(p) * PageSize + int(i), FPages[p].Entries[i]);
    }
    template <typename F> void ForEach(F Visit) const
    {
        const_cast<TRowPages*>(this)->ForEach([&Visit](int Row, const T& Entry) { Visit(Row, Entry); });
    }

    void Clear()
    {
        FPages.clear();
        FCount = 0;
    }
    void ShrinkToFit() { FPages.shrink_to_fit(); }
    // Bytes of the table itself (not of what its entries point to).
    size_t MemoryBytes() const
    {
        size_t bytes = FPages.capacity() * sizeof(TPage);
        for (const TPage& page : FPages)
            bytes += page.Size * sizeof(T);
        return bytes;
    }

private:
    struct TPage {
        std::unique_ptr<T[]> Entries;
        unsigned Size = 0; // entries: 0 (none) or a power of two up to PageSize
    };

    static void GrowPage(TPage& Page, unsigned Needed)
    {
        const unsigned size = std::bit_ceil(Needed);
        auto entries = std::make_unique<T[]>(size);
        for (unsigned i = 0; i < Page.Size; ++i)
            entries[i] = std::move(Page.Entries[i]);
        Page.Entries = std::move(entries);
        Page.Size = size;
    }

    // One vector for the pages and their sizes: a sheet of one row makes
    // one allocation for the table and one for its page.
    std::vector<TPage> FPages;
    int FCount = 0;
};

} // namespace xls
