#pragma once

// The stacking moves shared by a layer's objects and a list's layers
// (index 0 on top).

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace GraphicsKit {
namespace StackingMoves {

// The entry at from goes before position to of the unchanged list (the
// count appends): it ends at to when that is not above from, one before it
// otherwise. False when from is not below the count.
template <class T>
bool moveOne(std::vector<T*>& list, std::uint64_t from, std::uint64_t to)
{
    if (from >= list.size())
        return false;
    to = std::min<std::uint64_t>(to, list.size());
    T* entry = list[from];
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), entry);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(to <= from ? from + 1 : from));
    return true;
}

// The sorted positions of the given entries in the list; entries the list
// does not hold are left out.
template <class T>
std::vector<std::size_t> positionsOf(const std::vector<T*>& list, const std::vector<T*>& entries)
{
    std::unordered_set<const T*> wanted(entries.begin(), entries.end());
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (wanted.count(list[i]))
            positions.push_back(i);
    return positions;
}

// Erases the entries at the sorted positions, highest first, and gives them
// back in their former order.
template <class T>
std::vector<T*> takeBlock(std::vector<T*>& list, const std::vector<std::size_t>& positions)
{
    std::vector<T*> block;
    block.reserve(positions.size());
    for (std::size_t p : positions)
        block.push_back(list[p]);
    for (std::size_t k = positions.size(); k-- > 0;)
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(positions[k]));
    return block;
}

// The entries as one block at position to of the list before the move: 0
// the top, the count or beyond the end, else to less the moved entries
// that stood above it. False for no entries.
template <class T>
bool moveBlock(std::vector<T*>& list, const std::vector<T*>& entries, std::uint64_t to)
{
    if (entries.empty())
        return false;
    const std::size_t countBefore = list.size();
    const std::vector<std::size_t> positions = positionsOf(list, entries);
    const std::vector<T*> block = takeBlock(list, positions);
    std::size_t at = 0;
    if (to >= countBefore)
        at = list.size();
    else if (to > 0)
        at = static_cast<std::size_t>(to)
             - static_cast<std::size_t>(
                 std::count_if(positions.begin(), positions.end(), [to](std::size_t p) { return p < to; }));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), block.begin(), block.end());
    return true;
}

} // namespace StackingMoves
} // namespace GraphicsKit
} // namespace Vel
