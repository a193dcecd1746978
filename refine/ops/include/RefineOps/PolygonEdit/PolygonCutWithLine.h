#pragma once

// The polygons of the origin layers cut along the lines of the road layers
// and sorted by size: a piece small against the largest piece of its
// polygon goes into the thin layer of the origin's position, every other
// piece into the wide layer; a polygon part no road meets goes unchanged
// into the no-intersect layer. Written features carry the source's values
// (by field name) and FID -1, one feature a single polygon.
//
// Origin layer i writes into position i of each non-empty output list;
// positions beyond the shortest non-empty list are not processed. Road
// lines are kept in an envelope index and each part is cut by the roads
// whose envelopes meet it.
//
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/PolygonSplit/PolygonSplitLayers.h>

#include <OverlayOps/operator/OperatorFrame.h>
#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace Geometries {
class Geometry;
class Polygon;
} // namespace Geometries
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace RefineOps {

class PolygonCutWithLine {
public:
    static PolygonCutWithLine* create();
    static void destroy(PolygonCutWithLine*& op);

    PolygonCutWithLine() = default;
    PolygonCutWithLine(const PolygonCutWithLine&) = delete;
    PolygonCutWithLine& operator=(const PolygonCutWithLine&) = delete;

    void addOriginDataStore(StoreCore::DataStore* store) { m_layers.addOrigin(store); }
    void addRoadDataStore(StoreCore::DataStore* store);
    void addWideDataStore(StoreCore::DataStore* store) { m_layers.addWide(store); }
    void addThinDataStore(StoreCore::DataStore* store) { m_layers.addThin(store); }
    void addNoIntersectDataStore(StoreCore::DataStore* store) { m_noIntersects.push_back(store); }

    // FID lists append to the store's selection; a where text that matches
    // nothing selects nothing, one the store refuses makes the run fail.
    void addOriginDataStoreFilter(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids)
    {
        m_layers.addOriginFilter(store, fids);
    }
    void addOriginDataStoreFilter(StoreCore::DataStore* store, const char* where)
    {
        m_layers.addOriginFilter(store, where);
    }
    void addRoadDataStoreFilter(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids);
    void addRoadDataStoreFilter(StoreCore::DataStore* store, const char* where);

    void setAreaScale(double value) { m_areaScale = value; }
    void setAreaEpsilon(double value) { m_areaEpsilon = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setResultMerge(bool value) { m_resultMerge = value; }

    // Empties the layer lists and both selections; the numbers stay.
    void reset();

    bool process();

private:
    class RoadLines;

    bool cutPart(const StoreCore::Feature& feature, const Geometries::Polygon& part, RoadLines& roads,
                 StoreCore::DataStore* wide, StoreCore::DataStore* thin, StoreCore::DataStore* noIntersect) const;
    bool writeSorted(const StoreCore::Feature& feature, const Geometries::Geometry* pieces,
                     StoreCore::DataStore* wide, StoreCore::DataStore* thin) const;

    PolygonSplitLayers m_layers;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_roads;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_noIntersects;
    OverlayOps::SelectionMap m_roadSelections;
    double m_areaScale = 0.05;
    double m_areaEpsilon = 0;
    double m_fuzzyTolerance = 0;
    double m_intersectionEpsilon = 1e-10;
    double m_redundancyVertexTolerance = 0;
    bool m_resultMerge = false;
};

} // namespace RefineOps
} // namespace Vel
