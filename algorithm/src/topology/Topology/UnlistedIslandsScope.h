#pragma once

#include <unordered_set>

namespace Vel {
namespace Algorithm {

class IslandPolygon;

// The note of the islands that leave the island list during a batch of
// edits, so that the batch's record keeps the islands still listed without
// a pass over every island of the topology. The outermost batch that asks
// for a note owns the set and lets it go when it is done, or when an
// exception leaves, so that no later edit notes into a set that is gone; a
// batch inside another shares the outer one's set.
class UnlistedIslandsScope {
public:
    typedef std::unordered_set<const IslandPolygon*> Islands;

    UnlistedIslandsScope(Islands*& noted, bool wanted) : m_noted(noted), m_outermost(wanted && noted == nullptr)
    {
        if (m_outermost)
            m_noted = &m_own;
    }
    ~UnlistedIslandsScope() { release(); }
    UnlistedIslandsScope(const UnlistedIslandsScope&) = delete;
    UnlistedIslandsScope& operator=(const UnlistedIslandsScope&) = delete;

    bool outermost() const { return m_outermost; }
    void release()
    {
        if (m_outermost)
            m_noted = nullptr;
    }

private:
    Islands*& m_noted;
    const bool m_outermost;
    Islands m_own;
};

} // namespace Algorithm
} // namespace Vel
