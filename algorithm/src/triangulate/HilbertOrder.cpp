#include "triangulate/HilbertOrder.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace Vel {
namespace Algorithm {

namespace {

// The order of one step: by x (Axis 0) or y, ascending or, Down, descending.
template <int Axis, bool Down>
struct Order {
    static bool before(const HilbertEntry& a, const HilbertEntry& b)
    {
        return Down ? b.xy[Axis] < a.xy[Axis] : a.xy[Axis] < b.xy[Axis];
    }
};

// Swaps the median of a, b and c (by the comparisons and with the ties of
// the standard library's choice) into result.
template <class O>
void moveMedianToFirst(HilbertEntry* result, HilbertEntry* a, HilbertEntry* b, HilbertEntry* c)
{
    if (O::before(*a, *b)) {
        if (O::before(*b, *c))
            std::swap(*result, *b);
        else if (O::before(*a, *c))
            std::swap(*result, *c);
        else
            std::swap(*result, *a);
    } else if (O::before(*a, *c)) {
        std::swap(*result, *a);
    } else if (O::before(*b, *c)) {
        std::swap(*result, *c);
    } else {
        std::swap(*result, *b);
    }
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
// decides instead.
template <class O>
HilbertEntry* partition(HilbertEntry* first, HilbertEntry* last)
{
    constexpr int kBlock = 64;
    const HilbertEntry pivot = *first;
    // Last stops; the pivot stops the first right scan. No bound is needed
    // above the first left scan: the median choice leaves a left stopper
    // in the range, and the bound at last is never reached.
    HilbertEntry* leftStop = first;
    HilbertEntry* rightStop = last;

    std::uint8_t leftList[kBlock];
    int leftCount = 0;
    int leftNext = 0;
    HilbertEntry* leftBase = first + 1;
    HilbertEntry* leftScanned = first + 1; // listed below this
    std::uint8_t rightList[kBlock];
    int rightCount = 0;
    int rightNext = 0;
    HilbertEntry* rightBase = last;
    HilbertEntry* rightScanned = last; // listed from this up

    for (;;) {
        HilbertEntry* left = rightStop;
        for (;;) {
            if (leftNext < leftCount) {
                left = std::min(leftBase + leftList[leftNext], rightStop);
                break;
            }
            if (leftScanned >= rightStop)
                break;
            leftBase = leftScanned;
            const int n = static_cast<int>(std::min<std::ptrdiff_t>(kBlock, rightStop - leftScanned));
            leftCount = 0;
            leftNext = 0;
            for (int j = 0; j < n; ++j) {
                leftList[leftCount] = static_cast<std::uint8_t>(j);
                leftCount += !O::before(leftBase[j], pivot);
            }
            leftScanned += n;
        }

        HilbertEntry* right = leftStop;
        for (;;) {
            if (rightNext < rightCount) {
                right = std::max(rightBase + rightList[rightNext], leftStop);
                break;
            }
            if (rightScanned <= leftStop + 1)
                break;
            const int n = static_cast<int>(std::min<std::ptrdiff_t>(kBlock, rightScanned - (leftStop + 1)));
            rightBase = rightScanned - n;
            rightCount = 0;
            rightNext = 0;
            for (int j = n - 1; j >= 0; --j) {
                rightList[rightCount] = static_cast<std::uint8_t>(j);
                rightCount += !O::before(pivot, rightBase[j]);
            }
            rightScanned = rightBase;
        }

        if (!(left < right))
            return left;
        std::swap(*left, *right);
        leftStop = left;
        rightStop = right;
        ++leftNext;
        ++rightNext;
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
