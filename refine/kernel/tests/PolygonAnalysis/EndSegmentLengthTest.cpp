#include <RefineKernel/PolygonAnalysis/EndSegmentLength.h>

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

// One arc (0,0) (3,4) (3,6) and a second arc (10,0) (11,0) apart from it.
struct EndSegmentTopology {
    EndSegmentTopology()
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

TEST(EndSegmentLength, FirstOrLastSegmentByNode)
{
    EndSegmentTopology t;
    Algorithm::TopoArc* arc = t.arcWithStart(0);
    Algorithm::TopoArc* other = t.arcWithStart(10);
    ASSERT_TRUE(arc && other);
    const bool forward = arc->getStartPoint() == Geometries::Point(0, 0);
    Algorithm::TopoNode* atOrigin = forward ? arc->getStartNode() : arc->getEndNode();
    Algorithm::TopoNode* atTip = forward ? arc->getEndNode() : arc->getStartNode();
    EXPECT_DOUBLE_EQ(cacEndSegmentLength(arc, atOrigin), 5.0);
    EXPECT_DOUBLE_EQ(cacEndSegmentLength(arc, atTip), 2.0);
    EXPECT_EQ(cacEndSegmentLength(arc, other->getStartNode()), 0.0);
    EXPECT_EQ(cacEndSegmentLength(nullptr, atOrigin), 0.0);
    EXPECT_EQ(cacEndSegmentLength(arc, nullptr), 0.0);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
