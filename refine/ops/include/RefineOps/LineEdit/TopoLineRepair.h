#pragma once

// Centre lines drawn where the lines of a repair layer stop at polygons.
// The layers are read into one topology; a face whose every arc lies on,
// or is shared with, the polygon layer, and whose nodes meet repair-layer
// arcs more than once, is copied with those arcs into a topology of its
// own (a face of the layer's polygons, not a gap they close around), and
// the skeleton lines of its enclosed faces (the polygon splitter
// of the generalization kernel) become new lines of the result layer. The
// new lines carry no attributes.
//
// Life cycle: create, addOriginDataStore for every layer (its index is its
// layer id), setPolygonLayerID, setRepairLineLayerID, setResultDataStore,
// the tolerances, buildTopology, dealRepairProcess, exportResultData,
// destroy. Each dealRepairProcess starts from no centre lines.
//
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <Geometries/GeoVectorT.h>

#include <cstddef>
#include <cstdint>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace Algorithm {
class NetPolygon;
class TopoArc;
class Topology;
} // namespace Algorithm
namespace RefineOps {

class TopoLineRepair {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;

    TopoLineRepair() = default;
    ~TopoLineRepair();
    // One owner of the reader and the centre lines.
    TopoLineRepair(const TopoLineRepair&) = delete;
    TopoLineRepair& operator=(const TopoLineRepair&) = delete;

    static TopoLineRepair* create();
    static void destroy(TopoLineRepair*& op);

    // The reader emptied (no origin stores, an empty topology object, its
    // tolerances kept) and the centre lines released; the layer ids and
    // the result store stay.
    void reset();

    // A null store is ignored.
    void addOriginDataStore(StoreCore::DataStore* store);
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setTesselationMode(bool value);
    void setPrecision(int value);
    void setPolygonLayerID(int id) { m_polygonLayerId = id; }
    void setRepairLineLayerID(int id) { m_repairLineLayerId = id; }
    void setResultDataStore(StoreCore::DataStore* store) { m_result = store; }

    // True when a topology exists afterwards.
    bool buildTopology();
    // The centre lines of the qualifying faces, replacing those of an
    // earlier call. False without a topology.
    bool dealRepairProcess();
    // The centre lines as new features, in blocks of 512. False without a
    // result store or when it refused a block.
    bool exportResultData();

    const GeometryList& getCenterLines() const { return m_centerLines; }
    // Null before buildTopology.
    Algorithm::Topology* getTopology() const { return m_frame.getTopology(); }

    // Features per insertion of exportResultData.
    static constexpr std::size_t kInsertBlock = 512;

private:
    friend struct TopoLineRepairProbe;

    // Every arc on the polygon layer or shared with it; a face without
    // arcs counts as enclosed.
    bool isNetPolygonRight(const Algorithm::NetPolygon* polygon) const;
    // Whether a point inside the face lies in a feature of the polygon
    // layer (not in a gap the layer's polygons close around).
    bool isInPolygonLayer(const Algorithm::NetPolygon* polygon) const;
    bool isRepairArc(const Algorithm::TopoArc* arc) const;
    void clearCenterLines();

    TopologyOperatorFrame m_frame;
    StoreCore::DataStore* m_result = nullptr;
    int m_polygonLayerId = -1;
    int m_repairLineLayerId = -1;
    GeometryList m_centerLines;
};

} // namespace RefineOps
} // namespace Vel
