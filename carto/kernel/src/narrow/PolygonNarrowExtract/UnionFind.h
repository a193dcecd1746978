#pragma once

// Disjoint sets over the positions 0 .. n-1, with path halving and union by
// size, for grouping triangles and merging linked groups in near-linear time.

#include <cstddef>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

class UnionFind {
public:
    explicit UnionFind(std::size_t count) : m_parent(count), m_size(count, 1)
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
        if (a == b)
            return;
        if (m_size[a] < m_size[b])
            std::swap(a, b);
        m_parent[b] = a;
        m_size[a] += m_size[b];
    }

private:
    std::vector<std::size_t> m_parent;
    std::vector<std::size_t> m_size;
};

} // namespace CartoKernel
} // namespace Vel
