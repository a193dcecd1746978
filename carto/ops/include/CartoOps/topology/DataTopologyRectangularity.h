#pragma once

// Mission 159: corners of line and polygon boundaries squared. Where an
// arc runs along a long segment, wobbles through a few short ones and
// leaves along a second long segment near a right angle, the short run is
// replaced by the intersection point of the two long segments. The work is
// done on the arcs of one topology of the source layers, so a boundary
// shared by two polygons is squared once for both; the polygons are rebuilt
// from the arcs and written through a part builder.
//
// Calling order: create, the per-layer settings, addSourceDataStore, the
// settings, addOutputDataStore, buildTopology, rectangularity,
// exportResult, destroy. Stores are the caller's. Failures answer false with
// the reason in StoreCore::LastError; nothing is printed.

#include <CartoOps/topology/TopologyEditFrame.h>

#include <cstdint>
#include <map>
#include <string>

namespace Vel {
namespace Geometries {
class LineString;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class DataTopologyRectangularity {
public:
    // The limits one arc is squared with; lengths squared.
    struct Limits {
        double distance2 = 0.0;
        double rate2 = 0.0;
        double angleEpsilon = 0.0;
        std::uint64_t maxGroupCount = 2;
        double fuzzyTolerance = 0.0;
    };

    DataTopologyRectangularity();
    ~DataTopologyRectangularity();
    // One owner of the spatial check.
    DataTopologyRectangularity(const DataTopologyRectangularity&) = delete;
    DataTopologyRectangularity& operator=(const DataTopologyRectangularity&) = delete;

    static DataTopologyRectangularity* create();
    // Null is fine; clears the pointer.
    static void destroy(DataTopologyRectangularity*& op);

    // ---- Layers -------------------------------------------------------------

    // A non-null store becomes the next origin store (its layer id).
    void addSourceDataStore(StoreCore::DataStore* store);
    void addOutputDataStore(StoreCore::DataStore* store);
    // Per-layer settings: the first value given for a store stays; stores
    // that are not source layers have no effect.
    void addRectangularityDistanceEpsilonOfDataStore(StoreCore::DataStore* store, double value);
    void addRectangularityDistanceRateEpsilonOfDataStore(StoreCore::DataStore* store, double value);
    void addRestrictRectangularityOfDataStores(StoreCore::DataStore* store, bool restrict);

    // ---- Settings -----------------------------------------------------------

    void setDistanceEpsilon(double value) { m_distanceEpsilon = value; }
    void setDistanceRateEpsilon(double value) { m_distanceRateEpsilon = value; }
    // Radians off a right angle.
    void setAngleEpsilon(double value) { m_angleEpsilon = value; }
    // Radians; negative leaves the nearly collinear vertices.
    void setCollinearAngleEpsilon(double value) { m_collinearAngleEpsilon = value; }
    void setMaxGroupCount(std::uint64_t value) { m_maxGroupCount = value; }
    // Kept for the mission: the export always restructs the entities.
    void setRestructEntity(bool value) { m_restructEntity = value; }
    void setIsOnlyArcBuilder(bool value) { m_isOnlyArcBuilder = value; }
    void setOutputFilterUnCertainty(bool value) { m_outputFilterUnCertainty = value; }
    void setUnCertaintyUseDelagatePoint(bool value) { m_unCertaintyUseDelagatePoint = value; }
    void setUnCertaintyAreaRatio(double value) { m_unCertaintyAreaRatio = value; }
    void setUnCertaintyLayerIDRule(unsigned char rule) { m_unCertaintyLayerIDRule = rule; }
    // A shapefile form of saved topology layers; null reads as empty.
    void setTopoConnectionString(const char* text) { m_frame.setTopoConnectionString(text); }
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setPrecision(int precision);
    void setTesselationMode(bool value);

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }
    Algorithm::Topology* getTopology() const { return m_frame.getTopology(); }

    // ---- Steps --------------------------------------------------------------

    void buildTopology();
    // Squares the arcs of the topology in place; nothing without one.
    void rectangularity();
    bool exportResult();

    // Squares the runs of the line in place, from its end towards its start;
    // its first and last vertices never move. The number of runs squared.
    static std::size_t squareRuns(Geometries::LineString& line, const Limits& limits);

    // Forgets the result layers, the per-layer settings and the spatial
    // check's stores and topology; the settings stay.
    void reset();

private:
    TopologyEditFrame m_frame;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
    std::map<StoreCore::DataStore*, double> m_layerDistance;
    std::map<StoreCore::DataStore*, double> m_layerRate;
    std::map<StoreCore::DataStore*, bool> m_restricted;
    bool m_restructEntity = true;
    bool m_isOnlyArcBuilder = false;
    bool m_outputFilterUnCertainty = false;
    bool m_unCertaintyUseDelagatePoint = false;
    double m_unCertaintyAreaRatio = 0.01;
    unsigned char m_unCertaintyLayerIDRule = 8;
    double m_distanceEpsilon = 0.0;
    double m_distanceRateEpsilon = 0.0;
    double m_angleEpsilon = 0.0;
    double m_collinearAngleEpsilon = -1.0;
    std::uint64_t m_maxGroupCount = 2;
};

} // namespace CartoKernel
} // namespace Vel
