#pragma once

// Memory for the cell table of a sheet: blocks handed out from large chunks
// and freed all at once, so that a sheet of a million cells costs a few
// dozen allocations instead of one per row or per formula. Chunks grow from
// a few hundred bytes (a sheet of one cell stays small) to several
// megabytes; the large ones ask the system for huge pages, which turns the
// first touch of a big sheet's memory from thousands of page faults into a
// handful.
//
// The block handed out last can grow and shrink in place, so that a row
// filled cell by cell leaves nothing behind; Compact moves the blocks still
// in use together and gives the chunks left over back to the system.

#include <cstddef>
#include <vector>

namespace xls {

class TCellArena {
public:
    TCellArena() = default;
    ~TCellArena();
    TCellArena(const TCellArena&) = delete;
    TCellArena& operator=(const TCellArena&) = delete;

    // Bytes aligned to 8, valid until Clear or Compact. Raises std::bad_alloc.
    void* Allocate(size_t Bytes);
    template <typename T> T* AllocateArray(size_t Count) { return static_cast<T*>(Allocate(Count * sizeof(T))); }
    // Changes the size of the block handed out last (Block of OldBytes) to
    // NewBytes where it is; false, and nothing changed, for any other block
    // or when its chunk has no room for the growth.
    bool Resize(void* Block, size_t OldBytes, size_t NewBytes);

    // A block in use: its memory and size, and a number the owner knows it by.
    struct TLiveBlock {
        void* Memory;
        size_t Bytes;
        int Owner;
    };
    // Moves the blocks (every block still in use, in any order) one after
    // the other to the start of the arena's memory, keeping their order in
    // it, and frees the chunks that are left empty. Memory of each block is
    // set to where it now is; the blocks end up in the order they lie.
    void Compact(std::vector<TLiveBlock>& Blocks);

    // Bytes taken from the system, and handed out of them.
    size_t Reserved() const { return FReserved; }
    size_t Used() const { return FUsed; }
    // The most bytes taken from the system at once since the arena was made
    // or cleared.
    size_t Peak() const { return FPeak; }
    void Clear();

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
    size_t FPeak = 0;
};

} // namespace xls
