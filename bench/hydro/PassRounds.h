#pragma once

// The rounds of the river and road pass benchmarks of one program, set by
// "--rounds=N" in its main (default 3).

namespace BenchPassRounds {

inline int& rounds()
{
    static int count = 3;
    return count;
}

} // namespace BenchPassRounds
