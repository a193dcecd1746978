#pragma once

// The peak resident memory of this process since the last reset, for the
// memory figures the benchmarks report beside their times (Linux: the
// VmHWM line of /proc/self/status, reset through /proc/self/clear_refs).
// The reset first hands the heap's free pages back to the system: pages
// freed by an earlier iteration but still resident would otherwise be
// reused unseen, and a run's growth would read as none.

#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace BenchPeakMemory {

inline void reset()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

inline double peakMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0.0;
}

} // namespace BenchPeakMemory
