// The sharp-angle repair: which spoke pairs form repair units, the
// three-point straightening, the cuts back to the standard line and the
// rebuilt node-arc structure.

#include <CartoKernel/arcedit/TopoSharpAngleProcess.h>

#include "arcedit/ArcEditTestSupport.h"

#include <Algorithm/topology/NetPolygon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace ArcEditTest;
using Vel::CartoKernel::TopoSharpAngleProcess;

// Layer ID of the standard arc S in the networks built here. The other arcs are built in layer 0,
// so a lookup by layer and ID tells S from the rest.
const int kStandard = 1;
// Computed points (intersections, projections) may differ from the exact
// coordinates in the last bits.
const double kClose = 1e-9;

// The points are taken by value and turned round in that copy, so shared constants such as kS and
// kO keep their direction for the tests that follow.
std::vector<XY> reversed(std::vector<XY> points)
{
    std::reverse(points.begin(), points.end());
    return points;
}

// Reads the coordinates in the arc's stored direction. The arc is dereferenced without a check, so
// callers must rule out null first, as samePath does.
std::vector<XY> pointsOf(const TopoArc* arc)
{
    std::vector<XY> points;
    for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
        points.push_back({arc->getPoint(i).getX(), arc->getPoint(i).getY()});
    return points;
}

// The same points in either direction.
::testing::AssertionResult samePath(const TopoArc* arc, std::vector<XY> expected)
{
    // The arc usually comes straight from a lookup by ID or by end points. A failed lookup must
    // end here as a test failure, before pointsOf dereferences the pointer.
    if (arc == nullptr)
        return ::testing::AssertionFailure() << "no arc";
    std::vector<XY> actual = pointsOf(arc);
    // The sizes are compared first because std::equal gets no end for the second range: with a
    // shorter b it would read past its last point. Each coordinate may differ by kClose on its
    // own.
    auto equal = [](const std::vector<XY>& a, const std::vector<XY>& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const XY& p, const XY& q) {
                   return std::fabs(p.x - q.x) <= kClose && std::fabs(p.y - q.y) <= kClose;
               });
    };
    // Both directions count as a match because the repair and the rebuild may store an arc either
    // way round. A test that cares about direction needs its own check.
    if (equal(actual, expected) || equal(actual, reversed(expected)))
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure() << "arc runs";
    // Only the actual points are listed, in stored order, so the expected path has to be read from
    // the failing test case.
    for (const XY& p : actual)
        failure << " (" << p.x << " " << p.y << ")";
    return failure;
}

// An arc made from the standard line for the other arc carries the other
// arc's identity and common features, not its links.
void expectIdentityOfOther(const TopoArc* arc)
{
    // A fatal assertion leaves only this helper, not the calling test. It protects the
    // dereferences below, while the caller carries on with its next statement.
    ASSERT_NE(arc, nullptr);
    // The piece has the geometry of S but must have left the standard layer: it is found in layer
    // 0 under O's ID 2. Name 9 and attribute 4 are the values the fixtures give O.
    EXPECT_EQ(arc->getLayerID(), 0);
    EXPECT_EQ(arc->getID(), 2);
    EXPECT_EQ(arc->getNameID(), 9);
    EXPECT_EQ(arc->getAttribute(), 4u);
    // The single common feature, the pair (3, 77), appears in the flattened list as two
    // consecutive numbers.
    EXPECT_EQ(flat(arc->getCommonFIDs()), std::vector<int>({3, 77}));
    // The fixture sliver gives O the links 5 and 55, so a repair that copied the whole arc instead
    // of its identity alone would fail here.
    EXPECT_TRUE(arc->getLinkFIDs().empty());
}

// The standard arc S (0,0)-(100,0) and the other arc O leaving (0,0) at a
// sharp angle, running within 0.6 of S up to x = 40 and turning away:
//
//   (0,40) ---T--- (50,40) ---R--- (100,40)
//     |              |                |
//     T              O                R
//     |               \               |
//   (0,0) ======S===========(100,0)---D-- (120,0)
//          \__O__/(40,0.6)
//
// O shares feature (3, 77) and carries name 9, attribute 4 and a link.
const std::vector<XY> kS = {{0, 0}, {100, 0}};
// The vertices at x = 20 and x = 40 lie 0.5 and 0.6 from S, within the usual distance epsilon of
// 1.0, while (50,10) lies far outside. That makes (40,0.6) the last near vertex and (40,0) its
// foot on S.
const std::vector<XY> kO = {{0, 0}, {20, 0.5}, {40, 0.6}, {50, 10}, {50, 40}};

// Builds the network drawn above. Besides S and O, the arc T starts at (0,0) and gives that node
// its third spoke; with two spokes the node would not be inspected. S and O are parameters so that
// tests can reverse them without changing the rest.
TopologyPtr sliver(const std::vector<XY>& s, const std::vector<XY>& o, std::uint16_t steps = kStepsWithFaces)
{
    // Each entry gives the points, the ID and the layer, and for O also the attribute 4 and the
    // name 9 that expectIdentityOfOther looks for later.
    TopologyPtr topology = buildTopology({{s, 1, kStandard},
                                          {o, 2, 0, 4, 9},
                                          {{{100, 0}, {100, 40}, {50, 40}}, 3, 0},
                                          {{{0, 0}, {0, 40}, {50, 40}}, 4, 0},
                                          {{{100, 0}, {120, 0}}, 5, 0}},
                                         steps);
    // If O is not found, the network is returned without its features, and the failure shows up in
    // the test's own lookups instead of as a crash here.
    TopoArc* other = arcOf(*topology, 0, 2);
    if (other != nullptr) {
        // The common feature on O, with none on S, is what lets the pair form a repair unit.
        // Features on neither arc or on both give no unit, as PairsThatFormNoUnit checks.
        setCommon(other, {{3, 77}});
        other->getLinkFIDs().push_back(5);
        other->getLinkFIDs().push_back(55);
    }
    return topology;
}

// The process works on the caller's topology through a raw pointer, so the TopologyPtr must
// outlive it. The angles used in these tests fit an epsilon in radians: kO leaves S at
// atan(0.5/20), about 0.025, well below 0.3.
TopoSharpAngleProcess repairer(Topology* topology, double angle = 0.3, double distance = 1.0)
{
    TopoSharpAngleProcess process;
    process.setTopology(topology);
    process.setStandardLayerID(kStandard);
    process.setAngleEpsilon(angle);
    process.setDistanceEpsilon(distance);
    return process;
}

// S and O form the sharp pair that other tests repair, but no angle is below an epsilon of zero.
// What remains visible is the rebuild that process() does in any case.
TEST(TopoSharpAngleProcessTest, AngleEpsilonZeroRepairsNothingButRebuildsTheArcs)
{
    TopologyPtr topology = sliver(kS, kO);
    // Faces must exist beforehand, or the later check that none are left would prove nothing.
    ASSERT_GT(topology->getNetPolygonsSize(), 0u);
    // An arc added after the build, crossing S unsplit: only the rerun of the
    // intersection step splits the two.
    Vel::Geometries::LineString* line = makeLine({{60, -10}, {60, 10}});
    // The new arc runs along x = 60 and so meets S at (60,0). O has turned away by x = 50 and is
    // not touched by it.
    TopoArc* crossing = TopoArc::createArc(line, true);
    crossing->setLayerID(0);
    crossing->setID(6);
    topology->addTopoArc(crossing, false, -1, -1);

    TopoSharpAngleProcess process = repairer(topology.get(), 0.0);
    EXPECT_EQ(process.getAngleEpsilon(), 0.0);
    process.process();
    // O keeps all five points, including the sharp start, so nothing was straightened or cut.
    EXPECT_TRUE(samePath(arcOf(*topology, 0, 2), kO));
    // S appears as two arcs that meet at the crossing, which shows that the intersection step ran
    // again on the added arc.
    EXPECT_TRUE(samePath(arcBetween(*topology, {0, 0}, {60, 0}), {{0, 0}, {60, 0}}));
    EXPECT_TRUE(samePath(arcBetween(*topology, {60, 0}, {100, 0}), {{60, 0}, {100, 0}}));
    // Both halves of the crossing arc keep its layer and ID, so the lookup finds two arcs under ID
    // 6.
    EXPECT_EQ(arcsOf(*topology, 0, 6).size(), 2u);
    // The rebuild restores the arcs and their nodes but not the faces. A caller that needs faces
    // after process() has to build them again.
    EXPECT_EQ(topology->getNetPolygonsSize(), 0u);
    expectLinked(*topology);
    EXPECT_TRUE(process.messages().empty());
}

// Each case breaks one condition for a unit and leaves the others met, so an unexpected unit
// points to the condition that is no longer checked.
TEST(TopoSharpAngleProcessTest, PairsThatFormNoUnit)
{
    struct Case {
        const char* what;
        std::vector<XY> other;
        bool otherShares;
        // The layer the process is told to treat as standard. S itself is built in layer kStandard
        // in every case, so the value 2 leaves the pair without a standard arc.
        int standardLayer;
        bool standardShares;
        // Whether arc T is added. Without it only S and O meet at (0,0), which makes a node of two
        // spokes.
        bool withT;
    };
    // In the last case O starts towards (20,8), an angle of atan(8/20) or about 0.38, above the
    // epsilon of 0.3. Its later vertex (40,0.6) comes close to S again but does not make the pair
    // sharp.
    const Case cases[] = {
        {"no arc of the pair has common features", kO, false, kStandard, false, true},
        {"no standard arc: wrong layer", kO, true, 2, false, true},
        {"no standard arc: both share features", kO, true, kStandard, true, true},
        {"a node of two spokes is not inspected", kO, true, kStandard, false, false},
        {"a wide angle", {{0, 0}, {20, 8}, {40, 0.6}, {50, 10}, {50, 40}}, true, kStandard, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<LineSpec> lines = {{kS, 1, kStandard},
                                       {c.other, 2, 0},
                                       {{{100, 0}, {100, 40}, {50, 40}}, 3, 0},
                                       {{{100, 0}, {120, 0}}, 5, 0}};
        if (c.withT)
            lines.push_back({{{0, 0}, {0, 40}, {50, 40}}, 4, 0});
        TopologyPtr topology = buildTopology(lines, kStepsWithFaces);
        if (c.otherShares)
            setCommon(arcOf(*topology, 0, 2), {{3, 77}});
        if (c.standardShares)
            setCommon(arcOf(*topology, kStandard, 1), {{3, 78}});
        TopoSharpAngleProcess process = repairer(topology.get());
        // Replaces the layer that repairer has just set, and must come before the units are
        // calculated.
        process.setStandardLayerID(c.standardLayer);
        EXPECT_TRUE(process.calcProcessUnits().empty());
        // An empty unit list has to mean unchanged geometry too, so the whole process runs and
        // both arcs are compared with their input.
        process.process();
        EXPECT_TRUE(samePath(arcOf(*topology, 0, 2), c.other));
        EXPECT_TRUE(samePath(arcOf(*topology, kStandard, 1), kS));
        expectLinked(*topology);
    }
}

// O is cut at its last vertex near S, (40,0.6), and reconnected to S at
// (40,0); S's piece from the node to (40,0) becomes an arc of O's feature.
// The arcs' directions give the four single-node codes.
TEST(TopoSharpAngleProcessTest, CutsTheOtherArcBackToTheStandardLine)
{
    struct Case {
        bool reverseS;
        bool reverseO;
        char code;
    };
    // The common node (0,0) is the start of an arc as drawn and its end once reversed. With S
    // reversed and O as drawn, the end of S meets the start of O, which gives code 4.
    const Case cases[] = {{false, false, 1}, {false, true, 3}, {true, true, 2}, {true, false, 4}};
    for (const Case& c : cases) {
        // std::to_string promotes the char to int, so the trace shows the digit of the code and
        // not an unprintable character.
        SCOPED_TRACE("code " + std::to_string(c.code));
        TopologyPtr topology = sliver(c.reverseS ? reversed(kS) : kS, c.reverseO ? reversed(kO) : kO);
        TopoSharpAngleProcess process = repairer(topology.get());
        // The units hold pointers to arcs of the topology. They are compared with the lookups
        // before process() runs, since that cuts and rebuilds the arcs.
        const std::vector<TopoSharpAngleProcess::ProcessUnit> units = process.calcProcessUnits();
        ASSERT_EQ(units.size(), 1u);
        EXPECT_EQ(units[0].standard, arcOf(*topology, kStandard, 1));
        EXPECT_EQ(units[0].other, arcOf(*topology, 0, 2));
        EXPECT_EQ(units[0].code, c.code);

        process.process();
        expectLinked(*topology);
        EXPECT_TRUE(samePath(arcOf(*topology, kStandard, 1), {{40, 0}, {100, 0}}));
        // This piece is looked up by its end points because O's remainder has the same layer and
        // ID.
        TopoArc* handedOver = arcBetween(*topology, {0, 0}, {40, 0});
        EXPECT_TRUE(samePath(handedOver, {{0, 0}, {40, 0}}));
        expectIdentityOfOther(handedOver);
        // The remainder begins with the short link from the foot (40,0) up to the cut vertex
        // (40,0.6). O's earlier vertex (20,0.5) is gone, as the piece of S now takes the place of
        // that stretch.
        EXPECT_TRUE(samePath(arcBetween(*topology, {40, 0}, {50, 40}), {{40, 0}, {40, 0.6}, {50, 10}, {50, 40}}));
        EXPECT_EQ(arcsOf(*topology, 0, 2).size(), 2u);
        EXPECT_TRUE(process.messages().empty());
    }
}

// S and O share both nodes but part widely at (100,0): only (0,0) is
// repaired, and (100,0) is not inspected, although the arc U leaves it at a
// sharp angle to S.
TEST(TopoSharpAngleProcessTest, PairSharingBothNodesIsRepairedAtTheSharpNodeOnly)
{
    // At (100,0) O arrives from (60,20) at atan(20/40), about 0.46, which is above 0.3. At (0,0)
    // it leaves at about 0.025, so one of the two shared nodes is sharp.
    const std::vector<XY> o = {{0, 0}, {20, 0.5}, {40, 0.6}, {60, 20}, {100, 0}};
    TopologyPtr topology = buildTopology({{kS, 1, kStandard},
                                          {o, 2, 0, 4, 9},
                                          {{{0, 0}, {0, 40}, {100, 40}, {100, 0}}, 4, 0},
                                          {{{100, 0}, {80, 0.4}, {75, 5}}, 6, 0}},
                                         kStepsWithFaces);
    ASSERT_NE(arcOf(*topology, 0, 2), nullptr);
    ASSERT_NE(arcOf(*topology, 0, 6), nullptr);
    setCommon(arcOf(*topology, 0, 2), {{3, 77}});
    // The feature makes arc 6 a fit partner for S: it leaves (100,0) at atan(0.4/20), about 0.02.
    // Without it the missing second unit would have a different cause.
    setCommon(arcOf(*topology, 0, 6), {{3, 78}});
    TopoSharpAngleProcess process = repairer(topology.get());
    const std::vector<TopoSharpAngleProcess::ProcessUnit> units = process.calcProcessUnits();
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].other, arcOf(*topology, 0, 2));
    // The code names the one sharp node, where both arcs start, although the pair shares both
    // nodes. CommonNode_BothSame is expected only when both nodes are sharp.
    EXPECT_EQ(units[0].code, TopoSharpAngleProcess::CommonNode_StartStart);

    process.process();
    expectLinked(*topology);
    EXPECT_TRUE(samePath(arcOf(*topology, kStandard, 1), {{40, 0}, {100, 0}}));
    expectIdentityOfOther(arcBetween(*topology, {0, 0}, {40, 0}));
    const std::vector<TopoArc*> others = arcsOf(*topology, 0, 2);
    ASSERT_EQ(others.size(), 2u);
    // The order of the two arcs is not relied on. The piece taken from S has two points and O's
    // remainder four, so the point count tells them apart.
    const TopoArc* rest = others[0]->getPointsCount() > 2 ? others[0] : others[1];
    EXPECT_TRUE(samePath(rest, {{40, 0}, {40, 0.6}, {60, 20}, {100, 0}}));
    EXPECT_TRUE(samePath(arcOf(*topology, 0, 6), {{100, 0}, {80, 0.4}, {75, 5}}));
}

// O with three points: straightened when no other vertex of its outer face
// lies in its triangle; left alone without faces to tell the outer side; cut
// at its middle vertex when a vertex of the face lies in the triangle.
TEST(TopoSharpAngleProcessTest, ThreePointOtherArc)
{
    // The middle vertex (40,0.5) is the only one that can be dropped or used for a cut. Dropping
    // it sweeps the triangle (0,0), (40,0.5), (50,40).
    const std::vector<XY> o = {{0, 0}, {40, 0.5}, {50, 40}};
    struct Case {
        const char* what;
        bool faces;
        std::vector<XY> t;
        std::vector<XY> otherAfter;
        std::vector<XY> standardAfter;
    };
    // In the third case T passes through (30,20). At x = 30 the straight line from (0,0) to
    // (50,40) runs at y = 24 and O at about 0.4, so the vertex lies inside the triangle and
    // straightening would carry O across it.
    const Case cases[] = {
        {"straightened", true, {{0, 0}, {0, 40}, {50, 40}}, {{0, 0}, {50, 40}}, kS},
        {"no faces: not changed, not cut", false, {{0, 0}, {0, 40}, {50, 40}}, o, kS},
        {"a face vertex in the triangle: cut at the middle vertex", true, {{0, 0}, {30, 20}, {0, 40}, {50, 40}},
         {{40, 0}, {40, 0.5}, {50, 40}}, {{40, 0}, {100, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TopologyPtr topology = buildTopology({{kS, 1, kStandard},
                                              {o, 2, 0, 4, 9},
                                              {{{100, 0}, {100, 40}, {50, 40}}, 3, 0},
                                              {c.t, 4, 0},
                                              {{{100, 0}, {120, 0}}, 5, 0}},
                                             c.faces ? kStepsWithFaces : Vel::Algorithm::kStepsArcs);
        setCommon(arcOf(*topology, 0, 2), {{3, 77}});
        TopoSharpAngleProcess process = repairer(topology.get());
        // The unit is found in all three cases, with or without faces. The different outcomes
        // therefore come from process() and not from the choice of pairs.
        ASSERT_EQ(process.calcProcessUnits().size(), 1u);
        process.process();
        expectLinked(*topology);
        EXPECT_TRUE(samePath(arcOf(*topology, kStandard, 1), c.standardAfter));
        const std::vector<TopoArc*> others = arcsOf(*topology, 0, 2);
        // A cut is recognised by the expected S starting at x = 40; the uncut kS starts at 0. A
        // new case with its cut elsewhere needs this test changed as well.
        const bool cut = c.standardAfter.size() == 2 && c.standardAfter[0].x == 40;
        ASSERT_EQ(others.size(), cut ? 2u : 1u);
        // After a cut two arcs carry ID 2, so the remainder is picked by its end points. Without
        // one the single arc found is O itself.
        TopoArc* other = cut ? arcBetween(*topology, {40, 0}, {50, 40}) : others[0];
        EXPECT_TRUE(samePath(other, c.otherAfter));
        if (cut) {
            EXPECT_TRUE(samePath(arcBetween(*topology, {0, 0}, {40, 0}), {{0, 0}, {40, 0}}));
        }
    }
}

// O is sharp to S and its far end is only 0.8 away, so the pair does form a unit. With no vertex
// between its ends there is nowhere to cut and nothing to straighten, and both arcs must come out
// unchanged.
TEST(TopoSharpAngleProcessTest, TwoPointOtherArcGetsNoCut)
{
    TopologyPtr topology = buildTopology({{kS, 1, kStandard},
                                          {{{0, 0}, {60, 0.8}}, 2, 0},
                                          {{{60, 0.8}, {50, 40}}, 7, 0},
                                          {{{100, 0}, {100, 40}, {50, 40}}, 3, 0},
                                          {{{0, 0}, {0, 40}, {50, 40}}, 4, 0},
                                          {{{100, 0}, {120, 0}}, 5, 0}},
                                         kStepsWithFaces);
    setCommon(arcOf(*topology, 0, 2), {{3, 77}});
    TopoSharpAngleProcess process = repairer(topology.get());
    ASSERT_EQ(process.calcProcessUnits().size(), 1u);
    process.process();
    expectLinked(*topology);
    EXPECT_TRUE(samePath(arcOf(*topology, 0, 2), {{0, 0}, {60, 0.8}}));
    EXPECT_TRUE(samePath(arcOf(*topology, kStandard, 1), kS));
}

// The vertex (40.5,0.5) of O projects onto neither segment of the bent S
// but lies within the distance epsilon of S's corner (40,0): S is split at
// that vertex.
TEST(TopoSharpAngleProcessTest, CutAtAStandardVertexSplitsTheStandardLineThere)
{
    // The foot of (40.5,0.5) would fall at x = 40.5 on the first segment and at y = 0.5 on the
    // second, beyond the corner both times. The corner itself is about 0.71 away, within the
    // epsilon of 1.0.
    TopologyPtr topology = buildTopology({{{{0, 0}, {40, 0}, {40, -50}}, 1, kStandard},
                                          {{{0, 0}, {20, 0.3}, {40.5, 0.5}, {60, 20}, {60, 40}}, 2, 0, 4, 9},
                                          {{{0, 0}, {0, 40}, {60, 40}}, 4, 0}},
                                         kStepsWithFaces);
    setCommon(arcOf(*topology, 0, 2), {{3, 77}});
    TopoSharpAngleProcess process = repairer(topology.get());
    ASSERT_EQ(process.calcProcessUnits().size(), 1u);
    process.process();
    expectLinked(*topology);
    EXPECT_TRUE(samePath(arcOf(*topology, kStandard, 1), {{40, 0}, {40, -50}}));
    TopoArc* handedOver = arcBetween(*topology, {0, 0}, {40, 0});
    ASSERT_NE(handedOver, nullptr);
    expectIdentityOfOther(handedOver);
    // O's remainder is joined to the corner by a slanting link from (40,0) to (40.5,0.5), not by a
    // perpendicular as in the cuts at a foot inside a segment.
    EXPECT_TRUE(samePath(arcBetween(*topology, {40, 0}, {60, 40}), {{40, 0}, {40.5, 0.5}, {60, 20}, {60, 40}}));
}

// S and O share both nodes, (0,0) and (100,0), and are sharp at both:
//   (0,40) ------W------ (100,40)
//     T                     U
//   (0,0) ======S====== (100,0), O bulging above S between them.
TopologyPtr bothNodesSharp(const std::vector<XY>& s, const std::vector<XY>& o)
{
    // The arcs with IDs 4 and 3 give (0,0) and (100,0) a third spoke each, so both nodes are
    // inspected, and the arc with ID 5 closes the outline above O.
    TopologyPtr topology = buildTopology({{s, 1, kStandard},
                                          {o, 2, 0, 4, 9},
                                          {{{0, 0}, {0, 40}}, 4, 0},
                                          {{{100, 0}, {100, 40}}, 3, 0},
                                          {{{0, 40}, {100, 40}}, 5, 0}},
                                         kStepsWithFaces);
    if (TopoArc* other = arcOf(*topology, 0, 2))
        setCommon(other, {{3, 77}});
    return topology;
}

TEST(TopoSharpAngleProcessTest, PairSharpAtBothNodes)
{
    struct Case {
        const char* what;
        double angle;
        std::vector<XY> s;
        std::vector<XY> o;
        std::vector<XY> standardAfter;
        std::vector<XY> otherAfter;
        // The pieces of S that pass to O's feature, each found again by its first and last point.
        // Their number also fixes how many arcs must carry O's ID.
        std::vector<std::vector<XY> > handedOver;
        // Expected reports. The list is empty in each case, including the one where a cut is
        // refused: that refusal is not reported.
        std::vector<std::string> messages;
    };
    // In the first case the last near vertices from either end are (20,0.6) and (80,0.6), with
    // feet at 20 and 80 on S. In the second every inner vertex of O is near S and both cuts fall
    // on the foot (50,0). The third needs an epsilon of 0.5 because O leaves both nodes at
    // atan(5/10), about 0.46.
    const Case cases[] = {
        {"a cut from each end: O and S keep the stretch between the cuts", 0.3,
         {{0, 0}, {25, 0}, {50, 0}, {75, 0}, {100, 0}},
         {{0, 0}, {10, 0.5}, {20, 0.6}, {50, 30}, {80, 0.6}, {90, 0.5}, {100, 0}},
         {{20, 0}, {25, 0}, {50, 0}, {75, 0}, {80, 0}},
         {{20, 0}, {20, 0.6}, {50, 30}, {80, 0.6}, {80, 0}},
         {{{0, 0}, {20, 0}}, {{80, 0}, {100, 0}}},
         {}},
        {"both ends cut at one vertex: O keeps the side of the shorter stretch of S", 0.3,
         {{0, 0}, {30, 0}, {45, 0}, {100, 0}},
         {{0, 0}, {30, 0.8}, {50, 0.5}, {70, 0.8}, {100, 0}},
         {{0, 0}, {30, 0}, {45, 0}, {50, 0}},
         {{0, 0}, {30, 0.8}, {50, 0}},
         {{{50, 0}, {100, 0}}},
         {}},
        {"the cut from the end is refused: the cut from the start is applied alone", 0.5,
         {{0, 0}, {40, 0}, {60, 0}, {80, 0}, {100, 0}},
         {{0, 0}, {10, 5}, {70, 0.5}, {90, 5}, {100, 0}},
         {{70, 0}, {80, 0}, {100, 0}},
         {{70, 0}, {70, 0.5}, {90, 5}, {100, 0}},
         {{{0, 0}, {40, 0}, {60, 0}, {70, 0}}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TopologyPtr topology = bothNodesSharp(c.s, c.o);
        ASSERT_NE(arcOf(*topology, 0, 2), nullptr);
        TopoSharpAngleProcess process = repairer(topology.get(), c.angle);
        const std::vector<TopoSharpAngleProcess::ProcessUnit> units = process.calcProcessUnits();
        ASSERT_EQ(units.size(), 1u);
        // Both arcs run from (0,0) to (100,0), so start meets start and end meets end, and one
        // unit covers both sharp nodes.
        EXPECT_EQ(units[0].code, TopoSharpAngleProcess::CommonNode_BothSame);
        process.process();
        expectLinked(*topology);
        EXPECT_TRUE(samePath(arcOf(*topology, kStandard, 1), c.standardAfter));
        const std::vector<TopoArc*> others = arcsOf(*topology, 0, 2);
        // One arc is O's own remainder and the others are the pieces taken from S, all under layer
        // 0 and ID 2.
        ASSERT_EQ(others.size(), 1 + c.handedOver.size());
        for (const std::vector<XY>& piece : c.handedOver) {
            TopoArc* arc = arcBetween(*topology, piece.front(), piece.back());
            EXPECT_TRUE(samePath(arc, piece));
            expectIdentityOfOther(arc);
        }
        // O's remainder cannot be looked up by its end points, since the remaining S has the same
        // ones, such as (20,0) and (80,0) in the first case. The arcs with O's ID are searched for
        // the expected path instead.
        bool otherFound = false;
        for (TopoArc* arc : others)
            otherFound = otherFound || samePath(arc, c.otherAfter);
        EXPECT_TRUE(otherFound);
        EXPECT_EQ(process.messages(), c.messages);
    }
}

// Both ends of O are cut at (50,0.5); the line planned from O's start to the
// cut crosses a bump of S twice and leaves two pieces in the face between
// O and S: no piece is taken and the reason is kept.
TEST(TopoSharpAngleProcessTest, PlannedLineLeavingTwoPiecesInTheFaceIsReported)
{
    // The planned line drops from (30,0.8) to the foot (50,0) and is at y = 0.4 where the bump of
    // S reaches (40,0.5). It therefore meets S at about x = 38.9 and again at about 41.7, which
    // leaves a piece on either side of the bump.
    TopologyPtr topology = bothNodesSharp({{0, 0}, {30, 0}, {40, 0.5}, {45, 0}, {48, 0}, {55, 0}, {80, 0}, {100, 0}},
                                          {{0, 0}, {30, 0.8}, {50, 0.5}, {70, 0.8}, {100, 0}});
    ASSERT_NE(arcOf(*topology, 0, 2), nullptr);
    TopoSharpAngleProcess process = repairer(topology.get());
    ASSERT_EQ(process.calcProcessUnits().size(), 1u);
    process.process();
    expectLinked(*topology);
    // The text is compared word for word, so rewording the message means changing this line too.
    EXPECT_EQ(process.messages(), std::vector<std::string>({"interLines count is 2."}));
    // The planned line is taken as it is, and S's piece beyond the cut is
    // handed to O's feature.
    TopoArc* handedOver = arcBetween(*topology, {50, 0}, {100, 0});
    EXPECT_TRUE(samePath(handedOver, {{50, 0}, {55, 0}, {80, 0}, {100, 0}}));
    expectIdentityOfOther(handedOver);
}

// Covers the state of a new object, copying by assignment, and what reset() clears and keeps.
TEST(TopoSharpAngleProcessTest, SettingsCopiesAndNoTopology)
{
    TopoSharpAngleProcess process;
    EXPECT_EQ(process.getTopology(), nullptr);
    EXPECT_EQ(process.getStandardLayerID(), -1);
    EXPECT_EQ(process.getDistanceEpsilon(), 0.0);
    process.process(); // nothing to do, nothing to fail
    EXPECT_TRUE(process.messages().empty());

    TopologyPtr topology = sliver(kS, kO);
    process.setTopology(topology.get());
    process.setAngleEpsilon(0.3);
    process.setDistanceEpsilon(1.0);
    process.setStandardLayerID(kStandard);
    TopoSharpAngleProcess copy;
    copy = process;
    // The copy refers to the same topology and does not clone it, so running both objects would
    // change one network.
    EXPECT_EQ(copy.getTopology(), topology.get());
    EXPECT_EQ(copy.getAngleEpsilon(), 0.3);
    EXPECT_EQ(copy.getDistanceEpsilon(), 1.0);
    EXPECT_EQ(copy.getStandardLayerID(), kStandard);
    // Only the link to the topology is dropped; the angle epsilon set before is still there, so
    // the object can be given another topology without setting it again.
    process.reset();
    EXPECT_EQ(process.getTopology(), nullptr);
    EXPECT_EQ(process.getAngleEpsilon(), 0.3);
}

} // namespace
