#pragma once

// Stable sorting of items by an unsigned key in passes over its digits of 11
// bits, least significant first: items of equal key keep the order they
// came in, so a list in position order comes out in the order of a sort by
// key and position, in linear time. For long lists; short ones sort faster
// with std::sort.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

// Sorts the n items at from by the digits of key(item) at the given shifts
// (in that order), using to (room for n items) as the other buffer; returns
// the buffer that holds the result, from or to. A pass whose digit every
// item shares would move nothing and is skipped.
template <class T, class Key>
T* radixPasses(T* from, T* to, std::size_t n, std::initializer_list<unsigned> shifts, Key key)
{
    constexpr std::size_t kBuckets = std::size_t(1) << 11;
    if (n == 0)
        return from;
    // On the heap: 16 KB of counts would weigh on the caller's stack frame.
    std::vector<std::size_t> counts(kBuckets);
    for (const unsigned shift : shifts) {
        std::fill(counts.begin(), counts.end(), std::size_t(0));
        for (std::size_t i = 0; i < n; ++i)
            ++counts[(key(from[i]) >> shift) & (kBuckets - 1)];
        if (counts[(key(from[0]) >> shift) & (kBuckets - 1)] == n)
            continue;
        std::size_t start = 0;
        for (std::size_t& count : counts) {
            const std::size_t here = count;
            count = start;
            start += here;
        }
        for (std::size_t i = 0; i < n; ++i)
            to[counts[(key(from[i]) >> shift) & (kBuckets - 1)]++] = from[i];
        std::swap(from, to);
    }
    return from;
}

} // namespace Algorithm
} // namespace Vel
