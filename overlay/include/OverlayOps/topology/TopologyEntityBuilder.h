#pragma once

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <string>

namespace Vel {
namespace Algorithm {
class Topology;
}
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

// Rebuilds the whole geometry of every source feature from its arcs in an
// edited topology, as one line or polygon entity, and inserts a copy of the
// feature (feature id -1, its attributes, the new geometry) into the result
// layer of its source layer. A feature whose arcs are gone, or whose entity
// cannot be built, goes to the error layer of its layer with its old
// geometry, or is dropped when there is no error layer.
//
// Source layers are indexed by topology layer id. With one result layer
// every exported layer is written into it; with several, layer id i goes to
// result layer i (and error layer i when error layers are given). A layer id
// beyond a list finds no layer. The stores and the topology stay the
// caller's; copying a builder copies its settings and lists.
class TopologyEntityBuilder {
public:
    TopologyEntityBuilder() = default;

    static TopologyEntityBuilder* create();
    static void destroy(TopologyEntityBuilder*& builder);

    // Each appends to its list.
    void setSourceLayers(StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& stores);
    void setExportEntityResults(StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& stores);
    void setExportEntityErrorResults(StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& stores);
    void setExportLayerIDs(Algorithm::AlgorithmVectorT<int>& ids);
    const Algorithm::AlgorithmVectorT<int>& getExportLayerIDs() const { return m_exportLayerIds; }

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    // Polygon entities for every layer.
    void setPolyEntity(bool value) { m_polyEntity = value; }
    // Polygon entities for the layers whose result layer holds polygons.
    void setMixedEntity(bool value) { m_mixedEntity = value; }
    // Off: every entity is built as a line.
    void setRestructEntity(bool value) { m_restructEntity = value; }
    void setIncludeHierarchy(bool value) { m_includeHierarchy = value; }

    // Empties the four lists and forgets the topology; the flags stay.
    void reset();

    // Runs the rebuild. False, with nothing written, without a result layer
    // or a topology, with fewer source than result layers, or with several
    // result layers, fewer than the source layers, and a count of export ids
    // that differs from theirs. Export ids left empty are filled with
    // 0 .. sources - 1 and stay for later runs. False too when a store
    // refused features (what it could write is written).
    bool buildEntity();

    // Why the last run failed; empty after a run that succeeded.
    const char* getLastError() const { return m_lastError.c_str(); }

private:
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sourceLayers;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_errorResults;
    Algorithm::AlgorithmVectorT<int> m_exportLayerIds;
    bool m_polyEntity = false;
    bool m_mixedEntity = false;
    bool m_restructEntity = true;
    bool m_includeHierarchy = false;
    Algorithm::Topology* m_topology = nullptr;
    std::string m_lastError;
};

} // namespace OverlayOps
} // namespace Vel
