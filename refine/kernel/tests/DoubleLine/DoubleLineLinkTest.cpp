// Links across double lines: side arcs, their pairing across the gap and
// the crossing check.

#include "DoubleLineTestSupport.h"

#include <Algorithm/topology/TopoNode.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using DoubleLineTest::pairSettings;
using DoubleLineTest::RecognizeProbe;
using DoubleLineTest::RoadFixture;
using DoubleLineTest::XY;

// Two banks 10 apart, each of two arcs meeting at x = 50, a side arc
// leaving each bank there, away from the other: a road crossing a dual
// carriageway.
struct Crossing {
    RoadFixture f;
    std::vector<TopoArc*> lower;
    std::vector<TopoArc*> upper;
    TopoArc* down = nullptr;
    TopoArc* up = nullptr;

    explicit Crossing(bool secondDown = false, const std::vector<std::vector<XY> >& extra = {})
    {
        lower = f.chain({{0, 0}, {50, 0}, {100, 0}}, 1, 1);
        upper = f.chain({{0, 10}, {50, 10}, {100, 10}}, 2, 1);
        down = f.road({{50, 0}, {50, -30}}, 7, 3);
        up = f.road({{50, 10}, {50, 40}}, 8, 4);
        if (secondDown)
            f.road({{50, 0}, {40, -30}}, 9, 3);
        for (const std::vector<XY>& line : extra)
            f.road(line, -1, 5);
        f.build();
    }
};

void linkSettings(DoubleLineRecognize& r, double connectDistance)
{
    pairSettings(r, 12.0, 0.1);
    r.setConnectDistance(connectDistance);
    r.setSumAngle(5.5);
}

TEST(DoubleLineLinkTest, SideArcsOfAChain)
{
    Crossing c(true);
    RecognizeProbe r;
    RecognizeProbe::SideArcs lower;
    RecognizeProbe::SideArcs upper;
    r.connectProcess(DoubleLineTest::arcList(c.lower), lower);
    r.connectProcess(DoubleLineTest::arcList(c.upper), upper);
    // Two arcs leave the lower bank at its node: no side arc; the nodes of
    // degree one and two give none either.
    EXPECT_TRUE(lower.empty());
    ASSERT_EQ(upper.size(), 1u);
    EXPECT_EQ(upper.begin()->first, c.up);
    EXPECT_EQ(upper.begin()->second, c.f.node(50, 10));
}

TEST(DoubleLineLinkTest, LinksAcrossTheGap)
{
    struct LinkCase {
        std::string name;
        double connectDistance;
        bool secondDown;
        std::vector<std::vector<XY> > extra;
        bool linked;
    };
    const std::vector<LinkCase> cases = {
        {"in line, 10 apart", 12, false, {}, true},
        {"beyond connectDistance", 9, false, {}, false},
        {"two arcs leave the lower bank", 12, true, {}, false},
        {"a foreign arc across the link", 12, false, {{{45, 5}, {55, 5}}}, false},
        {"a foreign arc along the link", 12, false, {{{50, 3}, {50, 7}}}, false},
        {"a foreign arc ending on the link", 12, false, {{{50, 5}, {65, 5}}}, true},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        Crossing x(c.secondDown, c.extra);
        const std::size_t before = x.f.arcCount();
        DoubleLineRecognize r;
        linkSettings(r, c.connectDistance);
        r.setTopology(x.f.topology());
        ASSERT_TRUE(r.recognize());
        ASSERT_EQ(r.getResTopoArcGroup().size(), 1u);
        ASSERT_EQ(r.getResTopoArcGroup()[0].size(), 2u);
        ASSERT_TRUE(r.cacLinkArc());
        // The rebuild may free any arc: nothing of the groups is handed out.
        EXPECT_TRUE(r.getResTopoArcGroup().empty());
        EXPECT_TRUE(r.getResTopoArcAdded().empty());
        if (!c.linked) {
            EXPECT_TRUE(r.getLinkTopoArcs().empty());
            continue;
        }
        // A foreign arc ending on the link splits it in two.
        ASSERT_EQ(r.getLinkTopoArcs().size(), c.extra.empty() ? 1u : 2u);
        double length = 0.0;
        for (const TopoArc* link : r.getLinkTopoArcs()) {
            EXPECT_EQ(link->getAttribute(), 16u);
            // The side arc of the first chain (the seed's, the lower bank).
            EXPECT_EQ(link->getLayerID(), 3);
            EXPECT_EQ(link->getNameID(), 7);
            EXPECT_EQ(link->getStartPoint().getX(), 50.0);
            EXPECT_EQ(link->getEndPoint().getX(), 50.0);
            length += link->getLineString()->getLength();
        }
        EXPECT_EQ(length, 10.0);
        EXPECT_EQ(x.f.arcCount(), before + r.getLinkTopoArcs().size());
        EXPECT_TRUE(RoadShapeTest::consistent(x.f.topology()));
    }
}

TEST(DoubleLineLinkTest, OneLinkFromBothChainsAndTheRefusals)
{
    // Both chains find the same pair of nodes: one arc.
    Crossing c;
    RecognizeProbe r;
    linkSettings(r, 12);
    r.setTopology(c.f.topology());
    ASSERT_TRUE(r.recognize());
    RecognizeProbe::LinkLines links;
    r.connectDoubleLine(r.getResTopoArcGroup(), links);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links.begin()->first, c.down);
    for (auto& link : links)
        Geometries::GeometryFactory::destoryGeometry(link.second.first);

    // A group of a single chain links nothing.
    links.clear();
    DoubleLineRecognize::GroupList single(1);
    single[0].push_back(DoubleLineTest::arcList(c.lower));
    r.connectDoubleLine(single, links);
    EXPECT_TRUE(links.empty());

    DoubleLineRecognize none;
    EXPECT_FALSE(none.cacLinkArc());
    none.setTopology(c.f.topology());
    EXPECT_FALSE(none.cacLinkArc()); // no groups
}

TEST(DoubleLineLinkTest, EarlierLinkArcsAreListed)
{
    Crossing c(false, {{{300, 300}, {400, 300}}});
    for (TopoArc* arc : c.f.topology()->getTopoArcs())
        if (arc->getLayerID() == 5)
            arc->setAttribute(16);
    DoubleLineRecognize r;
    linkSettings(r, 12);
    r.setTopology(c.f.topology());
    ASSERT_TRUE(r.recognize());
    ASSERT_TRUE(r.cacLinkArc());
    ASSERT_EQ(r.getLinkTopoArcs().size(), 2u);
    std::set<int> layers;
    for (const TopoArc* arc : r.getLinkTopoArcs())
        layers.insert(arc->getLayerID());
    EXPECT_EQ(layers, (std::set<int>{3, 5}));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
