#include "cells/UCellArena.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>
#include <sys/mman.h>

namespace xls {

namespace {

constexpr size_t FirstChunk = 4 * 1024;
constexpr size_t LargestChunk = 8 * 1024 * 1024;
constexpr size_t HugePage = 2 * 1024 * 1024;

} // namespace

TCellArena::~TCellArena() { Clear(); }

void TCellArena::Clear()
{
    for (const Chunk& chunk : FChunks)
        std::free(chunk.Memory);
    FChunks.clear();
    FNext = nullptr;
    FLeft = 0;
    FReserved = 0;
    FUsed = 0;
}

void TCellArena::Swap(TCellArena& Other) noexcept
{
    std::swap(FChunks, Other.FChunks);
    std::swap(FNext, Other.FNext);
    std::swap(FLeft, Other.FLeft);
    std::swap(FReserved, Other.FReserved);
    std::swap(FUsed, Other.FUsed);
}

void* TCellArena::Allocate(size_t Bytes)
{
    Bytes = (Bytes + 7) & ~size_t(7);
    if (Bytes > FLeft) {
        // Each chunk doubles what was taken so far, so the waste at the end
        // of chunks stays a small part of the whole.
        const size_t grown = std::clamp(FReserved, FirstChunk, LargestChunk);
        const size_t size = std::max(grown, (Bytes + FirstChunk - 1) / FirstChunk * FirstChunk);
        FChunks.reserve(FChunks.size() + 1);
        void* memory = nullptr;
        if (size >= HugePage && size % HugePage == 0) {
            memory = std::aligned_alloc(HugePage, size);
            if (memory)
                madvise(memory, size, MADV_HUGEPAGE); // a hint: without it the chunk still works
        } else {
            memory = std::malloc(size);
        }
        if (!memory)
            throw std::bad_alloc();
        FChunks.push_back(Chunk{memory, size});
        FNext = static_cast<char*>(memory);
        FLeft = size;
        FReserved += size;
    }
    void* result = FNext;
    FNext += Bytes;
    FLeft -= Bytes;
    FUsed += Bytes;
    return result;
}

} // namespace xls
