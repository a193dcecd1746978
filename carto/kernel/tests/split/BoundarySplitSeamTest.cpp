// Seam split: which arcs count as seam arcs, the group whose arc has one
// polygon, two straight triangles replaced by a line, a group whose pieces
// get no new line, the switch to a full polygon rebuild, and the topology's
// precision.

#include <CartoKernel/split/BoundarySplitSeam.h>

#include "reshape/ReshapeTestSupport.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace Vel {
namespace CartoKernel {

// Runs the straight-triangle case on polygons of the caller's choice.
class BoundarySplitSeamProbe {
public:
    static void case4(BoundarySplitSeam& seam, Algorithm::TopoArc* arc, Algorithm::NetPolygon* left,
                      Algorithm::NetPolygon* right, BoundarySplitSeam::ArcList& removals,
                      BoundarySplitSeam::ArcList& newArcs)
    {
        seam.case4(arc, left, right, removals, newArcs);
    }
};

} // namespace CartoKernel
} // namespace Vel

namespace {

using namespace Vel;
using namespace Vel::ReshapeTest;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::Topology;
using CartoKernel::BoundarySplitSeam;

struct TopologyRelease {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};
typedef std::unique_ptr<Topology, TopologyRelease> TopologyPtr;

struct SeamRelease {
    void operator()(BoundarySplitSeam* seam) const { BoundarySplitSeam::destroy(seam); }
};
typedef std::unique_ptr<BoundarySplitSeam, SeamRelease> SeamPtr;

struct Feature {
    Owned<Geometry> geometry;
    int id;
    int layer;
};

void add(std::vector<Feature>& features, Geometry* geometry, int id, int layer)
{
    features.push_back(Feature{Owned<Geometry>(geometry), id, layer});
}

TopologyPtr topologyOf(const std::vector<Feature>& features)
{
    TopologyPtr topology(Topology::createTopology());
    for (const Feature& f : features) {
        if (f.geometry->getGeometryType() == Geometries::GeometryType_Polygon)
            topology->addGeometry(static_cast<const Polygon*>(f.geometry.get())->getExteriorRing(), f.id, f.layer, 0,
                                  -1);
        else
            topology->addGeometry(f.geometry.get(), f.id, f.layer, 0, -1);
    }
    topology->dealNodeArcTopology(Algorithm::kStepsArcs | Algorithm::kStepFaces);
    return topology;
}

Owned<Polygon> box(double x0, double y0, double x1, double y1)
{
    return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
}

// The straight arc with these two end points, either way round.
TopoArc* arcBetween(Topology& topology, double x0, double y0, double x1, double y1)
{
    for (TopoArc* arc : topology.getTopoArcs()) {
        if (arc->getPointsCount() != 2)
            continue;
        const Point& a = arc->getStartPoint();
        const Point& b = arc->getEndPoint();
        if ((near(a, x0, y0) && near(b, x1, y1)) || (near(a, x1, y1) && near(b, x0, y0)))
            return arc;
    }
    return nullptr;
}

std::vector<double> areas(Topology& topology)
{
    std::vector<double> out;
    for (NetPolygon* polygon : topology.getNetPolygons())
        out.push_back(polygon->getPolygonWithIsland()->getAera());
    std::sort(out.begin(), out.end());
    return out;
}

void run(BoundarySplitSeam& seam, Topology* topology, Geometry* boundary, Geometry* roads)
{
    seam.setTopology(topology);
    seam.setBoudaryBuffer(boundary);
    seam.setRoadGeometry(roads);
    BoundarySplitSeam::ArcList pulled;
    seam.preProcess(pulled);
    seam.postProcess();
}

TEST(BoundarySplitSeam, SeamArcFilters)
{
    struct Case {
        const char* name;
        bool slanted;           // the seam runs from (10, 0) to (12, 10)
        int layerB;             // layer of the right square (left: 0)
        std::uint64_t grid;
        double epsilon;
        int commonOverride;     // -1 as built; else that many other features
        bool merged;
    };
    const Case cases[] = {
        {"two layers", false, 1, 16, 1e-8, -1, true},
        {"one layer, many cells", false, 0, 16, 1e-8, -1, false},
        {"one layer, one cell", false, 0, 1, 1e-8, -1, true},
        {"one layer, no cells", false, 0, 0, 1e-8, -1, true},
        {"slanted", true, 1, 16, 1e-8, -1, false},
        {"slanted, test off", true, 1, 16, 0, -1, true},
        {"no other feature", false, 1, 16, 1e-8, 0, false},
        {"one other feature", false, 1, 16, 1e-8, 1, true},
        {"two other features", false, 1, 16, 1e-8, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double top = c.slanted ? 12 : 10;
        std::vector<Feature> features;
        add(features, polygon({{0, 0}, {10, 0}, {top, 10}, {0, 10}, {0, 0}}).release(), 1, 0);
        add(features, polygon({{10, 0}, {20, 0}, {20, 10}, {top, 10}, {10, 0}}).release(), 2, c.layerB);
        TopologyPtr topology = topologyOf(features);
        TopoArc* seamArc = arcBetween(*topology, 10, 0, top, 10);
        ASSERT_NE(nullptr, seamArc);
        ASSERT_EQ(2u, seamArc->getCommonFIDs().size());
        if (c.commonOverride >= 0) {
            const int other = 1 - seamArc->getLayerID();
            seamArc->getCommonFIDs().clear();
            for (int i = 0; i < c.commonOverride; ++i) {
                seamArc->getCommonFIDs().push_back(other);
                seamArc->getCommonFIDs().push_back(2 + i);
            }
        }
        Owned<Polygon> boundary = box(9, -1, 13, 11);
        SeamPtr seam(BoundarySplitSeam::create());
        seam->setSeamGridCount(c.grid);
        seam->setBoundaryHorVerEpsilon(c.epsilon);
        run(*seam, topology.get(), boundary.get(), nullptr);
        const std::vector<double> apart = c.slanted ? std::vector<double>{90, 110} : std::vector<double>{100, 100};
        const std::vector<double> expected = c.merged ? std::vector<double>{200} : apart;
        const std::vector<double> found = areas(*topology);
        ASSERT_EQ(expected.size(), found.size());
        for (std::size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR(expected[i], found[i], 1e-9);
    }
}

TEST(BoundarySplitSeam, GroupWithOnePolygonChangesNothing)
{
    std::vector<Feature> features;
    add(features, box(0, 0, 10, 10).release(), 1, 0);
    TopologyPtr topology = topologyOf(features);
    ASSERT_EQ(1u, topology->getTopoArcsSize());
    TopoArc* ring = topology->getTopoArc(0);
    // It names another feature, so it passes the filters as a road arc.
    ring->getCommonFIDs().push_back(1);
    ring->getCommonFIDs().push_back(7);
    Owned<Polygon> zone = box(-1, -1, 11, 11);
    SeamPtr seam(BoundarySplitSeam::create());
    run(*seam, topology.get(), zone.get(), zone.get());
    ASSERT_EQ(1u, topology->getTopoArcsSize());
    EXPECT_EQ(ring, topology->getTopoArc(0));
    EXPECT_EQ(std::vector<double>{100}, areas(*topology));
}

// Two triangles of straight arcs on both sides of a seam, inside a larger
// polygon; a dangle at each far corner keeps it a node.
void addTrianglePair(std::vector<Feature>& features, double x, int id)
{
    add(features, polygon({{x + 10, 0}, {x + 10, 10}, {x, 5}, {x + 10, 0}}).release(), id, 0);
    add(features, polygon({{x + 10, 0}, {x + 20, 5}, {x + 10, 10}, {x + 10, 0}}).release(), id + 1, 1);
    add(features, line({{x, 5}, {x - 5, 5}}).release(), id + 2, 3);
    add(features, line({{x + 20, 5}, {x + 25, 5}}).release(), id + 3, 3);
}

bool hasVertex(Topology& topology, double x, double y)
{
    for (TopoArc* arc : topology.getTopoArcs())
        for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
            if (near(arc->getPoint(i), x, y))
                return true;
    return false;
}

TEST(BoundarySplitSeam, StraightTrianglesBecomeTheLineThroughTheirCorners)
{
    std::vector<Feature> features;
    add(features, box(-20, -20, 40, 30).release(), 9, 2);
    addTrianglePair(features, 0, 1);
    TopologyPtr topology = topologyOf(features);
    ASSERT_EQ(3u, topology->getNetPolygonsSize());
    Owned<Polygon> zone = box(9, -1, 11, 11);
    SeamPtr seam(BoundarySplitSeam::create());
    run(*seam, topology.get(), zone.get(), zone.get());
    // The triangles are gone, their corners joined through the midpoint.
    EXPECT_EQ(std::vector<double>{3000}, areas(*topology));
    EXPECT_TRUE(hasVertex(*topology, 10, 5));
    EXPECT_TRUE(hasVertex(*topology, 0, 5));
    EXPECT_TRUE(hasVertex(*topology, 20, 5));
    EXPECT_FALSE(hasVertex(*topology, 10, 0));
    EXPECT_FALSE(hasVertex(*topology, 10, 10));
}

TEST(BoundarySplitSeam, TrianglesWithOneFarCornerFallBackToTheGeneralCase)
{
    // The same triangle on both sides of its seam has a single far corner.
    std::vector<Feature> features;
    add(features, box(-20, -20, 40, 30).release(), 9, 2);
    addTrianglePair(features, 0, 1);
    TopologyPtr topology = topologyOf(features);
    TopoArc* seamArc = arcBetween(*topology, 10, 0, 10, 10);
    ASSERT_NE(nullptr, seamArc);
    NetPolygon* triangle = seamArc->getLeftPolygon();
    ASSERT_EQ(3u, triangle->getArcsSize());
    TopoArc* earlier = arcBetween(*topology, 0, 5, -5, 5);
    ASSERT_NE(nullptr, earlier);

    SeamPtr seam(BoundarySplitSeam::create());
    seam->setTopology(topology.get());
    BoundarySplitSeam::ArcList removals;
    removals.push_back(earlier);
    BoundarySplitSeam::ArcList newArcs;
    CartoKernel::BoundarySplitSeamProbe::case4(*seam, seamArc, triangle, triangle, removals, newArcs);
    // The earlier case's removal stays; the triangle's arcs are listed once
    // (by the general case, when it adds lines), never the seam arc.
    ASSERT_FALSE(removals.empty());
    EXPECT_EQ(earlier, removals[0]);
    for (TopoArc* arc : triangle->getTopoArcs())
        EXPECT_GE(1, std::count(removals.begin(), removals.end(), arc));
    EXPECT_EQ(0, std::count(removals.begin(), removals.end(), seamArc));
    EXPECT_FALSE(newArcs.empty());
    EXPECT_EQ(3u, removals.size());
    for (TopoArc*& arc : newArcs)
        TopoArc::destroyArc(arc);
}

TEST(BoundarySplitSeam, ThinPiecesBesideASeamAreDissolved)
{
    // A left piece of two arcs (the seam and its outline) against a right
    // piece whose outline dangles split into one, two or three arcs.
    struct Case {
        const char* name;
        std::vector<double> dangleYs;  // dangles leave the right side x = 20 here
        bool danglesKept;
    };
    const Case cases[] = {
        {"two against two", {}, false},
        {"two against three: the arcs at its far nodes go too", {5}, false},
        {"two against four: only the arcs at the seam's nodes go", {3, 7}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Feature> features;
        add(features, box(-20, -20, 40, 30).release(), 9, 2);
        add(features, box(0, 0, 10, 10).release(), 1, 0);
        add(features, box(10, 0, 20, 10).release(), 2, 1);
        for (std::size_t i = 0; i < c.dangleYs.size(); ++i)
            add(features, line({{20, c.dangleYs[i]}, {25, c.dangleYs[i]}}).release(), 3 + static_cast<int>(i), 3);
        TopologyPtr topology = topologyOf(features);
        ASSERT_EQ(3u, topology->getNetPolygonsSize());
        Owned<Polygon> zone = box(9, -1, 11, 11);
        SeamPtr seam(BoundarySplitSeam::create());
        run(*seam, topology.get(), zone.get(), zone.get());
        EXPECT_EQ(std::vector<double>{3000}, areas(*topology));
        EXPECT_FALSE(hasVertex(*topology, 0, 0));
        EXPECT_FALSE(hasVertex(*topology, 10, 0));
        for (double y : c.dangleYs)
            EXPECT_EQ(c.danglesKept, hasVertex(*topology, 25, y));
    }
}

TEST(BoundarySplitSeam, PiecesWithoutANewLineKeepTheirBorders)
{
    // P and Q meet at the seam x = 10; P's outer arc is a road arc too, with
    // a polygon on one side only, so both arcs form one group. Q's outline
    // alone is open: the re-split finds no polygon and adds no line.
    std::vector<Feature> features;
    add(features, box(0, 0, 10, 10).release(), 1, 0);
    add(features, box(10, 0, 20, 10).release(), 2, 1);
    TopologyPtr topology = topologyOf(features);
    TopoArc* outerP = nullptr;
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc->getEnvelope().getMinX() < 5)
            outerP = arc;
    ASSERT_NE(nullptr, outerP);
    outerP->getCommonFIDs().push_back(5);
    outerP->getCommonFIDs().push_back(9);
    Owned<Polygon> zone = box(-1, -1, 11, 11);
    SeamPtr seam(BoundarySplitSeam::create());
    run(*seam, topology.get(), zone.get(), zone.get());
    // Only the seam goes: P and Q merge and keep their outline.
    EXPECT_EQ(std::vector<double>{200}, areas(*topology));
}

TEST(BoundarySplitSeam, PostProcessKeepsThePrecision)
{
    for (bool prepare : {false, true}) {
        SCOPED_TRACE(prepare ? "with preProcess" : "without preProcess");
        std::vector<Feature> features;
        add(features, box(0, 0, 10, 10).release(), 1, 0);
        add(features, box(10, 0, 20, 10).release(), 2, 1);
        TopologyPtr topology = topologyOf(features);
        topology->setPrecision(3);
        Owned<Polygon> zone = box(9, -1, 11, 11);
        SeamPtr seam(BoundarySplitSeam::create());
        seam->setTopology(topology.get());
        seam->setBoudaryBuffer(zone.get());
        BoundarySplitSeam::ArcList pulled;
        if (prepare)
            seam->preProcess(pulled);
        seam->postProcess();
        EXPECT_EQ(3, topology->getPrecision());
        // Without preProcess there is no boundary zone and no seam arc.
        const std::vector<double> expected = prepare ? std::vector<double>{200} : std::vector<double>{100, 100};
        EXPECT_EQ(expected, areas(*topology));
    }
    // New arcs go in under the precision the split sets, and the
    // topology's own comes back afterwards.
    std::vector<Feature> features;
    add(features, box(-20, -20, 40, 30).release(), 9, 2);
    addTrianglePair(features, 0, 1);
    TopologyPtr topology = topologyOf(features);
    topology->setPrecision(3);
    Owned<Polygon> zone = box(9, -1, 11, 11);
    SeamPtr seam(BoundarySplitSeam::create());
    run(*seam, topology.get(), zone.get(), zone.get());
    EXPECT_TRUE(hasVertex(*topology, 10, 5));
    EXPECT_EQ(3, topology->getPrecision());
}

TEST(BoundarySplitSeam, ManyNewArcsRebuildAllPolygons)
{
    const std::size_t threshold = BoundarySplitSeam::kRebuildArcCount;
#if defined(__SANITIZE_ADDRESS__)
    // The incremental path is run by the other tests; the sanitizers check
    // the rebuild path only, which keeps the run short.
    const std::vector<std::size_t> counts = {threshold};
#else
    const std::vector<std::size_t> counts = {threshold - 1, threshold};
#endif
    for (std::size_t pairs : counts) {
        SCOPED_TRACE(pairs);
        std::vector<Feature> features;
        for (std::size_t k = 0; k < pairs; ++k)
            addTrianglePair(features, 40.0 * static_cast<double>(k), static_cast<int>(4 * k));
        // Loose segments, so that the new arcs are few against those held
        // and the insertion itself repairs locally.
        for (int k = 0; k < 3300; ++k)
            add(features, line({{3.0 * k, 100}, {3.0 * k + 1, 100}}).release(), 100000 + k, 5);
        add(features, box(0, 200, 10, 210).release(), 200000, 6);
        TopologyPtr topology = topologyOf(features);
        ASSERT_EQ(2 * pairs + 1, topology->getNetPolygonsSize());
        const NetPolygon* watched = nullptr;
        for (NetPolygon* polygon : topology->getNetPolygons())
            if (polygon->getEnvelope().getMinY() > 150)
                watched = polygon;
        ASSERT_NE(nullptr, watched);
        const std::uint64_t serial = watched->getSerial();

        Owned<Polygon> zone = box(-10, -1, 40.0 * static_cast<double>(pairs) + 10, 11);
        SeamPtr seam(BoundarySplitSeam::create());
        run(*seam, topology.get(), zone.get(), zone.get());
        ASSERT_EQ(1u, topology->getNetPolygonsSize());
        EXPECT_NEAR(100, topology->getNetPolygon(0)->getPolygon()->getAera(), 1e-9);
        // Below the threshold the far square is left alone; from it on all
        // polygons are made anew.
        EXPECT_EQ(pairs < threshold, topology->getNetPolygon(0)->getSerial() == serial);
        EXPECT_TRUE(hasVertex(*topology, 40.0 * static_cast<double>(pairs - 1) + 10, 5));
    }
}

} // namespace
