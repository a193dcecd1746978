#pragma once

// Mission 261: residential areas made consistent with the polygons of a
// related layer. A residential polygon whose long axis runs through related
// polygons (inside a corridor of the neighbour distance, along the axis
// extended by 1000 ground units, through residential lines that run along
// it within the cross angle) is merged with them, together with every other
// residential polygon sharing one of them; each merged shape is written as
// the axis lines of its minimum boxes, carrying the attributes of the
// largest residential polygon of its group. Residential lines and points in
// the related polygons used are dropped; every other residential polygon,
// line and point is copied.
//
// The stores are borrowed. process fails, before anything is written, when
// a layer is missing, and with its reason in StoreCore::LastError when a
// result layer refuses a feature. The per-block counts of the residential
// polygons read go to StoreCore::Notes.

#include <Geometries/GeoVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <set>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class Polygon;
} // namespace Geometries
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class ResStyleConsistencyProcess {
public:
    typedef StoreCore::StoreCoreVectorT<int> FidList;
    typedef std::map<int, FidList> FidLists;
    typedef std::map<int, std::set<int>> FidSets;

    ResStyleConsistencyProcess() = default;
    ResStyleConsistencyProcess(const ResStyleConsistencyProcess&) = default;
    ResStyleConsistencyProcess& operator=(const ResStyleConsistencyProcess&) = default;
    ~ResStyleConsistencyProcess() = default;

    static ResStyleConsistencyProcess* create();
    // Null is fine; clears the pointer.
    static void destroy(ResStyleConsistencyProcess*& op);
    void reset() {}

    void setResALayer(StoreCore::DataStore* store) { m_resPolygons = store; }
    void setResLLayer(StoreCore::DataStore* store) { m_resLines = store; }
    void setResPLayer(StoreCore::DataStore* store) { m_resPoints = store; }
    void setRelatePolygonLayer(StoreCore::DataStore* store) { m_related = store; }
    // Ground units: the corridor width and the grow-and-shrink distance.
    void setNeighborDis(double value) { m_neighborDistance = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    // Radians.
    void setLineCrossAngleEpsilon(double value) { m_lineCrossAngleEpsilon = value; }
    void setResPolygonLayer(StoreCore::DataStore* store) { m_outPolygons = store; }
    void setResLineLayer(StoreCore::DataStore* store) { m_outLines = store; }
    void setResPointLayer(StoreCore::DataStore* store) { m_outPoints = store; }

    bool process();

private:
    bool calcNeighborInfos(FidLists& infos);
    Geometries::Polygon* calcLineBuffer(const Geometries::LineString* axis) const;
    int calclargePolygonGeoAndMaxAreaFID(const std::set<int>& fids,
        Geometries::GeoVectorT<Geometries::Geometry*>& geometries);
    bool exportChange2LineFeatures(const FidSets& members, const FidLists& groups);
    bool exportUnProcessFeatures(const FidSets& members, const FidLists& groups);

    StoreCore::DataStore* m_resPolygons = nullptr;
    StoreCore::DataStore* m_resLines = nullptr;
    StoreCore::DataStore* m_resPoints = nullptr;
    StoreCore::DataStore* m_related = nullptr;
    double m_neighborDistance = 10.0;
    double m_fuzzyTolerance = 0.001;
    double m_intersectionEpsilon = 1e-5;
    double m_redundancyVertexTolerance = 0.001;
    double m_lineCrossAngleEpsilon = 0.7853981633974483;  // a quarter turn halved
    StoreCore::DataStore* m_outPolygons = nullptr;
    StoreCore::DataStore* m_outLines = nullptr;
    StoreCore::DataStore* m_outPoints = nullptr;
};

} // namespace CartoKernel
} // namespace Vel
