#pragma once

// Chosen polygons removed from the polygon topology of the origin layers:
// each selected part, found as the face that holds its interior point, is
// tested by size and shape and by its neighbourhood (neighbours sharing an
// arc or a node, arcs meeting its nodes); a part that passes neither test
// loses the boundary arcs that are its own alone, merging into its
// neighbours. Where that would leave its face to no feature (a gap in the
// coverage), it joins the one neighbour it shares the longest boundary
// with instead: the arcs between the two go and its other arcs pass to that
// neighbour. The rebuilt features are written to the result layers.
//
// The spatial check (and with it the topology) is owned, so the operator
// is not copied. Stores are the caller's.

#include <CartoOps/topology/TopologyEditFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class NetPolygon;
class TopoArc;
} // namespace Algorithm
namespace OverlayOps {
class DataSpatialCheck;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class DataPolygonNeighborStatistics {
public:
    DataPolygonNeighborStatistics();
    ~DataPolygonNeighborStatistics();
    DataPolygonNeighborStatistics(const DataPolygonNeighborStatistics&) = delete;
    DataPolygonNeighborStatistics& operator=(const DataPolygonNeighborStatistics&) = delete;

    static DataPolygonNeighborStatistics* create();
    static void destroy(DataPolygonNeighborStatistics*& statistics);

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_check.get(); }
    // Forwarded to the spatial check; a null store is ignored.
    void addOriginDataStore(StoreCore::DataStore* store);
    void setTesselationMode(bool value);
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setPrecision(int precision);

    // The features to test, per origin store (nothing for a null store or
    // an empty list or a where text selecting none).
    void addFilterSelections(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids);
    void addFilterSelections(StoreCore::DataStore* store, const char* where);
    void addResultDataStore(StoreCore::DataStore* store);

    void setIsUnionModePolygonSelect(bool value) { m_isUnionModePolygonSelect = value; }
    void setModePolygonSelect(int value) { m_modePolygonSelect = value; }
    void setPolygonNarrowLength(double value) { m_polygonNarrowLength = value; }
    double getPolygonNarrowLength() const { return m_polygonNarrowLength; }
    void setPolygonAverageWidth(double value) { m_polygonAverageWidth = value; }
    double getPolygonAverageWidth() const { return m_polygonAverageWidth; }
    void setPolygonArea(double value) { m_polygonArea = value; }
    double getPolygonArea() const { return m_polygonArea; }
    void setPolygonLength(double value) { m_polygonLength = value; }
    double getPolygonLength() const { return m_polygonLength; }
    void setIsUnionModeTopologySelect(bool value) { m_isUnionModeTopologySelect = value; }
    void setModeTopologySelect(int value) { m_modeTopologySelect = value; }
    // A neighbourhood criterion takes part when its limit is 0 or more.
    void setNeighborPolygonsWithCommonArcSize(int value) { m_neighborPolygonsWithCommonArcSize = value; }
    int getNeighborPolygonsWithCommonArcSize() const { return m_neighborPolygonsWithCommonArcSize; }
    void setConnectTopoArcSize(int value) { m_connectTopoArcSize = value; }
    int getConnectTopoArcSize() const { return m_connectTopoArcSize; }
    void setNeighborPolygonsWithCommonNodeSize(int value) { m_neighborPolygonsWithCommonNodeSize = value; }
    int getNeighborPolygonsWithCommonNodeSize() const { return m_neighborPolygonsWithCommonNodeSize; }

    // Builds the topology of the origin stores once.
    void buildTopology();
    // Removes the selected polygons that pass neither test.
    void process();
    // Writes the rebuilt features, origin store i into result store i.
    // False with more result stores than origin stores, or when the
    // builder fails (the reason in StoreCore::LastError).
    bool exportResult();

    static bool filterNetPolygon(const Algorithm::NetPolygon* polygon, int mode, bool isUnion, int commonArcLimit,
        int connectArcLimit, int commonNodeLimit);

private:
    using ArcSet = std::pair<std::vector<Algorithm::TopoArc*>, std::set<const Algorithm::TopoArc*>>;
    // One selected part to remove: its face, and the arcs of the region it
    // stands for (its face's and those of removed parts that joined it).
    struct Removal {
        int fid = -1;
        int layer = -1;
        std::vector<Algorithm::TopoArc*> arcs;
        std::set<const Algorithm::NetPolygon*> faces;
        bool done = false;
    };
    void removeTopoArc(int fid, int layer, Algorithm::TopoArc* arc, ArcSet& arcs);
    // The removals by their feature's (layer, FID).
    using RemovalsByFeature = std::map<std::pair<int, int>, std::vector<std::size_t>>;
    // Removes removals[index], joining it to a neighbour where its face
    // would otherwise be left to no feature.
    void removeOrJoin(
        std::vector<Removal>& removals, const RemovalsByFeature& byFeature, std::size_t index, ArcSet& arcs);

    std::unique_ptr<OverlayOps::DataSpatialCheck> m_check;
    TopologyEditFrame::Selections m_filterSelections;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
    bool m_isUnionModePolygonSelect = true;
    int m_modePolygonSelect = 0;
    double m_polygonNarrowLength = 0.0;
    double m_polygonAverageWidth = 0.0;
    double m_polygonArea = 0.0;
    double m_polygonLength = 0.0;
    bool m_isUnionModeTopologySelect = true;
    int m_modeTopologySelect = 0;
    int m_neighborPolygonsWithCommonArcSize = -1;
    int m_connectTopoArcSize = -1;
    int m_neighborPolygonsWithCommonNodeSize = -1;
};

} // namespace CartoKernel
} // namespace Vel
