#include "index/SplitPointTable.h"

namespace Vel {
namespace Algorithm {

void SplitPointTable::reset(std::size_t keyCount)
{
    m_head.assign(keyCount, kNone);
    m_blocks.clear();
    m_size = 0;
}

bool SplitPointTable::add(std::uint64_t key, double x, double y)
{
    std::uint64_t* link = &m_head[key];
    while (*link != kNone) {
        Entry& entry = at(*link);
        if (entry.x == x && entry.y == y)
            return false;
        link = &entry.next;
    }
    if ((m_size & kBlockMask) == 0) {
        m_blocks.emplace_back();
        m_blocks.back().reserve(kBlockMask + 1);
    }
    // Entries never move, so the link stays valid while the pool grows.
    m_blocks.back().push_back(Entry{x, y, kNone});
    *link = m_size++;
    return true;
}

bool SplitPointTable::anyIn(std::uint64_t first, std::uint64_t last) const
{
    for (std::uint64_t key = first; key < last; ++key)
        if (m_head[key] != kNone)
            return true;
    return false;
}

} // namespace Algorithm
} // namespace Vel
