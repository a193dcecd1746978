#pragma once

// River network clean-up: deletes the short dangling arcs and the loop
// arcs (arcs that start and end at one node) of a river network held in a
// topology, edited in place (not owned). Every deletion is decided on the
// network as it was before the first one; each run starts with an empty
// list of deleted arcs.

#include <Algorithm/geom/AlgorithmVectorT.h>

namespace Vel {
namespace Algorithm {
class TopoArc;
class Topology;
} // namespace Algorithm

namespace HydroKernel {

class RiverNetDeal {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;

    RiverNetDeal() = default;
    RiverNetDeal(const RiverNetDeal& other) = default;
    RiverNetDeal& operator=(const RiverNetDeal& other) = default;
    virtual ~RiverNetDeal() = default;

    static RiverNetDeal* create();
    // A new object with every default: nothing of this one is copied.
    virtual RiverNetDeal* clone() const;
    virtual void dispose();

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    void setLengthEpsilon(double value) { m_lengthEpsilon = value; }
    double getLengthEpsilon() const { return m_lengthEpsilon; }
    // Stored only; the clean-up does not use it.
    void setAreaEpsilon(double value) { m_areaEpsilon = value; }
    double getAreaEpsilon() const { return m_areaEpsilon; }
    // The arcs the last run collected (deleted since: compare, never follow).
    const TopoArcVector& getDeletedArcs() const { return m_deletedArcs; }

    // deleteIslandAndSingle; nothing without a topology.
    void Process();
    // Deletes every arc with a dangling end shorter than lengthEpsilon and
    // every loop arc, each once.
    void deleteIslandAndSingle();

private:
    Algorithm::Topology* m_topology = nullptr;
    double m_lengthEpsilon = 0.0;
    double m_areaEpsilon = 0.0;
    TopoArcVector m_deletedArcs;
};

} // namespace HydroKernel
} // namespace Vel
