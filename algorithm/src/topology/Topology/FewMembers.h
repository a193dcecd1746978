#pragma once

#include <algorithm>
#include <cstddef>
#include <unordered_set>

namespace Vel {
namespace Algorithm {

// A set of arcs (or nodes) kept in a short list on the stack while it is
// small (the arcs of one face or two, mostly) and hashed once it grows:
// merging two faces asked the heap for three hash sets every time.
template <class T>
class FewMembers {
public:
    FewMembers() = default;
    template <class List>
    explicit FewMembers(const List& arcs)
    {
        for (const T* arc : arcs)
            insert(arc);
    }
    FewMembers(const FewMembers&) = delete;
    FewMembers& operator=(const FewMembers&) = delete;

    // Whether the member was not in the set yet.
    bool insert(const T* arc)
    {
        if (m_hashed)
            return m_set.insert(arc).second;
        if (contains(arc))
            return false;
        if (m_count == kFew) {
            m_set.insert(m_few, m_few + m_count);
            m_hashed = true;
            return m_set.insert(arc).second;
        }
        m_few[m_count++] = arc;
        return true;
    }
    bool contains(const T* arc) const
    {
        if (m_hashed)
            return m_set.count(arc) != 0;
        return std::find(m_few, m_few + m_count, arc) != m_few + m_count;
    }
    void erase(const T* arc)
    {
        if (m_hashed) {
            m_set.erase(arc);
            return;
        }
        const T** found = std::find(m_few, m_few + m_count, arc);
        if (found != m_few + m_count)
            *found = m_few[--m_count];
    }

private:
    static constexpr std::size_t kFew = 24;
    const T* m_few[kFew];
    std::size_t m_count = 0;
    bool m_hashed = false;
    std::unordered_set<const T*> m_set;
};

} // namespace Algorithm
} // namespace Vel
