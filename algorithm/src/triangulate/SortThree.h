#pragma once

// Three side lengths put in ascending order by three compare-and-swaps, as
// the sliver tests of a triangle topology sort them; with a NaN among them
// the tests that follow fail in any order.

#include <utility>

namespace Vel {
namespace Algorithm {

inline void sortThreeLengths(double s[3])
{
    if (s[1] < s[0])
        std::swap(s[0], s[1]);
    if (s[2] < s[1])
        std::swap(s[1], s[2]);
    if (s[1] < s[0])
        std::swap(s[0], s[1]);
}

} // namespace Algorithm
} // namespace Vel
