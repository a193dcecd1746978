#include <ArcCalc/TopoHelper.h>

#include "support/RoadTopology.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ArcCalcTest {
namespace {

using Vel::ArcCalc::TopoHelper;
typedef Vel::Algorithm::AlgorithmVectorT<int> Layers;

double lengthOfFeature(Topology& t, int id)
{
    double length = 0;
    for (TopoArc* arc : t.getTopoArcs())
        if (arc->getID() == id)
            length += arc->getLineString()->getLength();
    return length;
}

TopoNode* nodeAt(Topology& t, const Point& p, double close = 1e-9)
{
    for (TopoNode* node : t.getTopoNodes())
        if (Point::Equal(node->getPoint(), p, close))
            return node;
    return nullptr;
}

TEST(NodeFittingTest, ClusterBecomesOneNodeAtItsMean)
{
    // Three road ends near the origin; a short arc joins two of them.
    TopologyPtr t = buildRoads({{{{-20, 0}, {0, 0}}, 1}, {{{21, 0}, {1, 0}}, 2}, {{{0.5, 20}, {0.5, 0.9}}, 3},
                                {{{0, 0}, {1, 0}}, 4}});
    TopoHelper::TopoArcNodeFitting(t.get(), 2);
    EXPECT_TRUE(linked(*t));
    EXPECT_EQ(nullptr, arcOf(*t, 4));
    TopoNode* joint = nodeAt(*t, Point(0.5, 0.3));
    ASSERT_NE(nullptr, joint);
    EXPECT_EQ(3u, joint->getArcSpokeSize());
    EXPECT_EQ(3u, t->getTopoArcsSize());
}

TEST(NodeFittingTest, SingleNodesStayAndBothEndsAreRefitted)
{
    TopologyPtr lone = buildRoads({{{{0, 0}, {10, 0}}, 1}, {{{0, 5}, {10, 5}}, 2}});
    TopoHelper::TopoArcNodeFitting(lone.get(), 2);
    ASSERT_EQ(2u, lone->getTopoArcsSize());
    EXPECT_EQ(2u, arcOf(*lone, 1)->getPointsCount());
    EXPECT_EQ(Point(10, 0), arcOf(*lone, 1)->getEndPoint());

    // The middle road's ends fall into two clusters: one working copy is cut
    // at both ends and runs to both means.
    TopologyPtr t = buildRoads({{{{0, 0}, {10, 0}}, 1}, {{{-10, 10}, {0.5, 0.5}}, 2}, {{{20, -10}, {10.5, -0.5}}, 3}});
    TopoHelper::TopoArcNodeFitting(t.get(), 1);
    EXPECT_TRUE(linked(*t));
    TopoArc* middle = arcOf(*t, 1);
    ASSERT_NE(nullptr, middle);
    const Point expected[] = {Point(0.25, 0.25), Point(1, 0), Point(9, 0), Point(10.25, -0.25)};
    ASSERT_EQ(4u, middle->getPointsCount());
    const bool forward = Point::Equal(middle->getStartPoint(), expected[0], 1e-12);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(Point::Equal(expected[i], middle->getPoint(forward ? i : 3 - i), 1e-12)) << i;
    ASSERT_NE(nullptr, nodeAt(*t, Point(0.25, 0.25)));
    EXPECT_EQ(2u, nodeAt(*t, Point(0.25, 0.25))->getArcSpokeSize());
}

TEST(LongArcExtendTest, TargetsByStage)
{
    // Road 1 runs from (-10, y0) to a dangling end at the origin; tolerance 4.
    struct Case {
        const char* name;
        double y0;
        std::vector<Road> others;
        Point end; // where road 1 ends afterwards
    } cases[] = {
        {"nearest crossing", 0, {{{{2, -5}, {2, 5}}, 2}, {{{3, -5}, {3, 5}}, 3}}, Point(2, 0)},
        {"heading just above the x axis onto an end just below", -0.1, {{{{3, -0.1}, {13, -0.1}}, 2}},
         Point(3, -0.1)},
        {"crossing blocks the way to a facing end", 0, {{{{3, 0}, {13, 0}}, 2}, {{{1.5, -0.2}, {1.5, 0.2}}, 3}},
         Point(0, 0)},
        {"nothing within tolerance", 0, {{{{5, -5}, {5, 5}}, 2}}, Point(0, 0)},
    };
    for (const Case& c : cases) {
        std::vector<Road> roads = {{{{-10, c.y0}, {0, 0}}, 1}};
        roads.insert(roads.end(), c.others.begin(), c.others.end());
        TopologyPtr t = buildRoads(roads);
        TopoHelper::LongArcExtend(t.get(), 4, Layers());
        EXPECT_TRUE(linked(*t)) << c.name;
        EXPECT_NE(nullptr, nodeAt(*t, c.end)) << c.name;
        EXPECT_NEAR(std::hypot(10, c.y0) + std::hypot(c.end.getX(), c.end.getY()), lengthOfFeature(*t, 1), 1e-9)
            << c.name;
    }
}

TEST(LongArcExtendTest, FacingEndsWinOverANearerCrossingAndJoinOnce)
{
    // Road 1 heads +x to the origin; road 2 dangles at (3, 0.5) facing it;
    // a short road crosses the heading at x = 1 below the join.
    TopologyPtr t = buildRoads({{{{-10, 0}, {0, 0}}, 1}, {{{3, 0.5}, {13, 0.5}}, 2}, {{{1, -5}, {1, 0.1}}, 3}});
    TopoHelper::LongArcExtend(t.get(), 4, Layers());
    EXPECT_TRUE(linked(*t));
    const double gap = std::hypot(3, 0.5);
    // One segment joins the two ends, not one from each side.
    EXPECT_NEAR(20 + gap, lengthOfFeature(*t, 1) + lengthOfFeature(*t, 2), 1e-9);
    for (const Point& p : {Point(-10, 0), Point(13, 0.5)}) {
        ASSERT_NE(nullptr, nodeAt(*t, p));
        EXPECT_EQ(1u, nodeAt(*t, p)->getArcSpokeSize());
    }
    EXPECT_NEAR(5.1, lengthOfFeature(*t, 3), 1e-12);
}

TEST(LongArcExtendTest, RoadSlightlyOffTheHeading)
{
    // A road across the heading whose nearest point (3, 0.6) lies 0.2 rad
    // off it; the road stops short of the heading.
    const Point a(3.06, 0.3), b(2.4, 3.6);
    TopologyPtr t = buildRoads({{{{-10, 0}, {0, 0}}, 1}, {{{a.getX(), a.getY()}, {b.getX(), b.getY()}}, 2}});
    TopoHelper::LongArcExtend(t.get(), 4, Layers());
    EXPECT_TRUE(linked(*t));
    // The road's point nearest to the spot half the distance ahead.
    const Point ahead(0.5 * std::hypot(3, 0.6), 0);
    const double dx = b.getX() - a.getX(), dy = b.getY() - a.getY();
    const double u = ((ahead.getX() - a.getX()) * dx + (ahead.getY() - a.getY()) * dy) / (dx * dx + dy * dy);
    const Point target(a.getX() + u * dx, a.getY() + u * dy);
    EXPECT_NEAR(10 + std::hypot(target.getX(), target.getY()), lengthOfFeature(*t, 1), 1e-9);
    TopoNode* joint = nodeAt(*t, target, 1e-9);
    ASSERT_NE(nullptr, joint);
    EXPECT_EQ(3u, joint->getArcSpokeSize());
}

TEST(LongArcExtendTest, ExtensionsNeverCrossEachOther)
{
    // Road 1 heads +x onto road 2 at (2,0); road 3 heads +y onto road 4 at
    // (1,2): the two extensions would cross at (1,0).
    TopologyPtr t = buildRoads({{{{-10, 0}, {0, 0}}, 1}, {{{2, -5}, {2, 5}}, 2}, {{{1, -10}, {1, -1}}, 3},
                                {{{0.5, 2}, {5, 2}}, 4}});
    TopoHelper::LongArcExtend(t.get(), 4, Layers());
    EXPECT_TRUE(linked(*t));
    const bool first = lengthOfFeature(*t, 1) > 10 + 1e-9;
    const bool third = lengthOfFeature(*t, 3) > 9 + 1e-9;
    EXPECT_TRUE(first != third) << first << third;
}

TEST(LongArcExtendTest, ExcludedLayersAreNeverExtendedButAreTargets)
{
    enum Mark { None, OwnLayer, Common, Linked, TargetLayer };
    for (Mark mark : {None, OwnLayer, Common, Linked, TargetLayer}) {
        TopologyPtr t = buildRoads({{{{-10, 0}, {0, 0}}, 1, mark == OwnLayer ? 5 : 0},
                                    {{{2, -5}, {2, 5}}, 2, mark == TargetLayer ? 5 : 0}});
        TopoArc* road = arcOf(*t, 1, mark == OwnLayer ? 5 : 0);
        ASSERT_NE(nullptr, road);
        if (mark == Common) {
            road->getCommonFIDs().push_back(5);
            road->getCommonFIDs().push_back(77);
        }
        if (mark == Linked) {
            road->getLinkFIDs().push_back(5);
            road->getLinkFIDs().push_back(78);
        }
        Layers excluded;
        excluded.push_back(5);
        TopoHelper::LongArcExtend(t.get(), 4, excluded);
        const bool extends = mark == None || mark == TargetLayer;
        EXPECT_NEAR(extends ? 12 : 10, lengthOfFeature(*t, 1), 1e-9) << mark;
    }
}

TEST(ArcEndsTest, NullAndEmptyTopologies)
{
    TopoHelper::TopoArcNodeFitting(nullptr, 1);
    TopoHelper::LongArcExtend(nullptr, 1, Layers());
    TopologyPtr empty(Topology::createTopology());
    TopoHelper::TopoArcNodeFitting(empty.get(), 1);
    TopoHelper::LongArcExtend(empty.get(), 1, Layers());
    EXPECT_EQ(0u, empty->getTopoArcsSize());
}

} // namespace
} // namespace ArcCalcTest
