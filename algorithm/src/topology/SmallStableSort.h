#pragma once

// A stable sort for the short lists of the topology's hot paths (the spokes
// of a node, the split points on one segment): up to a few dozen entries
// are sorted by insertion in place, which orders them as std::stable_sort
// does (a stable order is unique) without the temporary buffer that
// std::stable_sort allocates on every call; longer lists go to it.

#include <Algorithm/index/RadixPasses.h>

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>

namespace Vel {
namespace Algorithm {
namespace TopologySort {

constexpr long kInsertionLimit = 32;

template <class Iterator, class Less>
void stableSort(Iterator first, Iterator last, Less less)
{
    if (last - first > kInsertionLimit) {
        std::stable_sort(first, last, less);
        return;
    }
    for (Iterator it = first; it != last; ++it) {
        if (it == first || !less(*it, *(it - 1)))
            continue;
        // Moves up past every entry it must precede; equal entries keep
        // their order.
        auto value = std::move(*it);
        Iterator hole = it;
        do {
            *hole = std::move(*(hole - 1));
            --hole;
        } while (hole != first && less(value, *(hole - 1)));
        *hole = std::move(value);
    }
}

// From this many entries on, a list is sorted by serial in radix passes
// (linear in the entries) instead of by merging; below it the passes' fixed
// cost (their tables of counts) outweighs the merging.
constexpr std::size_t kRadixLimit = 2048;

// Sorts the entries (none null) by serial, equal serials keeping their
// order: what stableSort by serial gives. The serials are taken less the
// least of them, so a list of entities made close together in time needs
// as few passes of 11 bits as its span of serials has digits.
template <class Vector>
void radixSortBySerial(Vector& list)
{
    typedef typename Vector::value_type Entry;
    struct Keyed {
        std::uint64_t key;
        Entry entry;
    };
    const std::size_t n = list.size();
    // Left uninitialised: every item is written before it is read.
    std::unique_ptr<Keyed[]> keyed(new Keyed[n]);
    std::unique_ptr<Keyed[]> other(new Keyed[n]);
    std::uint64_t least = list.front()->getSerial();
    std::uint64_t most = least;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t serial = list[i]->getSerial();
        least = std::min(least, serial);
        most = std::max(most, serial);
        keyed[i] = Keyed{serial, list[i]};
    }
    for (std::size_t i = 0; i < n; ++i)
        keyed[i].key -= least;
    const std::uint64_t span = most - least;
    const auto key = [](const Keyed& item) { return item.key; };
    const Keyed* sorted = radixPassesUpTo(keyed.get(), other.get(), n, span, key);
    for (std::size_t i = 0; i < n; ++i)
        list[i] = sorted[i].entry;
}

// Sorts the entries (none null) by serial and keeps the first of each
// serial: the entries an ordered set by serial (TopoSerialSet) of them
// would hold, in its order, without a tree node for each.
template <class Vector>
void sortUniqueBySerial(Vector& list)
{
    if (list.size() >= kRadixLimit)
        radixSortBySerial(list);
    else
        stableSort(list.begin(), list.end(),
                   [](const auto* a, const auto* b) { return a->getSerial() < b->getSerial(); });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (kept == 0 || list[kept - 1]->getSerial() != list[i]->getSerial())
            list[kept++] = list[i];
    list.resize(kept);
}

} // namespace TopologySort
} // namespace Algorithm
} // namespace Vel
