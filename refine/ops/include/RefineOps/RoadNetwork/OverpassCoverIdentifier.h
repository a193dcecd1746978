#pragma once

// Overpass and cover polygons over layers: a topology of the road lines and
// one of the polygon layers, handed to OverpassCoverIdentify, which runs
// once for every search area: every polygon of the and-polygon layer (each
// polygon part of a multipolygon feature in its order; features of other
// geometry types are skipped). The covers found in an area are written to
// the output layer with the attributes of the area's feature and new
// feature ids.
//
// Life cycle: create, addLineSourceLayer, addPolygonSourceLayer,
// addAndPolygonSourceLayer, setOutputLayer, the setters, buildTopology,
// process, destroy. The and-polygon and output layers stay the caller's.
//
// Every call answers whether it did its work; a failure leaves its reason in
// StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <RefineKernel/RoadNetwork/OverpassCoverIdentify.h>

namespace Vel {
namespace StoreCore {
class Feature;
}
namespace RefineOps {

class OverpassCoverIdentifier {
public:
    OverpassCoverIdentifier();
    ~OverpassCoverIdentifier();
    OverpassCoverIdentifier(const OverpassCoverIdentifier&) = delete;
    OverpassCoverIdentifier& operator=(const OverpassCoverIdentifier&) = delete;

    static OverpassCoverIdentifier* create();
    static void destroy(OverpassCoverIdentifier*& op);

    // Empties both readers (no origin stores, an empty topology object, the
    // readers' settings at their defaults) and resets the kernel; the output
    // and and-polygon layers and the held settings stay.
    void reset();

    // Null before the first build.
    Algorithm::Topology* getLineTopology() const { return m_lines.getTopology(); }
    Algorithm::Topology* getPolygonTopology() const { return m_polygons.getTopology(); }
    RefineKernel::OverpassCoverIdentify* getKernel() const { return m_kernel.get(); }
    OverlayOps::DataSpatialCheck* getLineDataSpatialCheck() const { return m_lines.getDataSpatialCheck(); }
    OverlayOps::DataSpatialCheck* getPolygonDataSpatialCheck() const { return m_polygons.getDataSpatialCheck(); }

    // ---- Layers ------------------------------------------------------------
    // A null store is ignored.
    void addLineSourceLayer(StoreCore::DataStore* store) { m_lines.addSourceLayer(store); }
    void addPolygonSourceLayer(StoreCore::DataStore* store) { m_polygons.addSourceLayer(store); }
    // A later call replaces the layer.
    void addAndPolygonSourceLayer(StoreCore::DataStore* store) { m_andPolygonLayer = store; }
    StoreCore::DataStore* getAndPolygonSourceLayer() const { return m_andPolygonLayer; }
    void setOutputLayer(StoreCore::DataStore* store) { m_outputLayer = store; }

    // ---- Settings ----------------------------------------------------------
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    // The polygon topology only.
    void setTesselationMode(bool value) { m_tesselationMode = value; }
    void setDistanceEpsilon_Source(double value) { m_kernel->setDistanceEpsilon(value); }
    void setLenghtEpsilon_Source(double value) { m_kernel->setLenghtEpsilon(value); }
    void setAngleEpsilon_Source(double radians) { m_kernel->setAngleEpsilon(radians); }

    // ---- Processing --------------------------------------------------------
    // Both topologies from their layers with the held tolerances (the
    // tesselation mode for the polygons). True when both exist afterwards.
    bool buildTopology();
    // The lazy build of a missing topology, then one kernel run per search
    // area and its covers written. False without both topologies, an
    // and-polygon or output layer, and false at the first cover the output
    // layer refuses.
    bool process();

private:
    // One search area: the kernel's run and its covers written with the
    // area feature's attributes.
    bool processArea(StoreCore::Feature& feature, Geometries::Polygon* area);

    TopologyOperatorFrame m_lines;
    TopologyOperatorFrame m_polygons;
    KernelPtr<RefineKernel::OverpassCoverIdentify> m_kernel;
    double m_fuzzyTolerance = 0;
    double m_intersectionEpsilon = 0;
    double m_redundancyVertexTolerance = 0;
    bool m_tesselationMode = false;
    StoreCore::DataStore* m_outputLayer = nullptr;
    StoreCore::DataStore* m_andPolygonLayer = nullptr;
};

} // namespace RefineOps
} // namespace Vel
