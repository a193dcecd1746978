// The neighbours of a topology polygon: across arcs, at nodes only, the
// arcs that meet its nodes, and polygons left out by their flag.

#include <RefineKernel/PolygonAnalysis/PolygonNeighborStatistics.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoPolygon;
using Algorithm::Topology;

typedef std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> NeighborStatGeometry;

// The face whose area (its islands left out) holds the point.
const NetPolygon* neighborStatFaceAt(const Topology& topology, double x, double y)
{
    for (std::size_t i = 0; i < topology.getNetPolygonsSize(); ++i) {
        const NetPolygon* face = topology.getNetPolygon(i);
        const Geometries::Polygon* area = face->getPolygonWithIsland();
        if (area != nullptr && area->containPoint(Geometries::Point(x, y)))
            return face;
    }
    return nullptr;
}

// Boxes A [0, 10]^2 and B [10, 20] x [0, 10] share the side x = 10; C
// [20, 30] x [10, 20] touches B at the corner (20, 10) only. A dangle runs
// into A from (0, 5), another leaves A's corner (0, 0) outwards.
struct NeighborStatFixture {
    Topology topology;
    const NetPolygon* a = nullptr;
    const NetPolygon* b = nullptr;
    const NetPolygon* c = nullptr;
    const TopoArc* inner = nullptr;
    const TopoArc* outer = nullptr;

    NeighborStatFixture()
    {
        const char* const wkts[] = {
            "POLYGON((0 0, 10 0, 10 10, 0 10, 0 0))",   "POLYGON((10 0, 20 0, 20 10, 10 10, 10 0))",
            "POLYGON((20 10, 30 10, 30 20, 20 20, 20 10))", "LINESTRING(0 5, 5 5)",
            "LINESTRING(0 0, -5 -5)",
        };
        for (int i = 0; i < 5; ++i) {
            NeighborStatGeometry geometry(GeosBridge::GeometryAlgo::geometryFromWKT(wkts[i]));
            topology.addGeometry(geometry.get(), i, 0, 0, -1);
        }
        topology.dealNodeArcTopology(Algorithm::kStepsArcCleanup | Algorithm::kStepFaces);
        a = faceAt(5, 8);
        b = faceAt(15, 5);
        c = faceAt(25, 15);
        for (const TopoArc* arc : topology.getTopoArcs()) {
            if (arc->getEnvelope().getMinX() == 0 && arc->getEnvelope().getMaxX() == 5 &&
                arc->getEnvelope().getMinY() == 5)
                inner = arc;
            if (arc->getEnvelope().getMinX() == -5)
                outer = arc;
        }
    }

    const NetPolygon* faceAt(double x, double y) const { return neighborStatFaceAt(topology, x, y); }
};

std::set<const TopoPolygon*> neighborStatSet(const PolygonNeighborStatistics::PolygonList& list)
{
    return std::set<const TopoPolygon*>(list.begin(), list.end());
}

std::vector<const TopoArc*> neighborStatArcs(const PolygonNeighborStatistics::ArcList& list)
{
    return std::vector<const TopoArc*>(list.begin(), list.end());
}

TEST(PolygonNeighborStatisticsTest, NeighboursAcrossArcsAndAtNodes)
{
    NeighborStatFixture f;
    ASSERT_TRUE(f.a && f.b && f.c && f.inner && f.outer);
    ASSERT_EQ(f.inner->getLeftPolygon(), f.a);
    ASSERT_EQ(f.inner->getRightPolygon(), f.a);
    typedef std::set<const TopoPolygon*> Faces;
    struct Expected {
        const NetPolygon* face;
        Faces byArc;
        Faces byNode;
    };
    // The corner (20, 10) makes B and C node neighbours, not arc
    // neighbours; A's dangle, one face on both sides, is no relation.
    const Expected cases[] = {
        {f.a, {f.b}, {}},
        {f.b, {f.a}, {f.c}},
        {f.c, {}, {f.b}},
    };
    for (const Expected& e : cases) {
        PolygonNeighborStatistics statistics;
        statistics.setTopoPolygon(e.face);
        EXPECT_EQ(neighborStatSet(statistics.getNeighborPolygonsWithCommonArc()), e.byArc);
        EXPECT_EQ(neighborStatSet(statistics.getNeighborPolygonsWithCommonNode()), e.byNode);
        // Held: a second question gives the same list.
        EXPECT_EQ(statistics.getNeighborPolygonsWithCommonArc().size(), e.byArc.size());
        statistics.reset();
        EXPECT_TRUE(statistics.getNeighborPolygonsWithCommonArc().empty());
    }
}

TEST(PolygonNeighborStatisticsTest, ConnectingArcsMeetTheNodesFromOutside)
{
    NeighborStatFixture f;
    ASSERT_TRUE(f.a && f.b && f.c && f.inner && f.outer);
    // The build leaves the dangle out of A's arc list.
    ASSERT_FALSE(f.a->containArc(f.inner));
    PolygonNeighborStatistics statistics;
    statistics.setTopoPolygon(f.a);
    const std::vector<const TopoArc*> all = neighborStatArcs(statistics.getConnectTopoArcs(true));
    // Both dangles and B's two arcs at (10, 0) and (10, 10), by serial.
    EXPECT_EQ(all.size(), 4u);
    EXPECT_EQ(std::count(all.begin(), all.end(), f.outer), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), f.inner), 1);
    for (const TopoArc* arc : all)
        EXPECT_FALSE(f.a->containArc(arc));
    for (std::size_t k = 1; k < all.size(); ++k)
        EXPECT_LT(all[k - 1]->getSerial(), all[k]->getSerial());
    // Only arcs inside one face: the outer dangle has none on either side,
    // B's arcs have B and nothing. Asked again, the list is this answer
    // alone.
    EXPECT_EQ(neighborStatArcs(statistics.getConnectTopoArcs(false)), std::vector<const TopoArc*>{f.inner});
    EXPECT_EQ(neighborStatArcs(statistics.getConnectTopoArcs(true)), all);

    // B's nodes are its corners and A's; A's dangle meets none of them.
    statistics.reset();
    statistics.setTopoPolygon(f.b);
    EXPECT_TRUE(neighborStatArcs(statistics.getConnectTopoArcs(false)).empty());

    // Once A lists the dangle as its own, it connects nothing and, with A
    // on both sides, is no arc relation either.
    const_cast<NetPolygon*>(f.a)->addArc(const_cast<TopoArc*>(f.inner));
    statistics.reset();
    statistics.setTopoPolygon(f.a);
    EXPECT_TRUE(neighborStatArcs(statistics.getConnectTopoArcs(false)).empty());
    EXPECT_EQ(neighborStatSet(statistics.getNeighborPolygonsWithCommonArc()), std::set<const TopoPolygon*>{f.b});
}

// A face inside another is an island of it: the ring between them is an
// arc of the inner face and of the outer face's island, and the two are
// neighbours across it, as GEOS sees their boundaries meet along it.
TEST(PolygonNeighborStatisticsTest, FaceAndTheFaceInItsHoleShareTheRing)
{
    Topology topology;
    const char* const wkts[] = {"POLYGON((0 0, 10 0, 10 10, 0 10, 0 0))", "POLYGON((3 3, 6 3, 6 6, 3 6, 3 3))",
                                "POLYGON((6 6, 8 6, 8 8, 6 8, 6 6))"};
    for (int i = 0; i < 3; ++i) {
        NeighborStatGeometry geometry(GeosBridge::GeometryAlgo::geometryFromWKT(wkts[i]));
        topology.addGeometry(geometry.get(), i, 0, 0, -1);
    }
    topology.dealNodeArcTopology(Algorithm::kStepsArcCleanup | Algorithm::kStepFaces);
    const NetPolygon* outer = neighborStatFaceAt(topology, 1, 1);
    const NetPolygon* inner = neighborStatFaceAt(topology, 4, 4);
    const NetPolygon* corner = neighborStatFaceAt(topology, 7, 7);
    ASSERT_TRUE(outer && inner && corner);
    ASSERT_GT(outer->getIslandPolygonSize(), 0u);
    typedef std::set<const TopoPolygon*> Faces;
    PolygonNeighborStatistics statistics;
    statistics.setTopoPolygon(outer);
    EXPECT_EQ(neighborStatSet(statistics.getNeighborPolygonsWithCommonArc()), (Faces{inner, corner}));
    EXPECT_TRUE(statistics.getNeighborPolygonsWithCommonNode().empty());
    statistics.reset();
    statistics.setTopoPolygon(inner);
    EXPECT_EQ(neighborStatSet(statistics.getNeighborPolygonsWithCommonArc()), Faces{outer});
    // The two islands meet at (6, 6) only.
    EXPECT_EQ(neighborStatSet(statistics.getNeighborPolygonsWithCommonNode()), Faces{corner});
}

TEST(PolygonNeighborStatisticsTest, ExcludedPolygonsHaveNoStatisticsAndAreNoNeighbours)
{
    NeighborStatFixture f;
    ASSERT_TRUE(f.a && f.b && f.c);
    const_cast<NetPolygon*>(f.b)->setFlag(PolygonNeighborStatistics::kExcludedFlag);
    PolygonNeighborStatistics* statistics = PolygonNeighborStatistics::create();
    statistics->setTopoPolygon(f.b);
    EXPECT_TRUE(statistics->getNeighborPolygonsWithCommonArc().empty());
    EXPECT_TRUE(statistics->getNeighborPolygonsWithCommonNode().empty());
    EXPECT_TRUE(statistics->getConnectTopoArcs(true).empty());
    statistics->reset();
    statistics->setTopoPolygon(f.a);
    EXPECT_TRUE(statistics->getNeighborPolygonsWithCommonArc().empty());
    statistics->reset();
    statistics->setTopoPolygon(f.c);
    EXPECT_TRUE(statistics->getNeighborPolygonsWithCommonNode().empty());
    // Other bits do not exclude.
    const_cast<NetPolygon*>(f.b)->setFlag(2);
    statistics->reset();
    statistics->setTopoPolygon(f.c);
    EXPECT_EQ(neighborStatSet(statistics->getNeighborPolygonsWithCommonNode()),
              std::set<const TopoPolygon*>{f.b});
    PolygonNeighborStatistics::destroy(statistics);
    EXPECT_EQ(statistics, nullptr);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
