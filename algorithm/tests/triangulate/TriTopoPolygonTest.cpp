/*
 * Checks nodes, arcs and triangles of the triangulation topology by building small meshes by hand
 * and comparing what they report with values worked out on paper. Nodes are made first, arcs join
 * pairs of nodes, and three arcs added to a triangle give it its corners and area. The objects
 * refer to each other by plain pointers, so the fixture owns what its helpers make, while clones
 * and stack objects belong to the single test. Two long tests run a node's spoke storage through
 * both of its states. The remaining ones cover defaults, lookups, measures, bit flags and what
 * cloning, assigning and resetting keep.
 */
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace {

using Geometries::Point;

// Nodes, arcs and triangles made by hand, released with the fixture.
class TriTopoPolygonTest : public ::testing::Test {
protected:
    // Runs after the test body, so clones and stack objects of the test are already gone. Nodes go
    // first, which leaves arcs and triangles with pointers to freed nodes while they are deleted:
    // their destructors must not follow those pointers.
    ~TriTopoPolygonTest() override
    {
        for (TriTopoNode* n : m_nodes)
            delete n;
        for (TriTopoArc* a : m_arcs)
            delete a;
        for (TriTopoPolygon* t : m_triangles)
            delete t;
    }

    // The default attribute equals that of a node made without arguments. The pointer returned
    // stays valid as more nodes are made, since growing the vector moves only pointers.
    TriTopoNode* node(double x, double y, double attribute = -1.0)
    {
        m_nodes.push_back(new TriTopoNode(Point(x, y)));
        m_nodes.back()->setAttribute(attribute);
        return m_nodes.back();
    }

    // Setting both ends is enough for the arc to have its length. It does not enter the arc among
    // the spokes of either node; a test that needs spokes adds them itself.
    TriTopoArc* arc(TriTopoNode* from, TriTopoNode* to)
    {
        m_arcs.push_back(new TriTopoArc());
        m_arcs.back()->setStartNode(from);
        m_arcs.back()->setEndNode(to);
        return m_arcs.back();
    }

    // The order of the arguments decides which arc getArc(0), getArc(1) and getArc(2) give. The
    // results of addArc are dropped here, so a test about refused arcs calls addArc directly.
    TriTopoPolygon* triangle(TriTopoArc* a, TriTopoArc* b, TriTopoArc* c)
    {
        m_triangles.push_back(new TriTopoPolygon());
        m_triangles.back()->addArc(a);
        m_triangles.back()->addArc(b);
        m_triangles.back()->addArc(c);
        return m_triangles.back();
    }

    // A triangle over three points, arcs A->B, B->C, C->A.
    TriTopoPolygon* triangle(const Point& a, const Point& b, const Point& c)
    {
        TriTopoNode* na = node(a.getX(), a.getY());
        TriTopoNode* nb = node(b.getX(), b.getY());
        TriTopoNode* nc = node(c.getX(), c.getY());
        // C++ leaves open which arc() call runs first, so the order within m_arcs may vary. The
        // triangle still receives AB, BC, CA, because each result goes to its own parameter.
        return triangle(arc(na, nb), arc(nb, nc), arc(nc, na));
    }

    std::vector<TriTopoNode*> m_nodes;
    std::vector<TriTopoArc*> m_arcs;
    std::vector<TriTopoPolygon*> m_triangles;
};

TEST(TriTopoEntityTest, Defaults)
{
    TriTopoNode node;
    EXPECT_EQ(node.getID(), -1);
    EXPECT_EQ(node.getAttribute(), -1.0);
    EXPECT_EQ(node.getArcSpokeSize(), 0u);
    TriTopoArc arc;
    EXPECT_EQ(arc.getID(), -1);
    EXPECT_EQ(arc.getType(), 0);
    EXPECT_EQ(arc.getArcLength(), 0.0);
    EXPECT_EQ(arc.getStartNode(), nullptr);
    EXPECT_FALSE(arc.getEnvelope().isValid());
    TriTopoPolygon triangle;
    EXPECT_TRUE(triangle.getFlag());
    EXPECT_EQ(triangle.getType(), 0);
    EXPECT_EQ(triangle.getArea(), 0.0);
    EXPECT_EQ(triangle.getCenter(), Point());
    EXPECT_EQ(triangle.getAverageLength(), 0.0);
    EXPECT_FALSE(triangle.getEnvelope().isValid());
    EXPECT_EQ(triangle.toPolygon(), nullptr);

    TriTopoNode* created = TriTopoNode::create();
    TriTopoNode::destroy(created);
    EXPECT_EQ(created, nullptr);
    // destroy takes the pointer by reference and sets it to null, so this second call receives
    // null and must do nothing.
    TriTopoNode::destroy(created);
    TriTopoPolygon* t = TriTopoPolygon::create();
    TriTopoPolygon::destroy(t);
    EXPECT_EQ(t, nullptr);
}

TEST_F(TriTopoPolygonTest, NodeCopiesShareSpokesAndResetKeepsThePoint)
{
    TriTopoNode* a = node(1, 2, 7.0);
    TriTopoNode* b = node(3, 4);
    a->setID(5);
    TriTopoArc* ab = arc(a, b);
    a->addArcSpoke(ab);
    // The clone gets its own list holding the same arc pointers; the arc itself is not copied.
    // Resetting the clone therefore has to leave the spoke of `a` in place.
    std::unique_ptr<TriTopoNode> copy(a->clone());
    EXPECT_EQ(copy->getPoint(), Point(1, 2));
    EXPECT_EQ(copy->getID(), 5);
    EXPECT_EQ(copy->getAttribute(), 7.0);
    ASSERT_EQ(copy->getArcSpokeSize(), 1u);
    EXPECT_EQ(copy->getSpoke(0), ab);
    copy->reset();
    EXPECT_EQ(copy->getPoint(), Point(1, 2));
    EXPECT_EQ(copy->getID(), -1);
    EXPECT_EQ(copy->getAttribute(), -1.0);
    EXPECT_EQ(copy->getArcSpokeSize(), 0u);
    EXPECT_EQ(a->getArcSpokeSize(), 1u);
}

// A node keeps its first spokes in itself and moves them into its container
// when that is asked for or when it has more: every count on either side of
// that limit reads the same through getSpoke and the container, in the
// order added, before and after the move, in copies, after changes made
// through the container, and after clearing.
TEST_F(TriTopoPolygonTest, SpokesReadAlikeBeforeAndAfterTheListIsTaken)
{
    TriTopoNode* hub = node(0, 0);
    std::vector<TriTopoArc*> arcs;
    // The largest count below is 17 and one more arc is added after it, arcs[17], so at least 18
    // are needed.
    for (int i = 0; i < 20; ++i)
        arcs.push_back(arc(hub, node(std::cos(i), std::sin(i))));
    const auto expectSpokes = [](const TriTopoNode& n, const std::vector<TriTopoArc*>& expected) {
        // A failed ASSERT leaves only this lambda, not the test. It keeps the loop from reading
        // spokes past the node's count.
        ASSERT_EQ(n.getArcSpokeSize(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(n.getSpoke(i), expected[i]);
    };
    constexpr std::size_t kLocal = TriTopoNode::kLocalSpokes;
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, kLocal - 1, kLocal, kLocal + 1, std::size_t{7},
                                    std::size_t{8}, std::size_t{9}, std::size_t{16}, std::size_t{17}}) {
        SCOPED_TRACE(count);
        TriTopoNode n(Point(0, 0));
        std::vector<TriTopoArc*> expected(arcs.begin(), arcs.begin() + count);
        for (TriTopoArc* a : expected)
            n.addArcSpoke(a);
        expectSpokes(n, expected);
        // Cloned before anything asks `n` for its container, so up to kLocal spokes the clone is
        // taken from a node that still keeps them in itself.
        std::unique_ptr<TriTopoNode> before(n.clone());

        const TriTopoNode& constView = n;
        // The first request for the container goes through a const reference: reading alone must
        // bring the spokes into it, in order.
        const AlgorithmVectorT<TriTopoArc*>& list = constView.getArcSpokes();
        ASSERT_EQ(list.size(), count);
        EXPECT_TRUE(std::equal(list.begin(), list.end(), expected.begin()));
        n.addArcSpoke(arcs[count]);
        expected.push_back(arcs[count]);
        expectSpokes(n, expected);
        EXPECT_EQ(n.getArcSpokes().size(), count + 1);
        // `expected` has grown by one since the clone was made, so the clone is compared with all
        // but the last entry.
        expectSpokes(*before, std::vector<TriTopoArc*>(expected.begin(), expected.end() - 1));
        before->addArcSpoke(arcs[count]);
        expectSpokes(*before, expected);

        // With count 2 the spokes 0, 1, 2 become 2, 1, 0. getSpoke must follow the container here;
        // a leftover copy in the node would still give the old order.
        std::reverse(n.getArcSpokes().begin(), n.getArcSpokes().end());
        std::reverse(expected.begin(), expected.end());
        expectSpokes(n, expected);
        TriTopoNode assigned;
        assigned = n;
        expectSpokes(assigned, expected);

        n.clearArcSpokes();
        before->reset();
        expectSpokes(n, {});
        expectSpokes(*before, {});
        EXPECT_TRUE(n.getArcSpokes().empty());
        n.addArcSpoke(arcs[0]);
        expectSpokes(n, {arcs[0]});
    }
}

// The list a node's spokes move into takes the room its own spokes took:
// a copy or an assignment between nodes in either state (spokes in the
// node, or moved into the list) gives the source's spokes, leaves the
// source as it was, and the target takes more spokes afterwards.
TEST_F(TriTopoPolygonTest, SpokesCopyAndAssignBetweenEitherState)
{
    TriTopoNode* hub = node(0, 0);
    std::vector<TriTopoArc*> arcs;
    for (int i = 0; i < 20; ++i)
        arcs.push_back(arc(hub, node(std::cos(i), std::sin(i))));
    const auto spokesOf = [](const TriTopoNode& n) {
        std::vector<TriTopoArc*> spokes;
        for (std::size_t i = 0; i < n.getArcSpokeSize(); ++i)
            spokes.push_back(n.getSpoke(i));
        return spokes;
    };
    constexpr std::size_t kLocal = TriTopoNode::kLocalSpokes;
    // Spoke count and whether the container was asked for (which moves the
    // spokes into it whatever their count).
    struct State {
        std::size_t count;
        bool listed;
    };
    // Each state is tried as source and as target, 36 pairs in all. Two spokes occur both unlisted
    // and listed, so the same count is met in either storage.
    const State states[] = {{0, false}, {2, false}, {kLocal, false}, {2, true}, {kLocal + 1, false}, {17, false}};
    // `first` shifts the range of arcs, so that source and target hold different ones and a spoke
    // left over in the target shows up. The highest index used is 2 + 17 - 1 = 18, within the 20
    // arcs.
    const auto make = [&](const State& state, std::size_t first, TriTopoNode& n) {
        for (std::size_t i = 0; i < state.count; ++i)
            n.addArcSpoke(arcs[first + i]);
        if (state.listed)
            n.getArcSpokes();
    };
    for (const State& from : states) {
        for (const State& to : states) {
            SCOPED_TRACE(testing::Message() << from.count << (from.listed ? " listed" : "") << " onto " << to.count
                                            << (to.listed ? " listed" : ""));
            TriTopoNode source(Point(1, 2));
            source.setID(4);
            source.setAttribute(0.5);
            make(from, 0, source);
            const std::vector<TriTopoArc*> expected = spokesOf(source);
            ASSERT_EQ(expected.size(), from.count);

            TriTopoNode target(Point(3, 4));
            make(to, 2, target);
            target = source;
            EXPECT_EQ(spokesOf(target), expected);
            EXPECT_EQ(target.getID(), 4);
            EXPECT_EQ(target.getAttribute(), 0.5);
            EXPECT_EQ(target.getPoint(), Point(1, 2));
            // Assigning a node to itself must keep its spokes; an assignment that cleared the
            // target before reading the source would lose them here.
            const TriTopoNode& self = target;
            target = self;
            EXPECT_EQ(spokesOf(target), expected);

            // arcs[19] lies outside the ranges given to source and target, so it cannot be
            // mistaken for a spoke already there. If the two nodes shared one list, the source
            // would grow as well.
            target.addArcSpoke(arcs[19]);
            std::vector<TriTopoArc*> grown = expected;
            grown.push_back(arcs[19]);
            EXPECT_EQ(spokesOf(target), grown);
            EXPECT_EQ(spokesOf(source), expected);

            TriTopoNode copy(target);
            EXPECT_EQ(spokesOf(copy), grown);
            copy.addArcSpoke(arcs[18]);
            EXPECT_EQ(spokesOf(target), grown);
            EXPECT_EQ(copy.getArcSpokes().size(), grown.size() + 1);
        }
    }
}

TEST_F(TriTopoPolygonTest, ArcLengthFollowsItsNodes)
{
    TriTopoNode* a = node(0, 0);
    TriTopoNode* b = node(3, 4);
    TriTopoArc* ab = arc(a, b);
    EXPECT_DOUBLE_EQ(ab->getArcLength(), 5.0);
    ab->setType(1);
    ab->setID(9);
    // Moving a node leaves the stored length stale; a clone measures again.
    b->getPoint().setX(0);
    EXPECT_DOUBLE_EQ(ab->getArcLength(), 5.0);
    std::unique_ptr<TriTopoArc> copy(ab->clone());
    // The end node now stands at (0, 4), so measuring again gives 4, where the 3-4-5 distance had
    // given 5.
    EXPECT_DOUBLE_EQ(copy->getArcLength(), 4.0);
    EXPECT_EQ(copy->getType(), 1);
    EXPECT_EQ(copy->getID(), 9);
    EXPECT_EQ(copy->getStartNode(), a);
    const Geometries::Envelope e = ab->getEnvelope();
    EXPECT_EQ(e.getMinX(), 0.0);
    EXPECT_EQ(e.getMaxY(), 4.0);
    copy->reset();
    EXPECT_EQ(copy->getStartNode(), nullptr);
    EXPECT_EQ(copy->getArcLength(), 0.0);
    EXPECT_EQ(copy->getType(), 0);
}

TEST_F(TriTopoPolygonTest, AddArcOrdersNodesAndRefusesAFourth)
{
    TriTopoNode* a = node(0, 0);
    TriTopoNode* b = node(4, 0);
    TriTopoNode* c = node(0, 3);
    TriTopoPolygon* t = new TriTopoPolygon();
    // Handed to the fixture at once, so a failing ASSERT further down does not leak it.
    m_triangles.push_back(t);
    EXPECT_TRUE(t->addArc(arc(a, b)));
    // Given as C to B, against the direction round the triangle. The corners must still come out
    // as A, B, C, and the area stays 0 until the third arc closes the triangle: 4 * 3 / 2 = 6.
    EXPECT_TRUE(t->addArc(arc(c, b)));
    EXPECT_EQ(t->getArea(), 0.0);
    EXPECT_TRUE(t->addArc(arc(c, a)));
    ASSERT_EQ(t->getNodesSize(), 3u);
    EXPECT_EQ(t->getNode(0), a);
    EXPECT_EQ(t->getNode(1), b);
    EXPECT_EQ(t->getNode(2), c);
    EXPECT_DOUBLE_EQ(t->getArea(), 6.0);

    // The refused arc still belongs to the fixture, and the refusal must leave arcs, nodes and
    // area unchanged.
    EXPECT_FALSE(t->addArc(arc(a, c)));
    EXPECT_FALSE(t->addArc(nullptr));
    EXPECT_EQ(t->getArcsSize(), 3u);
    EXPECT_EQ(t->getNodesSize(), 3u);
    EXPECT_DOUBLE_EQ(t->getArea(), 6.0);
    EXPECT_EQ(t->getArc(3), nullptr);
    EXPECT_EQ(t->getNode(3), nullptr);
    EXPECT_EQ(t->getNeighborPolygon(5), nullptr);

    // The same neighbour is accepted three times: only the number of places is limited, duplicates
    // are not checked.
    TriTopoPolygon other;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(t->addNeighborPolygon(&other));
    EXPECT_FALSE(t->addNeighborPolygon(&other));
    EXPECT_EQ(t->getNeighborPolygonSize(), 3u);
    // `other` is destroyed at the end of this body, before the fixture deletes `t`, so the
    // pointers to it are dropped first.
    t->clearNeighborPolygons();
}

TEST_F(TriTopoPolygonTest, NodeAndArcLookups)
{
    TriTopoPolygon* t = triangle(Point(0, 0), Point(4, 0), Point(0, 3));
    TriTopoArc* ab = t->getArc(0);
    TriTopoArc* bc = t->getArc(1);
    TriTopoNode* a = t->getNode(0);
    TriTopoNode* c = t->getNode(2);
    EXPECT_EQ(t->getNodeNotOnArc(ab), c);
    EXPECT_EQ(t->getArcNotOnNode(a), bc);
    EXPECT_EQ(t->getArcNotOnNode(nullptr), nullptr);
    EXPECT_EQ(t->searchOtherArc(a, ab), t->getArc(2));
    EXPECT_TRUE(t->containNode(c));
    EXPECT_TRUE(t->containArc(bc));
    EXPECT_TRUE(t->containPoint(Point(4, 0)));
    // Corners are matched tightly: a point 1e-12 away from B is already a different one.
    EXPECT_FALSE(t->containPoint(Point(4, 1e-12)));
    EXPECT_EQ(t->searchTopoNode(Point(0, 3)), c);
    EXPECT_TRUE(t->isInteriorPoint(Point(1, 1)));
    // A point on a side counts as interior. (3, 3) is beyond side BC, as 3/4 + 3/3 = 1.75 exceeds
    // 1.
    EXPECT_TRUE(t->isInteriorPoint(Point(2, 0)));
    EXPECT_FALSE(t->isInteriorPoint(Point(3, 3)));
}

TEST_F(TriTopoPolygonTest, Measures)
{
    TriTopoPolygon* right = triangle(Point(0, 0), Point(4, 0), Point(0, 3));
    EXPECT_NEAR(right->getMaxAngle(), M_PI / 2, 1e-12);
    // The sides are 4, 5 and 3, so the mean is 12 / 3 = 4. The centre is the mean of the corners:
    // (4/3, 3/3).
    EXPECT_DOUBLE_EQ(right->getAverageLength(), 4.0);
    const Point center = right->getCenter();
    EXPECT_DOUBLE_EQ(center.getX(), 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(center.getY(), 1.0);
    const Geometries::Envelope e = right->getEnvelope();
    EXPECT_EQ(e.getMaxX(), 4.0);
    EXPECT_EQ(e.getMaxY(), 3.0);

    Geometries::Polygon* p = right->toPolygon();
    ASSERT_NE(p, nullptr);
    // Three corners and the first one repeated to close the ring. The caller owns the polygon and
    // gives it back through the factory.
    EXPECT_EQ(p->getExteriorRing()->getPointsCount(), 4u);
    EXPECT_DOUBLE_EQ(p->getAera(), 6.0);
    Geometries::GeometryFactory::destoryGeometry(p);
}

TEST_F(TriTopoPolygonTest, Center2TakesTheShortSideUnlessItIsNearTheMiddleOne)
{
    struct Case {
        double shortSide;
        double middleSide;
        double longSide;
        // Whether the expected centre starts from the longest side instead of the shortest.
        bool longest;
    };
    // Middle to short side is 1.1 in the first case and 1.5 in the second; the change between the
    // two rules lies somewhere between. The sides must satisfy the triangle inequality, or the
    // square root for the apex gets a negative argument.
    for (const Case& c : {Case{1.0, 1.1, 1.9, true}, Case{1.0, 1.5, 2.0, false}}) {
        // A = (0, 0), B = (long, 0), C at short from A and middle from B.
        const double x = (c.shortSide * c.shortSide - c.middleSide * c.middleSide + c.longSide * c.longSide) /
                         (2 * c.longSide);
        const Point a(0, 0), b(c.longSide, 0), apex(x, std::sqrt(c.shortSide * c.shortSide - x * x));
        TriTopoPolygon* t = triangle(a, b, apex);
        const Point got = t->getCenter2();
        // Longest side AB: its middle and C. Shortest side CA: its middle and B.
        const Point expected = c.longest ? Point((c.longSide / 2 + apex.getX()) / 2, apex.getY() / 2)
                                         : Point((apex.getX() / 2 + b.getX()) / 2, apex.getY() / 4);
        // For sides 1, 1.5, 2 the apex has x = (1 - 2.25 + 4) / 4 = 0.6875, so the expected x is
        // (0.34375 + 2) / 2 = 1.171875.
        EXPECT_NEAR(got.getX(), expected.getX(), 1e-12);
        EXPECT_NEAR(got.getY(), expected.getY(), 1e-12);
    }
}

TEST(TriTopoStaticTest, AreaAndPointInTriangle)
{
    const Point a(0, 0), b(4, 0), c(0, 3);
    EXPECT_DOUBLE_EQ(TriTopoPolygon::getTriArea(a, b, c), 6.0);
    // The opposite winding gives the same positive area.
    EXPECT_DOUBLE_EQ(TriTopoPolygon::getTriArea(a, c, b), 6.0);
    // Far from the origin, as projected map coordinates are, a small
    // triangle keeps its area.
    const Point far(539737.3, 5220830.7);
    // Both legs are 0.3, so the area is 0.045. Products of whole coordinates here are near 2.8e12,
    // where doubles lie about 5e-4 apart, so the area has to be formed from coordinate differences
    // to meet this tolerance.
    EXPECT_NEAR(TriTopoPolygon::getTriArea(far, Point(539737.6, 5220830.7), Point(539737.3, 5220831.0)), 0.045, 1e-9);
    EXPECT_TRUE(TriTopoPolygon::pointInTriangle(a, b, c, a));
    EXPECT_TRUE(TriTopoPolygon::pointInTriangle(a, b, c, Point(2, 0)));
    EXPECT_TRUE(TriTopoPolygon::pointInTriangle(a, b, c, Point(0, 1.5)));
    // Just past the slanted side: 2.1/4 + 1.6/3 is about 1.06, more than 1.
    EXPECT_FALSE(TriTopoPolygon::pointInTriangle(a, b, c, Point(2.1, 1.6)));
    // Corners on one line enclose nothing, so even a corner of such a triangle is reported
    // outside.
    EXPECT_FALSE(TriTopoPolygon::pointInTriangle(a, Point(1, 1), Point(2, 2), Point(1, 1)));
}

TEST(TriTopoStaticTest, BitFlags)
{
    TriTopoPolygon t;
    TriTopoPolygon::setBitFlag(&t, 4);
    EXPECT_TRUE(TriTopoPolygon::isBitFlag(&t, 4));
    EXPECT_EQ(t.getType(), 16);
    // Bit 9 is out of range: setting it changes nothing and asking for it gives false.
    TriTopoPolygon::setBitFlag(&t, 9);
    EXPECT_EQ(t.getType(), 16);
    EXPECT_FALSE(TriTopoPolygon::isBitFlag(&t, 9));
    // The bit number is taken modulo 32 before its range is checked: 32 becomes 0 and -31 becomes
    // 1, so the type grows from 16 to 16 + 1 + 2 = 19.
    TriTopoPolygon::setBitFlag(&t, 32);  // bit 0
    TriTopoPolygon::setBitFlag(&t, -31); // bit 1
    EXPECT_EQ(t.getType(), 19);
    TriTopoPolygon::clearBitFlag(&t, 4);
    EXPECT_EQ(t.getType(), 3);
    // Null is accepted by all three functions: asking gives false, setting and clearing do
    // nothing.
    EXPECT_FALSE(TriTopoPolygon::isBitFlag(nullptr, 0));
    TriTopoPolygon::setBitFlag(nullptr, 0);
    TriTopoPolygon::clearBitFlag(nullptr, 0);
}

TEST_F(TriTopoPolygonTest, CloneRebuildsNodesAndKeepsNeighboursFlagAndType)
{
    TriTopoNode* a = node(0, 0, 1.0);
    TriTopoNode* b = node(4, 0, 1.0);
    TriTopoNode* c = node(0, 3, 2.0);
    TriTopoPolygon* t = triangle(arc(a, b), arc(b, c), arc(c, a));
    TriTopoPolygon neighbour;
    t->addNeighborPolygon(&neighbour);
    t->setFlag(false);
    t->setType(5);
    // Stores the number of different attributes among the corners: 1, 1 and 2 give 2.
    t->cacNodeAttributeSize();
    EXPECT_EQ(t->getNodeAttributeSize(), 2);
    neighbour.setFlag(false);
    // The index counts only neighbours whose flag matches, so with true there is no entry 0 and
    // the result is null.
    EXPECT_EQ(t->getFlagedNeighborPolygon(0, false), &neighbour);
    EXPECT_EQ(t->getFlagedNeighborPolygon(0, true), nullptr);
    EXPECT_EQ(t->getFlagedNeighborPolygonSize(false), 1u);

    std::unique_ptr<TriTopoPolygon> copy(t->clone());
    EXPECT_EQ(copy->getNode(2), c);
    EXPECT_DOUBLE_EQ(copy->getArea(), 6.0);
    EXPECT_EQ(copy->getNeighborPolygon(0), &neighbour);
    EXPECT_FALSE(copy->getFlag());
    EXPECT_EQ(copy->getType(), 5);
    // A clone does not take over the stored attribute count, which has to be computed again; the
    // assignment below does copy it.
    EXPECT_EQ(copy->getNodeAttributeSize(), 0);

    TriTopoPolygon assigned;
    assigned = *t;
    EXPECT_EQ(assigned.getNodeAttributeSize(), 2);
    EXPECT_EQ(assigned.getArc(1), t->getArc(1));

    // Arcs and nodes go, and flag and type return to their defaults, but the neighbours stay. Only
    // reset drops those too.
    copy->clearArcAndNodes();
    EXPECT_EQ(copy->getArcsSize(), 0u);
    EXPECT_TRUE(copy->getFlag());
    EXPECT_EQ(copy->getType(), 0);
    EXPECT_EQ(copy->getNeighborPolygonSize(), 1u);
    copy->reset();
    EXPECT_EQ(copy->getNeighborPolygonSize(), 0u);
}

} // namespace
} // namespace Algorithm
} // namespace Vel
