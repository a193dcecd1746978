#pragma once

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/triangulate/DelaunayTopology.h>

namespace Vel {
namespace Algorithm {

// Saves the triangle flags of a topology when asked and writes them back on
// every way out of the scope. The restore is skipped when the triangle list
// changed length meanwhile (DelaunayTopology::restoreTriangleFlag).
class TriangleFlagGuard {
public:
    TriangleFlagGuard(DelaunayTopology* topology, bool keep) : m_topology(keep ? topology : nullptr)
    {
        if (m_topology != nullptr)
            m_topology->memoryTriangleFlag(m_flags);
    }
    ~TriangleFlagGuard()
    {
        if (m_topology != nullptr)
            m_topology->restoreTriangleFlag(m_flags);
    }
    TriangleFlagGuard(const TriangleFlagGuard&) = delete;
    TriangleFlagGuard& operator=(const TriangleFlagGuard&) = delete;

private:
    DelaunayTopology* m_topology;
    AlgorithmVectorT<char> m_flags;
};

} // namespace Algorithm
} // namespace Vel
