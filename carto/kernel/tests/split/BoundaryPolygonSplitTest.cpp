// Boundary polygon split: the cases that leave the topology alone, the split
// lines at straight and bent corners, the pieces of the boundary arc, and
// the corners that get no split line.

#include <CartoKernel/split/BoundaryPolygonSplit.h>

#include "reshape/ReshapeTestSupport.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::ReshapeTest;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::Topology;
using CartoKernel::BoundaryPolygonSplit;

struct TopologyRelease {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};
typedef std::unique_ptr<Topology, TopologyRelease> TopologyPtr;

// A topology of the polygons, feature id = position, layer 0.
TopologyPtr topologyOf(const std::vector<Owned<Polygon>>& polygons)
{
    TopologyPtr topology(Topology::createTopology());
    for (std::size_t i = 0; i < polygons.size(); ++i)
        topology->addGeometry(polygons[i].get(), static_cast<int>(i), 0, 0, -1);
    topology->dealNodeArcTopology(Algorithm::kStepsAll);
    return topology;
}

NetPolygon* faceAt(Topology& topology, double x, double y)
{
    for (NetPolygon* face : topology.getNetPolygons())
        if (face != nullptr && face->getPolygon() != nullptr && face->getPolygon()->containPoint(Point(x, y)))
            return face;
    return nullptr;
}

// What a test compares to see that nothing changed: the arcs by creation
// serial and the face areas.
struct Snapshot {
    std::vector<std::uint64_t> arcs;
    std::vector<double> areas;
    bool operator==(const Snapshot& other) const { return arcs == other.arcs && areas == other.areas; }
};

Snapshot snapshot(Topology& topology)
{
    Snapshot s;
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            s.arcs.push_back(arc->getSerial());
    for (NetPolygon* face : topology.getNetPolygons())
        if (face != nullptr)
            s.areas.push_back(face->getPolygon()->getAera());
    std::sort(s.arcs.begin(), s.arcs.end());
    std::sort(s.areas.begin(), s.areas.end());
    return s;
}

// Splits the face at (x, y); returns the messages.
std::vector<std::string> split(Topology* topology, double x, double y)
{
    BoundaryPolygonSplit splitter;
    splitter.setTopology(topology);
    splitter.setSourcePolygon(faceAt(*topology, x, y));
    splitter.splitBoundary();
    return splitter.messages();
}

// Whether some arc runs straight from (x0, y0) to (x1, y1): the two are
// consecutive vertices of its line (arcs joined at pseudo nodes run on).
bool hasArc(Topology& topology, double x0, double y0, double x1, double y1)
{
    for (TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr)
            continue;
        const LineString* line = arc->getLineString();
        for (std::uint64_t i = 0; i + 1 < line->getPointsCount(); ++i) {
            const Point& s = line->getPoint(i);
            const Point& e = line->getPoint(i + 1);
            if ((near(s, x0, y0, 1e-9) && near(e, x1, y1, 1e-9)) || (near(s, x1, y1, 1e-9) && near(e, x0, y0, 1e-9)))
                return true;
        }
    }
    return false;
}

// Whether the arc's common features hold (layer 0, id).
bool hasCommonFeature(const TopoArc* arc, int id)
{
    const auto& ids = arc->getCommonFIDs();
    for (std::size_t i = 0; i + 1 < ids.size(); i += 2)
        if (ids[i] == 0 && ids[i + 1] == id)
            return true;
    return false;
}

std::vector<double> faceAreas(Topology& topology)
{
    return snapshot(topology).areas;
}

TEST(BoundaryPolygonSplitNothing, CasesThatLeaveTheTopologyAlone)
{
    std::vector<Owned<Polygon>> twoArcs;
    twoArcs.push_back(polygon({{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}));
    twoArcs.push_back(polygon({{0, 5}, {10, 5}, {10, 10}, {0, 10}, {0, 5}}));

    std::vector<Owned<Polygon>> surrounded;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            surrounded.push_back(square(i * 10, j * 10, 10));

    // A strip across the data: its inner arcs end at the boundary nodes.
    std::vector<Owned<Polygon>> across;
    across.push_back(polygon({{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}));
    across.push_back(polygon({{0, 5}, {10, 5}, {10, 10}, {0, 10}, {0, 5}}));
    across.push_back(polygon({{0, 10}, {10, 10}, {10, 15}, {0, 15}, {0, 10}}));

    struct Case {
        const char* name;
        const std::vector<Owned<Polygon>>& polygons;
        double x, y;
    };
    const Case cases[] = {
        {"a polygon of exactly two arcs", twoArcs, 5, 2},
        {"no one-sided arc", surrounded, 15, 15},
        {"no insert-location node", across, 5, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = topologyOf(c.polygons);
        const Snapshot before = snapshot(*topology);
        EXPECT_TRUE(split(topology.get(), c.x, c.y).empty());
        EXPECT_TRUE(snapshot(*topology) == before);
    }

    // Without a topology nothing happens either.
    TopologyPtr topology = topologyOf(across);
    const Snapshot before = snapshot(*topology);
    BoundaryPolygonSplit splitter;
    splitter.setSourcePolygon(faceAt(*topology, 5, 2));
    splitter.splitBoundary();
    EXPECT_TRUE(snapshot(*topology) == before);
}

// A bottom strip [0, 30] x [0, 5] under three neighbours of width 10.
std::vector<Owned<Polygon>> stripUnderThree(Coords strip)
{
    std::vector<Owned<Polygon>> polygons;
    polygons.push_back(polygon(strip));
    for (int i = 0; i < 3; ++i)
        polygons.push_back(
            polygon({{i * 10.0, 5}, {i * 10.0 + 10, 5}, {i * 10.0 + 10, 20}, {i * 10.0, 20}, {i * 10.0, 5}}));
    return polygons;
}

TEST(BoundaryPolygonSplitLines, StraightCornersSplitPerpendicularlyAndHandTheStripsOn)
{
    std::vector<Owned<Polygon>> polygons =
        stripUnderThree({{0, 0}, {30, 0}, {30, 5}, {20, 5}, {10, 5}, {0, 5}, {0, 0}});
    TopologyPtr topology = topologyOf(polygons);
    ASSERT_EQ(topology->getNetPolygonsSize(), 4u);
    EXPECT_TRUE(split(topology.get(), 15, 2).empty());

    // The strip went to the three neighbours along x = 10 and x = 20; the
    // piece between the two crossings holds just those two points.
    EXPECT_TRUE(hasArc(*topology, 10, 5, 10, 0));
    EXPECT_TRUE(hasArc(*topology, 20, 5, 20, 0));
    EXPECT_TRUE(hasArc(*topology, 10, 0, 20, 0));
    EXPECT_EQ(faceAreas(*topology), (std::vector<double>{200, 200, 200}));
    for (NetPolygon* face : topology->getNetPolygons())
        EXPECT_EQ(GeosBridge::GeometryAlgo::isValid(face->getPolygonWithIsland()), 1);
    // The piece under the middle neighbour carries its entity.
    int middlePieces = 0;
    for (TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr || arc->getPointsCount() != 2)
            continue;
        const Point& s = arc->getStartPoint();
        const Point& e = arc->getEndPoint();
        if ((near(s, 10, 0) && near(e, 20, 0)) || (near(s, 20, 0) && near(e, 10, 0))) {
            ++middlePieces;
            EXPECT_TRUE(hasCommonFeature(arc, 2));
        }
    }
    EXPECT_EQ(middlePieces, 1);
}

TEST(BoundaryPolygonSplitLines, BentCornerSplitsAlongTheBisectorToTheNearestCrossing)
{
    // The bottom of the strip winds back under the corner (10, 5): the
    // vertical split line meets it at y = 0, -3 and -6; y = 0 is used.
    std::vector<Owned<Polygon>> polygons = stripUnderThree(
        {{0, 0}, {15, 0}, {15, -3}, {5, -3}, {5, -6}, {30, -6}, {30, 5}, {20, 5}, {10, 5}, {0, 5}, {0, 0}});
    TopologyPtr topology = topologyOf(polygons);
    double total = 0;
    for (double area : faceAreas(*topology))
        total += area;
    EXPECT_TRUE(split(topology.get(), 2, 2).empty());
    EXPECT_TRUE(hasArc(*topology, 10, 5, 10, 0));
    const std::vector<double> areas = faceAreas(*topology);
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_NEAR(areas[0] + areas[1] + areas[2], total, 1e-9);

    // Bent corners: the inner arcs meet at right angles at (20, 10) and
    // (10, 20), and the split lines leave along their bisectors.
    std::vector<Owned<Polygon>> corner;
    corner.push_back(polygon({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}, {0, 0}}));
    corner.push_back(polygon({{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}}));
    corner.push_back(polygon({{10, 20}, {20, 20}, {20, 30}, {0, 30}, {0, 20}, {10, 20}}));
    corner.push_back(polygon({{20, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 20}, {20, 10}, {20, 0}}));
    TopologyPtr bent = topologyOf(corner);
    const std::vector<std::string> messages = split(bent.get(), 5, 5);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(hasArc(*bent, 20, 10, 10, 0));
    EXPECT_TRUE(hasArc(*bent, 10, 20, 0, 10));
    EXPECT_EQ(bent->getNetPolygonsSize(), 3u);
}

TEST(BoundaryPolygonSplitFailure, CornerWithOneInnerArcIsReportedAndNothingChanges)
{
    // The strip given as a polygon that lacks its two right inner arcs:
    // its corner (15, 5) then has one inner arc.
    std::vector<Owned<Polygon>> polygons =
        stripUnderThree({{0, 0}, {30, 0}, {30, 5}, {20, 5}, {15, 5}, {10, 5}, {0, 5}, {0, 0}});
    polygons.push_back(polygon({{15, 5}, {16, 6}, {14, 6}, {15, 5}}));  // a node at (15, 5)
    TopologyPtr topology = topologyOf(polygons);
    const Snapshot before = snapshot(*topology);
    NetPolygon* strip = faceAt(*topology, 5, 2);
    ASSERT_NE(strip, nullptr);
    std::unique_ptr<NetPolygon> partial(NetPolygon::createNetPolygon());
    for (TopoArc* arc : strip->getTopoArcs())
        if (!(arc->getEnvelope().getMin().getX() >= 15 && arc->getEnvelope().getMax().getY() <= 5 + 1e-9
              && arc->getEnvelope().getMin().getY() >= 5 - 1e-9))
            partial->addArc(arc);
    ASSERT_EQ(partial->getArcsSize(), strip->getArcsSize() - 2);

    BoundaryPolygonSplit splitter;
    splitter.setTopology(topology.get());
    splitter.setSourcePolygon(partial.get());
    splitter.splitBoundary();
    // The two lines of the corner, one after the other (the open outline
    // of this polygon may fail the other corner too).
    const std::vector<std::string>& messages = splitter.messages();
    auto first = std::find(messages.begin(), messages.end(), "0-not intersect(15.0000000000, 5.0000000000)!");
    ASSERT_NE(first, messages.end());
    ASSERT_NE(first + 1, messages.end());
    EXPECT_EQ(*(first + 1), "1-not intersect(15.0000000000, 5.0000000000)!");
    // Without a split line at (15, 5) the strip there would merge two
    // neighbours: the topology stays as it was.
    EXPECT_TRUE(snapshot(*topology) == before);
}

TEST(BoundaryPolygonSplitFailure, NearlyOppositeArcsStillReachTheBoundary)
{
    // At (10, 5) the inner arcs fall away by 1e-4 on either side: their
    // unnormalised bisector is 2e-4 long, and 100000 times that would stop
    // 20 units down, short of the bottom at y = -30.
    std::vector<Owned<Polygon>> polygons;
    polygons.push_back(polygon({{0, -30}, {20, -30}, {20, 4.999}, {10, 5}, {0, 4.999}, {0, -30}}));
    polygons.push_back(polygon({{0, 4.999}, {10, 5}, {10, 20}, {0, 20}, {0, 4.999}}));
    polygons.push_back(polygon({{10, 5}, {20, 4.999}, {20, 20}, {10, 20}, {10, 5}}));
    TopologyPtr topology = topologyOf(polygons);
    const double total = faceAreas(*topology)[0] + faceAreas(*topology)[1] + faceAreas(*topology)[2];
    EXPECT_TRUE(split(topology.get(), 10, -10).empty());
    EXPECT_TRUE(hasArc(*topology, 10, 5, 10, -30));
    const std::vector<double> areas = faceAreas(*topology);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_NEAR(areas[0] + areas[1], total, 1e-9);
}

} // namespace
