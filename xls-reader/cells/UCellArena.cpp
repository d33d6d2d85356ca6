#include "cells/UCellArena.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <sys/mman.h>

namespace xls {

namespace {

constexpr size_t FirstChunk = 256;
constexpr size_t SmallestChunk = 64;
constexpr size_t LargestChunk = 8 * 1024 * 1024;
constexpr size_t HugePage = 2 * 1024 * 1024;

constexpr size_t aligned(size_t Bytes) { return (Bytes + 7) & ~size_t(7); }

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
    FPeak = 0;
}

void* TCellArena::Allocate(size_t Bytes)
{
    Bytes = aligned(Bytes);
    if (Bytes > FLeft) {
        // Each chunk doubles what was taken so far, so the waste at the end
        // of chunks stays a small part of the whole.
        // The first chunk of an arena is only as big as its first block
        // needs, rounded up a little: a sheet of a few cells stays small.
        const size_t step = FChunks.empty() ? SmallestChunk : FirstChunk;
        const size_t grown = FChunks.empty() ? SmallestChunk : std::clamp(FReserved, FirstChunk, LargestChunk);
        const size_t size = std::max(grown, (Bytes + step - 1) / step * step);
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
        FPeak = std::max(FPeak, FReserved);
    }
    void* result = FNext;
    FNext += Bytes;
    FLeft -= Bytes;
    FUsed += Bytes;
    return result;
}

bool TCellArena::Resize(void* Block, size_t OldBytes, size_t NewBytes)
{
    OldBytes = aligned(OldBytes);
    NewBytes = aligned(NewBytes);
    if (!Block || static_cast<char*>(Block) + OldBytes != FNext)
        return false;
    if (NewBytes > OldBytes && NewBytes - OldBytes > FLeft)
        return false;
    FNext = static_cast<char*>(Block) + NewBytes;
    FLeft = FLeft + OldBytes - NewBytes;
    FUsed = FUsed + NewBytes - OldBytes;
    return true;
}

void TCellArena::Compact(std::vector<TLiveBlock>& Blocks)
{
    // The place of a block: its chunk in the order the chunks were taken,
    // then its address.
    std::vector<std::pair<std::uintptr_t, size_t>> starts;
    starts.reserve(FChunks.size());
    for (size_t i = 0; i < FChunks.size(); ++i)
        starts.emplace_back(reinterpret_cast<std::uintptr_t>(FChunks[i].Memory), i);
    std::sort(starts.begin(), starts.end());
    const auto chunkOf = [&starts](const void* Memory) {
        const auto address = reinterpret_cast<std::uintptr_t>(Memory);
        const auto after = std::upper_bound(
            starts.begin(), starts.end(), address, [](std::uintptr_t a, const auto& start) { return a < start.first; });
        return (after - 1)->second;
    };
    std::vector<std::pair<std::pair<size_t, std::uintptr_t>, size_t>> order;
    order.reserve(Blocks.size());
    for (size_t i = 0; i < Blocks.size(); ++i)
        if (Blocks[i].Bytes > 0)
            order.push_back({{chunkOf(Blocks[i].Memory), reinterpret_cast<std::uintptr_t>(Blocks[i].Memory)}, i});
    std::sort(order.begin(), order.end());

    // Each block moves down to the first place after the one before it.
    // That place never lies after the block itself, so no block is written
    // over before it has moved.
    size_t chunk = 0;
    size_t offset = 0;
    FUsed = 0;
    std::vector<TLiveBlock> placed;
    placed.reserve(Blocks.size());
    for (const auto& entry : order) {
        TLiveBlock block = Blocks[entry.second];
        const size_t bytes = aligned(block.Bytes);
        while (offset + bytes > FChunks[chunk].Size) {
            ++chunk;
            offset = 0;
        }
        char* target = static_cast<char*>(FChunks[chunk].Memory) + offset;
        if (target != block.Memory)
            std::memmove(target, block.Memory, block.Bytes);
        block.Memory = target;
        placed.push_back(block);
        offset += bytes;
        FUsed += bytes;
    }
    for (const TLiveBlock& block : Blocks)
        if (block.Bytes == 0)
            placed.push_back(TLiveBlock{nullptr, 0, block.Owner});
    Blocks = std::move(placed);

    if (FChunks.empty())
        return;
    for (size_t i = chunk + 1; i < FChunks.size(); ++i) {
        FReserved -= FChunks[i].Size;
        std::free(FChunks[i].Memory);
    }
    FChunks.resize(chunk + 1);
    FNext = static_cast<char*>(FChunks[chunk].Memory) + offset;
    FLeft = FChunks[chunk].Size - offset;
}

} // namespace xls
