#include <TaskRunner/ProcessHeap.h>

#include <gtest/gtest.h>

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

// Runs check in a child process (the allocator settings stay there) and
// reports its exit status: 0 passed, else the failed step.
int inChild(int (*check)())
{
    const pid_t child = fork();
    if (child == 0)
        _exit(check());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

// The blocks a mission allocates after the call, a long run of small ones
// (once the heap's earlier free blocks are used up) and those past the
// allocator's usual 128 KB mapping threshold alike, come from the grown heap
// whose mapping is marked for huge pages ("hg"), and freeing them does not
// hand the reserve back.
TEST(ProcessHeap, LaterBlocksComeFromTheHugePageHeap)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator has no heap of this kind";
#endif
    if (!hugePagesOnRequest())
        GTEST_SKIP() << "no transparent huge pages on request here";
    const int status = inChild([]() -> int {
        const std::size_t reserve = std::size_t(64) << 20;
        const std::size_t advised = ProcessHeap::adviseHugePages(reserve);
        if (advised + (std::size_t(4) << 20) < reserve)
            return 1;
        std::vector<void*> smallBlocks(1 << 16);
        for (void*& block : smallBlocks)
            block = std::malloc(64);
        const bool lastSmallHuge = flagsOfMappingHolding(smallBlocks.back()).find(" hg") != std::string::npos;
        for (void* block : smallBlocks)
            std::free(block);
        if (!lastSmallHuge)
            return 2;
        for (std::size_t size : {std::size_t(300) << 10, std::size_t(8) << 20}) {
            void* block = std::malloc(size);
            std::memset(block, 1, size);
            const bool huge = flagsOfMappingHolding(block).find(" hg") != std::string::npos;
            std::free(block);
            if (!huge)
                return size < (1 << 20) ? 3 : 4;
        }
        // Past a free of the large block the heap still has its reserve.
        void* again = std::malloc(std::size_t(16) << 20);
        const bool huge = flagsOfMappingHolding(again).find(" hg") != std::string::npos;
        std::free(again);
        return huge ? 0 : 5;
    });
    EXPECT_EQ(status, 0) << "1: too little advised, 2: the last of 65,536 small blocks, 3: a 300 KB block, 4: an 8 MB block, 5: a block "
                            "after the frees lies outside the advised heap";
}
