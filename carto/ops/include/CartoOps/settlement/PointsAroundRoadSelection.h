#pragma once

// Mission 61: a point layer thinned against a road network. The roads are
// built into a planar topology; points are selected inside each block (a
// net polygon), along the open arcs (arcs without a block on one side,
// shortest first) and, by a random share, among the points left outside
// both. exportResult copies the selected points, in that order, into the
// result layer.
//
// The random share draws from the operator's own generator, seeded once
// with a fixed seed, so runs repeat. Stores are the caller's; the passes
// and the export fail with the reason in StoreCore::LastError and print
// nothing.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <memory>
#include <random>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore
namespace OverlayOps {
class DataSpatialCheck;
} // namespace OverlayOps
namespace Algorithm {
class Topology;
} // namespace Algorithm

namespace CartoKernel {

class PointsAroundRoadSelection {
public:
    typedef StoreCore::StoreCoreVectorT<int> FidList;

    PointsAroundRoadSelection();
    ~PointsAroundRoadSelection();
    // One owner of the topology builder.
    PointsAroundRoadSelection(const PointsAroundRoadSelection&) = delete;
    PointsAroundRoadSelection& operator=(const PointsAroundRoadSelection&) = delete;

    static PointsAroundRoadSelection* create();
    // Null is fine; clears the pointer.
    static void destroy(PointsAroundRoadSelection*& op);

    // Forgets the point and result layers.
    void reset();
    void addRoadLayer(StoreCore::DataStore* store);
    void setPointAndResultLayer(StoreCore::DataStore* points, StoreCore::DataStore* result);

    void setSelectionCountEpsilon(int value) { m_selectionCountEpsilon = value; }
    void setBorderSelectionCountEpsilon(int value) { m_borderSelectionCountEpsilon = value; }
    void setInsideSelectionCountEpsilon(int value) { m_insideSelectionCountEpsilon = value; }
    // 0 switches the open-arc pass off.
    void setDistanceEpsilon(double value) { m_distanceEpsilon = value; }
    void setBorderSelectionPercentage(double value) { m_borderSelectionPercentage = value; }
    // Also the share of the remaining points drawn by the outside pass.
    void setInsideSelectionPercentage(double value) { m_insideSelectionPercentage = value; }
    void setProcessInPolygonPoints(bool value) { m_processInPolygon = value; }
    void setProcessDangleArcPoints(bool value) { m_processDangleArc = value; }
    void setProcessOutPolygonPoints(bool value) { m_processOutPolygon = value; }

    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    double getFuzzyTolerance() const { return m_fuzzyTolerance; }
    void setIntersectTolerance(double value) { m_intersectTolerance = value; }
    double getIntersectTolerance() const { return m_intersectTolerance; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    double getRedundancyVertexTolerance() const { return m_redundancyVertexTolerance; }

    // False when the roads give no topology.
    bool buildTopology();
    // The switched-on passes: blocks, open arcs, outside. False without a
    // point layer or a topology.
    bool selectPoints();
    // False without a point or result layer, or when the result refuses
    // the points.
    bool exportResult();

    // The FIDs chosen so far, in the order chosen (a FID chosen by two
    // blocks is listed twice), and those the passes have taken into account.
    const FidList& getSelectedFids() const { return m_selected; }
    const FidList& getConsumedFids() const { return m_consumed; }

private:
    struct CheckDeleter {
        void operator()(OverlayOps::DataSpatialCheck* check) const;
    };

    Algorithm::Topology* topology();
    void selectInPolygonPoints(Algorithm::Topology& topology);
    void selectDangleArcPoints(Algorithm::Topology& topology);
    void selectOutPolygonPoints();
    FidList allPointFids() const;

    std::unique_ptr<OverlayOps::DataSpatialCheck, CheckDeleter> m_check;
    StoreCore::DataStore* m_points = nullptr;
    StoreCore::DataStore* m_result = nullptr;
    int m_selectionCountEpsilon = 0;
    int m_borderSelectionCountEpsilon = 0;
    int m_insideSelectionCountEpsilon = 0;
    double m_distanceEpsilon = 0.0;
    double m_borderSelectionPercentage = 0.0;
    double m_insideSelectionPercentage = 0.0;
    FidList m_selected;
    FidList m_consumed;
    bool m_processInPolygon = true;
    bool m_processDangleArc = true;
    bool m_processOutPolygon = true;
    double m_fuzzyTolerance = 0.001;
    double m_intersectTolerance = 1e-6;
    double m_redundancyVertexTolerance = 0.0;
    std::mt19937 m_random;
};

} // namespace CartoKernel
} // namespace Vel
