#pragma once

// A topology of two separate arcs, (0,0) (3,4) (3,6) and (10,0) (11,0), for
// the tests of the arc measures.

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

namespace Vel {
namespace RefineKernel {
namespace ArcRepairTest {

struct TwoSeparateArcs {
    TwoSeparateArcs()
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
    // The arc with an end at the given x.
    Algorithm::TopoArc* arcWithStart(double x)
    {
        for (Algorithm::TopoArc* arc : topology.getTopoArcs())
            if (arc->getStartPoint().getX() == x || arc->getEndPoint().getX() == x)
                return arc;
        return nullptr;
    }
    Algorithm::Topology topology;
};

} // namespace ArcRepairTest
} // namespace RefineKernel
} // namespace Vel
