#pragma once

// A stable sort for the short lists of the topology's hot paths (the spokes
// of a node, the split points on one segment): up to a few dozen entries
// are sorted by insertion in place, which orders them as std::stable_sort
// does (a stable order is unique) without the temporary buffer that
// std::stable_sort allocates on every call; longer lists go to it.

#include <algorithm>
#include <cstddef>
#include <iterator>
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

// Sorts the entries (none null) by serial and keeps the first of each
// serial: the entries an ordered set by serial (TopoSerialSet) of them
// would hold, in its order, without a tree node for each.
template <class Vector>
void sortUniqueBySerial(Vector& list)
{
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
