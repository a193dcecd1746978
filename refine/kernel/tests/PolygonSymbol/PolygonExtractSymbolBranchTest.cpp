// PolygonExtractSymbol between the skeleton topology and the symbol points:
// the pruning of small skeleton branches (both passes), the sections cut at
// the skeleton junctions and the clipping of a section into line and face
// pieces.

#include <RefineKernel/PolygonSymbol/PolygonExtractSymbol.h>

#include "PolygonSymbol/PolygonExtractSymbol/TriangleSections.h"
#include "PolygonSymbolTestSupport.h"
#include "../Skeleton/SkeletonTestSupport.h"

#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>
#include <RefineKernel/Skeleton/SkeletonTriangleWidth.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/network/CriticMethodWeight.h>
#include <CartoKernel/triangle/TriangleFilter.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

// Reaches the private steps and members the tests drive one by one.
struct PolygonExtractSymbolBranchProbe {
    PolygonExtractSymbol& object;

    // The object's skeleton topology made from the lines alone (no
    // triangulation), nodes linked at equal end points.
    Algorithm::Topology& lines(const std::vector<std::vector<std::pair<double, double> > >& polylines)
    {
        object.m_topology.reset(Algorithm::Topology::createTopology());
        int id = 0;
        for (const auto& corners : polylines) {
            Geometries::GeoVectorT<Geometries::Point> points;
            for (const auto& xy : corners)
                points.push_back(Geometries::Point(xy.first, xy.second));
            object.m_topology->addLineString(Geometries::GeometryFactory::createLineString(std::move(points)), true,
                                             id++, 0, 0, -1);
        }
        return *object.m_topology;
    }
    // The triangulation, skeleton lines and skeleton topology of the polygon,
    // every vertex kept.
    void skeleton(const Geometries::Polygon* polygon)
    {
        object.setCollinearAngleEpsilon(-1);
        object.setRedundancyVertexEpsilon(-1);
        object.setPolygon(polygon);
        object.optimizeOriginalPolygon();
        object.extractSkeletonLines();
        object.buildSkeletonLinesTopology();
    }
    void remove(Algorithm::TopoArc* arc)
    {
        PolygonExtractSymbol::ArcSet arcs;
        arcs.insert(arc);
        object.updateRemoveArc(arcs, true);
    }
    void merge(PolygonExtractSymbol::TriangleSetList& groups, PolygonExtractSymbol::TriangleSetList& sections,
               const std::vector<std::pair<std::size_t, std::pair<std::size_t, std::size_t> > >& pairs)
    {
        PolygonExtractSymbol::SectionPairMap map(pairs.begin(), pairs.end());
        object.mergeGroup(groups, sections, map);
    }
    // A triangulation made elsewhere, in the identity order of its list.
    void adopt(Algorithm::DelaunayTopology* triangulation)
    {
        object.m_delaunayTopology = triangulation;
        object.m_triangleOrder->assign(triangulation->getTriTopoPolygons());
    }
    std::map<std::size_t, std::pair<std::size_t, std::size_t> > pairs(const PolygonExtractSymbol::TriangleSetList& groups,
                                                                      const PolygonExtractSymbol::TriangleSetList& sections)
    {
        PolygonExtractSymbol::SectionPairMap map;
        object.cacThreeTriangleGroup(groups, sections, map);
        return map;
    }
    bool firstPass() { return object.processSkeletonBranchClip(); }
    bool secondPass() { return object.processSkeletonBranchClip2(); }
    bool sections() { return object.processTriangleBranch(); }
    bool dangles(bool symbolTest, unsigned char mode) { return object.removeSmallBranch1(symbolTest, mode); }
    bool forks() { return object.removeSmallBranch3(); }
    bool mainForks() { return object.removeSmallBranch4(); }
    Algorithm::TopoArc* pick(Algorithm::TopoArc* middle, Algorithm::TopoArc* first, Algorithm::TopoArc* second,
                             const Algorithm::TopoNode* fork)
    {
        CartoKernel::CriticMethodWeight weight;
        std::unique_ptr<Geometries::LineString, PolygonSymbolTest::GeometryRelease> scratch(
            Geometries::GeometryFactory::createLineString());
        return object.cacRemoveSmallBranch(middle, first, second, fork, scratch.get(), weight);
    }
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& removedArcs() { return object.m_removedArcs; }
    PolygonExtractSymbol::TriangleSet& clipped() { return object.m_clippedTriangles; }
    PolygonExtractSymbol::TriangleSet emptySet() const { return PolygonExtractSymbol::TriangleSet(PolygonExtractSymbol::TriangleLess{&object}); }
    PolygonExtractSymbol::TriangleLess less() const { return PolygonExtractSymbol::TriangleLess{&object}; }
    PolygonExtractSymbol::TriangleSet flaggedOrClipped() const
    {
        PolygonExtractSymbol::TriangleSet set = flagged();
        set.insert(object.m_clippedTriangles.begin(), object.m_clippedTriangles.end());
        return set;
    }
    PolygonExtractSymbol::TriangleSet flagged() const
    {
        PolygonExtractSymbol::TriangleSet set = emptySet();
        for (Algorithm::TriTopoPolygon* t : object.m_delaunayTopology->getTriTopoPolygons())
            if (t && t->getFlag())
                set.insert(t);
        return set;
    }
    bool clip(const PolygonExtractSymbol::TriangleSet& section, PolygonExtractSymbol::TriangleSetList& pieces,
              std::vector<bool>& linePieces)
    {
        return object.processSectionClip(section, pieces, linePieces);
    }
};

namespace PolygonSymbolBranchTest {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Point;
using PolygonSymbolTest::polygonOf;
using PolygonSymbolTest::PolygonPtr;
using PolygonSymbolTest::rectangle;
typedef std::vector<std::pair<double, double> > BranchLine;
typedef std::vector<BranchLine> BranchLines;

// The closed ring with a vertex at least every step along each side, so that
// the triangulation fills the polygon with small triangles across it.
PolygonPtr branchDense(const BranchLine& ring, double step)
{
    BranchLine dense;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        const double dx = ring[i + 1].first - ring[i].first;
        const double dy = ring[i + 1].second - ring[i].second;
        const int parts = std::max(1, static_cast<int>(std::ceil(std::sqrt(dx * dx + dy * dy) / step - 1e-9)));
        for (int k = 0; k < parts; ++k)
            dense.emplace_back(ring[i].first + dx * k / parts, ring[i].second + dy * k / parts);
    }
    dense.push_back(ring.back());
    return polygonOf(dense);
}

PolygonPtr branchDenseRectangle(double width, double height)
{
    return branchDense({{0, 0}, {width, 0}, {width, height}, {0, height}, {0, 0}}, 1.0);
}

TopoNode* symbolBranchNodeAt(Algorithm::Topology& topology, double x, double y)
{
    for (TopoNode* node : topology.getTopoNodes())
        if (node && std::fabs(node->getPoint().getX() - x) < 1e-9 && std::fabs(node->getPoint().getY() - y) < 1e-9)
            return node;
    return nullptr;
}

// The arc with an end at each point (either way round).
TopoArc* branchArcBetween(Algorithm::Topology& topology, double x1, double y1, double x2, double y2)
{
    const TopoNode* a = symbolBranchNodeAt(topology, x1, y1);
    const TopoNode* b = symbolBranchNodeAt(topology, x2, y2);
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc && ((arc->getStartNode() == a && arc->getEndNode() == b) ||
                    (arc->getStartNode() == b && arc->getEndNode() == a)))
            return arc;
    return nullptr;
}

TriTopoPolygon* branchTriangleAt(const PolygonExtractSymbol::TriangleSet& set, double x, double y)
{
    for (TriTopoPolygon* t : set)
        if (t->isInteriorPoint(Point(x, y)))
            return t;
    return nullptr;
}

bool branchHasArc(Algorithm::Topology& topology, double x1, double y1, double x2, double y2)
{
    return branchArcBetween(topology, x1, y1, x2, y2) != nullptr;
}

// ---- Pruning --------------------------------------------------------------

TEST(PolygonExtractSymbolBranchTest, FirstPassOnSmallSkeletons)
{
    const struct {
        const char* name;
        BranchLines lines;
        bool removes;
        std::size_t arcsLeft;
        // An arc (by its end points) that must remain.
        double kept[4];
    } cases[] = {
        {"a single arc has no junction", {{{0, 0}, {10, 0}}}, false, 1, {0, 0, 10, 0}},
        // Three dangles at one junction: the other arcs of each end at leaves.
        {"a star of three dangles", {{{0, 0}, {0.5, 0}}, {{0, 0}, {-10, 0}}, {{0, 0}, {0, 10}}}, false, 3, {0, 0, 0.5, 0}},
        // A short dangle off the middle of a bar whose two halves end in
        // forks: its inner length 0.5 is below twice its end segment 1. The
        // forks' branches are long against their end segments and stay.
        {"a short dangle between two forks",
         {{{0, 0}, {10, 0}},
          {{10, 0}, {20, 0}},
          {{10, 0}, {10, 1}, {10, 1.5}},
          {{0, 0}, {-1, 1}, {-10, 10}},
          {{0, 0}, {-1, -1}, {-10, -10}},
          {{20, 0}, {21, 1}, {30, 10}},
          {{20, 0}, {21, -1}, {30, -10}}},
         true,
         5,
         {0, 0, 20, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonExtractSymbol object;
        PolygonExtractSymbolBranchProbe probe{object};
        Algorithm::Topology& topology = probe.lines(c.lines);
        EXPECT_EQ(probe.firstPass(), c.removes);
        EXPECT_EQ(topology.getTopoArcsSize(), c.arcsLeft);
        EXPECT_TRUE(branchHasArc(topology, c.kept[0], c.kept[1], c.kept[2], c.kept[3]));
        EXPECT_EQ(probe.removedArcs().empty(), !c.removes);
        // The first pass records what it removes; nothing else is cleared.
        for (const TopoArc* arc : probe.removedArcs())
            EXPECT_EQ(arc->getStartNode(), nullptr);
    }
}

TEST(PolygonExtractSymbolBranchTest, ForkBranchChoice)
{
    // The middle arc from the fork at the origin to x = 20, the two branches
    // leaving the fork at right angles up and down; each branch is its end
    // segment at the fork and then its inner length.
    const struct {
        const char* name;
        double end1, inner1, end2, inner2;
        // 1 or 2: that branch goes; 0: both stay.
        int loser;
    } cases[] = {
        {"inner 10 and 1, end segments 1 and 1 (E = 2)", 1, 10, 1, 1, 2},
        {"the same the other way round", 1, 1, 1, 10, 1},
        {"both beyond E", 1, 10, 1, 10, 0},
        // E = 20; no end-segment rule decides (25 > 20, 5 > 2).
        {"inner lengths 25 and 5", 10, 25, 1, 5, 2},
        {"inner lengths 5 and 25", 1, 5, 10, 25, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonExtractSymbol object;
        PolygonExtractSymbolBranchProbe probe{object};
        Algorithm::Topology& topology =
            probe.lines({{{0, 0}, {20, 0}},
                         {{0, 0}, {0, c.end1}, {0, c.end1 + c.inner1}},
                         {{0, 0}, {0, -c.end2}, {0, -c.end2 - c.inner2}}});
        TopoArc* middle = branchArcBetween(topology, 0, 0, 20, 0);
        TopoArc* up = branchArcBetween(topology, 0, 0, 0, c.end1 + c.inner1);
        TopoArc* down = branchArcBetween(topology, 0, 0, 0, -c.end2 - c.inner2);
        ASSERT_TRUE(middle && up && down);
        TopoArc* expected = c.loser == 1 ? up : c.loser == 2 ? down : nullptr;
        EXPECT_EQ(probe.pick(middle, up, down, symbolBranchNodeAt(topology, 0, 0)), expected);
    }
}

TEST(PolygonExtractSymbolBranchTest, ForkLeftOpenGoesByImportance)
{
    // End segments 1 and inner lengths 1.5 and 1.8: no length rule decides.
    // The second branch is longer and leaves the middle arc at a wider
    // angle, so the first is the less important whichever way they come.
    PolygonExtractSymbol object;
    PolygonExtractSymbolBranchProbe probe{object};
    Algorithm::Topology& topology = probe.lines({{{0, 0}, {20, 0}},
                                                 {{0, 0}, {-0.2, 1}, {-0.2, 2.5}},
                                                 {{0, 0}, {-0.8, -1}, {-0.8, -2.8}}});
    TopoArc* middle = branchArcBetween(topology, 0, 0, 20, 0);
    TopoArc* shorter = branchArcBetween(topology, 0, 0, -0.2, 2.5);
    TopoArc* longer = branchArcBetween(topology, 0, 0, -0.8, -2.8);
    ASSERT_TRUE(middle && shorter && longer);
    const TopoNode* fork = symbolBranchNodeAt(topology, 0, 0);
    EXPECT_EQ(probe.pick(middle, shorter, longer, fork), shorter);
    EXPECT_EQ(probe.pick(middle, longer, shorter, fork), shorter);
}

TEST(PolygonExtractSymbolBranchTest, HOfFiveArcsLosesABranchAtEachEnd)
{
    // Inner lengths 1 and 11 with end segments 1.41 at both forks: the
    // end-segment rule drops the short branch at each end in one step, and
    // the long ones join the middle arc through the pseudo nodes left
    // behind.
    PolygonExtractSymbol object;
    PolygonExtractSymbolBranchProbe probe{object};
    object.setRecordRemoveArc(true);
    Algorithm::Topology& topology = probe.lines({{{0, 0}, {20, 0}},
                                                 {{0, 0}, {-1, 1}, {-1, 2}},
                                                 {{0, 0}, {-1, -1}, {-1, -12}},
                                                 {{20, 0}, {21, 1}, {21, 2}},
                                                 {{20, 0}, {21, -1}, {21, -12}}});
    EXPECT_TRUE(probe.forks());
    EXPECT_EQ(probe.removedArcs().size(), 2u);
    EXPECT_EQ(topology.getTopoArcsSize(), 1u);
    EXPECT_TRUE(branchHasArc(topology, -1, -12, 21, -12));
}

TEST(PolygonExtractSymbolBranchTest, SecondPassKeepsMainArcsAndSymbolBranches)
{
    // Forks of two main arcs at both ends of an H: the second pass removes
    // neither, where the first pass removes the short one.
    const BranchLines fork = {{{0, 0}, {20, 0}},          {{0, 0}, {0, 1}, {0, 11}},
                              {{0, 0}, {0, -1}, {0, -2}}, {{20, 0}, {21, 1}, {30, 10}},
                              {{20, 0}, {21, -1}, {30, -10}}};
    // The epsilons are out of reach: no branch can carry a symbol.
    {
        PolygonExtractSymbol object;
        object.setBranchLengthEpsilon(1000);
        PolygonExtractSymbolBranchProbe probe{object};
        Algorithm::Topology& topology = probe.lines(fork);
        for (TopoArc* arc : topology.getTopoArcs())
            Algorithm::TopologyUtil::setTopoArcFlag(arc, 6);
        EXPECT_FALSE(probe.mainForks());
        EXPECT_EQ(topology.getTopoArcsSize(), 5u);
        EXPECT_TRUE(probe.forks());
        EXPECT_FALSE(branchHasArc(topology, 0, 0, 0, -2));
    }
    // Only the short branch is a main arc: the long one goes, whatever the
    // lengths say; the other end's branches are both main.
    {
        PolygonExtractSymbol object;
        object.setBranchLengthEpsilon(1000);
        PolygonExtractSymbolBranchProbe probe{object};
        Algorithm::Topology& topology = probe.lines(fork);
        for (TopoArc* arc : topology.getTopoArcs())
            if (arc != branchArcBetween(topology, 0, 0, 0, 11))
                Algorithm::TopologyUtil::setTopoArcFlag(arc, 6);
        EXPECT_TRUE(probe.mainForks());
        EXPECT_FALSE(branchHasArc(topology, 0, 0, 0, 11));
        EXPECT_TRUE(branchHasArc(topology, 20, 0, 30, 10));
        EXPECT_TRUE(branchHasArc(topology, 20, 0, 30, -10));
        EXPECT_TRUE(branchHasArc(topology, 0, -2, 20, 0));
    }
    // The short dangle between two forks: removed by the single-dangle
    // test, kept by the symbol test when its inner length (0.5) reaches the
    // length epsilon.
    const BranchLines bar = {{{0, 0}, {10, 0}},
                             {{10, 0}, {20, 0}},
                             {{10, 0}, {10, 1}, {10, 1.5}},
                             {{0, 0}, {-1, 1}, {-10, 10}},
                             {{0, 0}, {-1, -1}, {-10, -10}},
                             {{20, 0}, {21, 1}, {30, 10}},
                             {{20, 0}, {21, -1}, {30, -10}}};
    const struct {
        double lengthEpsilon;
        bool removed;
    } lengths[] = {{0.5, false}, {0.4, false}, {0.6, true}};
    for (const auto& c : lengths) {
        SCOPED_TRACE(c.lengthEpsilon);
        PolygonExtractSymbol object;
        object.setBranchLengthEpsilon(c.lengthEpsilon);
        // The area test is off (no triangles are crossed without a
        // triangulation).
        object.setBranchAreaEpsilon(0);
        PolygonExtractSymbolBranchProbe probe{object};
        Algorithm::Topology& topology = probe.lines(bar);
        EXPECT_EQ(probe.dangles(true, 6), c.removed);
        EXPECT_EQ(branchHasArc(topology, 10, 0, 10, 1.5), !c.removed);
        EXPECT_TRUE(probe.dangles(false, 6) || c.removed);
    }
}

TEST(PolygonExtractSymbolBranchTest, SecondPassPutsTheFirstPassBack)
{
    // A main arc with a removed dangle recorded at its middle: the second
    // pass adds it back and renodes, and the two halves of the main arc
    // keep its flag.
    PolygonExtractSymbol object;
    PolygonExtractSymbolBranchProbe probe{object};
    Algorithm::Topology& topology = probe.lines({{{0, 0}, {10, 0}}});
    {
        PolygonExtractSymbol source;
        PolygonExtractSymbolBranchProbe other{source};
        Algorithm::Topology& lines = other.lines({{{5, 0}, {5, 3}}});
        TopoArc* copy = lines.getTopoArcs().front()->clone();
        Algorithm::TopologyUtil::setTopoNull(copy);
        probe.removedArcs().push_back(copy);
    }
    object.setModeStyle(0);
    EXPECT_FALSE(probe.secondPass());
    EXPECT_EQ(probe.removedArcs().size(), 1u);
    EXPECT_EQ(topology.getTopoArcsSize(), 1u);

    object.setModeStyle(PolygonExtractSymbol::kModeSecondPrune);
    EXPECT_FALSE(probe.secondPass());
    EXPECT_TRUE(probe.removedArcs().empty());
    ASSERT_EQ(topology.getTopoArcsSize(), 3u);
    TopoArc* left = branchArcBetween(topology, 0, 0, 5, 0);
    TopoArc* right = branchArcBetween(topology, 5, 0, 10, 0);
    TopoArc* dangle = branchArcBetween(topology, 5, 0, 5, 3);
    ASSERT_TRUE(left && right && dangle);
    EXPECT_TRUE(Algorithm::TopologyUtil::isTopoArcFlag(left, 6));
    EXPECT_TRUE(Algorithm::TopologyUtil::isTopoArcFlag(right, 6));
    EXPECT_FALSE(Algorithm::TopologyUtil::isTopoArcFlag(dangle, 6));
}

// A bar with a short bump on one side: the skeleton has a short dangle into
// the bump.
PolygonPtr branchBumpedBar()
{
    return branchDense({{0, 0}, {40, 0}, {40, 6}, {22, 6}, {21, 9}, {19, 9}, {18, 6}, {0, 6}, {0, 0}}, 1.0);
}

TEST(PolygonExtractSymbolBranchTest, RemovedArcsClearTheirTrianglesButForks)
{
    const PolygonPtr shape = branchBumpedBar();
    PolygonExtractSymbol object;
    object.setModeStyle(0);
    PolygonExtractSymbolBranchProbe probe{object};
    probe.skeleton(shape.get());
    const PolygonExtractSymbol::TriangleSet before = probe.flagged();
    PolygonExtractSymbol::TriangleSet forks = probe.emptySet();
    for (TriTopoPolygon* t : before)
        if (t->getFlagedNeighborPolygonSize(true) == 3)
            forks.insert(t);
    // The small dangle of the fork at the bump's top: its line runs from
    // the fork triangle through the end triangle at the corner.
    TopoArc* dangle = branchArcBetween(*object.getTopology(), 20, 8.625, 21.125, 8.625);
    ASSERT_NE(dangle, nullptr);
    TriTopoPolygon* fork = branchTriangleAt(before, 20, 8.625);
    ASSERT_TRUE(forks.count(fork));
    object.setRecordRemoveArc(true);
    probe.remove(dangle);
    ASSERT_FALSE(probe.clipped().empty());
    ASSERT_EQ(probe.removedArcs().size(), 1u);
    const PolygonExtractSymbol::TriangleSet after = probe.flagged();
    for (TriTopoPolygon* t : probe.clipped()) {
        EXPECT_FALSE(t->getFlag());
        EXPECT_TRUE(before.count(t));
        EXPECT_FALSE(forks.count(t));
    }
    for (TriTopoPolygon* t : forks)
        EXPECT_TRUE(t->getFlag());
    EXPECT_EQ(after.size() + probe.clipped().size(), before.size());
    EXPECT_TRUE(fork->getFlag());
    EXPECT_TRUE(probe.clipped().count(branchTriangleAt(probe.flaggedOrClipped(), 21.125, 8.625)));

    ASSERT_TRUE(probe.firstPass());

    // Without bit 1 the recorded arcs stay until reset destroys them.
    EXPECT_FALSE(probe.secondPass());
    EXPECT_FALSE(probe.removedArcs().empty());
    object.reset();
    EXPECT_TRUE(probe.removedArcs().empty());
    EXPECT_TRUE(probe.clipped().empty());
}

// ---- Sections -------------------------------------------------------------

double branchAreaOf(const PolygonExtractSymbol::PolygonList& polygons)
{
    double area = 0;
    for (const Geometries::Polygon* p : polygons)
        area += p->getAera();
    return area;
}

const Geometries::Polygon* branchPolygonHolding(const PolygonExtractSymbol::PolygonList& polygons, double x,
                                                double y)
{
    const Point at(x, y);
    for (const Geometries::Polygon* p : polygons)
        if (GeosBridge::GeometryAlgo::covers(p, &at))
            return p;
    return nullptr;
}

PolygonPtr branchTShape()
{
    return branchDense({{0, 0}, {60, 0}, {60, 4}, {32, 4}, {32, 30}, {28, 30}, {28, 4}, {0, 4}, {0, 0}}, 1.0);
}

TEST(PolygonExtractSymbolBranchTest, SectionsOfAStripAndOfAT)
{
    // One row of 11: every part is a line piece.
    const struct {
        const char* name;
        PolygonPtr (*make)();
        unsigned char mode;
        std::size_t lines;
    } cases[] = {
        // The rectangle test adds the whole strip as a line polygon of its own.
        {"a strip without junctions is one section", [] { return branchDenseRectangle(60, 4); }, 0, 2},
        {"the T's bar runs straight through the junction", &branchTShape, 0, 2},
        {"the same with all three branches main arcs", &branchTShape, PolygonExtractSymbol::kModeSecondPrune, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PolygonPtr shape = c.make();
        PolygonExtractSymbol object;
        object.setSymbolSize(1);
        object.setSeparationX(10);
        object.setSeparationY(10);
        object.setModeStyle(static_cast<unsigned char>(c.mode | PolygonExtractSymbol::kModeNoPoints));
        object.setCollinearAngleEpsilon(-1);
        object.setRedundancyVertexEpsilon(-1);
        object.setPolygon(shape.get());
        ASSERT_TRUE(object.process());
        EXPECT_TRUE(object.getFacePolygons().empty());
        ASSERT_EQ(object.getLinePolygons().size(), c.lines);
        // Nothing of the area is lost.
        EXPECT_NEAR(branchAreaOf(object.getLinePolygons()), shape->getAera() * (c.make == &branchTShape ? 1 : 2),
                    1e-6);
        if (c.make == &branchTShape) {
            const Geometries::Polygon* bar = branchPolygonHolding(object.getLinePolygons(), 2, 2);
            EXPECT_EQ(bar, branchPolygonHolding(object.getLinePolygons(), 58, 2));
            EXPECT_EQ(bar, branchPolygonHolding(object.getLinePolygons(), 30, 1));
            EXPECT_NE(bar, branchPolygonHolding(object.getLinePolygons(), 30, 25));
        }
    }
}

TEST(PolygonExtractSymbolBranchTest, BranchPolygonMode)
{
    // The bump's pruned branch becomes a point polygon, the rest one face
    // polygon; together they are the whole bar.
    const PolygonPtr shape = branchBumpedBar();
    PolygonExtractSymbol object;
    object.setSymbolSize(1);
    object.setSeparationX(2);
    object.setSeparationY(2);
    object.setModeStyle(PolygonExtractSymbol::kModeBranchPolygons);
    object.setCollinearAngleEpsilon(-1);
    object.setRedundancyVertexEpsilon(-1);
    object.setPolygon(shape.get());
    ASSERT_TRUE(object.process());
    EXPECT_TRUE(object.getLinePolygons().empty());
    ASSERT_EQ(object.getFacePolygons().size(), 1u);
    ASSERT_FALSE(object.getPointPolygons().empty());
    EXPECT_NEAR(branchAreaOf(object.getPointPolygons()) + branchAreaOf(object.getFacePolygons()), shape->getAera(),
                1e-6);
    EXPECT_NE(branchPolygonHolding(object.getPointPolygons(), 20, 6.5), nullptr);
}

TEST(PolygonExtractSymbolBranchTest, UnionOfTriangles)
{
    // A 3 x 1 strip: its triangles in a row, the first and the last sharing
    // no edge.
    const PolygonPtr shape = branchDenseRectangle(30, 1);
    PolygonExtractSymbol object;
    PolygonExtractSymbolBranchProbe probe{object};
    probe.skeleton(shape.get());
    const PolygonExtractSymbol::TriangleSet all = probe.flagged();
    ASSERT_GE(all.size(), 3u);
    PolygonExtractSymbol::PolygonList polygons;
    EXPECT_TRUE(unionTriangles(all, polygons));
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_NEAR(polygons[0]->getAera(), 30, 1e-9);
    // Two triangles sharing no edge fall apart: no polygon.
    TriTopoPolygon* first = *all.begin();
    PolygonExtractSymbol::TriangleSet apart = probe.emptySet();
    apart.insert(first);
    for (TriTopoPolygon* t : all)
        if (t != first && !findSharedTriArc(first, t)) {
            apart.insert(t);
            break;
        }
    ASSERT_EQ(apart.size(), 2u);
    EXPECT_FALSE(unionTriangles(apart, polygons));
    EXPECT_EQ(polygons.size(), 1u);
    EXPECT_FALSE(unionTriangles(probe.emptySet(), polygons));
    for (Geometries::Polygon* p : polygons)
        Geometries::GeometryFactory::destoryGeometry(p);

    // Grouping: the whole strip is one group; without its middle triangles
    // the two ends are apart.
    PolygonExtractSymbol::TriangleSetList groups;
    EXPECT_FALSE(groupTriangles(PolygonExtractSymbol::TriangleList(), groups, probe.less()));
    PolygonExtractSymbol::TriangleList list;
    for (TriTopoPolygon* t : all)
        list.push_back(t);
    EXPECT_TRUE(groupTriangles(list, groups, probe.less()));
    EXPECT_EQ(groups.size(), 1u);
    groups.clear();
    PolygonExtractSymbol::TriangleList ends;
    for (TriTopoPolygon* t : apart)
        ends.push_back(t);
    EXPECT_TRUE(groupTriangles(ends, groups, probe.less()));
    EXPECT_EQ(groups.size(), 2u);
}

TEST(PolygonExtractSymbolBranchTest, BranchDirection)
{
    PolygonExtractSymbol object;
    PolygonExtractSymbolBranchProbe probe{object};
    Algorithm::Topology& topology = probe.lines({{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 5}},
                                                 {{0, 0}, {0, 1}, {0, 2}}});
    const TopoNode* node = symbolBranchNodeAt(topology, 0, 0);
    TopoArc* bent = branchArcBetween(topology, 0, 0, 6, 5);
    TopoArc* shortArc = branchArcBetween(topology, 0, 0, 0, 2);
    Point from, to;
    // Without its first and last vertex the bent spoke is straight.
    EXPECT_TRUE(cacBranchDirection(bent, node, 0, 0.9, from, to));
    EXPECT_DOUBLE_EQ(from.getX(), 1);
    EXPECT_DOUBLE_EQ(to.getX(), 5);
    EXPECT_TRUE(cacBranchDirection(bent, node, 3, 0.9, from, to));
    EXPECT_DOUBLE_EQ(to.getX(), 3);
    EXPECT_TRUE(cacBranchDirection(shortArc, node, 0, 0.9, from, to));
    EXPECT_DOUBLE_EQ(from.getY(), 0);
    EXPECT_DOUBLE_EQ(to.getY(), 2);
    // Bent within the kept vertices.
    Algorithm::Topology& zigzag =
        probe.lines({{{0, 0}, {1, 0}, {2, 2}, {3, 0}, {4, 2}, {5, 0}, {6, 0}}});
    EXPECT_FALSE(cacBranchDirection(zigzag.getTopoArcs().front(), symbolBranchNodeAt(zigzag, 0, 0), 0, 0.9, from, to));
}

TEST(PolygonExtractSymbolBranchTest, PrunedGroupTouchingNoPieceIsDropped)
{
    // The T's stem given as pruned, with a gap of unflagged triangles
    // between it and the bar: the stem touches no piece and is left out.
    const PolygonPtr shape = branchTShape();
    PolygonExtractSymbol object;
    object.setSymbolSize(1);
    object.setSeparationX(10);
    object.setSeparationY(10);
    PolygonExtractSymbolBranchProbe probe{object};
    probe.skeleton(shape.get());
    const PolygonExtractSymbol::TriangleSet all = probe.flagged();
    std::vector<TriTopoPolygon*> stem;
    for (TriTopoPolygon* t : all)
        if (t->getCenter().getY() > 4)
            stem.push_back(t);
    ASSERT_FALSE(stem.empty());
    std::vector<TriTopoPolygon*> gap;
    for (TriTopoPolygon* t : stem)
        for (unsigned long long k = 0; k < t->getNeighborPolygonSize(); ++k) {
            TriTopoPolygon* n = t->getNeighborPolygon(k);
            if (n && n->getCenter().getY() < 4)
                gap.push_back(n);
        }
    ASSERT_FALSE(gap.empty());
    for (TriTopoPolygon* t : stem) {
        t->setFlag(false);
        probe.clipped().insert(t);
    }
    for (TriTopoPolygon* t : gap)
        t->setFlag(false);
    ASSERT_TRUE(probe.sections());
    EXPECT_FALSE(object.getLinePolygons().empty());
    EXPECT_EQ(branchPolygonHolding(object.getLinePolygons(), 30, 20), nullptr);
    EXPECT_EQ(branchPolygonHolding(object.getFacePolygons(), 30, 20), nullptr);
    EXPECT_NE(branchPolygonHolding(object.getLinePolygons(), 5, 2), nullptr);
}

// Two junction triangles t1 = (A, B, C) and t2 = (A, C, D) on the edge A-C
// from (0, 0) to (10, 0), B = (bx, 3) and D = (bx, -3), with a section
// triangle beyond each outer edge: s1 beyond A-B, s2 beyond B-C, s3 beyond
// C-D, s4 beyond D-A. A skeleton node at the centre of each junction
// triangle, joined through the midpoint of A-C, has a spoke through the
// midpoint of each outer edge into the section beyond.
struct BranchJunctionPair {
    SkeletonTest::HandTriangulation hand;
    PolygonExtractSymbol::TriangleSetList sections;
    PolygonExtractSymbol::TriangleSetList groups;
    std::vector<TopoArc*> spokes;
};

void branchJunctionPair(BranchJunctionPair& fixture, PolygonExtractSymbolBranchProbe& probe, double bx)
{
    SkeletonTest::HandTriangulation& hand = fixture.hand;
    const int a = hand.node(0, 0);
    const int b = hand.node(bx, 3);
    const int c = hand.node(10, 0);
    const int d = hand.node(bx, -3);
    const int x1 = hand.node(-4, 6);
    const int x2 = hand.node(12, 6);
    const int x3 = hand.node(12, -6);
    const int x4 = hand.node(-4, -6);
    TriTopoPolygon* t1 = hand.triangle(a, b, c, true, 0);
    TriTopoPolygon* t2 = hand.triangle(a, c, d, true, 0);
    TriTopoPolygon* s[4] = {hand.triangle(a, x1, b, true, 0), hand.triangle(b, x2, c, true, 0),
                            hand.triangle(c, x3, d, true, 0), hand.triangle(d, x4, a, true, 0)};
    TriTopoPolygon::setBitFlag(t1, kJunctionTriangleBit);
    TriTopoPolygon::setBitFlag(t2, kJunctionTriangleBit);
    probe.adopt(hand.topology());
    for (TriTopoPolygon* section : s) {
        fixture.sections.push_back(probe.emptySet());
        fixture.sections.back().insert(section);
    }
    fixture.groups.push_back(probe.emptySet());
    fixture.groups.back().insert(t1);
    fixture.groups.back().insert(t2);

    const Point v1((0 + bx + 10) / 3.0, 1);
    const Point v2((0 + bx + 10) / 3.0, -1);
    const Point corner[4][2] = {{{0, 0}, {bx, 3}}, {{bx, 3}, {10, 0}}, {{10, 0}, {bx, -3}}, {{bx, -3}, {0, 0}}};
    const Point far[4] = {{-2, 4}, {11, 4}, {11, -4}, {-2, -4}};
    BranchLines lines = {{{v1.getX(), v1.getY()}, {5, 0}, {v2.getX(), v2.getY()}}};
    for (int k = 0; k < 4; ++k) {
        const Point& from = k < 2 ? v1 : v2;
        const Point middle = cacMidPoint(corner[k][0], corner[k][1]);
        lines.push_back({{from.getX(), from.getY()}, {middle.getX(), middle.getY()}, {far[k].getX(), far[k].getY()}});
        // The fixture holds: the probe points of both rules lie in the
        // section beyond.
        ASSERT_TRUE(s[k]->isInteriorPoint(cacMidPoint(middle, far[k]))) << k;
    }
    Algorithm::Topology& topology = probe.lines(lines);
    for (int k = 0; k < 4; ++k)
        fixture.spokes.push_back(branchArcBetween(topology, k < 2 ? v1.getX() : v2.getX(), k < 2 ? 1 : -1,
                                                  far[k].getX(), far[k].getY()));
}

TEST(PolygonExtractSymbolBranchTest, JunctionPairingRules)
{
    // bx = 2: the angles at A and C are 112.6 and 41.1 degrees, more than
    // twice apart; the branches on C's side (s2, s3) continue each other.
    {
        PolygonExtractSymbol object;
        PolygonExtractSymbolBranchProbe probe{object};
        BranchJunctionPair fixture;
        branchJunctionPair(fixture, probe, 2);
        const auto pairs = probe.pairs(fixture.groups, fixture.sections);
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_EQ(pairs.at(0), std::make_pair(std::size_t(1), std::size_t(2)));
    }
    // Two main arcs among the spokes decide first.
    {
        PolygonExtractSymbol object;
        PolygonExtractSymbolBranchProbe probe{object};
        BranchJunctionPair fixture;
        branchJunctionPair(fixture, probe, 2);
        Algorithm::TopologyUtil::setTopoArcFlag(fixture.spokes[0], 6);
        Algorithm::TopologyUtil::setTopoArcFlag(fixture.spokes[3], 6);
        const auto pairs = probe.pairs(fixture.groups, fixture.sections);
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_EQ(pairs.at(0), std::make_pair(std::size_t(0), std::size_t(3)));
    }
    // All four main arcs, or angles within twice each other (bx = 4: 73.7
    // and 53.1 degrees): the straightest pair, across the junction.
    for (bool allMain : {true, false}) {
        SCOPED_TRACE(allMain);
        PolygonExtractSymbol object;
        PolygonExtractSymbolBranchProbe probe{object};
        BranchJunctionPair fixture;
        branchJunctionPair(fixture, probe, allMain ? 2 : 4);
        if (allMain)
            for (TopoArc* spoke : fixture.spokes)
                Algorithm::TopologyUtil::setTopoArcFlag(spoke, 6);
        const auto pairs = probe.pairs(fixture.groups, fixture.sections);
        ASSERT_EQ(pairs.size(), 1u);
        const auto pair = pairs.at(0);
        if (allMain) {
            // Two main-arc spokes are needed, not four; with bx = 2 the
            // two-triangle rule then pairs C's side.
            EXPECT_EQ(pair, std::make_pair(std::size_t(1), std::size_t(2)));
        } else {
            EXPECT_TRUE(pair == std::make_pair(std::size_t(0), std::size_t(2)) ||
                        pair == std::make_pair(std::size_t(1), std::size_t(3)))
                << pair.first << " " << pair.second;
        }
    }
}

TEST(PolygonExtractSymbolBranchTest, MergeGroupJoinsPairedSections)
{
    // Sections and junction groups of single triangles of a strip; the
    // groups pairing sections 0-1 and 1-3 make one section of four sections
    // and two groups, and the unpaired group stays.
    const PolygonPtr shape = branchDenseRectangle(10, 1);
    PolygonExtractSymbol object;
    PolygonExtractSymbolBranchProbe probe{object};
    probe.skeleton(shape.get());
    const PolygonExtractSymbol::TriangleSet all = probe.flagged();
    ASSERT_GE(all.size(), 8u);
    std::vector<TriTopoPolygon*> triangles(all.begin(), all.end());
    PolygonExtractSymbol::TriangleSetList sections;
    PolygonExtractSymbol::TriangleSetList groups;
    for (std::size_t i = 0; i < 5; ++i) {
        sections.push_back(probe.emptySet());
        sections.back().insert(triangles[i]);
    }
    for (std::size_t i = 5; i < 8; ++i) {
        groups.push_back(probe.emptySet());
        groups.back().insert(triangles[i]);
    }
    probe.merge(groups, sections, {{0, {0, 1}}, {2, {1, 3}}});
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_TRUE(groups[0].count(triangles[6]));
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_TRUE(sections[0].count(triangles[2]));
    EXPECT_TRUE(sections[1].count(triangles[4]));
    const PolygonExtractSymbol::TriangleSet& merged = sections[2];
    EXPECT_EQ(merged.size(), 5u);
    for (std::size_t i : {0, 1, 3, 5, 7})
        EXPECT_TRUE(merged.count(triangles[i])) << i;
}

TEST(PolygonExtractSymbolBranchTest, BorderTrianglesBetweenSectionAndJunction)
{
    // A strip's triangles in a row; one in the middle marked as junction
    // triangle: the border triangles of a run are those next to it.
    const PolygonPtr shape = branchDenseRectangle(10, 1);
    PolygonExtractSymbol object;
    PolygonExtractSymbolBranchProbe probe{object};
    probe.skeleton(shape.get());
    const PolygonExtractSymbol::TriangleSet all = probe.flagged();
    TriTopoPolygon* junction = branchTriangleAt(all, 5.2, 0.5);
    ASSERT_NE(junction, nullptr);
    TriTopoPolygon::setBitFlag(junction, kJunctionTriangleBit);
    PolygonExtractSymbol::TriangleSet rest = probe.emptySet();
    std::size_t touching = 0;
    for (TriTopoPolygon* t : all)
        if (t != junction) {
            rest.insert(t);
            touching += findSharedTriArc(t, junction) ? 1 : 0;
        }
    PolygonExtractSymbol::TriangleSet border = probe.emptySet();
    cacBorderTriangles(rest, border);
    EXPECT_EQ(border.size(), touching);
    for (TriTopoPolygon* t : border)
        EXPECT_NE(findSharedTriArc(t, junction), nullptr);
    // The junction side: the junction triangle itself.
    PolygonExtractSymbol::TriangleSet group = probe.emptySet();
    group.insert(junction);
    PolygonExtractSymbol::TriangleSet inner = probe.emptySet();
    cacBorderTriangles(group, inner);
    EXPECT_EQ(inner.size(), 1u);
    // Unflagged neighbours are no border.
    for (TriTopoPolygon* t : border)
        t->setFlag(false);
    inner.clear();
    cacBorderTriangles(group, inner);
    EXPECT_TRUE(inner.empty());
}

// ---- Clipping -------------------------------------------------------------

struct BranchClipCase {
    const char* name;
    PolygonPtr (*make)();
    double size, x, y;
    // Expected line and face pieces (SIZE_MAX: not counted), points that lie
    // in one line piece together and points that lie in one face piece.
    std::size_t lines, faces;
    BranchLine inLine, inFace;
};

PolygonPtr branchStrip() { return branchDenseRectangle(100, 2); }
// Two 30 x 30 lobes joined by a neck 10 long and 2 wide.
PolygonPtr branchDumbbell()
{
    return branchDense({{0, 0}, {30, 0}, {30, 14}, {40, 14}, {40, 0}, {70, 0}, {70, 30}, {40, 30}, {40, 16},
                        {30, 16}, {30, 30}, {0, 30}, {0, 0}},
                       5.0);
}
// A strip 100 x 2 ending in a 6 x 6 head without inner vertices.
PolygonPtr branchLollipop()
{
    BranchLine ring;
    for (int x = 0; x <= 100; ++x)
        ring.emplace_back(x, 0);
    for (const auto& corner : BranchLine{{100, -2}, {106, -2}, {106, 4}, {100, 4}})
        ring.push_back(corner);
    for (int x = 100; x >= 0; --x)
        ring.emplace_back(x, 2);
    ring.emplace_back(0, 0);
    return polygonOf(ring);
}
PolygonPtr branchBulgedStrip()
{
    return branchDense({{0, 0}, {100, 0}, {100, 2}, {51, 2}, {51, 4}, {49, 4}, {49, 2}, {0, 2}, {0, 0}}, 1.0);
}
// A 40 x 40 square with a tail 5 long and 2 wide.
PolygonPtr branchSquareWithTail()
{
    return branchDense({{0, 0}, {40, 0}, {40, 19}, {45, 19}, {45, 21}, {40, 21}, {40, 40}, {0, 40}, {0, 0}}, 10.0);
}

// The piece whose triangles hold the point, or -1.
int branchPieceHolding(const PolygonExtractSymbol::TriangleSetList& pieces, double x, double y)
{
    const Point at(x, y);
    for (std::size_t i = 0; i < pieces.size(); ++i)
        for (const TriTopoPolygon* t : pieces[i])
            if (t->isInteriorPoint(at))
                return static_cast<int>(i);
    return -1;
}

TEST(PolygonExtractSymbolBranchTest, SectionClipping)
{
    const std::size_t any = SIZE_MAX;
    const BranchClipCase cases[] = {
        // Width 2 against a row of 5.
        {"an all-narrow strip is one line piece", &branchStrip, 1, 2, 4, 1, 0, {{1, 1}, {50, 1}, {99, 1}}, {}},
        // The neck (width 2) between two lobes 30 wide and long.
        {"a neck between two long lobes joins them", &branchDumbbell, 1, 2, 4, 0, any, {}, {{35, 15}, {10, 10}, {60, 20}}},
        // The bulge is wider than a row of 3 and short against L = 5.
        {"a short bulge on a long strip is absorbed", &branchBulgedStrip, 1, 2, 2, 1, 0, {{50, 3}, {10, 1}, {90, 1}}, {}},
        // The head is wide (4 > 3) and hangs off the strip alone, shorter
        // than L = 11: the strip takes it and stays a line piece.
        {"a short wide end on a long strip is absorbed", &branchLollipop, 1, 5, 2, 1, 0, {{103, 1}, {50, 1}}, {}},
        // The square is longer than its narrow tail and stays a face.
        {"a wide group longer than its only narrow neighbour", &branchSquareWithTail, 1, 2, 4, any, any, {},
         {{20, 20}, {5, 5}}},
    };
    for (const BranchClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PolygonPtr shape = c.make();
        PolygonExtractSymbol object;
        object.setSymbolSize(c.size);
        object.setSeparationX(c.x);
        object.setSeparationY(c.y);
        PolygonExtractSymbolBranchProbe probe{object};
        probe.skeleton(shape.get());
        const PolygonExtractSymbol::TriangleSet section = probe.flagged();
        PolygonExtractSymbol::TriangleSetList pieces;
        std::vector<bool> linePieces;
        ASSERT_TRUE(probe.clip(section, pieces, linePieces));
        ASSERT_EQ(pieces.size(), linePieces.size());
        std::size_t lines = 0;
        std::size_t triangles = 0;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            lines += linePieces[i] ? 1 : 0;
            triangles += pieces[i].size();
        }
        if (c.lines != any) {
            EXPECT_EQ(lines, c.lines);
        }
        if (c.faces != any) {
            EXPECT_EQ(pieces.size() - lines, c.faces);
        }
        // Every triangle in exactly one piece.
        EXPECT_EQ(triangles, section.size());
        for (const auto* points : {&c.inLine, &c.inFace}) {
            if (points->empty())
                continue;
            const int piece = branchPieceHolding(pieces, points->front().first, points->front().second);
            ASSERT_GE(piece, 0);
            EXPECT_EQ(linePieces[piece], points == &c.inLine);
            for (const auto& xy : *points)
                EXPECT_EQ(branchPieceHolding(pieces, xy.first, xy.second), piece) << xy.first << " " << xy.second;
        }
    }
}

TEST(PolygonExtractSymbolBranchTest, OneTriangleSections)
{
    // A lone triangle has no flagged neighbour and width 0; one of the two
    // triangles of a 6 x 8 rectangle is an end triangle of width 5 (half
    // the diagonal).
    const struct {
        const char* name;
        PolygonPtr (*make)();
        double row;
        bool line;
    } cases[] = {
        {"a lone triangle, row 1", [] { return polygonOf({{0, 0}, {4, 0}, {0, 3}, {0, 0}}); }, 1, true},
        {"a lone triangle, row 0", [] { return polygonOf({{0, 0}, {4, 0}, {0, 3}, {0, 0}}); }, 0, false},
        {"an end triangle, row 5.5", [] { return rectangle(0, 0, 6, 8); }, 5.5, true},
        {"an end triangle, row 5", [] { return rectangle(0, 0, 6, 8); }, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PolygonPtr shape = c.make();
        PolygonExtractSymbol object;
        object.setSymbolSize(c.row);
        PolygonExtractSymbolBranchProbe probe{object};
        probe.skeleton(shape.get());
        const PolygonExtractSymbol::TriangleSet all = probe.flagged();
        ASSERT_FALSE(all.empty());
        PolygonExtractSymbol::TriangleSet one = probe.emptySet();
        one.insert(*all.begin());
        PolygonExtractSymbol::TriangleSetList pieces;
        std::vector<bool> linePieces;
        ASSERT_TRUE(probe.clip(one, pieces, linePieces));
        ASSERT_EQ(linePieces.size(), 1u);
        EXPECT_EQ(linePieces[0], c.line);
    }
    PolygonExtractSymbol object;
    PolygonExtractSymbolBranchProbe probe{object};
    PolygonExtractSymbol::TriangleSetList pieces;
    std::vector<bool> linePieces;
    EXPECT_FALSE(probe.clip(probe.emptySet(), pieces, linePieces));
}

} // namespace PolygonSymbolBranchTest
} // namespace RefineKernel
} // namespace Vel
