#pragma once

// Memory for the cell table of a sheet: blocks handed out from large chunks
// and freed all at once, so that a sheet of a million cells costs a few
// dozen allocations instead of one per row or per formula. Chunks grow from
// a few kilobytes (a sheet of one cell stays small) to several megabytes;
// the large ones ask the system for huge pages, which turns the first touch
// of a big sheet's memory from thousands of page faults into a handful.

#include <cstddef>
#include <vector>

namespace xls {

class TCellArena {
public:
    TCellArena() = default;
    ~TCellArena();
    TCellArena(const TCellArena&) = delete;
    TCellArena& operator=(const TCellArena&) = delete;

    // Bytes aligned to 8, valid until Clear. Raises std::bad_alloc.
    void* Allocate(size_t Bytes);
    template <typename T> T* AllocateArray(size_t Count) { return static_cast<T*>(Allocate(Count * sizeof(T))); }

    // Bytes taken from the system, and handed out of them.
    size_t Reserved() const { return FReserved; }
    size_t Used() const { return FUsed; }
    void Clear();
    void Swap(TCellArena& Other) noexcept;

private:
    struct Chunk {
        void* Memory;
        size_t Size;
    };
    std::vector<Chunk> FChunks;
    char* FNext = nullptr;
    size_t FLeft = 0;
    size_t FReserved = 0;
    size_t FUsed = 0;
};

} // namespace xls
