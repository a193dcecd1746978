#pragma once

// The storage of the tables that a large topology build reads at random
// (the node and point tables of its intersection run, its per-key lists,
// the pair and end counts of its split). Past a few megabytes such a table
// outgrows what the address translation cache covers in 4 KB pages, and
// nearly every probe then pays for a walk of the page tables on top of its
// cache miss. A block of kMappedBytes or more is mapped on its own, its
// start aligned to a huge page and the whole of it marked for huge pages
// (transparent huge pages in their usual "madvise" mode are handed out
// only where asked for), so that one translation covers 2 MB of slots. The
// mapping ends at the block's last page: only the whole 2 MB spans in it
// become huge pages, and a span counts in memory once it is first written,
// so a block reserved ahead and filled from its start holds at most one
// huge page more than it has written. Unmapped when freed, the block goes
// back to the system at once. Smaller blocks come from the ordinary heap:
// the tables of a small build stay in the caches anyway, and a huge page
// written in part would raise its peak.

#include <Algorithm/index/HugePages.h>

#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace Vel {
namespace Algorithm {

namespace LargeTableBlocks {

// Blocks of this many bytes (two huge pages) and more are mapped.
constexpr std::size_t kMappedBytes = std::size_t(4) << 20;

namespace detail {

constexpr std::size_t kHugePage = HugePages::kSpan;

#if defined(__linux__)
inline std::size_t pageBytes()
{
    static const std::size_t page = [] {
        const long size = sysconf(_SC_PAGESIZE);
        return size > 0 ? static_cast<std::size_t>(size) : std::size_t(4096);
    }();
    return page;
}

// The bytes rounded up to whole pages: what a block of them maps.
inline std::size_t mappedLength(std::size_t bytes)
{
    const std::size_t page = pageBytes();
    return (bytes + page - 1) / page * page;
}
#endif

} // namespace detail

// A block of the bytes, rounded up to whole pages, mapped on its own with
// its start aligned to a huge page and marked for huge pages; null when the
// system gives none (and off Linux).
inline void* mapAligned(std::size_t bytes) noexcept
{
#if defined(__linux__)
    const std::size_t length = detail::mappedLength(bytes);
    if (length < bytes || length + detail::kHugePage < length)
        return nullptr;
    // Mapped a huge page longer, then cut to the block from the first huge
    // page boundary in it.
    const std::size_t span = length + detail::kHugePage;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    char* const start = static_cast<char*>(mapped);
    const std::size_t misalign = reinterpret_cast<std::uintptr_t>(start) % detail::kHugePage;
    char* const block = misalign == 0 ? start : start + (detail::kHugePage - misalign);
    if (block != start)
        munmap(start, static_cast<std::size_t>(block - start));
    char* const end = block + length;
    if (end != start + span)
        munmap(end, static_cast<std::size_t>(start + span - end));
#if defined(MADV_HUGEPAGE)
    // Only advice: without huge pages the block works the same.
    madvise(block, length, MADV_HUGEPAGE);
#endif
    return block;
#else
    (void)bytes;
    return nullptr;
#endif
}

// A mapped block of at least the bytes (kMappedBytes or more); throws
// std::bad_alloc when the system gives none.
inline void* map(std::size_t bytes)
{
#if defined(__linux__)
    void* block = mapAligned(bytes);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
#else
    return ::operator new(bytes);
#endif
}

// Marks the whole huge-page spans inside a block of the ordinary heap for
// huge pages, when the block is kMappedBytes or more. A large build takes
// much of its room from the heap's top in blocks of a few megabytes that it
// then writes from end to end; a span so marked that nothing has touched
// yet comes in with one fault instead of 512 (see HugePages).
inline void adviseHugePages(void* block, std::size_t bytes) noexcept
{
    if (bytes >= kMappedBytes)
        HugePages::adviseWholeSpans(block, bytes);
}

// adviseHugePages over the room a list holds, filled or not: for a list
// just reserved on the heap that is then written from end to end.
template <class List>
inline void adviseRoomHugePages(List& list) noexcept
{
    adviseHugePages(list.data(), list.capacity() * sizeof(*list.data()));
}

// Whether a block of the bytes that map gives comes from the system
// untouched, reading as zero: on Linux, where it is mapped on its own.
constexpr bool mapsZeroed()
{
#if defined(__linux__)
    return true;
#else
    return false;
#endif
}

// Hands the whole pages between the addresses from and to back to the
// system (on Linux; elsewhere nothing is handed back). The bytes there read
// as zero afterwards and must not be needed again; the pages the two ends
// share with other room stay as they are. Returns where the next call of a
// run may start: the end of the last page handed back, or from when none
// was.
inline std::uintptr_t dropWholePages(std::uintptr_t from, std::uintptr_t to) noexcept
{
#if defined(__linux__)
    const std::uintptr_t page = detail::pageBytes();
    const std::uintptr_t begin = (from + page - 1) / page * page;
    const std::uintptr_t end = to / page * page;
    if (end <= begin)
        return from;
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
    return end;
#else
    (void)to;
    return from;
#endif
}

// Unmaps a block map gave for the same number of bytes.
inline void unmap(void* block, std::size_t bytes) noexcept
{
    if (block == nullptr)
        return;
#if defined(__linux__)
    munmap(block, detail::mappedLength(bytes));
#else
    ::operator delete(block);
#endif
}

} // namespace LargeTableBlocks

template <class T>
class LargeTableAllocator {
public:
    typedef T value_type;

    LargeTableAllocator() noexcept = default;
    template <class U>
    LargeTableAllocator(const LargeTableAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= LargeTableBlocks::kMappedBytes)
            return static_cast<T*>(LargeTableBlocks::map(bytes));
        return static_cast<T*>(::operator new(bytes));
    }

    void deallocate(T* block, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= LargeTableBlocks::kMappedBytes)
            LargeTableBlocks::unmap(block, bytes);
        else
            ::operator delete(block);
    }

    template <class U>
    bool operator==(const LargeTableAllocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const LargeTableAllocator<U>&) const noexcept
    {
        return false;
    }
};

} // namespace Algorithm
} // namespace Vel
