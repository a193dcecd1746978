// Isolated river trees: the selection by restrict layers, length and
// strokes, the extension of one dangling arc per tree onto a restrict arc,
// and the object's copies.

#include <HydroKernel/Isolate/IsolateRiver.h>
#include <HydroKernel/Isolate/RiverExtension.h>

#include "../../Level/RiverLevel/RiverLevelTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;
using RiverLevelTest::ArcSpec;
using RiverLevelTest::RiverNet;
using RiverLevelTest::riverNetOf;

// Checks the isolated-river search on small networks whose expected arcs can be worked out by
// hand. The table tests build a network per case, configure an object, run it and compare feature
// IDs and vertices; the probe, the extended point, the order of dangling nodes and the grouping
// into trees are called directly. Options have to be set before process is called, and the network
// holds the topology that the object and its result point into, so it must stay alive while they
// are read. Extensions can split arcs, hence the lookup by feature ID afterwards.
constexpr int kIsolateStream = 0;
constexpr int kIsolateRestrict = 1;
constexpr int kIsolatePolygon = 2;

// The feature IDs of the listed arcs, ascending.
std::vector<int> isolateIdsOf(const IsolateRiver::TopoArcVector& arcs)
{
    std::vector<int> ids;
    for (const TopoArc* arc : arcs)
        ids.push_back(arc->getID());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The defaults describe a run with a restrict layer, no limits and no mode bits. Assigning a new
// name and arc list builds a fresh object, so a case in the table can't inherit a setting from the
// one before it.
struct IsolateSelectCase {
    IsolateSelectCase() = default;
    IsolateSelectCase(std::string caseName, std::vector<ArcSpec> caseArcs)
        : name(std::move(caseName)), arcs(std::move(caseArcs))
    {
    }
    std::string name;
    std::vector<ArcSpec> arcs;
    bool restrict = true;
    bool polygonLayer = false;
    unsigned char mode = 0;
    double lengthEpsilon = 0;
    double maxStrokeLength = 0;
    double maxStrokeRatio = 0;
    double extendLengthEpsilon = 0;
    // True together with an empty isolated list means a run that succeeds and finds nothing.
    bool processed = true;
    std::vector<int> isolated; // feature IDs
};

// A restrict arc (id 100) and a stream tree joined to its end (id 1).
std::vector<ArcSpec> isolateWithJoined(std::vector<ArcSpec> arcs)
{
    // The pair stays out of the result in the cases built on it: the stream shares the node (1000,
    // 0) with the restrict arc, and that contact rules the tree out.
    arcs.push_back({{{0, 0}, {1000, 0}}, kIsolateRestrict, 100, 50});
    arcs.push_back({{{1000, 0}, {1000, 300}}, kIsolateStream, 1, 1});
    return arcs;
}

TEST(IsolateRiverTest, SelectionByRestrictLayersLengthAndStrokes)
{
    // A 500-long tree of three arcs (300 + 150 + 50) joined at (300, 500).
    auto tree500 = [](int a, int b, int c) {
        // The arguments are the name IDs of the three arcs, -1 for unnamed. The total stays at
        // 500, above the limit of 300 used with it, so only a stroke test can let this tree in.
        return std::vector<ArcSpec>{{{{0, 500}, {300, 500}}, kIsolateStream, 10, a},
                                    {{{300, 500}, {450, 500}}, kIsolateStream, 11, b},
                                    {{{300, 500}, {300, 550}}, kIsolateStream, 12, c}};
    };
    // 260 + 240 of two names.
    const std::vector<ArcSpec> share260 = {{{{0, 500}, {260, 500}}, kIsolateStream, 10, 7},
                                           {{{260, 500}, {500, 500}}, kIsolateStream, 11, 8}};
    // Equal halves put the largest share at exactly 250 / 500 = 0.5, while 260 / 500 = 0.52 is
    // just over.
    const std::vector<ArcSpec> share250 = {{{{0, 500}, {250, 500}}, kIsolateStream, 10, 7},
                                           {{{250, 500}, {500, 500}}, kIsolateStream, 11, 8}};
    const std::vector<ArcSpec> twoTrees = {{{{0, 500}, {2000, 500}}, kIsolateStream, 10, 3},
                                           {{{0, 800}, {100, 800}}, kIsolateStream, 20, 4},
                                           {{{100, 800}, {100, 900}}, kIsolateStream, 21, 4}};
    // The two arcs close a ring on the polygon layer, which its case also registers as a restrict
    // layer.
    const std::vector<ArcSpec> polygonTree = {{{{0, 500}, {100, 500}, {100, 600}}, kIsolatePolygon, 30, 5},
                                              {{{100, 600}, {0, 500}}, kIsolatePolygon, 31, 5}};
    // A short tree on the restrict arc's end: 100 of the restrict arc + 200.
    const std::vector<ArcSpec> shortJoined = {{{{0, 0}, {100, 0}}, kIsolateRestrict, 100, 50},
                                              {{{100, 0}, {100, 200}}, kIsolateStream, 1, 1},
                                              {{{0, 500}, {2000, 500}}, kIsolateStream, 10, 3}};
    IsolateSelectCase c;
    std::vector<IsolateSelectCase> cases;
    // With neither a restrict layer nor a length limit no criterion is left, and process returns
    // false.
    c = {"no restrict layers, no length limit", isolateWithJoined(twoTrees)};
    c.restrict = false;
    c.processed = false;
    cases.push_back(c);
    // A length limit of 0 means no limit: arc 10 is 2000 long and still listed.
    c = {"every tree reaching no restrict layer, however long", isolateWithJoined(twoTrees)};
    c.isolated = {10, 20, 21};
    cases.push_back(c);
    c = {"500 long, limit 300, no stroke test", isolateWithJoined(tree500(7, 7, 7))};
    c.lengthEpsilon = 300;
    cases.push_back(c);
    // The unnamed 300 is left out; 150 + 50 = 200 remains and just meets the limit.
    c = {"stroke length 200 of 500: isolated", isolateWithJoined(tree500(-1, 7, 7))};
    c.lengthEpsilon = 300;
    c.mode = 0x08;
    c.maxStrokeLength = 200;
    c.isolated = {10, 11, 12};
    cases.push_back(c);
    c = {"stroke of exactly 200: isolated", isolateWithJoined({{{{0, 500}, {200, 500}}, kIsolateStream, 10, 7},
                                                              {{{200, 500}, {400, 500}}, kIsolateStream, 11, 8},
                                                              {{{400, 500}, {500, 500}}, kIsolateStream, 12, 9}})};
    c.lengthEpsilon = 300;
    c.mode = 0x08;
    c.maxStrokeLength = 200;
    c.isolated = {10, 11, 12};
    cases.push_back(c);
    c = {"stroke length 300 of 500: rejected", isolateWithJoined(tree500(7, 8, 9))};
    c.lengthEpsilon = 300;
    c.mode = 0x08;
    c.maxStrokeLength = 200;
    cases.push_back(c);
    // Arcs 10 and 11 share a name and give 300 + 150 = 450, over 340, while neither exceeds the
    // limit alone.
    c = {"one name over two arcs adds up: 350 rejected", isolateWithJoined(tree500(7, 7, 9))};
    c.lengthEpsilon = 300;
    c.mode = 0x08;
    c.maxStrokeLength = 340;
    cases.push_back(c);
    c = {"all unnamed: isolated", isolateWithJoined(tree500(-1, -1, -1))};
    c.lengthEpsilon = 300;
    c.mode = 0x08;
    c.maxStrokeLength = 200;
    c.isolated = {10, 11, 12};
    cases.push_back(c);
    // The longest stroke is 0 here and would equal the unset limit of 0, yet the tree is not
    // taken: a limit of 0 leaves the stroke test without effect.
    c = {"bit 0x08 without a stroke limit: not isolated", isolateWithJoined(tree500(-1, -1, -1))};
    c.lengthEpsilon = 300;
    c.mode = 0x08;
    cases.push_back(c);
    c = {"share 260 of 500 over 0.5: rejected", isolateWithJoined(share260)};
    c.lengthEpsilon = 300;
    c.mode = 0x10;
    c.maxStrokeRatio = 0.5;
    cases.push_back(c);
    c = {"share 250 of 500 at 0.5: isolated", isolateWithJoined(share250)};
    c.lengthEpsilon = 300;
    c.mode = 0x10;
    c.maxStrokeRatio = 0.5;
    c.isolated = {10, 11};
    cases.push_back(c);
    c = {"polygon-layer arcs only: length 0, never isolated", isolateWithJoined(polygonTree)};
    c.polygonLayer = true;
    cases.push_back(c);
    // The joined tree is 100 + 200 = 300 long, exactly the limit, so bit 0x02 takes it despite its
    // restrict arc but lists only stream arc 1. Arc 10, 2000 long, gets in because it reaches no
    // restrict layer.
    c = {"loose: a short tree on a restrict layer, without its restrict arcs", shortJoined};
    c.mode = 0x02;
    c.lengthEpsilon = 300;
    c.isolated = {1, 10};
    cases.push_back(c);
    // Bit 0x04 on top makes the length limit binding for arc 10 too, so it drops out.
    c = {"loose and short only: the long tree stays out", shortJoined};
    c.mode = 0x06;
    c.lengthEpsilon = 300;
    c.isolated = {1};
    cases.push_back(c);
    // With no restrict layer registered, arc 100 counts like a stream arc and is listed; length
    // alone decides.
    c = {"loose without restrict layers: short trees", shortJoined};
    c.restrict = false;
    c.mode = 0x02;
    c.lengthEpsilon = 300;
    c.isolated = {1, 100};
    cases.push_back(c);
    // Arc 10 is 100 long against an extension limit of 101, with the restrict arc 30 beyond its
    // end and a search distance of 50. It keeps its vertices and stays listed.
    c = {"extension: a candidate shorter than the extension limit stays",
         {{{{0, 0}, {100, 0}}, kIsolateStream, 10, 3}, {{{130, -40}, {130, 40}}, kIsolateRestrict, 100, 50}}};
    c.mode = 0x01;
    c.extendLengthEpsilon = 101;
    c.isolated = {10};
    cases.push_back(c);

    for (const IsolateSelectCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        RiverNet net = riverNetOf(tc.arcs);
        std::vector<std::vector<Point> > before;
        for (TopoArc* arc : net.topology->getTopoArcs())
            before.push_back(std::vector<Point>(arc->getLineString()->begin(), arc->getLineString()->end()));
        IsolateRiver isolate;
        isolate.setTopology(net.topology.get());
        if (tc.restrict)
            isolate.addRestictLayerID(kIsolateRestrict);
        if (tc.polygonLayer) {
            isolate.addPolygonLayerID(kIsolatePolygon);
            isolate.addRestictLayerID(kIsolatePolygon);
        }
        isolate.setModeStyle(tc.mode);
        isolate.setLengthEpsilon(tc.lengthEpsilon);
        isolate.setMaxStrokeLength(tc.maxStrokeLength);
        isolate.setMaxStrokeRatio(tc.maxStrokeRatio);
        isolate.setExtendLengthEpsilon(tc.extendLengthEpsilon);
        isolate.setDistanceEpsilon(50);
        EXPECT_EQ(isolate.process(), tc.processed);
        // Failed runs are compared too, so they have to leave the result empty.
        EXPECT_EQ(isolateIdsOf(isolate.getIsolateRiver()), tc.isolated);
        std::vector<std::vector<Point> > after;
        for (TopoArc* arc : net.topology->getTopoArcs())
            after.push_back(std::vector<Point>(arc->getLineString()->begin(), arc->getLineString()->end()));
        EXPECT_EQ(after, before) << "the selection alone changes no arc";
    }
}

// The arc of the feature in the topology; null when none or several.
TopoArc* isolateArcOf(Algorithm::Topology& topology, int id)
{
    // Several matches mean the feature was split, since both pieces carry its ID; null then stops
    // the caller from examining just one of them.
    TopoArc* found = nullptr;
    for (TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr || arc->getID() != id)
            continue;
        if (found != nullptr)
            return nullptr;
        found = arc;
    }
    return found;
}

// The distance from the point to the nearest restrict arc.
double isolateRestrictDistance(Algorithm::Topology& topology, const Point& p)
{
    // Starts so large that a topology without a restrict arc, or without any nearest point found,
    // fails the caller's upper bound instead of passing it.
    double best = 1e300;
    for (TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr || arc->getLayerID() != kIsolateRestrict)
            continue;
        Point nearest;
        if (CartoKernel::LineStringDistance::cacNearestPoint(p, arc->getLineString(), nearest, false))
            best = std::min(best, Point::Distance(p, nearest, true));
    }
    return best;
}

struct IsolateExtendCase {
    std::string name;
    std::vector<ArcSpec> arcs;
    // Bit 1 probes straight on from the dangling end, bit 2 joins the nearest point, and bit 4
    // probes but accepts only a restrict segment close to a right angle. With 3 the nearest point
    // serves where the probe misses; 0 extends nothing.
    unsigned char extendStyle;
    // The stream arc (feature 1) afterwards: its vertices; empty when it is
    // expected unchanged.
    std::vector<RiverLevelTest::XY> moved;
};

// A restrict segment through (130, 0) at the given angle to the x axis.
ArcSpec isolateRestrictAt(double degrees)
{
    // The segment is centred on (130, 0), so a probe along the x axis hits the same point at each
    // angle used here and only the angle varies. At 80 degrees it runs from about (123.05, -39.39)
    // to (136.95, 39.39).
    const double r = degrees * M_PI / 180;
    return {{{130 - 40 * std::cos(r), -40 * std::sin(r)}, {130 + 40 * std::cos(r), 40 * std::sin(r)}},
            kIsolateRestrict, 100, 50};
}

TEST(IsolateRiverTest, ExtensionOfOneDanglingEndOntoARestrictArc)
{
    // This arc, or its replacement as feature 1, comes first in each case because the test reads
    // the original vertices from net.arcs[0].
    const ArcSpec stream = {{{0, 0}, {100, 0}}, kIsolateStream, 1, 1};
    const ArcSpec across = {{{130, -40}, {130, 40}}, kIsolateRestrict, 100, 50};
    const ArcSpec parallel = {{{50, 20}, {300, 20}}, kIsolateRestrict, 100, 50};
    // Nine degrees off a right angle is about 0.157 and within 0.17; ten degrees is about 0.175
    // and outside. A probe hit lengthens the last segment, so the vertex count stays at two, while
    // a nearest-point join turns a corner and adds a vertex. Both crossing cases block the new
    // piece (100, 0)-(130, 0) at (120, 0). With two dangling ends, each 30 from a restrict arc,
    // one extension per tree is made and the start node takes it.
    std::vector<IsolateExtendCase> cases = {
        {"extend style 0 changes nothing", {stream, across}, 0, {}},
        {"probe meets the restrict arc", {stream, across}, 1, {{0, 0}, {130, 0}}},
        {"parallel restrict arc: no probe hit", {stream, parallel}, 1, {}},
        {"parallel restrict arc: joined at its nearest point", {stream, parallel}, 3, {{0, 0}, {100, 0}, {100, 20}}},
        {"right angle within 0.17: 81 degrees", {stream, isolateRestrictAt(81)}, 4, {{0, 0}, {130, 0}}},
        {"right angle within 0.17: 99 degrees", {stream, isolateRestrictAt(99)}, 4, {{0, 0}, {130, 0}}},
        {"right angle within 0.17: not 80 degrees", {stream, isolateRestrictAt(80)}, 4, {}},
        {"right angle within 0.17: not 100 degrees", {stream, isolateRestrictAt(100)}, 4, {}},
        {"without the angle bit 80 degrees is taken", {stream, isolateRestrictAt(80)}, 1, {{0, 0}, {130, 0}}},
        {"the new piece would cross another tree", {stream, across, {{{120, -20}, {120, 20}}, kIsolateStream, 5, 5}},
         1, {}},
        {"the new piece would cross its own tree",
         {stream, across, {{{0, 0}, {0, -30}, {120, -30}, {120, 30}}, kIsolateStream, 5, 5}}, 1, {}},
        {"the restrict segment ends short of the probe", {stream, {{{130, 10}, {130, 60}}, kIsolateRestrict, 100, 50}},
         1, {}},
        {"the restrict segment crosses the probe line behind the node",
         {{{{0, 5}, {100, 5}, {100, 0}}, kIsolateStream, 1, 1}, {{{80, 20}, {120, 20}}, kIsolateRestrict, 100, 50}},
         1, {}},
        {"a probe may end on a vertex of the restrict arc",
         {stream, {{{130, -40}, {130, 0}, {160, 40}}, kIsolateRestrict, 100, 50}}, 1, {{0, 0}, {130, 0}}},
        {"two dangling ends: only the start node moves",
         {stream, across, {{{-30, -40}, {-30, 40}}, kIsolateRestrict, 101, 51}}, 3, {{-30, 0}, {100, 0}}},
        {"nearest point outside the distance", {stream, {{{50, 60}, {300, 60}}, kIsolateRestrict, 100, 50}}, 2, {}},
    };
    for (const IsolateExtendCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        RiverNet net = riverNetOf(tc.arcs);
        const std::vector<Point> before(net.arcs[0]->getLineString()->begin(), net.arcs[0]->getLineString()->end());
        IsolateRiver isolate;
        isolate.setTopology(net.topology.get());
        isolate.addRestictLayerID(kIsolateRestrict);
        isolate.setModeStyle(0x01);
        isolate.setDistanceEpsilon(50);
        isolate.setExtendStyle(tc.extendStyle);
        ASSERT_TRUE(isolate.process());
        TopoArc* arc = isolateArcOf(*net.topology, 1);
        ASSERT_NE(arc, nullptr);
        const std::vector<Point> after(arc->getLineString()->begin(), arc->getLineString()->end());
        const std::vector<int> listed = isolateIdsOf(isolate.getIsolateRiver());
        // The result holds plain pointers, so an arc that the run took out of the topology must
        // not linger in it.
        for (const TopoArc* member : isolate.getIsolateRiver()) {
            const auto& held = net.topology->getTopoArcs();
            EXPECT_NE(std::find(held.begin(), held.end(), member), held.end()) << "a listed arc left the topology";
        }
        if (tc.moved.empty()) {
            EXPECT_EQ(after, before);
            EXPECT_EQ(std::count(listed.begin(), listed.end(), 1), 1) << "the unconnected tree stays in the result";
            continue;
        }
        std::vector<Point> expected;
        for (const RiverLevelTest::XY& p : tc.moved)
            expected.push_back(Point(p.first, p.second));
        ASSERT_EQ(after.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            EXPECT_NEAR(after[k].getX(), expected[k].getX(), 1e-9) << k;
            EXPECT_NEAR(after[k].getY(), expected[k].getY(), 1e-9) << k;
        }
        EXPECT_EQ(std::count(listed.begin(), listed.end(), 1), 0) << "a connected tree leaves the result";
        // One end at most moves, so the first vertex tells which. An untouched end keeps its
        // coordinates exactly, which is why plain equality will do.
        const bool startMoved = !(after.front() == before.front());
        const Point& end = startMoved ? after.front() : after.back();
        EXPECT_LE(isolateRestrictDistance(*net.topology, end), net.topology->getFuzzyTolerance() + 1e-9);
        TopoNode* node = startMoved ? arc->getStartNode() : arc->getEndNode();
        // Lying on the restrict arc is not enough: the tree is connected only if an arc of the
        // restrict layer is among the spokes of the moved node.
        bool shares = false;
        for (std::size_t s = 0; s < node->getArcSpokeSize(); ++s)
            shares = shares || node->getSpoke(s)->getLayerID() == kIsolateRestrict;
        EXPECT_TRUE(shares) << "the moved end is a node of the restrict arc";
        RefineKernel::TopologyCheck check;
        check.setTopology(net.topology.get());
        EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
    }
}

TEST(IsolateRiverTest, LaterCandidatesAndTheResultFollowTheArcsAnExtensionSplits)
{
    // The first tree's new piece (100, 0)-(130, 0) meets the second tree:
    // through a vertex of its arc, which the insertion splits there, or at
    // its dangling end. Either way the second tree, a pending candidate, is
    // now joined to the restrict arc through the first and leaves the
    // result; the third stays.
    struct LaterCase {
        std::string name;
        ArcSpec second;
        std::size_t secondPieces;
    };
    // Both second arcs meet the new piece at (120, 0). The first passes through that point at a
    // vertex and becomes two arcs; the other already has a node there and stays whole. The
    // extension table refuses a crossing at the same place inside a segment, so the existing
    // vertex or end makes the difference.
    const std::vector<LaterCase> cases = {
        {"split at a vertex", {{{110, -20}, {120, 0}, {110, 20}}, kIsolateStream, 2, 2}, 2},
        {"met at its end", {{{120, 0}, {120, 60}}, kIsolateStream, 2, 2}, 1},
    };
    for (const LaterCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        RiverNet net = riverNetOf({{{{0, 0}, {100, 0}}, kIsolateStream, 1, 1},
                                   {{{130, -40}, {130, 40}}, kIsolateRestrict, 100, 50},
                                   tc.second,
                                   {{{0, 300}, {50, 300}}, kIsolateStream, 3, 3}});
        IsolateRiver isolate;
        isolate.setTopology(net.topology.get());
        isolate.addRestictLayerID(kIsolateRestrict);
        isolate.setModeStyle(0x01);
        isolate.setDistanceEpsilon(50);
        isolate.setExtendStyle(1);
        ASSERT_TRUE(isolate.process());
        const auto& held = net.topology->getTopoArcs();
        for (const TopoArc* member : isolate.getIsolateRiver())
            EXPECT_NE(std::find(held.begin(), held.end(), member), held.end()) << "a listed arc left the topology";
        // Arc 3 lies at y = 300, far outside the search distance of 50, and shows that the result
        // is updated rather than simply emptied.
        EXPECT_EQ(isolateIdsOf(isolate.getIsolateRiver()), (std::vector<int>{3}));
        std::size_t secondPieces = 0;
        // Both halves of a split arc keep feature ID 2, so the count tells a split arc from a
        // whole one.
        for (const TopoArc* arc : held)
            if (arc != nullptr && arc->getID() == 2)
                ++secondPieces;
        EXPECT_EQ(secondPieces, tc.secondPieces);
        RefineKernel::TopologyCheck check;
        check.setTopology(net.topology.get());
        EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
    }
}

TEST(IsolateRiverTest, ProbeHitsLieInsideTheProbeAndOnTheSegment)
{
    struct ProbeCase {
        std::string name;
        std::vector<RiverLevelTest::XY> line;
        std::optional<RiverLevelTest::XY> point;
    };
    // The probe runs from (0, 0) to (100, 0). The line with two hits meets it at x = 80 first and
    // at x = 30 two segments later; the later one wins because it is nearer the probe start, so
    // the search can't stop at the first hit.
    const std::vector<ProbeCase> cases = {
        {"across the probe", {{50, -10}, {50, 10}}, RiverLevelTest::XY{50, 0}},
        {"the segment's line beyond its end", {{50, 5}, {50, 10}}, std::nullopt},
        {"behind the probe start", {{-20, -10}, {-20, 10}}, std::nullopt},
        {"beyond the probe end", {{120, -10}, {120, 10}}, std::nullopt},
        {"at a vertex of the line", {{50, -10}, {50, 0}, {80, 10}}, RiverLevelTest::XY{50, 0}},
        {"of two hits the nearer", {{80, -10}, {80, 10}, {30, 10}, {30, -10}}, RiverLevelTest::XY{30, 0}},
        {"parallel", {{0, 5}, {100, 5}}, std::nullopt},
        {"one vertex", {{50, 0}}, std::nullopt},
        // Within the tolerance of the segment's end or of the probe start the
        // intersection is still reported, located outside: no hit either.
        {"the segment's line just beyond its end", {{50, 0.5}, {50, 10}}, std::nullopt},
        {"just behind the probe start", {{-1, -10}, {-1, 10}}, std::nullopt},
    };
    for (const ProbeCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        Geometries::GeoVectorT<Point> points;
        for (const RiverLevelTest::XY& p : tc.line)
            points.push_back(Point(p.first, p.second));
        Geometries::LineString* line = Geometries::GeometryFactory::createLineString(points);
        // Each line is tried with tolerance 0 and with 2. The gap of 0.5 and the offset of -1 lie
        // within 2 and still must give no hit: the tolerance lengthens neither the probe nor the
        // segment.
        for (double tolerance : {0.0, 2.0}) {
            std::optional<RiverExtension::ProbeHit> hit =
                RiverExtension::cacProbeIntersection(Point(0, 0), Point(100, 0), line, tolerance, 1e-10);
            ASSERT_EQ(hit.has_value(), tc.point.has_value()) << "tolerance " << tolerance;
            if (hit) {
                EXPECT_NEAR(hit->point.getX(), tc.point->first, 1e-9);
                EXPECT_NEAR(hit->point.getY(), tc.point->second, 1e-9);
            }
        }
        // The line was made by the factory and goes back to it once both tolerances have used it.
        Geometries::GeometryFactory::destoryGeometry(line);
    }
}

TEST(IsolateRiverTest, ExtendPointNeedsADistinctNeighbourVertex)
{
    RiverNet net = riverNetOf({{{{0, 0}, {100, 0}}, kIsolateStream, 1, 1}});
    TopoArc* plain = net.arcs[0];
    // The last two arguments multiply: 20 * 1.5 = 30 past the end at (100, 0) gives (130, 0).
    std::optional<Point> beyondEnd = RiverExtension::cacExtendPoint(plain->getEndNode(), plain, 20, 1.5);
    ASSERT_TRUE(beyondEnd);
    EXPECT_NEAR(beyondEnd->getX(), 130, 1e-9);
    EXPECT_NEAR(beyondEnd->getY(), 0, 1e-9);
    // At the start node the direction runs from the second vertex outwards, here towards negative
    // x.
    std::optional<Point> beyondStart = RiverExtension::cacExtendPoint(plain->getStartNode(), plain, 20, 1);
    ASSERT_TRUE(beyondStart);
    EXPECT_NEAR(beyondStart->getX(), -20, 1e-9);
    // The topology drops repeated vertices, so the repeated vertex is built
    // on a loose arc.
    Geometries::GeoVectorT<Point> points;
    points.push_back(Point(200, 0));
    points.push_back(Point(200, 0));
    points.push_back(Point(300, 0));
    // The nodes are declared before the arc that points to them, so they are destroyed after it.
    TopoNode start(Point(200, 0), 0);
    TopoNode end(Point(300, 0), 0);
    TopoArc doubledArc(Geometries::GeometryFactory::createLineString(points), true);
    doubledArc.setStartNode(&start);
    doubledArc.setEndNode(&end);
    TopoArc* doubled = &doubledArc;
    // Only the adjacent vertex supplies the direction; there is no search further along to (300,
    // 0). From the other end the neighbour is (200, 0), and the point lies at 300 + 20 = 320.
    EXPECT_FALSE(RiverExtension::cacExtendPoint(&start, doubled, 20, 1)) << "the next vertex lies on the node";
    std::optional<Point> beyondDoubledEnd = RiverExtension::cacExtendPoint(&end, doubled, 20, 1);
    ASSERT_TRUE(beyondDoubledEnd);
    EXPECT_NEAR(beyondDoubledEnd->getX(), 320, 1e-9);
    EXPECT_FALSE(RiverExtension::cacExtendPoint(plain->getEndNode(), doubled, 20, 1)) << "not an end of the arc";
}

TEST(IsolateRiverTest, DangleNodesStartNodesFirstLongerArcsFirst)
{
    // A junction at (100, 0): arcs in, out and a long side arc.
    RiverNet net = riverNetOf({{{{0, 0}, {100, 0}}, kIsolateStream, 1, 1},
                               {{{100, 0}, {150, 0}}, kIsolateStream, 2, 2},
                               {{{100, 300}, {100, 0}}, kIsolateStream, 3, 3},
                               {{{400, 0}, {150, 0}}, kIsolateStream, 4, 4}});
    IsolateRiver isolate;
    isolate.setTopology(net.topology.get());
    IsolateRiver::TopoArcSet tree(net.arcs.begin(), net.arcs.end());
    // Needs only the topology and the tree, so process is not called first.
    IsolateRiver::TopoNodeVector nodes = isolate.getDangleNodes(tree);
    std::vector<std::pair<double, double> > points;
    for (TopoNode* node : nodes)
        points.emplace_back(node->getPoint().getX(), node->getPoint().getY());
    // The free ends are all start nodes here, so the lengths of their arcs, 300, 250 and 100, set
    // the order. The nodes (100, 0) and (150, 0) join arcs and are left out.
    EXPECT_EQ(points, (std::vector<std::pair<double, double> >{{100, 300}, {400, 0}, {0, 0}}));
}

TEST(IsolateRiverTest, TreesOfAnyTopologyAndCopiesOwnTheirLevel)
{
    RiverNet net = riverNetOf({{{{0, 0}, {100, 0}}, kIsolateStream, 1, 1},
                               {{{500, 0}, {600, 0}}, kIsolatePolygon, 2, 2},
                               {{{100, 0}, {100, 50}}, kIsolateStream, 3, 3}});
    Algorithm::AlgorithmVectorT<IsolateRiver::TopoArcVector> trees;
    Algorithm::AlgorithmVectorT<double> lengths;
    ASSERT_TRUE(IsolateRiver::proArcTrees(net.topology.get(), trees, lengths));
    ASSERT_EQ(trees.size(), 2u);
    EXPECT_EQ(net.indicesOf(trees[0]), (std::vector<int>{0, 2}));
    EXPECT_EQ(net.indicesOf(trees[1]), (std::vector<int>{1}));
    EXPECT_DOUBLE_EQ(lengths[0], 150);
    EXPECT_DOUBLE_EQ(lengths[1], 100) << "no polygon layers in the static form";

    IsolateRiver* isolate = IsolateRiver::create();
    isolate->setTopology(net.topology.get());
    isolate->addRestictLayerID(kIsolateRestrict);
    // The limit lies between the two trees, 150 and 100 long, so feature 2 is the expected answer
    // in each successful run below.
    isolate->setLengthEpsilon(120);
    // The copies are taken before the original is destroyed and processed afterwards, so they
    // would break if they still relied on its state.
    IsolateRiver copy(*isolate);
    IsolateRiver assigned;
    assigned = *isolate;
    IsolateRiver* fresh = isolate->clone();
    EXPECT_EQ(fresh->getTopology(), nullptr) << "a clone is a default object";
    IsolateRiver::destroy(fresh);
    // Takes the caller's pointer by reference and leaves it null.
    IsolateRiver::destroy(isolate);
    EXPECT_EQ(isolate, nullptr);
    ASSERT_TRUE(copy.process());
    EXPECT_EQ(isolateIdsOf(copy.getIsolateRiver()), (std::vector<int>{2}));
    ASSERT_TRUE(assigned.process());
    EXPECT_EQ(isolateIdsOf(assigned.getIsolateRiver()), (std::vector<int>{2}));
    // Drops the result and the restrict layers but keeps the topology and the length limit, so the
    // next run still has a criterion.
    assigned.reset();
    EXPECT_TRUE(assigned.getIsolateRiver().empty());
    ASSERT_TRUE(assigned.process()) << "the length limit stays";
    EXPECT_EQ(isolateIdsOf(assigned.getIsolateRiver()), (std::vector<int>{2}));
    // With the length limit gone too, process has no criterion and fails, as in the first
    // selection case. That failure is what reveals the emptied restrict layers, since the run
    // before succeeded on length alone.
    assigned.setLengthEpsilon(0);
    assigned.getIsolateRiver().clear();
    EXPECT_FALSE(assigned.process()) << "reset emptied the restrict layers";
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
