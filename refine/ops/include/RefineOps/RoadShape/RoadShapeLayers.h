#pragma once

// What the road-shape operators share: their line layers (ordinary road
// layers and restrict layers, in call order) read into one topology, their
// output layers, the build tolerances they hold and hand over at every
// build, and the export of the roads that remain.
//
// Layer ids are the positions of the line layers in call order: each line
// layer becomes an origin store of the reader as it is added, and a null
// store is ignored, so the two numberings stay one.
//
// Restrict roads steer the kernels and are never written: the export writes
// the k-th ordinary line layer (the k-th that is no restrict layer) into
// output k, and the restrict layers nowhere, whatever order they were added
// in.
//
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineOps {

class RoadShapeLayers {
public:
    RoadShapeLayers() = default;
    RoadShapeLayers(const RoadShapeLayers&) = delete;
    RoadShapeLayers& operator=(const RoadShapeLayers&) = delete;

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }
    // Null before the first build or import.
    Algorithm::Topology* getTopology() const { return m_frame.getTopology(); }

    // A null store is ignored. restrict marks the layer as a restrict layer
    // (see markedRestrictIDs).
    void addLineLayer(StoreCore::DataStore* store, bool restrict);
    const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getLineLayers() const { return m_lines; }
    // The layer ids of the layers added as restrict layers.
    std::set<int> markedRestrictIDs() const;
    // The layer ids of the line layers whose store is one of the stores.
    std::set<int> layerIDsOf(const std::set<StoreCore::DataStore*>& stores) const;

    // Appended as given: a null entry keeps its position and is never
    // written to.
    void addOutputLayer(StoreCore::DataStore* store) { m_outputs.push_back(store); }
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getOutputLayers() { return m_outputs; }

    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }

    // The reader without origin stores (its name fields and connection
    // strings go with them) and with an empty topology object; the layer
    // and output lists emptied. The held tolerances stay.
    void clear();

    // The held tolerances to the reader, name ids not told apart by layer
    // and a feature without a name key given name id -1; then the topology
    // named by the import connection string, or else a build from the line
    // layers. True when the reader holds a topology afterwards.
    bool build();

    // Whether every ordinary layer with an output is written by exportRoads:
    // false without line layers, without outputs or when every line layer
    // is a restrict layer.
    bool hasRoadsToWrite(const std::set<int>& restrictIds) const;

    // The topology to the reader's export connection string first, when one
    // is set; then the arcs of the topology, one feature each (name-id
    // identity off, arc entity style 1), the k-th ordinary layer into
    // output k (restrictIds name the restrict layers). With flagFields the
    // arcs whose attribute is not 0 carry it as text in every flag field
    // (the fields are added where missing) and are written arc by arc
    // whatever restructEntity says. Afterwards the output list holds the
    // stores the builder wrote into (a store may be replaced when a field
    // is added). True, writing nothing, when no ordinary layer has an
    // output.
    bool exportRoads(Algorithm::Topology* topology, const std::set<int>& restrictIds, bool restructEntity,
                     const std::vector<std::string>* flagFields);

private:
    TopologyOperatorFrame m_frame;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_lines;
    std::vector<bool> m_marked;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_outputs;
    double m_fuzzyTolerance = 0;
    double m_intersectionEpsilon = 0;
    double m_redundancyVertexTolerance = 0;
};

} // namespace RefineOps
} // namespace Vel
