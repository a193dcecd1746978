#pragma once

// An in-place sort of 64-bit keys, for tables of millions of them that
// have no room for a second buffer beside them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace detail {

// Words of a plain array of keys, as the sorts below read and write them.
struct KeyArray {
    std::uint64_t* keys;
    std::uint64_t get(std::size_t i) const { return keys[i]; }
    void set(std::size_t i, std::uint64_t value) { keys[i] = value; }
};

// A range for std::sort: sorted in a copy, or where it stands
// when the words are a plain array.
template <class Words>
void sortSmallRange(Words& words, std::size_t first, std::size_t n, std::vector<std::uint64_t>& copy)
{
    copy.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        copy[i] = words.get(first + i);
    std::sort(copy.begin(), copy.end());
    for (std::size_t i = 0; i < n; ++i)
        words.set(first + i, copy[i]);
}

inline void sortSmallRange(KeyArray& words, std::size_t first, std::size_t n, std::vector<std::uint64_t>&)
{
    std::sort(words.keys + first, words.keys + first + n);
}

// Sorts n words of a table in place, read and written through get(i) and
// set(i, value), each holding its value in its lowest `shift` bits: a pass
// deals the words of a range into up to 2,048 buckets by their next 11 bits
// (fewer for a smaller range), then each bucket is dealt by the bits below,
// until a bucket is small enough for std::sort. One pass over millions of
// keys into as many buckets as there are groups of sixteen sent every move
// to a line out of the cache; 2,048 frontiers and the lines they write stay
// in it. A range of a few hundred words, as the first pass leaves them from
// a few hundred thousand, takes about one bucket for every eight words:
// 2,048 would walk all of their bounds for a word or none in each. The
// bucket bounds take 32 bits each, so the callers hand more words than 32
// bits can count to std::sort at once.
template <class Words>
void sortWordsFrom(Words& words, std::size_t first, std::size_t n, unsigned shift, std::vector<std::uint64_t>& copy)
{
    if (n < 256 || shift == 0) {
        sortSmallRange(words, first, n, copy);
        return;
    }
    unsigned digitBits = 11;
    while (digitBits > 1 && (std::size_t(8) << digitBits) > n)
        --digitBits;
    digitBits = std::min(digitBits, shift);
    shift -= digitBits;
    const std::size_t buckets = std::size_t(1) << digitBits;
    const std::uint64_t mask = buckets - 1;
    std::vector<std::uint32_t> next(buckets + 1, 0);
    for (std::size_t i = 0; i < n; ++i)
        ++next[static_cast<std::size_t>((words.get(first + i) >> shift) & mask) + 1];
    for (std::size_t b = 0; b < buckets; ++b)
        next[b + 1] += next[b];
    const std::vector<std::uint32_t> end(next.begin() + 1, next.end());
    for (std::size_t b = 0; b < buckets; ++b) {
        while (next[b] < end[b]) {
            std::uint64_t moving = words.get(first + next[b]);
            std::size_t home = static_cast<std::size_t>((moving >> shift) & mask);
            while (home != b) {
                const std::size_t at = first + next[home]++;
                const std::uint64_t there = words.get(at);
                words.set(at, moving);
                moving = there;
                home = static_cast<std::size_t>((moving >> shift) & mask);
            }
            words.set(first + next[b]++, moving);
        }
    }
    std::size_t begin = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        if (end[b] - begin > 1)
            sortWordsFrom(words, first + begin, end[b] - begin, shift, copy);
        begin = end[b];
    }
}

} // namespace detail

// Sorts the n words of a table of values of up to `bits` bits in place,
// ascending (Words: get(i), set(i, value)).
template <class Words>
void sortWordsInPlace(Words& words, std::size_t n, unsigned bits)
{
    std::vector<std::uint64_t> copy;
    if (n > 0xFFFFFFFFull)
        detail::sortSmallRange(words, 0, n, copy);
    else
        detail::sortWordsFrom(words, 0, n, bits, copy);
}

// Sorts n keys in place, ascending, with no buffer beside them.
inline void sortKeysInPlace(std::uint64_t* first, std::size_t n)
{
    detail::KeyArray words{first};
    std::vector<std::uint64_t> unused;
    if (n > 0xFFFFFFFFull)
        detail::sortSmallRange(words, 0, n, unused);
    else
        detail::sortWordsFrom(words, 0, n, 64, unused);
}

} // namespace Algorithm
} // namespace Vel
