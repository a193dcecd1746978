#include "triangulate/HilbertOrder.h"

#include <boost/random/linear_congruential.hpp>
#include <boost/random/random_number_generator.hpp>

#include <algorithm>
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vel {
namespace Algorithm {

namespace {

// The order of one step: by x (Axis 0) or y, ascending or, Down, descending.
template <int Axis, bool Down>
struct Order {
    static constexpr int kAxis = Axis;
    static constexpr bool kDown = Down;
    static bool before(const HilbertEntry& a, const HilbertEntry& b)
    {
        return Down ? b.xy[Axis] < a.xy[Axis] : a.xy[Axis] < b.xy[Axis];
    }
};

// Swaps the median of a, b and c (by the comparisons and with the ties of
// the standard library's choice) into result. The library compares a and b,
// then b and c or a and c as the first answer asks; here the three answers
// are all taken and the choice read from them without branching, which the
// processor guessed wrong about half the time.
template <class O>
void moveMedianToFirst(HilbertEntry* result, HilbertEntry* a, HilbertEntry* b, HilbertEntry* c)
{
    // a < b: b when b < c, else c when a < c, else a; otherwise a when
    // a < c, else c when b < c, else b. Two bits of the table a choice,
    // at (a < b) * 4 + (b < c) * 2 + (a < c); 0 for a, 1 for b, 2 for c.
    constexpr unsigned kChoice = (1u << 0) | (0u << 2) | (2u << 4) | (0u << 6) | (0u << 8) | (2u << 10) |
                                 (1u << 12) | (1u << 14);
    const unsigned at = (unsigned(O::before(*a, *b)) << 2) | (unsigned(O::before(*b, *c)) << 1) |
                        unsigned(O::before(*a, *c));
    HilbertEntry* const candidates[3] = {a, b, c};
    std::swap(*result, *candidates[(kChoice >> (2 * at)) & 3u]);
}

struct Masks {
    std::uint64_t below;
    std::uint64_t above;
};

// The masks of the n entries from base (at most 64) along the axis: bit j
// of below set when the entry at base + j is not below the value, !(e < v),
// bit j of above when the value is not below it, !(v < e); each made only
// if asked for (Below, Above). The entries are compared two at a time, the
// results of four taken in one step, and each entry is read once for both.
template <int Axis, bool Below, bool Above>
Masks notBelowMasks(const HilbertEntry* base, int n, double value)
{
    std::uint64_t lower = 0;
    std::uint64_t upper = 0;
    int j = 0;
#if defined(__SSE2__)
    const __m128d v = _mm_set1_pd(value);
    const auto pairAt = [base](int at) {
        return _mm_loadh_pd(_mm_load_sd(&base[at].xy[Axis]), &base[at + 1].xy[Axis]);
    };
    // The low halves of the two pairs' all-ones results, side by side: four
    // sign bits in entry order.
    const auto fourBits = [](__m128d a, __m128d b) {
        return static_cast<std::uint64_t>(
            _mm_movemask_ps(_mm_shuffle_ps(_mm_castpd_ps(a), _mm_castpd_ps(b), _MM_SHUFFLE(2, 0, 2, 0))));
    };
    for (; j + 4 <= n; j += 4) {
        const __m128d e0 = pairAt(j);
        const __m128d e1 = pairAt(j + 2);
        if (Below)
            lower |= fourBits(_mm_cmpnlt_pd(e0, v), _mm_cmpnlt_pd(e1, v)) << j;
        if (Above)
            upper |= fourBits(_mm_cmpnlt_pd(v, e0), _mm_cmpnlt_pd(v, e1)) << j;
    }
    if (j + 2 <= n) {
        const __m128d e = pairAt(j);
        if (Below)
            lower |= static_cast<std::uint64_t>(_mm_movemask_pd(_mm_cmpnlt_pd(e, v))) << j;
        if (Above)
            upper |= static_cast<std::uint64_t>(_mm_movemask_pd(_mm_cmpnlt_pd(v, e))) << j;
        j += 2;
    }
#endif
    for (; j < n; ++j) {
        const double e = base[j].xy[Axis];
        lower |= static_cast<std::uint64_t>(!(e < value)) << j;
        upper |= static_cast<std::uint64_t>(!(value < e)) << j;
    }
    return Masks{Below ? lower : 0, Above ? upper : 0};
}

// One of those masks: below (EntryFirst), !(e < v), or above, !(v < e).
template <int Axis, bool EntryFirst>
std::uint64_t notBelowMask(const HilbertEntry* base, int n, double value)
{
    const Masks masks = notBelowMasks<Axis, EntryFirst, !EntryFirst>(base, n, value);
    return EntryFirst ? masks.below : masks.above;
}

// The partition of [first + 1, last) round the pivot at first, as the
// standard library's unguarded partition makes it: a left scan stops on
// the first element not before the pivot, a right scan on the first the
// pivot is not before, the two are exchanged while the left stop is below
// the right one, and the left stop that is not is the cut.
//
// After k exchanges every element strictly between the k-th stops is as it
// was, the k-th left stop holds a right stopper and the k-th right stop a
// left one. So the next left stop is the first original left stopper above
// the last left stop, or the last right stop when there is none below it;
// the next right stop likewise. The stoppers are listed a block at a time,
// each block ahead of the scan it serves: a position listed after it has
// changed lies beyond the other scan's last stop, where the bound above
// decides instead. A block's stoppers are the set bits of a mask, taken
// lowest first by the left scan and highest first by the right one.
template <class O>
HilbertEntry* partition(HilbertEntry* first, HilbertEntry* last)
{
    constexpr int kBlock = 64;
    constexpr int kAxis = O::kAxis;
    const HilbertEntry pivot = *first;
    const double value = pivot.xy[kAxis];
    // Last stops; the pivot stops the first right scan. No bound is needed
    // above the first left scan: the median choice leaves a left stopper
    // in the range, and the bound at last is never reached.
    HilbertEntry* leftStop = first;
    HilbertEntry* rightStop = last;

    // The stoppers of the block at each base not taken yet: a left stopper
    // is not before the pivot, a right one not after it.
    std::uint64_t leftMask = 0;
    HilbertEntry* leftBase = first + 1;
    HilbertEntry* leftScanned = first + 1; // listed below this
    std::uint64_t rightMask = 0;
    HilbertEntry* rightBase = last;
    HilbertEntry* rightScanned = last; // listed from this up

    // A range of one block: both scans list all of it first, before any
    // exchange, so both masks are made in one reading of it.
    if (last - leftBase <= kBlock) {
        const int n = static_cast<int>(last - leftBase);
        const Masks masks = notBelowMasks<kAxis, true, true>(leftBase, n, value);
        leftMask = O::kDown ? masks.above : masks.below;
        rightMask = O::kDown ? masks.below : masks.above;
        leftScanned = last;
        rightBase = leftBase;
        rightScanned = leftBase;
    }

    for (;;) {
        // The exchanges of stoppers listed in both masks. The next stoppers
        // lie beyond the last stops (a left one above every left stop, a
        // right one below every right stop), so while the left one is below
        // the right one, neither bound applies and they are exchanged.
        while (leftMask != 0 && rightMask != 0) {
            HilbertEntry* const left = leftBase + __builtin_ctzll(leftMask);
            const int rightAt = 63 - __builtin_clzll(rightMask);
            HilbertEntry* const right = rightBase + rightAt;
            if (!(left < right))
                break;
            std::swap(*left, *right);
            leftStop = left;
            rightStop = right;
            leftMask &= leftMask - 1;
            rightMask ^= std::uint64_t(1) << rightAt;
        }

        HilbertEntry* left = rightStop;
        for (;;) {
            if (leftMask != 0) {
                left = std::min(leftBase + __builtin_ctzll(leftMask), rightStop);
                break;
            }
            if (leftScanned >= rightStop)
                break;
            leftBase = leftScanned;
            const int n = static_cast<int>(std::min<std::ptrdiff_t>(kBlock, rightStop - leftScanned));
            leftMask = notBelowMask<kAxis, !O::kDown>(leftBase, n, value);
            leftScanned += n;
        }

        HilbertEntry* right = leftStop;
        int rightAt = 0;
        for (;;) {
            if (rightMask != 0) {
                rightAt = 63 - __builtin_clzll(rightMask);
                right = std::max(rightBase + rightAt, leftStop);
                break;
            }
            if (rightScanned <= leftStop + 1)
                break;
            const int n = static_cast<int>(std::min<std::ptrdiff_t>(kBlock, rightScanned - (leftStop + 1)));
            rightBase = rightScanned - n;
            rightMask = notBelowMask<kAxis, O::kDown>(rightBase, n, value);
            rightScanned = rightBase;
        }

        // A stop at a bound ends the partition here, so both stops of an
        // exchange are stoppers of their masks, which they leave.
        if (!(left < right))
            return left;
        std::swap(*left, *right);
        leftStop = left;
        rightStop = right;
        leftMask &= leftMask - 1;
        rightMask &= ~(std::uint64_t(1) << rightAt);
    }
}

// The standard library's insertion sort (stable) of a short range.
template <class O>
void insertionSort(HilbertEntry* first, HilbertEntry* last)
{
    if (first == last)
        return;
    for (HilbertEntry* i = first + 1; i != last; ++i) {
        const HilbertEntry value = *i;
        HilbertEntry* j = i;
        while (j != first && O::before(value, *(j - 1))) {
            *j = *(j - 1);
            --j;
        }
        *j = value;
    }
}

// The standard library's selection by a heap, its fallback when the
// partitions stay unbalanced: a heap of the first middle - first entries,
// into which every later entry before its top is taken in place of the top,
// the top going to that entry's place. pop_heap over one more entry, with
// the taken entry swapped into that extra place and back, makes the same
// moves.
template <class O>
void heapSelect(HilbertEntry* first, HilbertEntry* middle, HilbertEntry* last)
{
    const auto before = [](const HilbertEntry& a, const HilbertEntry& b) { return O::before(a, b); };
    std::make_heap(first, middle, before);
    for (HilbertEntry* i = middle; i < last; ++i) {
        if (!O::before(*i, *first))
            continue;
        std::swap(*i, *middle);
        std::pop_heap(first, middle + 1, before);
        std::swap(*i, *middle);
    }
}

int floorLog2(std::ptrdiff_t n)
{
    int log = 0;
    while (n > 1) {
        n >>= 1;
        ++log;
    }
    return log;
}

// nth_element as the standard library makes it: partitions round the
// median of three until at most three entries are left, or a heap
// selection once the partitions have run twice the depth of a balanced
// split.
template <class O>
void nthElement(HilbertEntry* first, HilbertEntry* nth, HilbertEntry* last)
{
    if (first == last || nth == last)
        return;
    int depth = 2 * floorLog2(last - first);
    while (last - first > 3) {
        if (depth == 0) {
            heapSelect<O>(first, nth + 1, last);
            std::swap(*first, *nth);
            return;
        }
        --depth;
        moveMedianToFirst<O>(first, first + 1, first + (last - first) / 2, last - 1);
        HilbertEntry* cut = partition<O>(first, last);
        if (cut <= nth)
            first = cut;
        else
            last = cut;
    }
    insertionSort<O>(first, last);
}

// Splits at the middle: the lower half before it.
template <class O>
HilbertEntry* split(HilbertEntry* begin, HilbertEntry* end)
{
    if (begin >= end)
        return begin;
    HilbertEntry* middle = begin + (end - begin) / 2;
    nthElement<O>(begin, middle, end);
    return middle;
}

constexpr std::ptrdiff_t kHilbertLimit = 4;
constexpr std::ptrdiff_t kMultiscaleLimit = 16;
constexpr double kMultiscaleRatio = 0.25;

// One Hilbert cell: split along X, each half along the other axis, and the
// four quarters ordered in turn with their axes and senses.
template <int X, bool DownX, bool DownY>
void hilbertSort(HilbertEntry* begin, HilbertEntry* end)
{
    constexpr int Y = (X + 1) % 2;
    if (end - begin <= kHilbertLimit)
        return;
    HilbertEntry* m0 = begin;
    HilbertEntry* m4 = end;
    HilbertEntry* m2 = split<Order<X, DownX> >(m0, m4);
    HilbertEntry* m1 = split<Order<Y, DownY> >(m0, m2);
    HilbertEntry* m3 = split<Order<Y, !DownY> >(m2, m4);
    hilbertSort<Y, DownY, DownX>(m0, m1);
    hilbertSort<X, DownX, DownY>(m1, m2);
    hilbertSort<X, DownX, DownY>(m2, m3);
    hilbertSort<Y, !DownY, !DownX>(m3, m4);
}

} // namespace

// Flattened: the generator's steps for a draw are made in line, as in the
// engine's own shuffle, not called once for every entry.
__attribute__((flatten)) void shuffledEntries(const double* xy, std::size_t count, HilbertEntry* out)
{
    if (count == 0)
        return;
    boost::rand48 random;
    boost::random_number_generator<boost::rand48, std::ptrdiff_t> draw(random);
    // The draws depend on nothing but the generator and the step, so they
    // are made a few steps ahead, in the same order, and the entry at each
    // drawn place (anywhere in the list) is fetched before its step.
    constexpr std::size_t kAhead = 32;
    std::ptrdiff_t drawn[kAhead];
    std::size_t next = 1; // the next step to draw for
    for (; next < count && next <= kAhead; ++next)
        drawn[next % kAhead] = draw(static_cast<std::ptrdiff_t>(next) + 1);
    out[0] = HilbertEntry{{xy[0], xy[1]}, 0};
    for (std::size_t i = 1; i < count; ++i) {
        const std::size_t j = static_cast<std::size_t>(drawn[i % kAhead]);
        if (next < count) {
            const std::ptrdiff_t ahead = draw(static_cast<std::ptrdiff_t>(next) + 1);
            drawn[next % kAhead] = ahead;
            __builtin_prefetch(out + ahead, 1);
            ++next;
        }
        if (j != i)
            out[i] = out[j];
        out[j] = HilbertEntry{{xy[2 * i], xy[2 * i + 1]}, i};
    }
}

void placeNthByX(HilbertEntry* first, HilbertEntry* nth, HilbertEntry* last)
{
    nthElement<Order<0, false> >(first, nth, last);
}

void hilbertOrder(HilbertEntry* begin, HilbertEntry* end)
{
    HilbertEntry* middle = begin;
    if (end - begin >= kMultiscaleLimit) {
        middle = begin + static_cast<std::ptrdiff_t>(static_cast<double>(end - begin) * kMultiscaleRatio);
        hilbertOrder(begin, middle);
    }
    hilbertSort<0, false, false>(middle, end);
}

} // namespace Algorithm
} // namespace Vel
