#pragma once

// Advice for transparent huge pages over a block of memory that is about to
// be written from end to end. This system's machines run them in their
// usual "madvise" mode: they are handed out only where asked for. A span of
// 2 MB marked so, untouched yet, comes in with one fault instead of 512 (a
// fault of a 4 KB page costs about as much as clearing the page, so a batch
// that fills tens of megabytes of fresh lists spends milliseconds on them).

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Vel {
namespace Algorithm {
namespace HugePages {

// The size and alignment of a huge page.
constexpr std::size_t kSpan = std::size_t(2) << 20;

// Marks the whole huge-page spans inside the block. Nothing outside the
// block is marked: the spans its ends share with other room are left as
// they are. Only advice: the contents and the block's owner stay the same,
// and a span already touched keeps its pages. A span is counted in memory
// once any byte of it is written, so the block should be written where it
// is marked (a list reserved ahead and then filled: at most one span more
// than it fills).
inline void adviseWholeSpans(const void* block, std::size_t bytes) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (block == nullptr || bytes < kSpan)
        return;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + kSpan - 1) / kSpan * kSpan;
    const std::uintptr_t last = (start + bytes) / kSpan * kSpan;
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

// adviseWholeSpans over the room a list holds, filled or not: for a list
// just reserved that is then written from end to end.
template <class List>
inline void adviseRoom(const List& list) noexcept
{
    adviseWholeSpans(list.data(), list.capacity() * sizeof(*list.data()));
}

} // namespace HugePages
} // namespace Algorithm
} // namespace Vel
