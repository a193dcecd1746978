#pragma once

#include <cstddef>

namespace Vel {
namespace TaskRunner {

// A mission run from the command line touches tens of megabytes of heap in
// a fraction of a second (mission 16 on a town: ≈48 MB in ≈140 ms). Faulted
// in 4 KB at a time, that heap costs the kernel a page fault and a cleared
// page per 4 KB, and as much again to take the pages back at exit; in 2 MB
// pages it costs a few hundred faults. The kernel hands out such pages to a
// process only where it asked for them (transparent huge pages in their
// usual "madvise" mode), which the allocator never does by itself.
namespace ProcessHeap {

// Grows the allocator's main heap by reserve bytes of address space at
// once (nothing is touched: the pages come as they are first written) and
// asks for huge pages over the whole 2 MB blocks of the grown heap. From
// then on the allocator keeps reserve bytes free at the top of its heap
// instead of handing them back, and takes blocks of up to 32 MB from the
// heap (the most its own adaptive threshold would grow to) rather than
// mapping each on its own. Meant for a process about to run its missions:
// the settings hold for the rest of the process. Returns the number of bytes
// advised; 0 when the system has no transparent huge pages or they are
// switched off (nothing changed), or when the heap could not be grown in
// place (the allocator's settings may have been changed all the same).
std::size_t adviseHugePages(std::size_t reserve);

} // namespace ProcessHeap
} // namespace TaskRunner
} // namespace Vel
