#pragma once

// Stable sorting of items by an unsigned key in passes over its digits of 11
// bits, least significant first: items of equal key keep the order they
// came in, so a list in position order comes out in the order of a sort by
// key and position, in linear time. For long lists; short ones sort faster
// with std::sort.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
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

// One pass: the n items at from written to to in the order of their digit
// at shift, each as put(item), start the first place of each digit's items.
// Unrolled eight times: the loop's own count and test were a large part of
// a pass's work.
template <class T, class Key, class Put>
void movePass(const T* from, T* to, std::size_t n, unsigned shift, std::size_t* start, Key& key, Put& put)
{
    constexpr std::size_t kBuckets = std::size_t(1) << 11;
#pragma GCC unroll 8
    for (std::size_t i = 0; i < n; ++i)
        to[start[(key(from[i]) >> shift) & (kBuckets - 1)]++] = put(from[i]);
}

// The put of radixPasses without one: each item as it is.
struct KeepItems {
    template <class T>
    const T& operator()(const T& item) const
    {
        return item;
    }
};

} // namespace detail

// Sorts the n items at from by the digits of key(item) at the given shifts
// (in that order), using to (room for n items) as the other buffer; returns
// the buffer that holds the result, from or to. A pass whose digit every
// item shares would move nothing and is skipped. The passes only reorder
// the items, so the digits of every pass are counted in one read of them.
// The last pass that moves the items writes each as put(item) (the result
// holds put(item) for every item in any case): a caller that keeps
// something else than the sorted items saves a pass of its own over them.
template <class T, class Key, class Put = detail::KeepItems>
T* radixPasses(T* from, T* to, std::size_t n, std::initializer_list<unsigned> shifts, Key key, Put put = Put())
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
    // The passes that move the items: those whose digit not every item
    // shares (any item's digit is that of them all otherwise, so whichever
    // item is first when it is asked, before the pass's counts become its
    // starts).
    const unsigned* const shift = shifts.begin();
    const auto moves = [&](std::size_t p) {
        return counts[p * kBuckets + ((key(from[0]) >> shift[p]) & (kBuckets - 1))] != n;
    };
    std::size_t last = passes;
    for (std::size_t p = 0; p < passes; ++p)
        if (moves(p))
            last = p;
    if (last == passes) {
        if constexpr (!std::is_same_v<Put, detail::KeepItems>)
            for (std::size_t i = 0; i < n; ++i)
                from[i] = put(from[i]);
        return from;
    }
    detail::KeepItems keep;
    for (std::size_t p = 0; p <= last; ++p) {
        if (!moves(p))
            continue;
        std::size_t* const pass = counts.data() + p * kBuckets;
        std::size_t start = 0;
        for (std::size_t b = 0; b < kBuckets; ++b) {
            const std::size_t here = pass[b];
            pass[b] = start;
            start += here;
        }
        if (p == last)
            detail::movePass(from, to, n, shift[p], pass, key, put);
        else
            detail::movePass(from, to, n, shift[p], pass, key, keep);
        std::swap(from, to);
    }
    return from;
}

// radixPasses over the digits of 11 bits, least significant first, that a
// key no greater than most has: one, two or three passes for a key of up to
// 11, 22 or 33 bits, all six otherwise. Keys taken relative to the least of
// a list that lies close together (serials made together, addresses of
// one pool) need only the digits their span has, and a pass not made is a
// count per item saved as well as a move.
template <class T, class Key, class Put = detail::KeepItems>
T* radixPassesUpTo(T* from, T* to, std::size_t n, std::uint64_t most, Key key, Put put = Put())
{
    if (most < (std::uint64_t(1) << 11))
        return radixPasses(from, to, n, {0u}, key, put);
    if (most < (std::uint64_t(1) << 22))
        return radixPasses(from, to, n, {0u, 11u}, key, put);
    if (most < (std::uint64_t(1) << 33))
        return radixPasses(from, to, n, {0u, 11u, 22u}, key, put);
    return radixPasses(from, to, n, {0u, 11u, 22u, 33u, 44u, 55u}, key, put);
}

} // namespace Algorithm
} // namespace Vel
