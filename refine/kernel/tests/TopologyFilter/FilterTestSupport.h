#ifndef VEL_REFINEKERNEL_TESTS_FILTERTESTSUPPORT_H
#define VEL_REFINEKERNEL_TESTS_FILTERTESTSUPPORT_H

// Builders shared by the topology filter tests: loose arcs owned by a store,
// geometries released at scope end, and a small built topology of three
// layers.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace TestSupport {

// The spatial operation codes the filters take.
enum SpatialOp {
    Contains = 0,
    Crosses,
    Disjoint,
    Equals,
    Intersects,
    Overlaps,
    Touches,
    Within,
    CoveredBy,
    Inside,
    EnvIntersects
};

typedef std::pair<double, double> XY;
typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> Arcs;
typedef Algorithm::AlgorithmVectorT<int> Ints;

inline Geometries::GeoVectorT<Geometries::Point> points(std::initializer_list<XY> xys)
{
    Geometries::GeoVectorT<Geometries::Point> pts;
    for (const XY& p : xys)
        pts.push_back(Geometries::Point(p.first, p.second));
    return pts;
}

inline Geometries::LineString* line(std::initializer_list<XY> xys)
{
    return Geometries::GeometryFactory::createLineString(points(xys));
}

inline Geometries::Polygon* box(double x0, double y0, double x1, double y1)
{
    return Geometries::GeometryFactory::createPolygon(
        Geometries::GeometryFactory::createLinearRing(points({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}})),
        true);
}

// Releases a geometry when the scope ends.
struct Owned {
    explicit Owned(Geometries::Geometry* g) : geometry(g) {}
    ~Owned() { Geometries::GeometryFactory::destoryGeometry(geometry); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Geometries::Geometry* get() const { return geometry; }
    Geometries::Geometry* geometry;
};

// Loose arcs (in no topology), deleted with the store.
class ArcStore {
public:
    ArcStore() = default;
    ArcStore(const ArcStore&) = delete;
    ArcStore& operator=(const ArcStore&) = delete;
    ~ArcStore()
    {
        for (Algorithm::TopoArc* arc : m_arcs)
            Algorithm::TopoArc::destroyArc(arc);
    }

    // An arc of feature id in layer, with name id, along the points;
    // common and link hold flat (layer id, id) pairs.
    Algorithm::TopoArc* make(int id, int layerId, std::initializer_list<XY> xys, std::initializer_list<int> common = {},
                             std::initializer_list<int> link = {}, int nameId = -1)
    {
        Algorithm::TopoArc* arc = Algorithm::TopoArc::createArc(line(xys), true);
        arc->setID(id);
        arc->setLayerID(layerId);
        arc->setNameID(nameId);
        for (int value : common)
            arc->getCommonFIDs().push_back(value);
        for (int value : link)
            arc->getLinkFIDs().push_back(value);
        m_arcs.push_back(arc);
        return arc;
    }

private:
    std::vector<Algorithm::TopoArc*> m_arcs;
};

// Loose net polygons over loose arcs, deleted with the store.
class PolygonStore {
public:
    PolygonStore() = default;
    PolygonStore(const PolygonStore&) = delete;
    PolygonStore& operator=(const PolygonStore&) = delete;
    ~PolygonStore()
    {
        for (Algorithm::NetPolygon* polygon : m_polygons)
            Algorithm::NetPolygon::destroyNetPolygon(polygon);
    }

    Algorithm::NetPolygon* make(std::initializer_list<Algorithm::TopoArc*> arcs)
    {
        Algorithm::NetPolygon* polygon = Algorithm::NetPolygon::createNetPolygon();
        for (Algorithm::TopoArc* arc : arcs)
            polygon->addArc(arc);
        m_polygons.push_back(polygon);
        return polygon;
    }

private:
    std::vector<Algorithm::NetPolygon*> m_polygons;
};

inline Arcs arcList(std::initializer_list<Algorithm::TopoArc*> arcs)
{
    Arcs list;
    for (Algorithm::TopoArc* arc : arcs)
        list.push_back(arc);
    return list;
}

template <class T>
std::vector<T> toVector(const Algorithm::AlgorithmVectorT<T>& list)
{
    return std::vector<T>(list.begin(), list.end());
}

// A built topology of three layers:
//   layer 0: squares 1 [0,10]^2 and 2 [5,15]^2 (overlapping) and square 5
//            [-10,0]x[0,10], which shares the edge x = 0 with square 1;
//   layer 1: line 7 from (20,0) to (30,0);
//   layer 2: square 3 [40,60]x[0,20] with square 4 [45,50]x[5,10] inside it.
inline std::unique_ptr<Algorithm::Topology> buildThreeLayerTopology()
{
    std::unique_ptr<Algorithm::Topology> topology(new Algorithm::Topology());
    const auto add = [&](Geometries::Geometry* g, int id, int layerId) {
        Owned owned(g);
        topology->addGeometry(g, id, layerId, 0, 100 + id);
    };
    add(box(0, 0, 10, 10), 1, 0);
    add(box(5, 5, 15, 15), 2, 0);
    add(box(-10, 0, 0, 10), 5, 0);
    add(line({{20, 0}, {30, 0}}), 7, 1);
    add(box(40, 0, 60, 20), 3, 2);
    add(box(45, 5, 50, 10), 4, 2);
    topology->dealNodeArcTopology(Vel::Algorithm::kStepsAll);
    return topology;
}

} // namespace TestSupport
} // namespace RefineKernel
} // namespace Vel

#endif
