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

namespace detail {

// The digits of passes shifts counted in one read of the n items, into
// passes tables of counts laid end to end. With the number of passes fixed
// the passes of an item are written out one after another instead of run
// as a loop over the list of shifts (read from memory at each item).
template <std::size_t passes, class T, class Key>
void countDigits(const T* from, std::size_t n, const unsigned* shifts, std::size_t* counts, Key& key)
{
    constexpr std::size_t kBuckets = std::size_t(1) << 11;
    unsigned shift[passes];
    for (std::size_t p = 0; p < passes; ++p)
        shift[p] = shifts[p];
    for (std::size_t i = 0; i < n; ++i) {
        const auto k = key(from[i]);
#pragma GCC unroll 8
        for (std::size_t p = 0; p < passes; ++p)
            ++counts[p * kBuckets + ((k >> shift[p]) & (kBuckets - 1))];
    }
}

} // namespace detail

// Sorts the n items at from by the digits of key(item) at the given shifts
// (in that order), using to (room for n items) as the other buffer; returns
// the buffer that holds the result, from or to. A pass whose digit every
// item shares would move nothing and is skipped. The passes only reorder
// the items, so the digits of every pass are counted in one read of them.
template <class T, class Key>
T* radixPasses(T* from, T* to, std::size_t n, std::initializer_list<unsigned> shifts, Key key)
{
    constexpr std::size_t kBuckets = std::size_t(1) << 11;
    if (n == 0)
        return from;
    const std::size_t passes = shifts.size();
    // On the heap: 16 KB of counts a pass would weigh on the caller's stack
    // frame.
    std::vector<std::size_t> counts(passes * kBuckets);
    switch (passes) {
    case 1:
        detail::countDigits<1>(from, n, shifts.begin(), counts.data(), key);
        break;
    case 2:
        detail::countDigits<2>(from, n, shifts.begin(), counts.data(), key);
        break;
    case 3:
        detail::countDigits<3>(from, n, shifts.begin(), counts.data(), key);
        break;
    case 6:
        detail::countDigits<6>(from, n, shifts.begin(), counts.data(), key);
        break;
    default:
        for (std::size_t i = 0; i < n; ++i) {
            const auto k = key(from[i]);
            std::size_t* at = counts.data();
            for (const unsigned shift : shifts) {
                ++at[(k >> shift) & (kBuckets - 1)];
                at += kBuckets;
            }
        }
    }
    std::size_t* at = counts.data();
    for (const unsigned shift : shifts) {
        std::size_t* const pass = at;
        at += kBuckets;
        if (pass[(key(from[0]) >> shift) & (kBuckets - 1)] == n)
            continue;
        std::size_t start = 0;
        for (std::size_t b = 0; b < kBuckets; ++b) {
            const std::size_t here = pass[b];
            pass[b] = start;
            start += here;
        }
        // Unrolled eight times: the loop's own count and test were a large
        // part of a pass's work.
#pragma GCC unroll 8
        for (std::size_t i = 0; i < n; ++i)
            to[pass[(key(from[i]) >> shift) & (kBuckets - 1)]++] = from[i];
        std::swap(from, to);
    }
    return from;
}

} // namespace Algorithm
} // namespace Vel
