#pragma once

// The arcs of a topology grouped into chains through pseudo nodes (nodes
// where exactly two arcs meet), one named line (name id within a layer) at
// a time. A line that the topology cut only because others touch it comes
// back as one ordered chain. Groups come per layer, ascending, and within a
// layer in the entity order of the topology filter.

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <cstddef>
#include <vector>

namespace Vel {
namespace Algorithm {
class Topology;
class TopoArc;
} // namespace Algorithm

namespace RefineKernel {

class PsudoNodeArcGroup {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcChain;

    PsudoNodeArcGroup() = default;
    ~PsudoNodeArcGroup() { reset(); }

    static PsudoNodeArcGroup* create();
    static void destroy(PsudoNodeArcGroup*& object);

    // Forgets the topology and the groups.
    void reset();
    // A null topology is ignored.
    void setTopology(Algorithm::Topology* topology);
    // Appends the groups of the topology; nothing without one.
    void process();

    std::size_t getArcGroupCount() const { return m_arcGroups.size(); }
    // The index must lie below the count.
    ArcChain& getArcGroup(std::size_t index) { return m_arcGroups[index]; }
    const ArcChain& getArcGroup(std::size_t index) const { return m_arcGroups[index]; }

private:
    Algorithm::Topology* m_topology = nullptr;
    std::vector<ArcChain> m_arcGroups;
};

} // namespace RefineKernel
} // namespace Vel
