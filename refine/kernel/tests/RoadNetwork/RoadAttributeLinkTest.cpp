// Road attribute linking: short rank groups absorbed into a neighbouring
// stretch of the same road (process2), and the strokes of one name linked
// across gap arcs (process).

#include <RefineKernel/RoadNetwork/RoadAttributeLink.h>

#include "RoadNetworkTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace AttributeLinkTest {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using TestSupport::RoadNet;
using TestSupport::XY;

struct LinkRelease {
    void operator()(RoadAttributeLink* link) const { RoadAttributeLink::destroy(link); }
};
typedef std::unique_ptr<RoadAttributeLink, LinkRelease> LinkPtr;

const double kPi = std::acos(-1.0);
const int kRoad = 7;

// The ranks of the features of a fixture, handed over in one call.
class Ranks {
public:
    void add(const TopoArc* arc, unsigned long long grade, unsigned long long name)
    {
        m_layers.push_back(arc->getLayerID());
        m_ids.push_back(arc->getID());
        m_grades.push_back(grade);
        m_names.push_back(name);
    }
    void giveTo(RoadAttributeLink& link) const { link.setArcInfoMap(m_layers, m_ids, m_grades, m_names); }

private:
    Algorithm::AlgorithmVectorT<int> m_layers;
    Algorithm::AlgorithmVectorT<int> m_ids;
    Algorithm::AlgorithmVectorT<unsigned long long> m_grades;
    Algorithm::AlgorithmVectorT<unsigned long long> m_names;
};

LinkPtr makeLink(Algorithm::Topology* topology)
{
    LinkPtr link(RoadAttributeLink::create());
    link->setTopology(topology);
    return link;
}

std::vector<XY> lineCoords(const TopoArc* arc)
{
    std::vector<XY> out;
    for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
        out.emplace_back(arc->getPoint(i).getX(), arc->getPoint(i).getY());
    return out;
}

// ---- Absorption -----------------------------------------------------------------

// A candidate of the rank table: its grade rank, name rank and length.
struct Neighbour {
    unsigned long long grade;
    unsigned long long nameRank;
    double length;
};

// The front group is one arc of length 1 from (0, 0) to (1, 0) with grade
// rank `own`; the candidates leave its two nodes in turn, in creation (and
// so neighbour) order. The result: the position of the candidate whose
// identity the front arc took, or -1 when it kept its own.
int absorbedInto(unsigned long long own, const std::vector<Neighbour>& neighbours)
{
    RoadNet net;
    Ranks ranks;
    TopoArc* front = net.add({{0, 0}, {1, 0}}, 100, 0, 0, kRoad);
    ranks.add(front, own, 0);
    std::vector<TopoArc*> candidates;
    for (std::size_t i = 0; i < neighbours.size(); ++i) {
        const bool atStart = i % 2 == 0;
        const double phi = atStart ? kPi / 2 + kPi / 6 * static_cast<double>(i) : -kPi / 3 + kPi / 6 * static_cast<double>(i);
        const XY from(atStart ? 0.0 : 1.0, 0.0);
        candidates.push_back(
            net.add({from, TestSupport::polar(from.first, from.second, neighbours[i].length, phi)},
                    static_cast<int>(i + 1), 0, 0, kRoad));
        ranks.add(candidates.back(), neighbours[i].grade, neighbours[i].nameRank);
    }
    // A long same-name arc elsewhere, so that an isolated front still has a
    // second rank group.
    ranks.add(net.add({{500, 500}, {520, 500}}, 99, 0, 0, kRoad), 999, 999);

    LinkPtr link = makeLink(net.topology());
    ranks.giveTo(*link);
    link->setLengthEpsilon(1.5);
    link->process2();
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (front->getID() == candidates[i]->getID())
            return static_cast<int>(i);
    EXPECT_EQ(front->getID(), 100);
    return -1;
}

TEST(RoadAttributeLinkTest, AbsorptionTargetsFollowTheRankRules)
{
    struct Case {
        const char* what;
        unsigned long long own;
        std::vector<Neighbour> neighbours;
        int target;
    };
    const Case cases[] = {
        {"none drops the group", 5, {}, -1},
        {"one candidate wins", 5, {{9, 1, 10}}, 0},
        {"equal distances: the larger rank", 4, {{2, 1, 10}, {6, 2, 10}}, 1},
        {"the nearer rank", 5, {{9, 1, 10}, {4, 2, 10}}, 1},
        {"two of the own rank's neighbours: the first of own rank", 5, {{5, 1, 10}, {9, 2, 10}}, 0},
        {"the second of own rank", 5, {{9, 1, 10}, {5, 2, 10}}, 1},
        {"equal ranks, equal groups: the first", 5, {{3, 1, 10}, {3, 2, 10}}, 0},
        {"equal ranks: the longer group", 5, {{3, 1, 10}, {3, 2, 20}}, 1},
        {"lower 3 at 2 beats higher 9 at 4", 5, {{1, 1, 10}, {3, 2, 10}, {7, 3, 10}, {9, 4, 10}}, 1},
        {"the largest rank above, not the nearest", 5, {{1, 1, 10}, {6, 2, 10}, {9, 3, 10}}, 2},
        {"a candidate of the own rank wins", 5, {{2, 1, 10}, {5, 2, 10}, {8, 3, 10}}, 1},
        {"the longest of the own rank", 5, {{5, 1, 10}, {1, 2, 10}, {5, 3, 20}}, 2},
        {"above: the shortest group of the largest rank", 5, {{9, 1, 20}, {9, 2, 10}, {1, 3, 10}}, 1},
        {"below: the longest group of the largest rank", 5, {{4, 1, 10}, {4, 2, 20}, {9, 3, 10}}, 1},
        {"three from below alone: the largest", 9, {{2, 1, 10}, {7, 2, 10}, {4, 3, 10}}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(absorbedInto(c.own, c.neighbours), c.target) << c.what;
}

// Three arcs in a row, a - b - c; a and b short.
struct Row {
    RoadNet net;
    Ranks ranks;
    TopoArc* a;
    TopoArc* b;
    TopoArc* c;

    Row(double aLength, double bLength, int aLayer = 0, int bLayer = 0)
    {
        a = net.add({{0, 0}, {aLength, 0}}, 1, aLayer, 11, kRoad);
        b = net.add({{aLength, 0}, {aLength + bLength, 0}}, 2, bLayer, 22, kRoad);
        c = net.add({{aLength + bLength, 0}, {aLength + bLength + 10, 0}}, 3, 0, 33, kRoad);
        ranks.add(a, 1, 1);
        ranks.add(b, 2, 2);
        ranks.add(c, 3, 3);
    }
    void run(double lengthEpsilon, int restrictLayer = -1)
    {
        LinkPtr link = makeLink(net.topology());
        ranks.giveTo(*link);
        if (restrictLayer >= 0)
            link->addRestrictLayerID(restrictLayer);
        if (lengthEpsilon >= 0)
            link->setLengthEpsilon(lengthEpsilon);
        link->process2();
    }
};

TEST(RoadAttributeLinkTest, GroupsUpToTheLengthLimitAreAbsorbed)
{
    struct Case {
        double lengthEpsilon; // below 0: the default
        int aTakes;           // the id a ends with
    };
    // a is 1 long and b 5: a goes into b (its one neighbour) from a limit
    // of exactly its length on.
    const Case cases[] = {{-1, 1}, {0, 1}, {0.999, 1}, {1, 2}, {1.5, 2}};
    for (const Case& c : cases) {
        Row row(1, 5);
        row.run(c.lengthEpsilon);
        EXPECT_EQ(row.a->getID(), c.aTakes) << c.lengthEpsilon;
        EXPECT_EQ(row.b->getID(), 2) << c.lengthEpsilon;
        if (c.aTakes == 2) {
            // Every property of the target comes along.
            EXPECT_EQ(row.a->getAttribute(), 22u);
            EXPECT_EQ(row.a->getNameID(), kRoad);
        }
    }
}

TEST(RoadAttributeLinkTest, AbsorbedArcsGoOnWithTheGroupThatTookThem)
{
    // a (1) goes into b (1.2); b, now 2.2 long, goes into c and takes a
    // with it under the identity a took.
    Row row(1, 1.2);
    const std::vector<XY> before = lineCoords(row.a);
    row.run(2.5);
    EXPECT_EQ(row.a->getID(), 3);
    EXPECT_EQ(row.b->getID(), 3);
    EXPECT_EQ(row.c->getID(), 3);
    EXPECT_EQ(row.a->getAttribute(), 33u);
    // Properties only: the geometry and the arcs stay.
    EXPECT_EQ(lineCoords(row.a), before);
    EXPECT_EQ(row.net.topology()->getTopoArcsSize(), 3u);

    // Below the carried total, b stays after taking a.
    Row shorter(1, 1.2);
    shorter.run(2.0);
    EXPECT_EQ(shorter.a->getID(), 2);
    EXPECT_EQ(shorter.b->getID(), 2);
}

TEST(RoadAttributeLinkTest, RestrictedGroupsAreNeverAbsorbedButCanBeTargets)
{
    const int kRestricted = 9;
    // b lies on the restricted layer: a still goes into b, b stays.
    Row targeted(1, 1, 0, kRestricted);
    targeted.run(1.5, kRestricted);
    EXPECT_EQ(targeted.a->getID(), 2);
    EXPECT_EQ(targeted.a->getLayerID(), kRestricted);
    EXPECT_EQ(targeted.b->getID(), 2);

    // a on the restricted layer: it keeps its identity, b goes into c
    // (its nearer rank; a is the other candidate).
    Row kept(1, 1, kRestricted, 0);
    kept.run(1.5, kRestricted);
    EXPECT_EQ(kept.a->getID(), 1);
    EXPECT_EQ(kept.b->getID(), 3);

    // A restricted layer through a common feature of the arc counts too.
    Row common(1, 5);
    common.a->getCommonFIDs().push_back(kRestricted);
    common.a->getCommonFIDs().push_back(40);
    common.run(1.5, kRestricted);
    EXPECT_EQ(common.a->getID(), 1);
}

TEST(RoadAttributeLinkTest, OnlyRankedArcsOfTheSameNameAreNeighbours)
{
    RoadNet net;
    Ranks ranks;
    TopoArc* shortArc = net.add({{0, 0}, {1, 0}}, 1, 0, 0, kRoad);
    TopoArc* otherName = net.add({{1, 0}, {11, 0}}, 2, 0, 0, kRoad + 1);
    TopoArc* unranked = net.add({{0, 0}, {0, 10}}, 3, 0, 0, kRoad);
    TopoArc* far = net.add({{100, 0}, {110, 0}}, 4, 0, 0, kRoad);
    ranks.add(shortArc, 1, 1);
    ranks.add(otherName, 2, 2);
    ranks.add(far, 3, 3);
    LinkPtr link = makeLink(net.topology());
    ranks.giveTo(*link);
    link->setLengthEpsilon(5);
    link->process2();
    EXPECT_EQ(shortArc->getID(), 1);
    EXPECT_EQ(unranked->getID(), 3);
    EXPECT_EQ(otherName->getID(), 2);
}

TEST(RoadAttributeLinkTest, RanksAreStoredOnlyFromListsOfOneSize)
{
    RoadAttributeLink link;
    Algorithm::AlgorithmVectorT<int> layers;
    Algorithm::AlgorithmVectorT<int> ids;
    Algorithm::AlgorithmVectorT<unsigned long long> grades;
    Algorithm::AlgorithmVectorT<unsigned long long> names;
    link.setArcInfoMap(layers, ids, grades, names);
    EXPECT_TRUE(link.getArcInfoMap().empty());
    layers.push_back(0);
    layers.push_back(0);
    ids.push_back(1);
    ids.push_back(1);
    grades.push_back(4);
    grades.push_back(8);
    names.push_back(2);
    link.setArcInfoMap(layers, ids, grades, names);
    EXPECT_TRUE(link.getArcInfoMap().empty());
    names.push_back(3);
    link.setArcInfoMap(layers, ids, grades, names);
    ASSERT_EQ(link.getArcInfoMap().size(), 1u);
    // A feature given twice keeps its first ranks.
    const RoadAttributeLink::ArcRanks& ranks = link.getArcInfoMap().at(RoadAttributeLink::FeatureKey(0, 1));
    EXPECT_EQ(ranks.gradeRank, 4u);
    EXPECT_EQ(ranks.nameRank, 2u);
}

// ---- Gap linking ------------------------------------------------------------------

// Strokes of name kRoad along the x axis with gap arcs of other names.
struct Gaps {
    RoadNet net;

    TopoArc* road(const std::vector<XY>& xys, int id, int layer = 0)
    {
        return net.add(xys, id, layer, static_cast<std::uint64_t>(id) * 10, kRoad);
    }
    // A gap arc of a name of its own (id + 1000) unless one is given.
    TopoArc* gap(const std::vector<XY>& xys, int id, int name = -1, int layer = 0)
    {
        return net.add(xys, id, layer, 0, name < 0 ? id + 1000 : name);
    }
    Algorithm::Topology* topology() { return net.topology(); }
    std::vector<TopoArc*> arcs() { return std::vector<TopoArc*>(topology()->getTopoArcs().begin(), topology()->getTopoArcs().end()); }
};

TEST(RoadAttributeLinkTest, GapArcTakesTheSourceStrokeArcAndIsAllThatIsLeft)
{
    // The walks go from the ends of the longest stroke arcs first: the
    // longer stroke is the source.
    struct Case {
        double leftLength;
        double rightLength;
        int source;
    };
    const Case cases[] = {{10, 10, 1}, {10, 15, 2}, {15, 10, 1}};
    for (const Case& c : cases) {
        Gaps g;
        g.road({{-c.leftLength, 0}, {0, 0}}, 1);
        TopoArc* gap = g.gap({{0, 0}, {2, 0}}, 60);
        g.road({{2, 0}, {2 + c.rightLength, 0}}, 2);
        LinkPtr link = makeLink(g.topology());
        link->process();
        ASSERT_EQ(g.topology()->getTopoArcsSize(), 1u) << c.rightLength;
        EXPECT_EQ(g.topology()->getTopoArc(0), gap);
        EXPECT_EQ(gap->getID(), c.source);
        EXPECT_EQ(gap->getNameID(), kRoad);
        EXPECT_EQ(gap->getAttribute(), static_cast<std::uint64_t>(c.source) * 10);

        RoadAttributeLink::TopoArcVector sources;
        RoadAttributeLink::TopoArcVectorList strokes;
        link->getLinkResult(sources, strokes);
        ASSERT_EQ(sources.size(), 1u);
        ASSERT_EQ(strokes.size(), 1u);
        // The source itself left the topology: the result is a detached copy.
        EXPECT_EQ(sources[0]->getID(), c.source);
        EXPECT_EQ(sources[0]->getStartNode(), nullptr);
        EXPECT_EQ(sources[0]->getEndNode(), nullptr);
        ASSERT_EQ(strokes[0].size(), 1u);
        EXPECT_EQ(strokes[0][0], gap);
    }
}

TEST(RoadAttributeLinkTest, WalksThatTurnOrEnterAStrokeLinkNothing)
{
    // Two gap arcs between the strokes with a turn of `turn` degrees at
    // their joint, or a stroke of the name meeting the far end of the gap.
    struct Case {
        const char* what;
        double turnDegrees;
        double angleEpsilonDegrees; // below 0: the default, 45
        bool innerNodeAhead;
        bool linked;
    };
    const Case cases[] = {
        {"straight", 0, -1, false, true},
        {"a turn within the default", 40, -1, false, true},
        {"a turn beyond the default", 60, -1, false, false},
        {"a turn within a wider tolerance", 60, 61, false, true},
        {"an inner node of the name ahead", 0, -1, true, false},
    };
    for (const Case& c : cases) {
        Gaps g;
        const double turn = c.turnDegrees * kPi / 180;
        g.road({{-10, 0}, {0, 0}}, 1);
        g.gap({{0, 0}, {2, 0}}, 60);
        const XY bend = TestSupport::polar(2, 0, 2, turn);
        g.gap({{2, 0}, bend}, 61);
        const XY end = TestSupport::polar(bend.first, bend.second, 10, turn);
        g.road({bend, end}, 2);
        if (c.innerNodeAhead) {
            // A second arc of the name at the far end of the gap makes it
            // an inner node of that stroke.
            g.road({bend, {bend.first, bend.second - 10}}, 3);
        }
        LinkPtr link = makeLink(g.topology());
        if (c.angleEpsilonDegrees >= 0)
            link->setAngleEpsilon(c.angleEpsilonDegrees * kPi / 180);
        link->process();
        RoadAttributeLink::TopoArcVector sources;
        RoadAttributeLink::TopoArcVectorList strokes;
        link->getLinkResult(sources, strokes);
        EXPECT_EQ(sources.size(), c.linked ? 1u : 0u) << c.what;
        if (c.linked) {
            // Both gap arcs took the road's properties.
            ASSERT_EQ(g.topology()->getTopoArcsSize(), 2u) << c.what;
            for (const TopoArc* arc : g.arcs())
                EXPECT_EQ(arc->getNameID(), kRoad) << c.what;
            ASSERT_EQ(strokes.size(), 1u);
            EXPECT_EQ(strokes[0].size(), 2u) << c.what;
        } else {
            // No link at all: every arc goes.
            EXPECT_EQ(g.topology()->getTopoArcsSize(), 0u) << c.what;
        }
    }
}

TEST(RoadAttributeLinkTest, OneConnectedStrokeMakesNoLink)
{
    Gaps g;
    g.road({{0, 0}, {10, 0}}, 1);
    g.road({{10, 0}, {20, 0}}, 2);
    g.gap({{20, 0}, {22, 0}}, 60);
    g.gap({{-2, 0}, {0, 0}}, 61);
    LinkPtr link = makeLink(g.topology());
    link->process();
    RoadAttributeLink::TopoArcVector sources;
    RoadAttributeLink::TopoArcVectorList strokes;
    link->getLinkResult(sources, strokes);
    EXPECT_TRUE(sources.empty());
    EXPECT_EQ(g.topology()->getTopoArcsSize(), 0u);
}

TEST(RoadAttributeLinkTest, StrokesTouchingARestrictedLayerTakeNoPart)
{
    const int kRestricted = 9;
    // c - g0 - a - g1 - b, b touched by an arc of the restricted layer at
    // its far end: only c and a are linked.
    Gaps g;
    g.road({{-22, 0}, {-12, 0}}, 3);
    TopoArc* g0 = g.gap({{-12, 0}, {-10, 0}}, 60);
    g.road({{-10, 0}, {0, 0}}, 1);
    g.gap({{0, 0}, {2, 0}}, 61);
    g.road({{2, 0}, {12, 0}}, 2);
    g.net.add({{12, 0}, {12, 5}}, 70, kRestricted, 0, -1);
    LinkPtr link = makeLink(g.topology());
    link->addRestrictLayerID(kRestricted);
    link->process();
    ASSERT_EQ(g.topology()->getTopoArcsSize(), 1u);
    EXPECT_EQ(g.topology()->getTopoArc(0), g0);
    EXPECT_EQ(g0->getNameID(), kRoad);

    // Without the restriction, both gaps are linked.
    Gaps open;
    open.road({{-22, 0}, {-12, 0}}, 3);
    open.gap({{-12, 0}, {-10, 0}}, 60);
    open.road({{-10, 0}, {0, 0}}, 1);
    open.gap({{0, 0}, {2, 0}}, 61);
    open.road({{2, 0}, {12, 0}}, 2);
    open.net.add({{12, 0}, {12, 5}}, 70, kRestricted, 0, -1);
    LinkPtr unrestricted = makeLink(open.topology());
    unrestricted->process();
    EXPECT_EQ(open.topology()->getTopoArcsSize(), 2u);
}

TEST(RoadAttributeLinkTest, LinkResultsStayReadableAfterLaterRuns)
{
    Gaps g;
    g.road({{-10, 0}, {0, 0}}, 1);
    g.gap({{0, 0}, {2, 0}}, 60);
    g.gap({{2, 0}, {4, 0}}, 61);
    g.road({{4, 0}, {14, 0}}, 2);
    // A side street at the gap's middle node: its removal leaves the node
    // with the two gap arcs alone, and they are joined.
    g.gap({{2, 0}, {2, 8}}, 62);
    LinkPtr link = makeLink(g.topology());
    link->process();

    RoadAttributeLink::TopoArcVector sources;
    RoadAttributeLink::TopoArcVectorList strokes;
    link->getLinkResult(sources, strokes);
    ASSERT_EQ(sources.size(), 1u);
    ASSERT_EQ(strokes.size(), 1u);
    // The join at the gap's middle node left one arc: the stroke holds it.
    ASSERT_EQ(g.topology()->getTopoArcsSize(), 1u);
    ASSERT_EQ(strokes[0].size(), 1u);
    EXPECT_EQ(strokes[0][0], g.topology()->getTopoArc(0));
    EXPECT_EQ(strokes[0][0]->getID(), sources[0]->getID());
    EXPECT_EQ(strokes[0][0]->getLineString()->getLength(), 4.0);

    // A second run finds one arc of the name, links nothing and removes it;
    // the earlier results hold no arc that is gone, and the copy is intact.
    link->process();
    EXPECT_EQ(g.topology()->getTopoArcsSize(), 0u);
    sources.clear();
    strokes.clear();
    link->getLinkResult(sources, strokes);
    ASSERT_EQ(sources.size(), 1u);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_TRUE(strokes[0].empty());
    EXPECT_EQ(sources[0]->getID(), 1);
    EXPECT_EQ(sources[0]->getLineString()->getLength(), 10.0);

    link->reset();
    sources.clear();
    strokes.clear();
    link->getLinkResult(sources, strokes);
    EXPECT_TRUE(sources.empty());
    EXPECT_TRUE(strokes.empty());
}

// Two names share a gap arc b: name kRoad walks a then b, name kRoad + 1
// walks b alone. With link-arc style 0 the removal joins a and b whatever
// their names, and a takes b in: the second link's gap is carried by a.
TEST(RoadAttributeLinkTest, AGapArcJoinedIntoAnotherLinksArcIsFollowed)
{
    Gaps g;
    g.topology()->setLinkArcStyle(0);
    g.road({{-10, 0}, {0, 0}}, 1);
    TopoArc* a = g.gap({{0, 0}, {2, 0}}, 60);
    g.gap({{2, 0}, {4, 0}}, 61);
    g.road({{4, 0}, {14, 0}}, 2);
    g.net.add({{-1, 0.3}, {2, 0}}, 3, 0, 0, kRoad + 1);
    g.net.add({{4, 0}, {8, 0.8}}, 4, 0, 0, kRoad + 1);
    LinkPtr link = makeLink(g.topology());
    link->process();

    ASSERT_EQ(g.topology()->getTopoArcsSize(), 1u);
    EXPECT_EQ(g.topology()->getTopoArc(0), a);
    RoadAttributeLink::TopoArcVector sources;
    RoadAttributeLink::TopoArcVectorList strokes;
    link->getLinkResult(sources, strokes);
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0]->getNameID(), kRoad);
    EXPECT_EQ(sources[1]->getNameID(), kRoad + 1);
    ASSERT_EQ(strokes.size(), 2u);
    ASSERT_EQ(strokes[0].size(), 1u);
    EXPECT_EQ(strokes[0][0], a);
    ASSERT_EQ(strokes[1].size(), 1u);
    EXPECT_EQ(strokes[1][0], a);
}

TEST(RoadAttributeLinkTest, GapLinkingOnATopologyWithFaces)
{
    // A block: the road along its south side with a gap arc, the other
    // three sides of other names. The removal merges the faces away.
    Gaps g;
    g.road({{0, 0}, {10, 0}}, 1);
    g.gap({{10, 0}, {12, 0}}, 60);
    g.road({{12, 0}, {22, 0}}, 2);
    g.gap({{22, 0}, {22, 10}}, 61);
    g.gap({{22, 10}, {0, 10}}, 62);
    g.gap({{0, 10}, {0, 0}}, 63);
    g.topology()->dealNodeArcTopology(0x100);
    ASSERT_GT(g.topology()->getNetPolygonsSize(), 0u);
    LinkPtr link = makeLink(g.topology());
    link->process();
    ASSERT_EQ(g.topology()->getTopoArcsSize(), 1u);
    EXPECT_EQ(g.topology()->getTopoArc(0)->getID(), 1);
}

} // namespace AttributeLinkTest
} // namespace RefineKernel
} // namespace Vel
