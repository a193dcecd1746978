#ifndef VEL_REFINEKERNEL_TESTS_ROADSHAPETESTSUPPORT_H
#define VEL_REFINEKERNEL_TESTS_ROADSHAPETESTSUPPORT_H

// Small named road networks for the road-shape tests: every line is one arc
// of the name, layer and feature ID given, lines meet only at their end
// points (which then share a node), and the faces are built.

#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace RoadShapeTest {

typedef std::pair<double, double> XY;

struct TopologyRelease {
    void operator()(Algorithm::Topology* t) const { Algorithm::Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Algorithm::Topology, TopologyRelease> TopologyPtr;

struct GeometryRelease {
    void operator()(Geometries::Geometry* g) const { Geometries::GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<Geometries::Polygon, GeometryRelease> PolygonPtr;

inline Geometries::GeoVectorT<Geometries::Point> pointsOf(const std::vector<XY>& xys)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    for (const XY& p : xys)
        points.push_back(Geometries::Point(p.first, p.second));
    return points;
}

// A polygon of the closed ring (first point repeated) and its holes.
inline PolygonPtr polygonOf(const std::vector<XY>& ring, const std::vector<std::vector<XY> >& holes = {})
{
    PolygonPtr polygon(
        Geometries::GeometryFactory::createPolygon(Geometries::GeometryFactory::createLinearRing(pointsOf(ring)), true));
    for (const std::vector<XY>& hole : holes)
        polygon->addInteriorRing(Geometries::GeometryFactory::createLinearRing(pointsOf(hole)), true);
    return polygon;
}

inline PolygonPtr rectangle(double x0, double y0, double x1, double y1)
{
    return polygonOf({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
}

class RoadFixture {
public:
    RoadFixture() : m_topology(Algorithm::Topology::createTopology()) {}

    // One arc of the line; the feature ID is the line's position.
    Algorithm::TopoArc* road(const std::vector<XY>& xys, int name, int layer = 1)
    {
        Algorithm::TopoArc* arc = m_topology->addLineString(
            Geometries::GeometryFactory::createLineString(pointsOf(xys)), true, m_count++, layer, 0, name);
        m_arcs.push_back(arc);
        return arc;
    }
    // A run of arcs of one name through the points, one arc per leg.
    std::vector<Algorithm::TopoArc*> chain(const std::vector<XY>& xys, int name, int layer = 1)
    {
        std::vector<Algorithm::TopoArc*> out;
        for (std::size_t i = 0; i + 1 < xys.size(); ++i)
            out.push_back(road({xys[i], xys[i + 1]}, name, layer));
        return out;
    }
    // Links the nodes and builds the faces; the arcs stay the ones added.
    void build()
    {
        m_topology->dealNodeArcTopology(Algorithm::kStepRedundantVertices | Algorithm::kStepFaces);
        for (Algorithm::TopoArc* arc : m_arcs)
            EXPECT_TRUE(alive(arc)) << "the build replaced an arc of the fixture";
    }

    Algorithm::Topology* topology() const { return m_topology.get(); }
    Algorithm::TopoNode* node(double x, double y) const
    {
        const auto nodes = m_topology->findTopoNode(Geometries::Point(x, y), 1e-9);
        return nodes.empty() ? nullptr : nodes[0];
    }
    bool alive(const Algorithm::TopoArc* arc) const
    {
        for (const Algorithm::TopoArc* a : m_topology->getTopoArcs())
            if (a == arc)
                return true;
        return false;
    }
    std::size_t arcCount() const { return m_topology->getTopoArcsSize(); }
    std::size_t faceCount() const { return m_topology->getNetPolygonsSize(); }
    // The areas of the faces, ascending.
    std::vector<double> faceAreas() const
    {
        std::vector<double> areas;
        for (const Algorithm::NetPolygon* face : m_topology->getNetPolygons())
            areas.push_back(face->getPolygon()->getAera());
        std::sort(areas.begin(), areas.end());
        return areas;
    }
    // The face whose envelope holds the point strictly and is smallest.
    Algorithm::NetPolygon* faceAt(double x, double y) const
    {
        Algorithm::NetPolygon* best = nullptr;
        for (Algorithm::NetPolygon* face : m_topology->getNetPolygons()) {
            const Geometries::Envelope& e = face->getEnvelope();
            if (!(e.getMinX() < x && x < e.getMaxX() && e.getMinY() < y && y < e.getMaxY()))
                continue;
            if (best == nullptr || face->getPolygon()->getAera() < best->getPolygon()->getAera())
                best = face;
        }
        return best;
    }

private:
    TopologyPtr m_topology;
    std::vector<Algorithm::TopoArc*> m_arcs;
    int m_count = 0;
};

// Named groups of a fixture's arcs, for tables of what a run removes.
typedef std::map<std::string, std::vector<Algorithm::TopoArc*> > ArcGroups;

// Every arc of the groups named in gone is removed and every arc of the
// others is alive, and nothing else went from the before arcs.
inline void expectGroupsGone(const RoadFixture& f, const ArcGroups& groups, const std::vector<std::string>& gone,
                             std::size_t before)
{
    std::size_t removed = 0;
    for (const auto& group : groups) {
        SCOPED_TRACE(group.first);
        const bool goes = std::find(gone.begin(), gone.end(), group.first) != gone.end();
        for (const Algorithm::TopoArc* arc : group.second)
            EXPECT_EQ(f.alive(arc), !goes);
        removed += goes ? group.second.size() : 0;
    }
    EXPECT_EQ(f.arcCount(), before - removed);
}

typedef std::function<void(RoadFixture&, ArcGroups&)> GroupBuild;

// A fixture whose lines a builder adds under group names, linked, with the
// arc count it starts with.
struct GroupedFixture {
    RoadFixture f;
    ArcGroups groups;
    std::size_t before = 0;
    explicit GroupedFixture(const GroupBuild& build)
    {
        build(f, groups);
        f.build();
        before = f.arcCount();
    }
    void expectGone(const std::vector<std::string>& gone) const { expectGroupsGone(f, groups, gone, before); }
};

inline testing::AssertionResult consistent(Algorithm::Topology* topology)
{
    TopologyCheck check;
    check.setTopology(topology);
    check.setOutPutInfoFlag(true);
    if (check.getTopoCheckResult())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << check.getDiagnostics();
}

} // namespace RoadShapeTest
} // namespace RefineKernel
} // namespace Vel

#endif
