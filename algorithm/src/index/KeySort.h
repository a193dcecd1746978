#pragma once

// In-place sorts of 64-bit keys and of points, for tables of millions of
// them that have no room for a second buffer beside them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The bits of the next digit for a range of n entries, about one bucket
// for every eight entries and at most 11 bits, taken from the shift's
// bits left; the shift comes down by them.
inline unsigned takeDigitBits(std::size_t n, unsigned& shift)
{
    unsigned digitBits = 11;
    while (digitBits > 1 && (std::size_t(8) << digitBits) > n)
        --digitBits;
    digitBits = std::min(digitBits, shift);
    shift -= digitBits;
    return digitBits;
}

// Deals the n entries of a range into buckets by digitOf(entry), in place:
// each entry is moved straight to the next free place of its bucket, and
// the one found there moved on in turn. get(i) and set(i, value) read and
// write place i of the range. Returns the end of every bucket (Bound: the
// width of the counts).
template <class Bound, class Get, class Set, class DigitOf>
std::vector<Bound> dealByDigit(std::size_t n, std::size_t buckets, Get get, Set set, DigitOf digitOf)
{
    std::vector<Bound> next(buckets + 1, 0);
    for (std::size_t i = 0; i < n; ++i)
        ++next[digitOf(get(i)) + 1];
    for (std::size_t b = 0; b < buckets; ++b)
        next[b + 1] += next[b];
    std::vector<Bound> end(next.begin() + 1, next.end());
    for (std::size_t b = 0; b < buckets; ++b) {
        while (next[b] < end[b]) {
            auto moving = get(next[b]);
            std::size_t home = digitOf(moving);
            while (home != b) {
                const std::size_t at = next[home]++;
                auto there = get(at);
                set(at, moving);
                moving = there;
                home = digitOf(moving);
            }
            set(next[b]++, moving);
        }
    }
    return end;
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
    const unsigned digitBits = takeDigitBits(n, shift);
    const std::size_t buckets = std::size_t(1) << digitBits;
    const std::uint64_t mask = buckets - 1;
    const std::vector<std::uint32_t> end = dealByDigit<std::uint32_t>(
        n, buckets, [&words, first](std::size_t i) -> std::uint64_t { return words.get(first + i); },
        [&words, first](std::size_t i, std::uint64_t value) { words.set(first + i, value); },
        [shift, mask](std::uint64_t word) { return static_cast<std::size_t>((word >> shift) & mask); });
    std::size_t begin = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        if (end[b] - begin > 1)
            sortWordsFrom(words, first + begin, end[b] - begin, shift, copy);
        begin = end[b];
    }
}

// The order word of a coordinate: for finite values, -0.0 apart, the words
// compare as the values do (the sign bit set on positive values, every bit
// flipped on negative ones).
inline std::uint64_t coordinateOrder(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t(1) << 63);
}

// Deals the points of a range by x, in passes as sortWordsFrom deals
// words: the digit is the next bits of x's order word below those every
// point of the range shares (so the exponent and upper digits that the
// points of a small area have in common take no pass), and a bucket of one
// x, or of fewer than 256 points, goes to std::sort by x, then y.
template <class P>
void sortPointsFrom(P* points, std::size_t n)
{
    const auto before = [](const P& a, const P& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
    if (n < 256) {
        std::sort(points, points + n, before);
        return;
    }
    std::uint64_t low = ~std::uint64_t(0);
    std::uint64_t high = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t order = coordinateOrder(points[i].x);
        low = std::min(low, order);
        high = std::max(high, order);
    }
    if (low == high) {
        std::sort(points, points + n, before);
        return;
    }
    unsigned shift = 64 - static_cast<unsigned>(__builtin_clzll(low ^ high));
    const unsigned digitBits = takeDigitBits(n, shift);
    const std::size_t buckets = std::size_t(1) << digitBits;
    const std::uint64_t mask = buckets - 1;
    const auto digitOf = [&](const P& p) {
        return static_cast<std::size_t>((coordinateOrder(p.x) >> shift) & mask);
    };
    const std::vector<std::size_t> end = dealByDigit<std::size_t>(
        n, buckets, [points](std::size_t i) -> P { return points[i]; },
        [points](std::size_t i, const P& value) { points[i] = value; }, digitOf);
    std::size_t begin = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        if (end[b] - begin > 1)
            sortPointsFrom(points + begin, end[b] - begin);
        begin = end[b];
    }
}

} // namespace detail

// Sorts n points (of any type with double members x and y) in place by x,
// then y. Their coordinates must be finite and none -0.0: then points that
// compare equal are equal bit for bit, and the points end in the one order
// every sort by that comparison gives.
template <class P>
void sortPointsInPlace(P* points, std::size_t n)
{
    detail::sortPointsFrom(points, n);
}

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
