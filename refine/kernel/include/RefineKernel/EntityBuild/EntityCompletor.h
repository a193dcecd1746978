#pragma once

// Gap fillers for line entities: the arcs of aided layers whose two end
// nodes both touch lines of one source layer. Such an arc may join the
// source entities it meets; which it joins is the caller's choice.
//
// The topology is read, never edited; the arcs found belong to it.

#include <Algorithm/geom/AlgorithmVectorT.h>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm

namespace RefineKernel {

class EntityCompletor {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;
    typedef Algorithm::AlgorithmVectorT<int> IntVector;

    static EntityCompletor* create();
    // Deletes the completor and nulls the pointer.
    static void destroy(EntityCompletor*& completor);

    EntityCompletor() = default;
    // Copies every field: the topology pointer, both lists and the arcs found.
    EntityCompletor(const EntityCompletor& other) = default;
    EntityCompletor& operator=(const EntityCompletor& other) = default;
    ~EntityCompletor() = default;

    // The topology to read (not owned).
    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    // Replace the list with a copy of the given one.
    void setSrsLayerIDs(const IntVector& layerIds) { m_srsLayerIDs = layerIds; }
    void setAidedLayerIDs(const IntVector& layerIds) { m_aidedLayerIDs = layerIds; }
    // Append one id, a repeated one too.
    void addSrsLayerID(int layerId) { m_srsLayerIDs.push_back(layerId); }
    void addAidedLayerID(int layerId) { m_aidedLayerIDs.push_back(layerId); }
    const IntVector& getSrsLayerIDs() const { return m_srsLayerIDs; }
    const IntVector& getAidedLayerIDs() const { return m_aidedLayerIDs; }

    // Appends the aided arcs whose two end nodes both touch a source layer,
    // layer by layer in the aided list's order and within a layer in the
    // filter's entity order. One run lists an arc once, however many aided
    // entities or layers it belongs to; a further run without reset lists
    // its arcs again.
    void process();
    const TopoArcVector& getAidedArcs() const { return m_aidedArcs; }

    // Clears the topology pointer, both lists and the arcs found.
    void reset();

    // The layers met at both nodes: the layers of the start node's spokes
    // and of their common features, without aidedLayerId, that the end node
    // meets too; ascending. Empty when a node is null.
    static IntVector getArcEndsCommonLayers(int aidedLayerId, const Algorithm::TopoNode* start,
                                            const Algorithm::TopoNode* end);

private:
    Algorithm::Topology* m_topology = nullptr;
    IntVector m_srsLayerIDs;
    IntVector m_aidedLayerIDs;
    TopoArcVector m_aidedArcs;
};

} // namespace RefineKernel
} // namespace Vel
