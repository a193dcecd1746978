#pragma once

// Rivers of given areas selected store to store. One topology of the
// river layers; the arcs that meet a feature of the polygon or polyline
// layers are selected and, as the select type asks, the selection follows
// the main course of each river up and down, upstream from every mouth and
// into side branches long enough; every other arc is deleted, isolated
// river pieces optionally too, and what is left is rebuilt into the source
// features of the result layers.
//
// Select type bits: 1 touched arcs, 2 main course both ways from them,
// 4 main course upstream from the mouths, 8 side branches of at least the
// select length, 16 isolated pieces shorter than it deleted, 32 every
// isolated piece deleted. Without bit 1 or 4 nothing is selected.
//
// Arcs are kept by creation serial: an arc the deletions free is never
// reached again, and every build starts from empty sets. Copying is
// refused (the builder and the level operator are owned).

#include <HydroOps/Frame/RiverOperatorFrame.h>

#include <cstdint>
#include <map>

namespace Vel {
namespace Algorithm {
class TopoNode;
}

namespace HydroOps {

class DataRiverLevely;

class DataRiverSelectByPolygon {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoNode*> NodeVector;
    // Arcs by creation serial; the pointers are read only while the arc
    // is known to be in the topology.
    typedef std::map<std::uint64_t, Algorithm::TopoArc*> SerialArcs;

    DataRiverSelectByPolygon();
    virtual ~DataRiverSelectByPolygon();
    DataRiverSelectByPolygon(const DataRiverSelectByPolygon&) = delete;
    DataRiverSelectByPolygon& operator=(const DataRiverSelectByPolygon&) = delete;

    static DataRiverSelectByPolygon* create();
    static void destroy(DataRiverSelectByPolygon*& object);
    // A new operator in its default state: no layer, no setting copied.
    virtual DataRiverSelectByPolygon* clone() const;
    virtual void dispose();

    // Empties the five layer lists and both arc sets and resets the builder
    // and the level operator; select type and length stay.
    void reset();

    void addSourceLayer(StoreCore::DataStore* store);
    void setSourceLayers(const StoreList& stores);
    void addPolylineLayer(StoreCore::DataStore* store) { m_polylines.push_back(store); }
    void setPolylineLayers(const StoreList& stores);
    void addPolygonLayer(StoreCore::DataStore* store) { m_polygons.push_back(store); }
    void setPolygonLayers(const StoreList& stores);
    void addResultLayer(StoreCore::DataStore* store) { m_results.push_back(store); }
    void setResultLayers(const StoreList& stores);
    void addResultErrorLayer(StoreCore::DataStore* store) { m_errors.push_back(store); }
    void setResultErrorLayers(const StoreList& stores);

    void setFuzzyTolerance(double value) { m_builder.setFuzzyTolerance(value); }
    void setIntersectionEpsilon(double value) { m_builder.setIntersectionEpsilon(value); }
    void setRedundancyVertexTolerance(double value) { m_builder.setRedundancyVertexTolerance(value); }
    void setLinkArcStyle(unsigned char value) { m_builder.setLinkArcStyle(value); }
    void setMemeoryLinkFIDs(bool value) { m_builder.setMemeoryLinkFIDs(value); }
    void setNameField(const char* name) { m_builder.addNameField(name); }
    void setSelectType(int value) { m_selectType = value; }
    void setSelectLength(double value) { m_selectLength = value; }

    // Builds with process type 63 (no dangle handling, no polygons).
    void buildTopology();
    void process();
    // The arc rebuild of what is left; false, with the reason, when the
    // builder could not write.
    bool exportResultData();

    // Adds every arc that meets a feature of the store to the touched arcs.
    void searchArcFromDataStore(StoreCore::DataStore* store);
    // The main course from the arc arriving at the node, each arc selected
    // until an arc already selected or a loose end.
    void cacMainRiver(Algorithm::TopoNode* node, Algorithm::TopoArc* arc, TopoArcVector& arcs, NodeVector& reached,
                      NodeVector& passed);
    // Side branches grown from the nodes: walks of at least the minimum
    // length, or that end on a junction, join the keep set.
    void processArcTree(NodeVector& nodes, double minLength, SerialArcs& keep);

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_builder.get(); }
    Algorithm::Topology* getResultTopology() const { return m_builder.topology(); }
    StoreList& getResultDataStores() { return m_results; }
    StoreList& getErrorDataStores() { return m_errors; }

private:
    bool isSelected(const Algorithm::TopoArc* arc) const;
    void select(Algorithm::TopoArc* arc);
    // Arcs of separate river pieces (loose at both ends, two-arc nodes
    // between), those shorter than the select length only when asked.
    SerialArcs isolatedPieces(bool lengthTest) const;
    void deleteArcs(const SerialArcs& arcs);

    StoreList m_sources;
    StoreList m_polylines;
    StoreList m_polygons;
    StoreList m_results;
    StoreList m_errors;
    RiverTopologyBuilder m_builder;
    OwnedPtr<DataRiverLevely> m_level;
    // The empty topology written before any run.
    std::unique_ptr<Algorithm::Topology, void (*)(Algorithm::Topology*)> m_emptyTopology;
    Algorithm::Topology* m_resultTopology = nullptr;
    SerialArcs m_touched;
    SerialArcs m_selected;
    int m_selectType = 0;
    double m_selectLength = 0.0;
};

} // namespace HydroOps
} // namespace Vel
