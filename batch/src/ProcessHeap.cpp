#include <TaskRunner/ProcessHeap.h>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Vel {
namespace TaskRunner {
namespace ProcessHeap {

namespace {

// The size of a transparent huge page, or 0 when the system hands out none
// (no support, or switched off).
std::size_t hugePageSize()
{
    char mode[128] = {};
    if (std::FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r")) {
        const bool read = std::fgets(mode, sizeof(mode), file) != nullptr;
        std::fclose(file);
        if (!read || std::strstr(mode, "[never]") != nullptr)
            return 0;
    } else {
        return 0;
    }
    unsigned long size = 0;
    if (std::FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size", "r")) {
        if (std::fscanf(file, "%lu", &size) != 1)
            size = 0;
        std::fclose(file);
    }
    // A power of two above the base page, else no usable size.
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0 || size <= static_cast<unsigned long>(page) || (size & (size - 1)) != 0)
        return 0;
    return size;
}

// The largest block glibc's adaptive mapping threshold grows to on a
// 64-bit system; fixing the top pad fixes the threshold, so it is set there.
constexpr int kMapThreshold = 32 << 20;

} // namespace

std::size_t adviseHugePages(std::size_t reserve)
{
    const std::size_t huge = hugePageSize();
    if (huge == 0 || reserve < huge || reserve > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return 0;
    // A request a page larger than all the free memory the allocator holds
    // fits no free block, the one at the top of the heap included, and
    // makes the allocator grow the heap, by the request and the top pad.
    const struct mallinfo2 info = mallinfo2();
    const std::size_t request = info.fordblks + static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    if (request >= static_cast<std::size_t>(kMapThreshold))
        return 0;
    if (mallopt(M_MMAP_THRESHOLD, kMapThreshold) == 0)
        return 0;
    if (mallopt(M_TOP_PAD, static_cast<int>(reserve)) == 0)
        return 0;
    const std::uintptr_t before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* block = std::malloc(request);
    // Freed, the block joins the top again, and the allocator hands back
    // what lies past the top pad: the heap then ends where it stays.
    std::free(block);
    const std::uintptr_t after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // The heap grew by the reserve less the free top it had before.
    if (block == nullptr || after <= before || after - before + info.keepcost + huge < reserve)
        return 0;
    const std::uintptr_t start = (before + huge - 1) & ~(static_cast<std::uintptr_t>(huge) - 1);
    const std::uintptr_t end = after & ~(static_cast<std::uintptr_t>(huge) - 1);
    if (end <= start || madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE) != 0)
        return 0;
    return end - start;
}

} // namespace ProcessHeap
} // namespace TaskRunner
} // namespace Vel
