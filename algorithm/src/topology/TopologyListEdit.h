#ifndef VEL_ALGORITHM_SRC_TOPOLOGYLISTEDIT_H
#define VEL_ALGORITHM_SRC_TOPOLOGYLISTEDIT_H

// Edits of the topology's entity lists shared by its building, update and
// removal steps.

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <algorithm>
#include <cstddef>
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

// Closes the list up in place without the entries for which isMember
// holds, keeping the order.
template <class T, class IsMember>
void eraseIf(AlgorithmVectorT<T*>& list, IsMember isMember)
{
    const auto end = std::remove_if(list.begin(), list.end(), isMember);
    if (end != list.end())
        list.erase(end, list.end());
}

// Closes the list up in place without the members of the set, keeping the
// order. A handful of members (one removal's arcs, say) are compared
// directly rather than hashed for every entry of the list.
template <class T, class Set>
void eraseMembers(AlgorithmVectorT<T*>& list, const Set& remove)
{
    if (remove.empty())
        return;
    const auto closeUp = [&list](auto isMember) { eraseIf(list, isMember); };
    const std::size_t kFew = 8;
    if (remove.size() <= kFew) {
        const T* few[kFew];
        std::size_t count = 0;
        for (const T* item : remove)
            few[count++] = item;
        closeUp([&few, count](T* item) { return std::find(few, few + count, item) != few + count; });
        return;
    }
    closeUp([&remove](T* item) { return remove.find(item) != remove.end(); });
}

} // namespace TopologyListEdit
} // namespace Algorithm
} // namespace Vel

#endif
