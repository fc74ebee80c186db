#include "core/heap_warmup.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it, which is harmless
#endif

namespace orvex {

void warm_up_heap(std::size_t bytes) {
    constexpr std::uintptr_t PAGE = 4096;
    // The heap then grows in steps of `bytes`, and keeps what is freed at its end (up to four
    // times that) instead of handing it back and faulting it in again. At start-up the free space
    // at its end is smaller than this block, so the block makes it grow now (a block this small
    // never gets a mapping of its own); otherwise only that free space is mapped in.
    if (mallopt(M_TOP_PAD, static_cast<int>(bytes)) != 1) return;
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(4 * bytes));
    void* block = std::malloc(64 * 1024);
    if (!block) return;
    const auto from = reinterpret_cast<std::uintptr_t>(block) & ~(PAGE - 1);
    const auto to = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // Only the span from the block to the end of the heap, and only where the block came from
    // the heap the program break ends.
    if (to > from && to - from <= 2 * bytes)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    std::free(block);
}

}  // namespace orvex
