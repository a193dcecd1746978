// Arc neighbours over the Liechtenstein road topology, and partial edits of
// the Czech cadastral parcels whose faces must stay valid.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/arcedit/PartTopologyEdit.h>
#include <CartoKernel/arcedit/TopoArcNeighbour.h>

#include "arcedit/ArcEditTestSupport.h"
#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/NetPolygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace {

using namespace ArcEditTest;
using namespace Vel::KernelTest;
using Vel::CartoKernel::PartTopologyEdit;
using Vel::CartoKernel::TopoArcNeighbour;

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizer one road in eight and ten edits are used. The limits on edits are written in
// terms of kEdits and shrink with it, but the minimum of 100 road arcs stays, so a larger stride
// could fail that check.
constexpr std::size_t kRoadStride = 8;
constexpr std::size_t kEdits = 10;
#else
constexpr std::size_t kRoadStride = 1;
constexpr std::size_t kEdits = 100;
#endif

// The order of calls matters: all arcs are added first, then the triangulation is built, then the
// adjacency is calculated from it, and only then are the lists of single arcs read.
TEST(ArcNeighbourAndPartEditRealDataTest, RoadNeighboursNeverTouchAndAreSymmetric)
{
    if (!std::filesystem::is_directory(sharedDataFolder("liechtenstein")))
        GTEST_SKIP() << "no shared data";
    ShapeLayerReader reader(sharedDataFolder("liechtenstein"), "roads");
    ASSERT_TRUE(reader.isOpen());
    const std::vector<OwnedGeometry> roads = reader.lines();
    TopologyPtr topology(Topology::createTopology());
    topology->setFuzzyTolerance(0.001);
    // The id is the index in the full road list, so with a stride of 8 the ids run 0, 8, 16 and
    // still point at the source road.
    for (std::size_t i = 0; i < roads.size(); i += kRoadStride)
        topology->addGeometry(roads[i].get(), static_cast<int>(i), 0, 0, -1);
    topology->dealNodeArcTopology(Vel::Algorithm::kStepsArcCleanup);
    // The arcs are collected after the cleanup, because their pointers serve as keys from here on
    // and the cleanup may change the arc list.
    const std::vector<TopoArc*> arcs = liveArcs(*topology);
    ASSERT_GT(arcs.size(), 100u);

    TopoArcNeighbour neighbours;
    for (const TopoArc* arc : arcs)
        neighbours.addTopoArc(arc);
    neighbours.buildDelaunayTopo();
    neighbours.cacAdjacentInfo();

    std::map<const TopoArc*, std::set<const TopoArc*> > lists;
    std::size_t listed = 0, touching = 0;
    for (const TopoArc* arc : arcs) {
        TopoArcNeighbour::ArcList out;
        neighbours.getTopoArcAdjacentInfo(arc, out);
        listed += out.size();
        // Arcs that meet share one node object, so comparing node pointers in the four start and
        // end combinations finds a touching pair without a distance tolerance. An arc listed as
        // its own neighbour counts as touching too.
        for (const TopoArc* other : out)
            if (other == arc || other->getStartNode() == arc->getStartNode() ||
                other->getStartNode() == arc->getEndNode() || other->getEndNode() == arc->getStartNode() ||
                other->getEndNode() == arc->getEndNode())
                ++touching;
        lists[arc].insert(out.begin(), out.end());
    }
    EXPECT_GT(listed, arcs.size());
    EXPECT_EQ(touching, 0u);
    std::size_t oneWay = 0;
    // Indexing lists with a neighbour that has no entry inserts an empty one, which then counts as
    // one-way. Inserting into a std::map leaves the iterators of the running loop valid.
    for (const auto& entry : lists)
        for (const TopoArc* other : entry.second)
            if (!lists[other].count(entry.first))
                ++oneWay;
    EXPECT_EQ(oneWay, 0u);
}

// Each edit leaves the arc's longest segment at 30 % of its length, runs 1 m
// beside it and comes back at 70 %.
TEST(ArcNeighbourAndPartEditRealDataTest, ParcelFacesStayValidAfterPartialEdits)
{
    if (!std::filesystem::is_directory(sharedDataFolder("cadastre-cz")))
        GTEST_SKIP() << "no shared data";
    ShapeLayerReader reader(sharedDataFolder("cadastre-cz"), "parcely");
    ASSERT_TRUE(reader.isOpen());
    const std::vector<std::pair<int, OwnedPolygon> > parcels = reader.polygons();
    ASSERT_GT(parcels.size(), 600u);

    PartTopologyEdit edit;
    edit.setFuzzyTolerance(0.001);
    for (const auto& entry : parcels)
        edit.addSrsGeometry(entry.second.get(), 1, entry.first);
    edit.buildTopo();
    // This reference is used through all the edits and the final checks, so the edit object has to
    // keep the same topology from here on.
    Topology& topology = *edit.getTopology();
    const std::size_t arcCount = topology.getTopoArcsSize();
    ASSERT_GT(arcCount, kEdits);

    std::size_t done = 0;
    for (std::size_t k = 0; k < kEdits; ++k) {
        // The list is read again for each edit because the previous one may have changed the arcs.
        // The index spreads the edits over the whole list: 250 arcs and 100 edits give 0, 2, 5, 7
        // and so on.
        const std::vector<TopoArc*> arcs = liveArcs(topology);
        const TopoArc* arc = arcs[k * arcs.size() / kEdits];
        const auto& v = arc->getLineString()->getPoints();
        // Segment 0 is the first candidate and the loop compares from segment 1, so an arc of two
        // points skips the loop and keeps its only segment.
        std::size_t longest = 0;
        for (std::size_t i = 1; i + 1 < v.size(); ++i)
            if (Point::Distance(v[i], v[i + 1], true) > Point::Distance(v[longest], v[longest + 1], true))
                longest = i;
        const Point& a = v[longest];
        const Point& b = v[longest + 1];
        const double length = Point::Distance(a, b, true);
        // The replaced part is 40 % of the segment, so at the limit of 4 it is still 1.6 long.
        // Skipped arcs do not count as done, which means the check on done also limits how many
        // may be skipped.
        if (length < 4)
            continue;
        // This is the unit normal to the left of the direction from a to b. For a = (0, 0) and b =
        // (10, 0) it is (0, 1), p is (3, 0), q is (7, 0), and the line runs (3, 0), (3, 1), (7,
        // 1), (7, 0).
        const double nx = -(b.getY() - a.getY()) / length, ny = (b.getX() - a.getX()) / length;
        const Point p(a.getX() + 0.3 * (b.getX() - a.getX()), a.getY() + 0.3 * (b.getY() - a.getY()));
        const Point q(a.getX() + 0.7 * (b.getX() - a.getX()), a.getY() + 0.7 * (b.getY() - a.getY()));
        LinePtr operate(makeLine({{p.getX(), p.getY()},
                                  {p.getX() + nx, p.getY() + ny},
                                  {q.getX() + nx, q.getY() + ny},
                                  {q.getX(), q.getY()}}));
        // v, a and b refer to points inside the arc. They are read for the last time before
        // process(), which may replace those points.
        edit.setOperateLine(operate.get());
        edit.process();
        if (edit.getFailure().empty())
            ++done;
    }
    EXPECT_GT(done, kEdits / 2);
    expectLinked(topology);
    ASSERT_GT(topology.getNetPolygonsSize(), parcels.size() / 2);
    std::size_t invalid = 0;
    for (Vel::Algorithm::NetPolygon* face : topology.getNetPolygons()) {
        // Unlike a plain face loop, this one lets a null face count as invalid, so a gap left in
        // the face list fails the test.
        const Vel::Geometries::Geometry* polygon = face ? face->getPolygonWithIsland() : nullptr;
        if (polygon == nullptr || Vel::GeosBridge::GeometryAlgo::isValid(polygon) != 1)
            ++invalid;
    }
    EXPECT_EQ(invalid, 0u);
}

} // namespace

#endif
