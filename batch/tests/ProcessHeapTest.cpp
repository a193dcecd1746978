#include <TaskRunner/ProcessHeap.h>

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Vel::TaskRunner;

namespace {

// Whether the system hands out transparent huge pages on request.
bool hugePagesOnRequest()
{
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string mode;
    return std::getline(file, mode) && mode.find("[never]") == std::string::npos;
}

// The VmFlags line of the mapping of /proc/self/smaps that holds address, or
// "" when none does.
std::string flagsOfMappingHolding(const void* address)
{
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long start = 0, end = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> start >> dash >> end && dash == '-' && line.find(':') > line.find(' ')) {
            inside = start <= at && at < end;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return "";
}

const char kFreshCheck[] = "VEL_PROCESS_HEAP_CHECK";

// Runs check in a fresh process of this program (its heap as a program
// starts with it, the allocator settings kept there): this program again,
// with only the calling test and kFreshCheck set, where the test runs check
// and exits with its status. Returns the status: 0 passed, else the failed
// step.
int inFreshProcess(const char* test, int (*check)())
{
    if (std::getenv(kFreshCheck) != nullptr)
        _exit(check());
    const std::string filter = std::string("--gtest_filter=") + test;
    const pid_t child = fork();
    if (child == 0) {
        setenv(kFreshCheck, "1", 1);
        execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), static_cast<char*>(nullptr));
        _exit(126);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Allocates blocks of size until they take more than the free memory the
// allocator held before and a huge page (the heap's growth is advised from
// the first 2 MB boundary on), so that the last cannot come from the heap
// as it was, and tells whether the last lies in a mapping marked for huge
// pages ("hg"); frees them all.
bool lastBlockPastFreeMemoryIsHuge(std::size_t size, std::size_t freeBefore)
{
    // The list is made first: its own growth would leave free blocks behind.
    const std::size_t past = freeBefore + (std::size_t(2) << 20) + size;
    std::vector<void*> blocks;
    blocks.reserve(past / size + 1);
    std::size_t total = 0;
    while (total <= past) {
        blocks.push_back(std::malloc(size));
        std::memset(blocks.back(), 1, size);
        total += size;
    }
    const bool huge = flagsOfMappingHolding(blocks.back()).find(" hg") != std::string::npos;
    for (void* block : blocks)
        std::free(block);
    return huge;
}

} // namespace

// The blocks a mission allocates after the call, small ones and those past
// the allocator's usual 128 KB mapping threshold alike, come from the grown
// heap whose mapping is marked for huge pages, once the free memory the
// process held before is used; freeing them does not hand the reserve back.
TEST(ProcessHeap, LaterBlocksComeFromTheHugePageHeap)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator has no heap of this kind";
#endif
    if (!hugePagesOnRequest())
        GTEST_SKIP() << "no transparent huge pages on request here";
    const int status = inFreshProcess("ProcessHeap.LaterBlocksComeFromTheHugePageHeap", []() -> int {
        const std::size_t reserve = std::size_t(256) << 20;
        const std::size_t freeBefore = mallinfo2().fordblks;
        const std::size_t advised = ProcessHeap::adviseHugePages(reserve);
        const void* top = sbrk(0);
        if (advised + (std::size_t(4) << 20) < reserve)
            return 1;
        if (!lastBlockPastFreeMemoryIsHuge(64, freeBefore))
            return 2;
        if (!lastBlockPastFreeMemoryIsHuge(std::size_t(300) << 10, freeBefore))
            return 3;
        if (!lastBlockPastFreeMemoryIsHuge(std::size_t(8) << 20, freeBefore))
            return 4;
        return sbrk(0) == top ? 0 : 5;
    });
    EXPECT_EQ(status, 0) << "126: not started again, 1: too little advised, 2: small blocks, 3: 300 KB blocks, "
                            "4: 8 MB blocks, 5: the heap shrank once they were freed";
}
