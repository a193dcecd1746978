#pragma once

// Removal of the elements at given positions from a list in one pass.

#include <cstddef>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

// Removes the elements at the positions (ascending, each once); the others
// close up in their order. Erasing one position after another would move
// all the elements behind it every time.
template <class List>
void erasePositions(List& list, const std::vector<std::size_t>& positions)
{
    if (positions.empty())
        return;
    std::size_t next = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (next < positions.size() && positions[next] == i) {
            ++next;
            continue;
        }
        if (kept != i)
            list[kept] = std::move(list[i]);
        ++kept;
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.end());
}

} // namespace CartoKernel
} // namespace Vel
