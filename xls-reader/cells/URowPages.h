#pragma once

// A table indexed by row (0..65535) that holds only the pages of rows in
// use: a sheet with one cell at its last row costs one page, not a slot for
// every row above it. Count is 1 + the highest row asked for by At.

#include <memory>
#include <vector>

namespace xls {

template <typename T> class TRowPages {
public:
    static constexpr int PageBits = 7;
    static constexpr int PageSize = 1 << PageBits;

    int Count() const { return FCount; }

    // The row's entry, or null when its page was never made.
    T* Find(int Row)
    {
        if (Row < 0 || Row >= FCount)
            return nullptr;
        Page* page = FPages[size_t(Row >> PageBits)].get();
        return page ? &page->Items[Row & (PageSize - 1)] : nullptr;
    }
    const T* Find(int Row) const { return const_cast<TRowPages*>(this)->Find(Row); }

    // The row's entry, its page made when new.
    T& At(int Row)
    {
        const size_t index = size_t(Row >> PageBits);
        if (index >= FPages.size())
            FPages.resize(index + 1);
        std::unique_ptr<Page>& page = FPages[index];
        if (!page)
            page = std::make_unique<Page>();
        if (Row >= FCount)
            FCount = Row + 1;
        return page->Items[Row & (PageSize - 1)];
    }

    // Calls Visit(row, entry) for every entry of every page made, in row order.
    template <typename F> void ForEach(F Visit)
    {
        for (size_t p = 0; p < FPages.size(); ++p)
            if (Page* page = FPages[p].get())
                for (int i = 0; i < PageSize; ++i)
                    if (int(p) * PageSize + i < FCount)
                        Visit(int(p) * PageSize + i, page->Items[i]);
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

private:
    struct Page {
        T Items[PageSize];
    };
    std::vector<std::unique_ptr<Page>> FPages;
    int FCount = 0;
};

} // namespace xls
