// Overpass covers at road junctions: the cover cut out of a crossing's road
// area, the run's indexes and preconditions, the pair tests and the
// crossing passes.

#include <RefineKernel/RoadNetwork/OverpassCoverIdentify.h>

#include "OverpassCoverTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;
using namespace TestSupport;

typedef OverpassCoverIdentify::TopoArcRTree ArcTree;
typedef OverpassCoverIdentify::TopoNodeRTree NodeTree;
typedef OverpassCoverIdentify::TopoNodeVector Nodes;
typedef OverpassCoverIdentify::TopoArcVector ArcList;

const double kCoverPi = 3.14159265358979323846;

struct PolygonsRelease {
    void operator()(Geometries::GeoVectorT<Geometries::Polygon*>* list) const
    {
        for (Geometries::Polygon* p : *list)
            Geometries::GeometryFactory::destoryGeometry(p);
        delete list;
    }
};
typedef std::unique_ptr<Geometries::GeoVectorT<Geometries::Polygon*>, PolygonsRelease> PolygonList;

std::vector<TopoNode*> nodesOf(const Nodes& nodes) { return std::vector<TopoNode*>(nodes.begin(), nodes.end()); }

PolygonList polygonsOf(const OverpassCoverIdentify& identify)
{
    PolygonList list(new Geometries::GeoVectorT<Geometries::Polygon*>());
    identify.getPolygon(*list);
    return list;
}

// ---- The cover of a crossing --------------------------------------------------------

struct CoverCase {
    const char* name;
    double hx, hy;
    // Records of the sides x = +-hx (across the east and west arms) and
    // y = +-hy (across the north and south arms).
    bool acrossEastWest, acrossNorthSouth;
};

// Each record is the ring of two opposite sides of the cover, holds the
// junction and lies in the cover. Every pair of the candidates is tried, so
// a square cover gives one record per road; a cover long along one road
// leaves the other road's sides outside the search box, and one record.
TEST(OverpassCoverIdentifyTest, TheCoverOfACrossingIsTheRingOfTwoOppositeSides)
{
    const CoverCase cases[] = {
        {"square", 6, 6, true, true},
        {"long along the north-south road", 6, 20, true, false},
    };
    for (const CoverCase& c : cases) {
        SCOPED_TRACE(c.name);
        CrossFixture fixture(c.hx, c.hy);
        ASSERT_EQ(4u, fixture.polygons.commonArcCount());
        CoverProbe identify;
        fixture.setUp(identify);
        identify.process();

        const TopoArc* east = fixture.polygons.commonArcAt(c.hx, 0);
        const TopoArc* west = fixture.polygons.commonArcAt(-c.hx, 0);
        const TopoArc* north = fixture.polygons.commonArcAt(0, c.hy);
        const TopoArc* south = fixture.polygons.commonArcAt(0, -c.hy);
        std::set<std::set<const TopoArc*> > pairs;
        for (std::size_t i = 0; i < identify.records(); ++i) {
            const auto& record = identify.record(i);
            EXPECT_EQ(fixture.junction, record.node);
            EXPECT_TRUE(record.rightPair);
            EXPECT_TRUE(record.singlePoint);
            pairs.insert({record.arc1, record.arc2});
        }
        std::set<std::set<const TopoArc*> > expected;
        if (c.acrossEastWest)
            expected.insert({east, west});
        if (c.acrossNorthSouth)
            expected.insert({north, south});
        EXPECT_EQ(expected, pairs);
        EXPECT_EQ(expected.size(), identify.records());

        PolygonList polygons = polygonsOf(identify);
        ASSERT_EQ(identify.records(), polygons->size());
        for (const Geometries::Polygon* polygon : *polygons) {
            EXPECT_EQ(5u, polygon->getExteriorRing()->getPointsCount());
            EXPECT_TRUE(GeosBridge::GeometryAlgo::contains(polygon, &fixture.junction->getPoint()));
            EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(fixture.cover.get(), polygon));
        }
        EXPECT_TRUE(identify.identified(fixture.junction));

        // The entities the region met: the cover and the road area.
        Geometries::GeoVectorT<Geometries::Geometry*> entities;
        identify.getMapGeometry(entities);
        ASSERT_EQ(2u, entities.size());
        EXPECT_NEAR(4.0 * c.hx * c.hy, GeosBridge::GeometryAlgo::getArea(entities[0]), 1e-9);
        Geometries::GeoVectorT<Geometries::LinearRing*> rings;
        identify.getLinearRing(rings);
        EXPECT_EQ(identify.records(), rings.size());
    }
}

// ---- Driver and indexes -------------------------------------------------------------------

// A road net of junctions along the x axis, 100 apart: a T at 0, a T whose
// third spoke is a loop at 100, four spokes at 200, five at 300, a pseudo
// node at 400 and four spokes at 1000, outside the region.
struct JunctionRow {
    RoadNet roads;
    PolygonNet polygons;
    PolygonPtr region;

    JunctionRow()
    {
        const auto star = [this](double x, const std::vector<double>& degrees) {
            for (double d : degrees)
                roads.add({{x, 0}, polar(x, 0, 30, d * kCoverPi / 180)});
        };
        star(0, {0, 90, 180});
        roads.add({{100, 0}, {130, 0}});
        roads.add({{100, 0}, {70, 0}});
        roads.add({{100, 0}, {100, 20}, {110, 20}, {100, 0}});
        star(200, {0, 90, 180, 270});
        star(300, {0, 72, 144, 216, 288});
        star(400, {0, 180});
        star(1000, {0, 90, 180, 270});
        PolygonPtr square(rectangle(0, 50, 10, 60));
        polygons.add(square.get(), 0, 0);
        polygons.build();
        region.reset(rectangle(-50, -50, 450, 50));
    }
    TopoNode* at(double x) const { return roads.nodeAt(x, 0); }
};

// Three or more spokes inside the region are examined: a T without a loop
// goes to the T-cross pass, four spokes to the cross pass, more to the
// complex list for the S-cross pass alone; every junction of four or more
// spokes goes into the node tree by its point.
TEST(OverpassCoverIdentifyTest, JunctionsAreSortedBySpokeCount)
{
    JunctionRow row;
    ASSERT_EQ(5u, row.at(300)->getArcSpokeSize());
    ASSERT_EQ(3u, row.at(100)->getArcSpokeSize());
    CoverProbe identify;
    identify.over(row.roads.topology(), row.polygons.topology(), row.region.get(), 5);
    identify.prepareKeptTrees();

    Nodes cross, tCross;
    NodeTree crossTree;
    identify.classifyCrossRoadTopoNode(cross, tCross, crossTree);
    EXPECT_EQ(std::vector<TopoNode*>{row.at(0)}, nodesOf(tCross));
    EXPECT_EQ(std::vector<TopoNode*>{row.at(200)}, nodesOf(cross));
    EXPECT_EQ(std::vector<TopoNode*>{row.at(300)}, nodesOf(identify.m_complexNodes));
    const double box[2][2] = {{-50, -50}, {450, 50}};
    std::vector<TopoNode*> inTree = crossTree.searchRect(box[0], box[1]);
    EXPECT_EQ((std::set<TopoNode*>{row.at(200), row.at(300)}), std::set<TopoNode*>(inTree.begin(), inTree.end()));
}

// A region that holds no junction of three or more spokes gives nothing.
TEST(OverpassCoverIdentifyTest, ARegionWithoutJunctionsGivesNothing)
{
    CrossFixture fixture;
    PolygonPtr eastArm(rectangle(10, -10, 40, 10));
    CoverProbe identify;
    fixture.setUp(identify);
    identify.setAndPolygon(eastArm.get());
    identify.process();
    EXPECT_EQ(0u, identify.records());
    EXPECT_EQ(0u, polygonsOf(identify)->size());
    EXPECT_FALSE(identify.identified(fixture.junction));
    EXPECT_FALSE(identify.complex(fixture.junction));
}

// The common-arc tree holds only arcs with both ends strictly inside the
// region's ring (an end on an edge, or off it by an angle below 1e-7 seen
// from the end, is not); the arc tree every common arc whose envelope
// meets the region's. The west side of the cover runs from (-6, -4) to
// (-6, 4).
TEST(OverpassCoverIdentifyTest, ACommonArcEndingOnTheRegionBoundaryIsOnlyInTheArcTree)
{
    const auto box = [](double left, double bottom) {
        return std::vector<XY>{{left, bottom}, {left, 100}, {100, 100}, {100, bottom}, {left, bottom}};
    };
    // Above the line y = x + 2 - off, which passes (-6, -4) for off 0.
    const auto slanted = [](double off) {
        return std::vector<XY>{{-100, -18}, {-100, 22}, {20, 22 - off}, {-20, -18 - off}, {-100, -18}};
    };
    struct Row {
        const char* name;
        std::vector<XY> region;
        bool inCommonTree, inArcTree;
    } rows[] = {
        {"on the boundary", box(-6, -100), false, true},
        {"2e-9 inside a slanted edge", slanted(2e-9), false, true},
        {"well inside a slanted edge", slanted(0.5), true, true},
        {"well inside", box(-7, -100), true, true},
        {"one end outside", box(-100, 0), false, true},
        {"all outside", box(-5.5, -100), false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CrossFixture fixture;
        Geometries::GeoVectorT<Point> points;
        for (const XY& p : row.region)
            points.push_back(Point(p.first, p.second));
        PolygonPtr region(
            Geometries::GeometryFactory::createPolygon(Geometries::GeometryFactory::createLinearRing(points), true));
        CoverProbe identify;
        fixture.setUp(identify);
        identify.setAndPolygon(region.get());
        identify.prepareKeptTrees();
        ArcTree common, all;
        identify.buildCommonArcTree(common);
        identify.buildArcTree(all);
        const TopoArc* west = fixture.polygons.commonArcAt(-6, 0);
        const double lo[2] = {-6, -4}, hi[2] = {-6, 4};
        const std::vector<TopoArc*> inCommon = common.searchRect(lo, hi);
        const std::vector<TopoArc*> inAll = all.searchRect(lo, hi);
        EXPECT_EQ(row.inCommonTree, std::count(inCommon.begin(), inCommon.end(), west) == 1);
        EXPECT_EQ(row.inArcTree, std::count(inAll.begin(), inAll.end(), west) == 1);
    }
}

// Two junctions of four spokes, one at the origin and one at (3, 0) inside
// the cover's rings: each ring holds the other junction, so the records
// stay but both junctions are blocked and neither is settled. Blocking
// outlives reset.
struct BlockedFixture {
    CrossFixture fixture;
    RoadNet roads;
    TopoNode* origin = nullptr;
    TopoNode* inner = nullptr;

    explicit BlockedFixture(double hy) : fixture(6, hy)
    {
        roads.add({{0, 0}, {3, 0}});
        roads.add({{3, 0}, {50, 0}});
        roads.add({{3, 0}, {3, 10}});
        roads.add({{3, 0}, {3, -10}});
        roads.add({{0, 0}, {0, 50}});
        roads.add({{0, 0}, {-50, 0}});
        roads.add({{0, 0}, {0, -50}});
        origin = roads.nodeAt(0, 0);
        inner = roads.nodeAt(3, 0);
    }
    void setUp(OverpassCoverIdentify& identify) const
    {
        fixture.setUp(identify);
        identify.setLineTopology(roads.topology());
    }
};

TEST(OverpassCoverIdentifyTest, ARingHoldingAnotherJunctionBlocksBothAndSettlesNeither)
{
    // A square cover gives its candidates to the many-candidate step; one
    // long along the north-south road leaves two candidates at the origin.
    struct Row {
        const char* name;
        double hy;
        std::size_t records;
    } rows[] = {{"four candidates", 6, 2}, {"two candidates", 20, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BlockedFixture blocked(row.hy);
        CoverProbe identify;
        blocked.setUp(identify);
        identify.process();
        EXPECT_EQ(row.records, identify.records());
        for (std::size_t i = 0; i < identify.records(); ++i)
            EXPECT_FALSE(identify.record(i).singlePoint);
        EXPECT_TRUE(identify.blocked(blocked.origin));
        EXPECT_TRUE(identify.blocked(blocked.inner));
        EXPECT_FALSE(identify.identified(blocked.origin));
        EXPECT_FALSE(identify.identified(blocked.inner));

        identify.reset();
        EXPECT_EQ(0u, identify.records());
        EXPECT_TRUE(identify.blocked(blocked.origin));
        EXPECT_TRUE(identify.blocked(blocked.inner));
        // The next run over the same region finds the same records and the
        // junctions are still blocked.
        identify.process();
        EXPECT_EQ(row.records, identify.records());
        EXPECT_TRUE(identify.blocked(blocked.origin));
        EXPECT_TRUE(identify.blocked(blocked.inner));
    }
}

// Records and used arcs add up until reset: a second run cannot pair the
// arcs of the first again.
TEST(OverpassCoverIdentifyTest, WithoutResetTheArcsOfARunAreNotPairedAgain)
{
    CrossFixture fixture;
    CoverProbe identify;
    fixture.setUp(identify);
    identify.process();
    ASSERT_EQ(2u, identify.records());
    identify.process();
    EXPECT_EQ(2u, identify.records());
    EXPECT_EQ(4u, identify.m_pairedArcs.size());
    identify.reset();
    EXPECT_TRUE(identify.m_pairedArcs.empty());
    identify.process();
    EXPECT_EQ(2u, identify.records());
}

// A run without either topology or without a region does nothing (it used
// to read through the missing pointer).
TEST(OverpassCoverIdentifyTest, ProcessWithoutTopologiesOrRegionDoesNothing)
{
    CrossFixture fixture;
    for (int missing = 0; missing < 3; ++missing) {
        SCOPED_TRACE(missing);
        CoverProbe identify;
        fixture.setUp(identify);
        if (missing == 0)
            identify.setLineTopology(nullptr);
        else if (missing == 1)
            identify.setPolygonTopology(nullptr);
        else
            identify.setAndPolygon(nullptr);
        identify.process();
        EXPECT_EQ(0u, identify.records());
        Geometries::GeoVectorT<Geometries::Geometry*> entities;
        identify.getMapGeometry(entities);
        EXPECT_TRUE(entities.empty());
        // Set again, the same object runs.
        fixture.setUp(identify);
        identify.process();
        EXPECT_EQ(2u, identify.records());
    }
    OverpassCoverIdentify* made = OverpassCoverIdentify::create();
    made->process();
    OverpassCoverIdentify::destroy(made);
    EXPECT_EQ(nullptr, made);
}

// ---- Pair tests ------------------------------------------------------------------------------

// Arcs made as separate lines of a road net (distinct end nodes), tested
// as a pair round a junction at the origin that no tree knows.
struct PairRow {
    const char* name;
    std::vector<XY> a, b;
    double lengthEpsilon, angleEpsilon;
    bool contain;
    bool crossAccepts, tAccepts;
};

TEST(OverpassCoverIdentifyTest, PairTests)
{
    const double d = 0.01;
    const PairRow rows[] = {
        // Lengths 10 and 15: the ratio 1.5 must be below the bound; the
        // T test's bound is the cross test's over 1.5.
        {"lengths 10 and 15 at 1.5", {{-6, -5}, {-6, 5}}, {{6, -7.5}, {6, 7.5}}, 1.5, 0.1, true, false, false},
        {"lengths 10 and 15 at 1.6", {{-6, -5}, {-6, 5}}, {{6, -7.5}, {6, 7.5}}, 1.6, 0.1, true, true, false},
        {"equal lengths at 1.6", {{-6, -5}, {-6, 5}}, {{6, -5}, {6, 5}}, 1.6, 0.1, true, true, true},
        {"contain false", {{-6, -5}, {-6, 5}}, {{6, -5}, {6, 5}}, 1.6, 0.1, false, false, true},
        // Directions 0.01 and 2 pi - 0.01 lie 0.02 apart across 0.
        {"directions across 0 at 0.0201",
         {{-5, 6}, {-5 + 10 * std::cos(d), 6 + 10 * std::sin(d)}},
         {{-5, -6}, {-5 + 10 * std::cos(d), -6 - 10 * std::sin(d)}}, 1.6, 0.0201, true, true, true},
        {"directions across 0 at 0.0199",
         {{-5, 6}, {-5 + 10 * std::cos(d), 6 + 10 * std::sin(d)}},
         {{-5, -6}, {-5 + 10 * std::cos(d), -6 - 10 * std::sin(d)}}, 1.6, 0.0199, true, false, false},
        // Opposite runs: b is taken backwards.
        {"turned over", {{-6, -5}, {-6, 5}}, {{6, 5}, {6, -5}}, 1.6, 0.1, true, true, true},
        {"perpendicular", {{-6, -5}, {-6, 5}}, {{-5, 6}, {5, 6}}, 1.6, 0.1, true, false, false},
        // b on the line of a's chord: beyond a's end, and round a's start.
        {"on the chord line ahead", {{0, 0}, {10, 0}}, {{20, 0}, {30, 0}}, 1.6, 0.01, true, true, false},
        {"on the chord line round the start", {{0, 0}, {10, 0}}, {{-5, 0}, {5, 0}}, 1.6, 0.01, true, true, false},
        {"beside the chord line", {{0, 0}, {10, 0}}, {{20, 1}, {30, 1}}, 1.6, 0.01, true, true, true},
    };
    for (const PairRow& row : rows) {
        SCOPED_TRACE(row.name);
        RoadNet arcs;
        TopoArc* a = arcs.add(row.a);
        TopoArc* b = arcs.add(row.b);
        RoadNet junction;
        junction.add({{0, 0}, {0, 1}});
        TopoNode* node = junction.nodeAt(0, 0);
        for (int t = 0; t < 2; ++t) {
            CoverProbe identify;
            identify.setLenghtEpsilon(row.lengthEpsilon);
            identify.setAngleEpsilon(row.angleEpsilon);
            NodeTree nodes;
            OverpassCoverIdentify::CrossInformationRTree records;
            bool accepted = false;
            if (t == 0) {
                const bool turnOver = CoverProbe::isTurnOver(a, b);
                CoverProbe::OwnedRing ring = CoverProbe::newRing();
                CoverProbe::buildLinearRing(a, b, turnOver, ring.get());
                accepted = identify.isSearchCommonArc(node, a, b, turnOver, row.contain, ring, nodes, true);
                EXPECT_EQ(accepted, ring == nullptr);
                EXPECT_EQ(row.crossAccepts, accepted);
            } else {
                accepted = identify.isTSearchCommonArc(node, a, b, records);
                EXPECT_EQ(row.tAccepts, accepted);
            }
            EXPECT_EQ(accepted ? 1u : 0u, identify.records());
            EXPECT_EQ(accepted ? 2u : 0u, identify.m_pairedArcs.size());
        }
    }
}

// The entity test of a pair: at the first entity (layer id, feature id)
// the two arcs share, in ascending order, its rebuilt polygon must hold the
// junction and the ring may exceed its area by 0.5 at most. The pair
// test without the special order refuses whatever this refuses.
TEST(OverpassCoverIdentifyTest, ARightPairLiesInTheFirstEntityTheArcsShare)
{
    typedef std::pair<int, int> Key;
    struct Row {
        const char* name;
        std::vector<int> commonA, commonB;
        int layerB;
        // Entity polygons: key and rectangle (x0, y0, x1, y1).
        std::vector<std::pair<Key, std::vector<double> > > entities;
        bool crossed;
        bool right;
    } rows[] = {
        {"inside its entity", {}, {}, 0, {{{0, 0}, {-6, -6, 6, 6}}}, false, true},
        {"0.4 above the entity's area", {}, {}, 0, {{{0, 0}, {-6, -3.9833333, 6, 3.9833333}}}, false, true},
        {"0.6 above the entity's area", {}, {}, 0, {{{0, 0}, {-6, -3.975, 6, 3.975}}}, false, false},
        {"entity away from the junction", {}, {}, 0, {{{0, 0}, {10, -6, 20, 6}}}, false, false},
        {"no entity shared", {}, {}, 3, {{{0, 0}, {-6, -6, 6, 6}}, {{3, 0}, {-6, -6, 6, 6}}}, false, false},
        {"shared entity without a polygon", {}, {}, 0, {}, false, false},
        {"the first shared entity decides",
         {1, 0},
         {1, 0},
         0,
         {{{0, 0}, {10, -6, 20, 6}}, {{1, 0}, {-6, -6, 6, 6}}},
         false,
         false},
        {"a common pair shared",
         {2, 9},
         {2, 9},
         5,
         {{{0, 0}, {-6, -6, 6, 6}}, {{2, 9}, {-6, -6, 6, 6}}},
         false,
         true},
        {"crossed ring", {}, {}, 0, {{{0, 0}, {-6, -6, 6, 6}}}, true, false},
        // An entity of two faces: the ring exceeds the face round the
        // junction by 0.6, the whole entity by no more than 0.5.
        {"an entity of two faces",
         {},
         {},
         0,
         {{{0, 0}, {-6, -3.975, 6, 3.975}}, {{0, 0}, {20, 20, 21, 21}}},
         false,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RoadNet arcs;
        TopoArc* a = arcs.add({{-6, -4}, {-6, 4}}, 0, 0);
        TopoArc* b = arcs.add({{6, -4}, {6, 4}}, 0, row.layerB);
        for (int v : row.commonA)
            a->getCommonFIDs().push_back(v);
        for (int v : row.commonB)
            b->getCommonFIDs().push_back(v);
        RoadNet junction;
        junction.add({{0, 0}, {0, 1}});
        TopoNode* node = junction.nodeAt(0, 0);
        CoverProbe identify;
        identify.setLenghtEpsilon(1.2);
        identify.setAngleEpsilon(0.1);
        // Rectangles of one key make a multipolygon, as the rebuild of an
        // entity of several faces does.
        for (const auto& entity : row.entities) {
            const std::vector<double>& r = entity.second;
            auto& slot = identify.m_entityPolygons[entity.first];
            if (!slot) {
                slot.reset(rectangle(r[0], r[1], r[2], r[3]));
                continue;
            }
            Geometries::MultiPolygon* multi = Geometries::GeometryFactory::createMultiPolygon();
            multi->addPolygon(static_cast<Geometries::Polygon*>(slot.release()), true);
            multi->addPolygon(rectangle(r[0], r[1], r[2], r[3]), true);
            slot.reset(multi);
        }
        CoverProbe::OwnedRing ring = CoverProbe::newRing();
        // Same-way arcs joined as if turned over cross themselves.
        CoverProbe::buildLinearRing(a, b, row.crossed, ring.get());
        EXPECT_EQ(row.right, identify.isRightPair(node, a, b, ring.get()));
        NodeTree nodes;
        EXPECT_EQ(row.right, identify.isSearchCommonArc(node, a, b, row.crossed, true, ring, nodes, false));
        EXPECT_EQ(row.right ? 1u : 0u, identify.records());
        if (row.right) {
            EXPECT_TRUE(identify.record(0).rightPair);
        }
    }
}

TEST(OverpassCoverIdentifyTest, DirectionsAgreeAcrossZero)
{
    EXPECT_TRUE(CoverProbe::directionsAgree(0.01, 2 * kCoverPi - 0.01, 0.0201));
    EXPECT_FALSE(CoverProbe::directionsAgree(0.01, 2 * kCoverPi - 0.01, 0.0199));
    EXPECT_TRUE(CoverProbe::directionsAgree(1.0, 1.05, 0.0501));
    // Both comparisons are strict.
    EXPECT_FALSE(CoverProbe::directionsAgree(1.0, 1.0, 0.0));
}

// An arc of a record is refused by every later pair test, and the T test
// refuses a pair whose arc has both ends on the ring of a cross-pass
// record.
TEST(OverpassCoverIdentifyTest, UsedArcsAndRingVerticesAreRefused)
{
    RoadNet arcs;
    TopoArc* a = arcs.add({{-6, -5}, {-6, 5}});
    TopoArc* b = arcs.add({{6, -5}, {6, 5}});
    TopoArc* c = arcs.add({{16, -5}, {16, 5}});
    TopoArc* e = arcs.add({{26, -5}, {26, 5}});
    RoadNet junction;
    junction.add({{0, 0}, {0, 1}});
    TopoNode* node = junction.nodeAt(0, 0);
    CoverProbe identify;
    identify.setLenghtEpsilon(1.6);
    identify.setAngleEpsilon(0.1);
    NodeTree nodes;
    OverpassCoverIdentify::CrossInformationRTree none;

    CoverProbe::OwnedRing ring = CoverProbe::newRing();
    CoverProbe::buildLinearRing(a, b, false, ring.get());
    ASSERT_TRUE(identify.isSearchCommonArc(node, a, b, false, true, ring, nodes, true));
    for (TopoArc* used : {a, b}) {
        CoverProbe::OwnedRing again = CoverProbe::newRing();
        CoverProbe::buildLinearRing(used, c, false, again.get());
        EXPECT_FALSE(identify.isSearchCommonArc(node, used, c, false, true, again, nodes, true));
        EXPECT_FALSE(identify.isTSearchCommonArc(node, used, c, none));
        EXPECT_FALSE(identify.isTSearchCommonArc(node, c, used, none));
    }
    EXPECT_EQ(1u, identify.records());

    // A ring through the ends of c: the record of the pair (b', d) below,
    // made apart from the arcs tested, with b' running where c runs.
    RoadNet other;
    TopoArc* alongC = other.add({{16, -5}, {16, 5}});
    TopoArc* d = other.add({{36, -5}, {36, 5}});
    CoverProbe withRecord;
    withRecord.setLenghtEpsilon(1.6);
    withRecord.setAngleEpsilon(0.1);
    CoverProbe::OwnedRing cross = CoverProbe::newRing();
    CoverProbe::buildLinearRing(alongC, d, false, cross.get());
    ASSERT_TRUE(withRecord.isSearchCommonArc(node, alongC, d, false, true, cross, nodes, true));
    OverpassCoverIdentify::CrossInformationRTree tree;
    withRecord.buildCrossInformationRtree(tree, withRecord.m_crossInformations);
    EXPECT_FALSE(withRecord.isTSearchCommonArc(node, c, e, tree));
    EXPECT_FALSE(withRecord.isTSearchCommonArc(node, e, c, tree));
    EXPECT_TRUE(withRecord.isTSearchCommonArc(node, e, c, none));
}

// The special order round an arc whose chord midpoint lies within the
// limit of the junction: the others by side of that arc's chord (the
// junction's side first), then by distance; arcs along the chord line and
// the nearest arc itself left out. Both limit comparisons are strict.
TEST(OverpassCoverIdentifyTest, SpecialSortAroundTheNearestArc)
{
    struct Row {
        const char* name;
        double nearestX, secondX;
        bool special;
    } rows[] = {
        {"nearest at 0.29", 0.29, 3, true},
        {"nearest exactly at the limit", 0.3, 3, false},
        {"two within the limit", 0.1, -0.2, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RoadNet arcs;
        TopoArc* nearest = arcs.add({{row.nearestX, -1}, {row.nearestX, 1}});
        TopoArc* second = arcs.add({{row.secondX, -4}, {row.secondX, 4}});
        TopoArc* farSameSide = arcs.add({{-6, -4}, {-6, 4}});
        TopoArc* alongChord = arcs.add({{row.nearestX, 5}, {row.nearestX, 7}});
        RoadNet junction;
        junction.add({{0, 0}, {0, -1}});
        TopoNode* node = junction.nodeAt(0, 0);
        ArcList list;
        for (TopoArc* arc : {farSameSide, alongChord, second, nearest})
            list.push_back(arc);
        CoverProbe::SortEntryList out;
        EXPECT_EQ(row.special, CoverProbe::specialSortCommonArc(node, list, out, 0.3));
        if (!row.special) {
            EXPECT_TRUE(out.empty());
            continue;
        }
        ASSERT_EQ(2u, out.size());
        EXPECT_EQ(farSameSide, out[0].first);
        EXPECT_EQ(0u, out[0].second.first);
        EXPECT_EQ(second, out[1].first);
        EXPECT_EQ(1u, out[1].second.first);
        EXPECT_DOUBLE_EQ(3.0, out[1].second.second);
    }
}

// ---- Passes ---------------------------------------------------------------------------------

// A four-spoke junction with fewer than two common arcs in its box is
// settled without a record, unless it is a straight X: then the box is
// widened threefold, unless another junction of four or more spokes lies
// in the box, which sends the junction to the complex list. The cover's
// sides lie 20 from the junction, out of the box of 8 and inside the
// widened box of 24.
TEST(OverpassCoverIdentifyTest, AJunctionWithoutCandidatesIsSettledUnlessAStraightX)
{
    struct Row {
        const char* name;
        std::vector<double> degrees;
        bool neighbourJunction;
        bool identified, complex;
        std::size_t records;
    } rows[] = {
        {"bent", {0, 60, 180, 270}, false, true, false, 0},
        {"straight X", {0, 90, 180, 270}, false, true, false, 2},
        {"straight X beside a junction", {0, 90, 180, 270}, true, false, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CrossFixture fixture(20, 20);
        RoadNet roads;
        for (double deg : row.degrees)
            roads.add({{0, 0}, polar(0, 0, 50, deg * kCoverPi / 180)});
        if (row.neighbourJunction)
            for (double deg : {0.0, 90.0, 180.0, 270.0})
                roads.add({{5, 5}, polar(5, 5, 3, deg * kCoverPi / 180)});
        TopoNode* junction = roads.nodeAt(0, 0);
        CoverProbe identify;
        fixture.setUp(identify);
        identify.setLineTopology(roads.topology());
        identify.process();
        EXPECT_EQ(row.identified, identify.identified(junction));
        EXPECT_EQ(row.complex, identify.complex(junction));
        EXPECT_EQ(row.records, identify.records());
    }
}

// The T-cross walk: straight on from the spoke through at most three more
// arcs, stopping at a settled node, or where the road turns off, which
// adds the common arcs of that node's box.
TEST(OverpassCoverIdentifyTest, TheTCrossWalkGoesOnThroughAtMostThreeArcs)
{
    struct Row {
        const char* name;
        double turnAt;
        double settledAt;
        std::size_t walked;
        bool extra;
    } rows[] = {
        {"straight on", 0, 0, 4, false},
        {"settled at 20", 0, 20, 2, false},
        {"turning off at 20", 20, 0, 2, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RoadNet roads;
        roads.add({{0, 0}, {0, 10}});
        roads.add({{0, 0}, {0, -10}});
        for (int x = 0; x < 60; x += 10) {
            if (row.turnAt > 0 && x == row.turnAt)
                roads.add({{static_cast<double>(x), 0}, {static_cast<double>(x), 10}});
            else
                roads.add({{static_cast<double>(x), 0}, {x + 10.0, 0}});
        }
        // Two squares sharing the edge x = 20, |y| <= 3.
        PolygonNet polygons;
        PolygonPtr left(rectangle(15, -3, 20, 3));
        PolygonPtr right(rectangle(20, -3, 25, 3));
        polygons.add(left.get(), 0, 0);
        polygons.add(right.get(), 0, 1);
        polygons.build();
        PolygonPtr region(rectangle(-100, -100, 100, 100));
        CoverProbe identify;
        identify.over(roads.topology(), polygons.topology(), region.get(), 2);
        identify.setAngleEpsilon(0.1);
        identify.prepareKeptTrees();
        ArcTree common;
        identify.buildCommonArcTree(common);
        if (row.settledAt > 0)
            identify.m_identifiedNodes.insert(roads.nodeAt(row.settledAt, 0));
        TopoNode* t = roads.nodeAt(0, 0);
        TopoArc* spoke = nullptr;
        for (TopoArc* arc : t->getArcSpokes())
            if (arc->getEndPoint().getX() == 10)
                spoke = arc;
        ASSERT_NE(nullptr, spoke);
        ArcList walked, extra;
        identify.walkStraightOn(t, spoke, common, walked, extra);
        EXPECT_EQ(row.walked, walked.size());
        EXPECT_EQ(spoke, walked[0]);
        EXPECT_EQ(row.extra, !extra.empty());
    }
}

// The T-cross pass pairs a common arc in the box of a three-spoke junction
// with one that the road crosses straight on past a neighbouring junction
// of four spokes that the cross pass left unsettled. Polygons: three
// rectangles side by side, sharing the edges x = -2 (in the box of the T
// at the origin) and x = 15 (across the road beyond the crossing at 10).
// The road runs along the x axis: the envelope of each of its arcs has no
// height, and still meets the arc it crosses.
TEST(OverpassCoverIdentifyTest, TheTCrossPassPairsAcrossAnUnsettledCrossing)
{
    struct Row {
        const char* name;
        // The fourth spoke of the crossing at (10, 0), or none.
        double fourthDegrees;
        std::size_t records;
    } rows[] = {
        {"unsettled crossing", 270, 1},
        {"three spokes", -1, 0},
        // Bent, with no candidates in its box: settled by the cross pass.
        {"settled crossing", 300, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RoadNet roads;
        roads.add({{0, 0}, {-20, 0}});
        roads.add({{0, 0}, {0, -20}});
        roads.add({{0, 0}, {10, 0}});
        roads.add({{10, 0}, {30, 0}});
        roads.add({{10, 0}, {10, 20}});
        if (row.fourthDegrees >= 0)
            roads.add({{10, 0}, polar(10, 0, 20, row.fourthDegrees * kCoverPi / 180)});
        PolygonNet polygons;
        PolygonPtr west(rectangle(-10, -4, -2, 4));
        PolygonPtr middle(rectangle(-2, -4, 15, 4));
        PolygonPtr east(rectangle(15, -4, 25, 4));
        polygons.add(west.get(), 0, 0);
        polygons.add(middle.get(), 0, 1);
        polygons.add(east.get(), 0, 2);
        polygons.build();
        PolygonPtr region(rectangle(-100, -100, 100, 100));
        CoverProbe identify;
        identify.over(roads.topology(), polygons.topology(), region.get(), 2);
        identify.setLenghtEpsilon(1.6);
        identify.setAngleEpsilon(0.1);
        identify.process();
        ASSERT_EQ(row.records, identify.records());
        if (row.records == 0)
            continue;
        const auto& record = identify.record(0);
        EXPECT_EQ(roads.nodeAt(0, 0), record.node);
        EXPECT_EQ((std::set<const TopoArc*>{polygons.commonArcAt(-2, 0), polygons.commonArcAt(15, 0)}),
                  (std::set<const TopoArc*>{record.arc1, record.arc2}));
        EXPECT_FALSE(record.rightPair);
        EXPECT_TRUE(identify.complex(roads.nodeAt(10, 0)));
    }
}

// The entity passes a caller may run after process: records whose second
// arc lies outside the entities of the first are dropped and their
// junctions listed; then only records whose arcs no earlier record holds
// stay.
TEST(OverpassCoverIdentifyTest, EntityPassesDropRecordsOutsideTheEntityAndRepeatedArcs)
{
    RoadNet arcs;
    // a and b of entity (0, 1); c of (0, 2) with common pair (0, 3); d of
    // (0, 3); e and f of (0, 4) and (0, 5).
    TopoArc* a = arcs.add({{0, 0}, {0, 1}}, 1, 0);
    TopoArc* b = arcs.add({{5, 0}, {5, 1}}, 1, 0);
    TopoArc* c = arcs.add({{10, 0}, {10, 1}}, 2, 0);
    c->getCommonFIDs().push_back(0);
    c->getCommonFIDs().push_back(3);
    TopoArc* d = arcs.add({{15, 0}, {15, 1}}, 3, 0);
    TopoArc* e = arcs.add({{20, 0}, {20, 1}}, 4, 0);
    TopoArc* f = arcs.add({{25, 0}, {25, 1}}, 5, 0);
    RoadNet junctions;
    for (int i = 0; i < 4; ++i)
        junctions.add({{100.0 * i, 50}, {100.0 * i, 60}});
    TopoNode* n[4];
    for (int i = 0; i < 4; ++i)
        n[i] = junctions.nodeAt(100.0 * i, 50);
    const auto ringOf = [](TopoArc* x, TopoArc* y) {
        CoverProbe::OwnedRing ring = CoverProbe::newRing();
        CoverProbe::buildLinearRing(x, y, false, ring.get());
        return ring;
    };
    CoverProbe identify;
    identify.appendRecord(n[0], a, b, false, ringOf(a, b), true, true);  // one entity: kept
    identify.appendRecord(n[1], c, d, false, ringOf(c, d), true, true);  // d in c's common entity: kept
    identify.appendRecord(n[2], e, f, false, ringOf(e, f), true, true);  // two entities: dropped
    identify.appendRecord(n[3], f, e, false, ringOf(f, e), false, false); // not entity-tested: kept
    identify.appendRecord(n[3], a, e, false, ringOf(a, e), false, false); // a held by the first
    identify.searchEntityErrorTopoNode();
    EXPECT_EQ(std::vector<TopoNode*>{n[2]}, nodesOf(identify.m_entityErrorNodes));
    ASSERT_EQ(4u, identify.records());
    identify.deleteErrorCrossInformation();
    ASSERT_EQ(3u, identify.records());
    EXPECT_EQ(a, identify.record(0).arc1);
    EXPECT_EQ(c, identify.record(1).arc1);
    EXPECT_EQ(f, identify.record(2).arc1);
}

// The S-cross candidates come from the neighbours of the complex junction
// that no pass settled or blocked, whichever way the spoke runs.
TEST(OverpassCoverIdentifyTest, SettledAndBlockedNeighboursGiveNoSCrossCandidates)
{
    // A junction of five spokes at the origin; neighbours at (20, 0) (its
    // spoke drawn towards it) and (-20, 0), each inside a pair of squares
    // whose shared edge runs through it.
    RoadNet roads;
    roads.add({{20, 0}, {0, 0}});
    roads.add({{0, 0}, {-20, 0}});
    for (double deg : {90.0, 200.0, 300.0})
        roads.add({{0, 0}, polar(0, 0, 30, deg * kCoverPi / 180)});
    PolygonNet polygons;
    std::vector<PolygonPtr> squares;
    for (double x : {20.0, -20.0}) {
        squares.emplace_back(rectangle(x - 5, -3, x, 3));
        squares.emplace_back(rectangle(x, -3, x + 5, 3));
    }
    for (std::size_t i = 0; i < squares.size(); ++i)
        polygons.add(squares[i].get(), 0, static_cast<int>(i));
    polygons.build();
    PolygonPtr region(rectangle(-100, -100, 100, 100));
    TopoNode* c = roads.nodeAt(0, 0);
    TopoNode* east = roads.nodeAt(20, 0);
    TopoNode* west = roads.nodeAt(-20, 0);
    const TopoArc* eastArc = polygons.commonArcAt(20, 0);
    const TopoArc* westArc = polygons.commonArcAt(-20, 0);
    ASSERT_NE(nullptr, eastArc);
    ASSERT_NE(nullptr, westArc);
    for (int state = 0; state < 3; ++state) {
        SCOPED_TRACE(state);
        CoverProbe identify;
        identify.over(roads.topology(), polygons.topology(), region.get(), 2);
        identify.prepareKeptTrees();
        ArcTree common;
        identify.buildCommonArcTree(common);
        if (state == 1) {
            identify.m_identifiedNodes.insert(east);
            identify.m_blockedNodes.insert(west);
        } else if (state == 2) {
            identify.m_blockedNodes.insert(east);
            identify.m_identifiedNodes.insert(west);
        }
        ArcList second;
        identify.neighbourCommonArcs(c, common, second);
        const std::set<const TopoArc*> found(second.begin(), second.end());
        EXPECT_EQ(state == 0 ? 2u : 0u, found.size());
        EXPECT_EQ(state == 0, found.count(eastArc) == 1);
        EXPECT_EQ(state == 0, found.count(westArc) == 1);
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
