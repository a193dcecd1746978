#pragma once

// The plain pieces of the arc matcher's fixtures, without the test
// framework (the benchmark uses them too): points, identity pairs, the
// layers, lines and owning pointers.

#include <RefineKernel/ArcMatch/TopoArcMatch.h>

#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ArcMatchTest {

typedef std::pair<double, double> XY;
typedef TopoArcMatch::IdentityPair Pair;

// The layers of the fixtures.
const int kRoads = 1;
const int kRivers = 2;
const int kEdge = 3;

struct Feature {
    std::vector<XY> points;
    int layer = 0;
    int id = 0;
};

struct TopologyRelease {
    void operator()(Algorithm::Topology* t) const { Algorithm::Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Algorithm::Topology, TopologyRelease> TopologyPtr;

struct MatcherRelease {
    void operator()(TopoArcMatch* m) const { TopoArcMatch::destroy(m); }
};
typedef std::unique_ptr<TopoArcMatch, MatcherRelease> MatcherPtr;

inline Geometries::Point pt(const XY& xy)
{
    return Geometries::Point(xy.first, xy.second);
}

inline Geometries::LineString* lineOf(const std::vector<XY>& points)
{
    Geometries::GeoVectorT<Geometries::Point> vertices;
    for (const XY& p : points)
        vertices.push_back(pt(p));
    return Geometries::GeometryFactory::createLineString(vertices);
}

} // namespace ArcMatchTest
} // namespace RefineKernel
} // namespace Vel
