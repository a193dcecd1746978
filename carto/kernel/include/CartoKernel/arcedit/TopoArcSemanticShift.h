#pragma once

// Shifts the entity of auxiliary arcs (split lines, skeleton lines) onto the
// real features around them, in place on a built topology.
//
// An arc's entity is its (layer id, id) pair; its common and linked feature
// lists hold further (layer id, feature id) pairs. Layers in the shift range
// are auxiliary: with complementary mode off every layer id above the split
// layer id, with it on every layer id up to and including it. process()
// first removes auxiliary pairs from arcs that also belong to a real
// feature, then joins the purely auxiliary arcs into connected groups and
// gives each group, chain by chain, the entity of the arcs around it,
// preferring a feature whose name continues on both sides of a simple
// chain.
//
// Arcs are ordered by creation serial throughout, so results repeat from
// run to run. The topology stays the caller's.

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <utility>

namespace Vel {
namespace Algorithm {
class TopoArc;
class Topology;
} // namespace Algorithm

namespace CartoKernel {

class TopoArcSemanticShift {
public:
    // (layer id, feature id).
    typedef std::pair<int, int> EntityPair;

    TopoArcSemanticShift();
    ~TopoArcSemanticShift();
    // Copies the settings and the processed-arc list (the arcs stay the
    // topology's).
    TopoArcSemanticShift(const TopoArcSemanticShift&) = default;
    TopoArcSemanticShift& operator=(const TopoArcSemanticShift&) = default;

    static TopoArcSemanticShift* create();
    static void destroy(TopoArcSemanticShift*& object);

    // Empties the processed-arc list; the settings stay.
    void reset();

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    void setSplitLayerID(int layerId) { m_splitLayerId = layerId; }
    int getSplitLayerID() const { return m_splitLayerId; }
    void setComplementary(bool complementary) { m_complementary = complementary; }
    bool getComplementary() const { return m_complementary; }
    // The entity given to arcs that nothing around them decides; (-1, -1)
    // by default.
    void setDefaultInfo(int layerId, int featureId) { m_defaultEntity = EntityPair(layerId, featureId); }
    EntityPair getDefaultInfo() const { return m_defaultEntity; }
    // Kept and copied for the callers that set them; no step reads them.
    void setMainSkeletonOptimize(unsigned char value) { m_mainSkeletonOptimize = value; }
    unsigned char getMainSkeletonOptimize() const { return m_mainSkeletonOptimize; }
    void setFlowShiftStyle(unsigned char value) { m_flowShiftStyle = value; }
    unsigned char getFlowShiftStyle() const { return m_flowShiftStyle; }

    // The purely auxiliary arcs processed so far, group by group, each group
    // in creation order. Grows with every process() until reset().
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& getDealArcs() { return m_dealArcs; }
    const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& getDealArcs() const { return m_dealArcs; }

    // The whole shift. False when there is no topology or no purely
    // auxiliary arc; the auxiliary pairs have been removed from arcs with
    // common features in either case.
    bool process();
    // Gives entities to one connected group of purely auxiliary arcs (given
    // in creation order). Always true; the processed-arc list stays.
    bool process(Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& group);

    bool isInShiftRange(int layerId) const;

private:
    Algorithm::Topology* m_topology;
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> m_dealArcs;
    EntityPair m_defaultEntity;
    int m_splitLayerId;
    bool m_complementary;
    unsigned char m_mainSkeletonOptimize;
    unsigned char m_flowShiftStyle;
};

} // namespace CartoKernel
} // namespace Vel
