#pragma once

// Union-find over the indices 0 .. n-1 with path halving; the root of a set
// is its smallest index, so groups can be listed by their smallest member
// directly and come out in a fixed order.

#include <cstddef>
#include <vector>

namespace Vel {
namespace CartoKernel {

class IndexSets {
public:
    explicit IndexSets(std::size_t count) : m_parent(count)
    {
        for (std::size_t i = 0; i < count; ++i)
            m_parent[i] = i;
    }

    std::size_t find(std::size_t i)
    {
        while (m_parent[i] != i) {
            m_parent[i] = m_parent[m_parent[i]];
            i = m_parent[i];
        }
        return i;
    }

    void unite(std::size_t a, std::size_t b)
    {
        a = find(a);
        b = find(b);
        if (a < b)
            m_parent[b] = a;
        else if (b < a)
            m_parent[a] = b;
    }

private:
    std::vector<std::size_t> m_parent;
};

} // namespace CartoKernel
} // namespace Vel
