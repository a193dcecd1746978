#include <RefineKernel/ArcRepair/ArcRepairRoutines.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <memory>

namespace Vel {
namespace RefineKernel {
namespace {

// Two separate arcs, (0,0) (3,4) (3,6) and (10,0) (11,0).
struct CachedLineTopology {
    CachedLineTopology()
    {
        Geometries::GeoVectorT<Geometries::Point> points;
        points.push_back(Geometries::Point(0, 0));
        points.push_back(Geometries::Point(3, 4));
        points.push_back(Geometries::Point(3, 6));
        Geometries::LineString* line = Geometries::GeometryFactory::createLineString(points);
        topology.addGeometry(line, 1, 0, 0, -1);
        Geometries::GeometryFactory::destoryGeometry(line);
        points.clear();
        points.push_back(Geometries::Point(10, 0));
        points.push_back(Geometries::Point(11, 0));
        line = Geometries::GeometryFactory::createLineString(points);
        topology.addGeometry(line, 2, 0, 0, -1);
        Geometries::GeometryFactory::destoryGeometry(line);
        topology.dealNodeArcTopology(0x3F);
    }
    Algorithm::TopoArc* arcWithStart(double x)
    {
        for (Algorithm::TopoArc* arc : topology.getTopoArcs())
            if (arc->getStartPoint().getX() == x || arc->getEndPoint().getX() == x)
                return arc;
        return nullptr;
    }
    Algorithm::Topology topology;
};

TEST(ArcRepairRoutines, CachedArcLineStringIsOneCopyPerArc)
{
    CachedLineTopology t;
    Algorithm::TopoArc* arc = t.arcWithStart(0);
    Algorithm::TopoArc* other = t.arcWithStart(10);
    ASSERT_TRUE(arc && other);
    ArcLineStringMap lines;
    Geometries::LineString* copy = getCachedArcLineString(arc, lines);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, arc->getLineString());
    EXPECT_EQ(copy->getPointsCount(), 3u);
    copy->getPoint(0) = Geometries::Point(-1, -1);
    // The second touch finds the changed copy; the arc keeps its line.
    EXPECT_EQ(getCachedArcLineString(arc, lines), copy);
    EXPECT_EQ(getCachedArcLineString(arc, lines)->getPoint(0), Geometries::Point(-1, -1));
    EXPECT_NE(arc->getStartPoint(), Geometries::Point(-1, -1));
    EXPECT_NE(getCachedArcLineString(other, lines), copy);
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(getCachedArcLineString(nullptr, lines), nullptr);
    EXPECT_EQ(lines.size(), 2u);
    for (auto& entry : lines)
        Geometries::GeometryFactory::destoryGeometry(entry.second);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
