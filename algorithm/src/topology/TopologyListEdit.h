#ifndef VEL_ALGORITHM_SRC_TOPOLOGYLISTEDIT_H
#define VEL_ALGORITHM_SRC_TOPOLOGYLISTEDIT_H

// Edits of the topology's entity lists shared by its building, update and
// removal steps.

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <utility>

namespace Vel {
namespace Algorithm {
namespace TopologyListEdit {

// Copies a standard range into an exported list.
template <class T, class Range>
void assignFrom(AlgorithmVectorT<T*>& list, const Range& range)
{
    list.clear();
    for (T* item : range)
        list.push_back(item);
}

// Rewrites the list without the members of the set, keeping the order.
template <class T, class Set>
void eraseMembers(AlgorithmVectorT<T*>& list, const Set& remove)
{
    if (remove.empty())
        return;
    AlgorithmVectorT<T*> kept;
    kept.reserve(list.size());
    for (T* item : list)
        if (remove.find(item) == remove.end())
            kept.push_back(item);
    if (kept.size() != list.size())
        list = std::move(kept);
}

} // namespace TopologyListEdit
} // namespace Algorithm
} // namespace Vel

#endif
