// The arc matcher's set-up, edge points and drivers: what dealProcess2 leaves
// alone, where the edge comes from, the zone of zero width, the layer
// renumbering round edge matching, and the units and stages of dealProcess.

#include <RefineKernel/ArcMatch/TopoArcMatch.h>

#include "ArcMatchTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ArcMatchTest {
namespace {

// What every arc carries, in arc order, to see that a run changed nothing.
std::vector<std::pair<std::vector<XY>, std::set<Pair> > > snapshot(Algorithm::Topology& topology)
{
    std::vector<std::pair<std::vector<XY>, std::set<Pair> > > out;
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs()) {
        std::vector<XY> vertices;
        for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
            vertices.emplace_back(arc->getPoint(i).getX(), arc->getPoint(i).getY());
        out.emplace_back(vertices, pairsOf(arc));
    }
    return out;
}

TEST(TopoArcMatchDrivers, EdgeMatchingWithoutEdgeLayerOrArcsChangesNothing)
{
    const std::vector<Feature> features = {{{{-5, 0}, {-0.5, 0}}, kRoads, 1}, {{{0, -10}, {0, 10}}, kEdge, 1}};
    struct Case {
        const char* name;
        int edgeLayer;
        bool emptyTopology;
    };
    const Case cases[] = {{"no match-edge layer", -1, false}, {"no arcs", kEdge, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = c.emptyTopology ? TopologyPtr(Algorithm::Topology::createTopology())
                                               : buildTopology(features);
        const auto before = snapshot(*topology);
        MatcherPtr matcher = makeMatcher(*topology, c.edgeLayer, 2.0);
        matcher->dealProcess2();
        EXPECT_EQ(snapshot(*topology), before);
        EXPECT_EQ(matcher->getMatchEdgeLayerID(), c.edgeLayer);
        Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*> polygons;
        matcher->getUnCertaintyPolygon(polygons);
        EXPECT_TRUE(polygons.empty());
    }
}

TEST(TopoArcMatchDrivers, TheArcsOfTheEdgeLayerDefineTheEdgeWhenNoLinesAreGiven)
{
    // Two roads stop 0.5 short of the edge from either side; the edge comes
    // from the match-edge arcs alone.
    TopologyPtr topology = buildTopology({{{{-5, 0}, {-0.5, 0}}, kRoads, 1},
                                          {{{5, 0}, {0.5, 0}}, kRoads, 2},
                                          {{{0, -10}, {0, 10}}, kEdge, 7}});
    MatcherPtr matcher = makeMatcher(*topology, kEdge, 1.0);
    matcher->processDoubtablePos2();
    ASSERT_EQ(matcher->getMatchEdgeLines().size(), 1u);
    EXPECT_EQ(matcher->getMatchEdgeLines()[0]->getPointsCount(), 2u);
    // The two road ends, not the match-edge arc's own vertices.
    ASSERT_EQ(matcher->getEdgePoints().size(), 2u);
    for (const TopoArcMatch::EdgePointInformation& point : matcher->getEdgePoints())
        EXPECT_EQ(point.arc->getLayerID(), kRoads);

    matcher->dealProcess2();
    EXPECT_TRUE(pairsMeetAt(*topology, {0, 0}, {{kRoads, 1}, {kRoads, 2}}));
    EXPECT_FALSE(hasVertexAt(*topology, {-0.5, 0}));
    EXPECT_FALSE(hasVertexAt(*topology, {0.5, 0}));
    EXPECT_TRUE(consistent(*topology));
}

TEST(TopoArcMatchDrivers, AZeroBufferStillGivesAThinZone)
{
    // Vertices 0.5e-9 and 0.5e-10 off the edge: the edge-matching zone of a
    // zero buffer (1e-9) holds both, the snapping zone (1e-10) only the
    // nearer one.
    const double nearer = 0.5e-10;
    const double near = 0.5e-9;
    TopologyPtr topology = buildTopology({{{{-5, 1}, {-near, 1}}, kRoads, 1},
                                          {{{-5, 2}, {-nearer, 2}}, kRoads, 2},
                                          {{{-5, 3}, {-1e-8, 3}}, kRoads, 3}});
    struct Case {
        const char* name;
        bool edgeMatching;
        std::size_t points;
    };
    const Case cases[] = {{"edge matching", true, 2}, {"snapping", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatcherPtr matcher = makeMatcher(*topology, kEdge, 0.0);
        matcher->addMatchEdgeSegment(pt({0, -10}), pt({0, 10}));
        if (c.edgeMatching)
            matcher->processDoubtablePos2();
        else
            matcher->processDoubtablePos();
        ASSERT_NE(matcher->getMergedBuffer(), nullptr);
        EXPECT_EQ(matcher->getEdgePoints().size(), c.points);
        for (const TopoArcMatch::EdgePointInformation& point : matcher->getEdgePoints())
            EXPECT_NE(point.arc->getID(), 3);
    }
}

// The renumbering round edge matching. The arcs lie far from the edge, so
// only the renumbering and the rebuild of the match-edge arcs touch them.
TEST(TopoArcMatchDrivers, TheLayerRenumberingMovesWholePairsAndRestoresThem)
{
    struct Case {
        const char* name;
        Pair own;
        std::vector<Pair> common;
        std::vector<Pair> linked;
        // Expected afterwards (found by the arc's end points).
        bool kept;
        Pair ownAfter;
        std::vector<Pair> commonAfter;
    };
    const std::vector<Case> cases = {
        {"a source arc", {kRoads, 5}, {}, {}, true, {kRoads, 5}, {}},
        {"a source arc shared with another source layer",
         {kRoads, 6},
         {{kRivers, 7}},
         {},
         true,
         {kRoads, 6},
         {{kRivers, 7}}},
        {"a pure match-edge arc", {kEdge, 8}, {}, {}, false, {0, 0}, {}},
        // Layer 0 is the match edge while the zone is rebuilt: an arc of no
        // layer must not become one.
        {"an arc of no layer", {-1, 27}, {}, {}, true, {-1, 27}, {}},
        // The smallest pair is the arc's own in the rebuilt zone: (0, 19).
        {"two match-edge features", {kEdge, 9}, {{kEdge, 19}}, {}, true, {-1, 19}, {{kEdge, 9}, {kEdge, 19}}},
        {"a source arc lying on the edge", {kRoads, 10}, {{kEdge, 11}}, {}, true, {kRoads, 10}, {{kEdge, 11}}},
        {"a match-edge arc shared with a source", {kEdge, 12}, {{kRoads, 13}}, {}, true, {kRoads, 13},
         {{kEdge, 12}}},
        {"a match-edge pair among the linked ones", {kRoads, 14}, {}, {{kEdge, 15}}, true, {kRoads, 14},
         {{kEdge, 15}}},
        {"a match-edge arc shared with two sources",
         {kEdge, 16},
         {{kRoads, 17}, {kRivers, 18}},
         {},
         true,
         {kRoads, 17},
         {{kRivers, 18}, {kEdge, 16}}},
        // Own pairs of the match edge after the rebuild give way to the last
        // source pair.
        {"two match-edge features and a source",
         {kEdge, 20},
         {{kEdge, 21}, {kRoads, 22}},
         {},
         true,
         {kRoads, 22},
         {{kEdge, 20}, {kEdge, 21}}},
        {"two match-edge features and two sources",
         {kEdge, 23},
         {{kEdge, 24}, {kRoads, 25}, {kRivers, 26}},
         {},
         true,
         {kRivers, 26},
         {{kRoads, 25}, {kEdge, 23}, {kEdge, 24}}},
    };
    std::vector<Feature> features;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const double y = 10.0 * static_cast<double>(i);
        features.push_back({{{100, y}, {105, y}}, cases[i].own.first, cases[i].own.second});
    }
    TopologyPtr topology = buildTopology(features);
    std::set<Pair> carried;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const double y = 10.0 * static_cast<double>(i);
        Algorithm::TopoArc* arc = arcBetween(*topology, {100, y}, {105, y});
        ASSERT_NE(arc, nullptr);
        for (const Pair& p : cases[i].common) {
            arc->getCommonFIDs().push_back(p.first);
            arc->getCommonFIDs().push_back(p.second);
        }
        for (const Pair& p : cases[i].linked) {
            arc->getLinkFIDs().push_back(p.first);
            arc->getLinkFIDs().push_back(p.second);
        }
        const std::set<Pair> pairs = pairsOf(arc);
        carried.insert(pairs.begin(), pairs.end());
    }

    MatcherPtr matcher = makeMatcher(*topology, kEdge, 1.0);
    matcher->addMatchEdgeSegment(pt({0, -10}), pt({0, 10}));
    matcher->dealProcess2();
    EXPECT_EQ(matcher->getMatchEdgeLayerID(), kEdge);

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const double y = 10.0 * static_cast<double>(i);
        const Algorithm::TopoArc* arc = arcBetween(*topology, {100, y}, {105, y});
        ASSERT_EQ(arc != nullptr, cases[i].kept);
        if (arc == nullptr)
            continue;
        EXPECT_EQ(Pair(arc->getLayerID(), arc->getID()), cases[i].ownAfter);
        EXPECT_EQ(listPairs(arc->getCommonFIDs()), cases[i].commonAfter);
        EXPECT_TRUE(arc->getLinkFIDs().empty());
    }
    for (const Algorithm::TopoArc* arc : topology->getTopoArcs()) {
        // No pair made up or listed twice; an own pair of a layer is one the
        // arc carried.
        const std::vector<Pair> common = listPairs(arc->getCommonFIDs());
        EXPECT_EQ(std::set<Pair>(common.begin(), common.end()).size(), common.size());
        for (const Pair& p : pairsOf(arc)) {
            if (p.first != -1) {
                EXPECT_EQ(carried.count(p), 1u) << p.first << "," << p.second;
            }
        }
    }
}

Geometries::Polygon* rectangle(double x0, double y0, double x1, double y1)
{
    return Geometries::Envelope(x0, y0, x1, y1).toPolygon();
}

TEST(TopoArcMatchSetUp, GivenBufferPolygonsGrowByTheFuzzyToleranceForEdgeMatching)
{
    // The zone is the given rectangle |x| <= 1: a vertex on its side lies in
    // it only once it has grown (by 1e-9 for a fuzzy tolerance of 0); one
    // 1e-8 outside only with a fuzzy tolerance of 1e-6.
    TopologyPtr topology = buildTopology({{{{-5, 1}, {-1, 1}}, kRoads, 1},
                                          {{{-5, 2}, {-1 - 1e-8, 2}}, kRoads, 2},
                                          {{{0, -10}, {0, 10}}, kEdge, 1}});
    struct Case {
        double fuzzy;
        std::set<int> ids;
    };
    for (const Case& c : {Case{0.0, {1}}, Case{1e-6, {1, 2}}}) {
        SCOPED_TRACE(c.fuzzy);
        MatcherPtr matcher = makeMatcher(*topology, kEdge, 5.0);
        matcher->setFuzzyTolerance(c.fuzzy);
        matcher->addMatchEdgeBufferGeometry(rectangle(-1, -10, 1, 10), true);
        matcher->processDoubtablePos2();
        std::set<int> ids;
        for (const TopoArcMatch::EdgePointInformation& point : matcher->getEdgePoints())
            ids.insert(point.arc->getID());
        EXPECT_EQ(ids, c.ids);
    }
}

TEST(TopoArcMatchSetUp, MatchEdgeGeometryIsTakenApartAndCopiedDeeply)
{
    TopologyPtr topology = buildTopology({{{{-5, 0}, {-0.5, 0}}, kRoads, 1}, {{{5, 0}, {0.5, 0}}, kRoads, 2}});
    MatcherPtr original = makeMatcher(*topology, kEdge, 1.0);
    // A polygon gives its ring; a line not owned is copied.
    original->addMatchEdgeGeometry(rectangle(-20, -20, 20, 20), true);
    Geometries::LineString* edge = lineOf({{0, -10}, {0, 10}});
    original->addMatchEdgeGeometry(edge, false);
    Geometries::GeometryFactory::destoryGeometry(edge);
    original->addMatchEdgeSegment(pt({0, 10}), pt({0, 12}));
    ASSERT_EQ(original->getMatchEdgeLines().size(), 3u);
    // The members of a multipolygon are copied and the multipolygon taken.
    Geometries::MultiPolygon* buffers = Geometries::GeometryFactory::createMultiPolygon();
    buffers->addPolygon(rectangle(-1, -10, 1, 0), true);
    buffers->addPolygon(rectangle(-1, 0, 1, 10), true);
    original->addMatchEdgeBufferGeometry(buffers, true);

    MatcherPtr copy(new TopoArcMatch(*original));
    original.reset();
    copy->processDoubtablePos2();
    EXPECT_EQ(copy->getMatchEdgeLines().size(), 3u);
    EXPECT_EQ(copy->getEdgePoints().size(), 2u);
    TopoArcMatch assigned;
    assigned = *copy;
    copy.reset();
    EXPECT_EQ(assigned.getMatchEdgeLayerID(), kEdge);
    EXPECT_EQ(assigned.getMatchEdgeLines().size(), 3u);
    EXPECT_EQ(assigned.getMergedBuffer(), nullptr);
    assigned.clearMatchEdgeGeometry();
    EXPECT_TRUE(assigned.getMatchEdgeLines().empty());
}

// ---- dealProcess: units of ends snapped across the edge -------------------

struct SnapCase {
    const char* name;
    std::vector<Feature> features;
    double distance;
    double maxDistance;
    // Where snapped ends met, and the ends that must still be where they
    // were.
    std::vector<XY> metAt;
    std::vector<XY> unmoved;
};

TEST(TopoArcMatchDrivers, SnappingMovesUnitsOfTwoLayersAndPairsInTheSecondStage)
{
    const std::vector<SnapCase> cases = {
        {"two layers within the distance",
         {{{{-5, 0}, {-0.4, 0}}, kRoads, 1}, {{{5, 0.2}, {0.4, 0.2}}, kRivers, 1}},
         0.5,
         0,
         {{0, 0.1}},
         {}},
        {"one layer stays",
         {{{{-5, 0}, {-0.4, 0}}, kRoads, 1}, {{{5, 0.2}, {0.4, 0.2}}, kRoads, 2}},
         0.5,
         0,
         {},
         {{-0.4, 0}, {0.4, 0.2}}},
        {"with equal distances only pairs move",
         {{{{-5, 0}, {-0.4, 0}}, kRoads, 1},
          {{{5, 0.2}, {0.4, 0.2}}, kRivers, 1},
          {{{-5, -0.3}, {-0.45, -0.3}}, kRivers, 2},
          {{{-5, 6}, {-0.4, 6}}, kRoads, 3},
          {{{5, 6.2}, {0.4, 6.2}}, kRivers, 3}},
         0.5,
         0.5,
         {{0, 6.1}},
         {{-0.4, 0}, {0.4, 0.2}, {-0.45, -0.3}}},
        {"the second stage searches the zone again",
         {{{{-5, 0}, {-0.5, 0}}, kRoads, 1}, {{{5, 0}, {0.5, 0}}, kRivers, 1}},
         0.2,
         0.6,
         {{0, 0}},
         {}},
        {"a larger first distance skips the second stage",
         {{{{-5, 0}, {-0.5, 0}}, kRoads, 1}, {{{5, 0}, {0.5, 0}}, kRivers, 1}},
         0.2,
         0.1,
         {},
         {{-0.5, 0}, {0.5, 0}}},
    };
    for (const SnapCase& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = buildTopology(c.features);
        MatcherPtr matcher = makeMatcher(*topology, -1, 1.0);
        matcher->addMatchEdgeSegment(pt({0, -10}), pt({0, 10}));
        matcher->setDistanceEpsilon(c.distance);
        matcher->setMaxDistanceEpsilon(c.maxDistance);
        matcher->processDoubtablePos();
        matcher->dealProcess();
        for (const XY& at : c.metAt)
            EXPECT_TRUE(hasVertexAt(*topology, at)) << at.first << "," << at.second;
        // Every end that moved went to a meeting point.
        for (const Feature& f : c.features) {
            const XY& end = f.points.back();
            bool stays = false;
            for (const XY& at : c.unmoved)
                stays = stays || at == end;
            EXPECT_EQ(hasVertexAt(*topology, end), stays) << end.first << "," << end.second;
        }
        for (const XY& at : c.unmoved)
            EXPECT_TRUE(hasVertexAt(*topology, at)) << at.first << "," << at.second;
        EXPECT_TRUE(matcher->getMatchEdgeLines().empty());
        EXPECT_TRUE(consistent(*topology));
    }
}

TEST(TopoArcMatchDrivers, SnapUnitsGroupEndsOfTheZoneOnly)
{
    // Ends whose next vertex is in the zone too are no edge points; an arc
    // crossing the zone with both ends outside has none.
    TopologyPtr topology = buildTopology({{{{-5, 0}, {-0.4, 0}}, kRoads, 1},
                                          {{{-0.8, 3}, {-0.4, 3}}, kRoads, 2},
                                          {{{-5, 6}, {5, 6}}, kRoads, 3},
                                          {{{5, 0.2}, {0.4, 0.2}}, kRivers, 1}});
    MatcherPtr matcher = makeMatcher(*topology, -1, 1.0);
    matcher->addMatchEdgeSegment(pt({0, -10}), pt({0, 10}));
    matcher->setDistanceEpsilon(0.5);
    matcher->processDoubtablePos();
    ASSERT_EQ(matcher->getEdgePoints().size(), 2u);
    matcher->cacProcessUnits();
    ASSERT_EQ(matcher->getProcessUnits().size(), 1u);
    EXPECT_EQ(matcher->getProcessUnits()[0].members.size(), 2u);
    const Geometries::Point mean = matcher->calcFittingPoint(0);
    EXPECT_DOUBLE_EQ(mean.getX(), 0.0);
    EXPECT_DOUBLE_EQ(mean.getY(), 0.1);
}

} // namespace
} // namespace ArcMatchTest
} // namespace RefineKernel
} // namespace Vel
