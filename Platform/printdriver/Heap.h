// Private heaps as the printer driver gives one to its plug-ins for the
// blocks of a sheet (OEMUIPSPARAM::hOEMHeap): blocks are allocated by the
// plug-in and all freed with the heap by the driver. Header-only, since the
// driver host and the plug-in modules each call it with the heap handle the
// host made.
//
// A heap can be told to refuse allocations after a number of them, so that a
// caller's handling of a full heap can be tested.
#pragma once

#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/base/WinTypes.h"

constexpr DWORD HEAP_NO_SERIALIZE = 0x00000001;
constexpr DWORD HEAP_GENERATE_EXCEPTIONS = 0x00000004;
constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;

namespace heap_detail {

constexpr uint32_t kHeapMagic = 0x50414548;  // "HEAP"

struct Block {
    std::unique_ptr<std::max_align_t[]> memory;
    SIZE_T size;
};

struct PrivateHeap {
    uint32_t magic = kHeapMagic;
    std::mutex lock;
    SIZE_T maximum = 0;  // 0: grows as needed
    SIZE_T used = 0;
    size_t allocationsLeft = std::numeric_limits<size_t>::max();
    std::vector<Block> blocks;
};

inline PrivateHeap* FromHandle(HANDLE heap) {
    auto* h = static_cast<PrivateHeap*>(heap);
    return h && h->magic == kHeapMagic ? h : nullptr;
}

}  // namespace heap_detail

// A growable heap, or one of at most `maximumSize` bytes.
inline HANDLE WINAPI HeapCreate(DWORD, SIZE_T, SIZE_T maximumSize) {
    try {
        auto heap = std::make_unique<heap_detail::PrivateHeap>();
        heap->maximum = maximumSize;
        return heap.release();  // owned by the handle until HeapDestroy
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

// Frees the heap and every block of it.
inline BOOL WINAPI HeapDestroy(HANDLE heap) {
    auto* h = heap_detail::FromHandle(heap);
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    h->magic = 0;
    std::unique_ptr<heap_detail::PrivateHeap> owned(h);
    return TRUE;
}

// Null when the heap is full (or told to refuse), with ERROR_NOT_ENOUGH_MEMORY.
// Blocks always come zeroed, HEAP_ZERO_MEMORY or not.
inline LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD, SIZE_T bytes) {
    auto* h = heap_detail::FromHandle(heap);
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::lock_guard guard(h->lock);
    const SIZE_T units = (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    if (h->allocationsLeft == 0 || (h->maximum && h->used + bytes > h->maximum)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    try {
        heap_detail::Block block{std::make_unique<std::max_align_t[]>(units ? units : 1), bytes};
        void* memory = block.memory.get();
        std::memset(memory, 0, (units ? units : 1) * sizeof(std::max_align_t));
        h->blocks.push_back(std::move(block));
        h->used += bytes;
        --h->allocationsLeft;
        return memory;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

inline BOOL WINAPI HeapFree(HANDLE heap, DWORD, LPVOID memory) {
    auto* h = heap_detail::FromHandle(heap);
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!memory) return TRUE;
    std::lock_guard guard(h->lock);
    for (auto it = h->blocks.begin(); it != h->blocks.end(); ++it) {
        if (it->memory.get() == memory) {
            h->used -= it->size;
            h->blocks.erase(it);
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// For tests: the heap grants `count` more allocations and refuses the rest.
inline void RefuseHeapAllocationsAfter(HANDLE heap, size_t count) {
    if (auto* h = heap_detail::FromHandle(heap)) {
        std::lock_guard guard(h->lock);
        h->allocationsLeft = count;
    }
}
