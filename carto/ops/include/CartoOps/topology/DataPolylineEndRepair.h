#pragma once

// Mission 231: the free ends of lines cleaned. A line whose last segment
// is short and bends sharply away loses its end vertex; in project mode an
// end that kinks only slightly is put onto the direction of the segment
// before. Only ends at dangling nodes (one arc) are touched, so ends that
// meet other lines stay connected. The arcs of one topology of the source
// layers are repaired in place, the topology is cleaned again and the
// source features are rebuilt from the arcs into the result layers.
//
// Calling order: create, addOriginDataStore, addFilterSelections,
// addResultDataStore, the settings, buildTopology, process,
// exportResultData, destroy. Stores are the caller's. Failures answer false
// with the reason in StoreCore::LastError; nothing is printed (the import
// line is kept in getDiagnostics).

#include <CartoOps/topology/TopologyEditFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
}
namespace Geometries {
class LineString;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class DataPolylineEndRepair {
public:
    typedef StoreCore::StoreCoreVectorT<int> FidList;

    // The limits of one end test.
    struct EndLimits {
        double endTwoPointLength = 0.0;
        double endAngle = 0.0;
        double endLengthScale = 0.0;
        bool projectMode = false;
    };

    DataPolylineEndRepair();
    virtual ~DataPolylineEndRepair();
    // One owner of the spatial check.
    DataPolylineEndRepair(const DataPolylineEndRepair&) = delete;
    DataPolylineEndRepair& operator=(const DataPolylineEndRepair&) = delete;

    static DataPolylineEndRepair* create();
    // Null is fine; clears the pointer.
    static void destroy(DataPolylineEndRepair*& op);

    // ---- Layers -------------------------------------------------------------

    void addOriginDataStore(StoreCore::DataStore* store);
    void addResultDataStore(StoreCore::DataStore* store);
    // The listed features of the store are read (appended to its list);
    // nothing for a null store or an empty list.
    void addFilterSelections(StoreCore::DataStore* store, const FidList& fids);
    // The features the where text selects through the store's own criteria
    // query; a text matching none selects none of that layer.
    void addFilterSelections(StoreCore::DataStore* store, const char* where);
    const std::vector<std::pair<StoreCore::DataStore*, FidList>>& getFilterSelections() const { return m_filters; }
    void addNameField(const char* name);

    // ---- Settings -----------------------------------------------------------

    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    double getFuzzyTolerance() const;
    double getIntersectionEpsilon() const;
    double getRedundancyVertexTolerance() const;
    void setPrecision(int precision);
    void setTesselationMode(bool value);
    void setSplitArcCheckDuplicate(bool value);
    void setTopoConnectionString(const char* text) { m_frame.setTopoConnectionString(text); }
    void setEndTwoPointLength(double value) { m_limits.endTwoPointLength = value; }
    // Radians.
    void setEndAngle(double value) { m_limits.endAngle = value; }
    void setEndLengthScale(double value) { m_limits.endLengthScale = value; }
    void setProjectMode(bool value) { m_limits.projectMode = value; }

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }
    Algorithm::Topology* getTopology() const { return m_frame.getTopology(); }
    const std::string& getDiagnostics() const { return m_frame.getDiagnostics(); }

    // ---- Steps --------------------------------------------------------------

    void buildTopology();
    // Repairs the dangling ends; true when there was a candidate arc.
    bool process();
    bool exportResultData();

    // Whether the end (start or last vertex) of the line passes the test of
    // the limits' mode.
    static bool isRepairEnd(const Geometries::LineString& line, bool atStart, const EndLimits& limits);
    // Cuts the end vertex, or in project mode puts the end onto the line of
    // the two vertices before it; lines of two vertices or fewer stay.
    static void repairEnd(Geometries::LineString& line, bool atStart, bool projectMode);

    // Forgets the source and result layers, the selections and the
    // topology; the tolerances and end settings stay.
    void reset();

private:
    void repairTopoArc(Algorithm::TopoArc& arc);
    // Tests and repairs one end of the arc's line.
    void repairArcEnd(Algorithm::TopoArc& arc, bool atStart);

    TopologyEditFrame m_frame;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
    std::vector<std::pair<StoreCore::DataStore*, FidList>> m_filters;
    EndLimits m_limits;
};

} // namespace CartoKernel
} // namespace Vel
