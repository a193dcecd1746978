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

// Up to this many members are compared directly rather than hashed for
// every entry of the list (one removal's arcs, say).
constexpr std::size_t kFewMembers = 8;

// Closes the list up in place without the count members listed at first,
// keeping the order; isMember(entry) tells the same of any entry, and is
// asked only when the members are more than a few (the list at first is
// then not read).
template <class T, class Member, class IsMember>
void eraseMembers(AlgorithmVectorT<T*>& list, const Member* first, std::size_t count, IsMember isMember)
{
    if (count == 0)
        return;
    if (count <= kFewMembers) {
        eraseIf(list, [first, count](T* item) { return std::find(first, first + count, item) != first + count; });
        return;
    }
    eraseIf(list, isMember);
}

// Closes the list up in place without the members of the set, keeping the
// order.
template <class T, class Set>
void eraseMembers(AlgorithmVectorT<T*>& list, const Set& remove)
{
    const T* few[kFewMembers];
    std::size_t count = 0;
    if (remove.size() <= kFewMembers)
        for (const T* item : remove)
            few[count++] = item;
    eraseMembers(list, few, remove.size(), [&remove](T* item) { return remove.find(item) != remove.end(); });
}

} // namespace TopologyListEdit
} // namespace Algorithm
} // namespace Vel

#endif
