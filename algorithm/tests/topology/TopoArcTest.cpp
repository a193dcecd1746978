/*
 * Checks how arcs merge the ID lists of other arcs, how arcs and nodes are cloned and destroyed,
 * how a node's spokes are removed, and how a serial batch collects arcs. The ID lists are flat
 * sequences of pairs, layer first and ID second, so {1, 7, 2, 8} holds two entries. The batch
 * tests depend on each arc getting a higher serial than the arcs made before it: they create their
 * arcs in a row and then expect index order. Arcs made with new are freed by the test itself,
 * since neither nodes nor batches free them here.
 */
#include <Algorithm/topology/SimpleTopoNode.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>

#include "topology/TopoSerialBatch.h"
#include "topology/TopologyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;
using Vel::Geometries::Point;

namespace {

std::vector<int> ints(const AlgorithmVectorT<int>& v)
{
    return std::vector<int>(v.begin(), v.end());
}

void setInts(AlgorithmVectorT<int>& v, std::initializer_list<int> values)
{
    v.clear();
    for (int x : values)
        v.push_back(x);
}

// Two arcs on layer 1 with IDs 5 and 7, whose name IDs (the last argument) are 7 and 9. The
// destructor frees both, also when a test returns early; a copy of the fixture would free them
// twice.
struct ArcFixture {
    TopoArc* arc;
    TopoArc* other;
    ArcFixture() : arc(new TopoArc(5, 1, 0, 7)), other(new TopoArc(7, 1, 0, 9)) {}
    ~ArcFixture()
    {
        TopoArc::destroyArc(arc);
        TopoArc::destroyArc(other);
    }
};

} // namespace

TEST(TopoArc, UnionCommonFIDsMovesTheArcToTheMajorityFeature)
{
    ArcFixture f;
    setInts(f.other->getCommonFIDs(), {1, 7, 1, 7});
    // With false the pairs are only gathered: the other arc's own pair (1,7) joins the two in its
    // list, repeats are kept, and this arc keeps its ID.
    f.arc->unionCommonFIDs(f.other, false);
    EXPECT_EQ(ints(f.arc->getCommonFIDs()), (std::vector<int>{1, 7, 1, 7, 1, 7}));
    // With true the gathered list is normalised, and a null arc adds nothing to it. (1,7) stands
    // there three times, so the arc takes ID 7; those entries vanish and its former pair (1,5) is
    // left as the common one.
    f.arc->unionCommonFIDs(nullptr, true);
    EXPECT_EQ(f.arc->getLayerID(), 1);
    EXPECT_EQ(f.arc->getID(), 7);
    EXPECT_EQ(ints(f.arc->getCommonFIDs()), (std::vector<int>{1, 5}));
}

TEST(TopoArc, UnionCommonFIDsNormalisingTable)
{
    struct Case {
        const char* name;
        int otherId;
        std::vector<int> otherCommon; // the other arc's list; otherId -1: no other arc
        std::vector<int> ownBefore;
        std::vector<int> expected;
        int expectedId;
    };
    // A pair met once does not displace the arc's own: with (2,3) and (4,6) listed once each, the
    // ID stays 5. In the last case the other arc's own pair and both listed ones are (1,5), so
    // nothing foreign is left to list.
    const std::vector<Case> cases = {
        {"same feature without list stays empty", 5, {}, {}, {}, 5},
        {"own pair alone is emptied", -1, {}, {1, 5}, {}, 5},
        {"distinct other pairs stay", -1, {}, {2, 3, 4, 6}, {2, 3, 4, 6}, 5},
        {"all pairs equal empties", 5, {1, 5, 1, 5}, {}, {}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopoArc arc(5, 1, 0, -1);
        setInts(arc.getCommonFIDs(), {});
        for (int x : c.ownBefore)
            arc.getCommonFIDs().push_back(x);
        TopoArc other(c.otherId, 1, 0, -1);
        for (int x : c.otherCommon)
            other.getCommonFIDs().push_back(x);
        arc.unionCommonFIDs(c.otherId == -1 ? nullptr : &other, true);
        EXPECT_EQ(ints(arc.getCommonFIDs()), c.expected);
        EXPECT_EQ(arc.getID(), c.expectedId);
    }
}

TEST(TopoArc, UnionLinkAndNameIDsAreSortedDistinctWithoutOwnPair)
{
    ArcFixture f;
    setInts(f.other->getCommonFIDs(), {1, 5, 3, 2});
    setInts(f.other->getLinkFIDs(), {2, 8, 1, 7});
    // The result draws on four sources: this arc's own data, and the other arc's own pair, common
    // list and link list. That is how (3,2), only a common pair of the other arc, ends up among
    // the links, while (1,7), met twice, appears once.
    f.arc->unionLinkFIDs(f.other, true);
    // (1,7) own pair of the other arc, (1,5) is this arc's own pair.
    EXPECT_EQ(ints(f.arc->getLinkFIDs()), (std::vector<int>{1, 7, 2, 8, 3, 2}));

    TopoArc named(4, 1, 0, 4);
    setInts(named.getSharedNameIDs(), {2, 9, 1, 4, 2, 9});
    // The own pair is built from the name ID here: (1,4) is dropped and the repeated (2,9)
    // collapses to one.
    named.unionNameIDs(nullptr, true);
    EXPECT_EQ(ints(named.getSharedNameIDs()), (std::vector<int>{2, 9}));

    // The other arc adds its layer with its name ID 9, not with its feature ID 7.
    f.arc->unionNameIDs(f.other, false);
    EXPECT_EQ(ints(f.arc->getSharedNameIDs()), (std::vector<int>{1, 9}));
}

TEST(TopoArc, CloneKeepsLinksAndMovesEndsOntoNodes)
{
    TopoNode a(Point(0, 0), -1);
    TopoNode b(Point(10, 0), -1);
    TopoArc* arc = new TopoArc(line({{0, 0}, {5, 5}, {10, 0}}), true);
    arc->setStartNode(&a);
    arc->setEndNode(&b);
    arc->setID(3);
    arc->setLayerID(2);
    setInts(arc->getCommonFIDs(), {2, 8});
    // The node moves while the arc's line still starts at (0,0). This tells apart an end taken
    // from the node, as the clone does, from one copied off the line.
    a.setPoint(Point(-1, -1));
    TopoArc* copy = arc->clone();
    EXPECT_EQ(copy->getStartNode(), &a);
    EXPECT_EQ(copy->getEndNode(), &b);
    EXPECT_TRUE(samePoint(copy->getStartPoint(), -1, -1));
    EXPECT_TRUE(samePoint(arc->getStartPoint(), 0, 0));
    // Each arc has a line of its own, so the two can be destroyed one after the other.
    EXPECT_NE(copy->getLineString(), arc->getLineString());
    EXPECT_EQ(ints(copy->getCommonFIDs()), (std::vector<int>{2, 8}));
    EXPECT_EQ(copy->getID(), 3);
    // The serial belongs to the object and is not copied along with the ID.
    EXPECT_NE(copy->getSerial(), arc->getSerial());
    TopoArc::destroyArc(copy);
    TopoArc::destroyArc(arc);
}

TEST(TopoArc, CreateArcRefusesShortLinesAndNullSourceClearsLinks)
{
    GeometryGuard single(line({{1, 1}}));
    // A line of one point makes no arc, so callers must be ready for a null result.
    EXPECT_EQ(TopoArc::createArc(static_cast<Vel::Geometries::LineString*>(single.geometry), false), nullptr);
    EXPECT_EQ(TopoArc::createArc(nullptr, true), nullptr);

    TopoNode n(Point(0, 0), -1);
    TopoArc* arc = TopoArc::createArc(line({{0, 0}, {1, 1}}), true);
    ASSERT_NE(arc, nullptr);
    arc->setStartNode(&n);
    arc->setSearchFlag(SearchFlag_BothDone);
    arc->setID(9);
    // A null source resets the node links and the search flag but leaves the ID alone.
    arc->setPropertity(nullptr, true, true);
    EXPECT_EQ(arc->getStartNode(), nullptr);
    EXPECT_EQ(arc->getSearchFlag(), SearchFlag_None);
    EXPECT_EQ(arc->getID(), 9);
    TopoArc::destroyArc(arc);
}

// The corners stand in for the envelope wherever envelopes are taken arc
// by arc: they must be its corners bit for bit, signed zeros and
// coordinates that do not compare (left out alike) included.
TEST(TopoArc, CornersAreTheEnvelopesCorners)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In the third line the extremes come from different points: the corners are (-5,-4) and
    // (3,9), although neither is a point of the line.
    const std::vector<std::vector<XY> > lines = {
        {},
        {{1, 2}, {3, 4}},
        {{3, -2}, {-5, 7}, {1, 9}, {2, -4}},
        {{2, 2}, {2, 2}, {2, 2}},
        {{-0.0, 0.0}, {0.0, -0.0}},
        {{0.0, -0.0}, {-0.0, 0.0}, {-1, 1}},
        {{nan, 1}, {2, nan}, {3, 5}},
        {{nan, 1}, {nan, 3}},
        {{nan, nan}, {nan, nan}},
    };
    for (const std::vector<XY>& points : lines) {
        TopoArc arc;
        for (const XY& p : points)
            arc.addPoint(Point(p.first, p.second));
        const Vel::Geometries::Envelope e = arc.getEnvelope();
        const double expected[4] = {e.getMinX(), e.getMinY(), e.getMaxX(), e.getMaxY()};
        const Vel::Geometries::EnvelopeCorners c = arc.getCorners();
        const double corners[4] = {c.minX, c.minY, c.maxX, c.maxY};
        // The bytes are compared because == would accept 0.0 for -0.0 and would reject a NaN even
        // against itself.
        EXPECT_EQ(std::memcmp(expected, corners, sizeof expected), 0) << points.size() << " points";
    }
}

TEST(TopoNode, RemoveArcSpokeTakesOutTheFirstOccurrenceAndKeepsTheRestInOrder)
{
    // Spokes by index into four arcs; removing one that is no spoke leaves
    // them as they are.
    struct Case {
        std::vector<int> spokes;
        int removed;
        std::vector<int> left;
    };
    const std::vector<Case> cases = {
        {{0}, 0, {}},
        {{0, 1}, 0, {1}},
        {{0, 1}, 1, {0}},
        {{0, 1, 2, 3}, 0, {1, 2, 3}},
        {{0, 1, 2, 3}, 2, {0, 1, 3}},
        {{0, 1, 2, 3}, 3, {0, 1, 2}},
        {{0, 1, 2}, 3, {0, 1, 2}},
        {{1, 0, 2, 0}, 0, {1, 2, 0}},
        {{}, 0, {}},
    };
    std::vector<TopoArc*> arcs;
    for (int i = 0; i < 4; ++i)
        arcs.push_back(new TopoArc(i, 1, 0, 7));
    for (const Case& c : cases) {
        TopoNode node(Point(0, 0), -1);
        // An arc may be added twice and then counts as two spokes: from {1, 0, 2, 0}, removing 0
        // leaves {1, 2, 0}.
        for (int i : c.spokes)
            node.addArcSpoke(arcs[i]);
        node.removeArcSpoke(arcs[c.removed]);
        std::vector<TopoArc*> expected;
        for (int i : c.left)
            expected.push_back(arcs[i]);
        // The order is compared too, so filling the gap with the last spoke would fail: {0, 1, 2,
        // 3} without 0 would become {3, 1, 2}.
        EXPECT_EQ(std::vector<TopoArc*>(node.getArcSpokes().begin(), node.getArcSpokes().end()), expected)
            << "case with " << c.spokes.size() << " spokes, removing arc " << c.removed;
    }
    for (TopoArc* arc : arcs)
        TopoArc::destroyArc(arc);
}

TEST(SimpleTopoNode, CloneLeavesCommonFIDsEmpty)
{
    // The attribute passed is 2^32 + 5; the upper bit is lost and 5 is read back.
    SimpleTopoNode node(Point(1, 2), 0x100000005ull, 3, 4);
    EXPECT_EQ(node.getAttribute(), 5);
    node.getCommonFIDs().push_back(4);
    node.getCommonFIDs().push_back(8);
    SimpleTopoNode* copy = node.clone();
    EXPECT_TRUE(copy->getCommonFIDs().empty());
    EXPECT_EQ(copy->getID(), 3);
    EXPECT_EQ(copy->getLayerID(), 4);
    EXPECT_TRUE(samePoint(copy->getPoint(), 1, 2));
    // destroy takes the pointer by reference and sets it to null, which the next check reads.
    SimpleTopoNode::destroy(copy);
    EXPECT_EQ(copy, nullptr);
}

// The batches a cleaning step gathers its deletions in: members by the
// batch's own number, handed on in creation order.
TEST(TopoSerialBatch, MembersAreThisBatchsAndComeInCreationOrder)
{
    std::vector<TopoArc*> arcs;
    for (int i = 0; i < 4; ++i)
        arcs.push_back(new TopoArc());
    {
        TopoSerialBatch<TopoArc> first;
        EXPECT_TRUE(first.insert(arcs[2]));
        EXPECT_TRUE(first.insert(arcs[0]));
        // A repeated or null member is refused with false and leaves the batch as it was.
        EXPECT_FALSE(first.insert(arcs[2]));
        EXPECT_FALSE(first.insert(nullptr));
        EXPECT_TRUE(first.contains(arcs[0]));
        EXPECT_FALSE(first.contains(arcs[1]));
        // items() gives the order of insertion, ordered() the order of creation.
        EXPECT_EQ(first.items(), (std::vector<TopoArc*>{arcs[2], arcs[0]}));
        EXPECT_EQ(first.ordered(), (std::vector<TopoArc*>{arcs[0], arcs[2]}));
        // Read again after more members came.
        EXPECT_TRUE(first.insert(arcs[1]));
        // The new arc must land between the two already read, so an order worked out for an
        // earlier reading may not be reused.
        EXPECT_EQ(first.ordered(), (std::vector<TopoArc*>{arcs[0], arcs[1], arcs[2]}));
    }
    // The marks the first batch left on its arcs are no membership here.
    TopoSerialBatch<TopoArc> second;
    EXPECT_FALSE(second.contains(arcs[0]));
    EXPECT_TRUE(second.insert(arcs[3]));
    EXPECT_TRUE(second.insert(arcs[0]));
    EXPECT_EQ(second.size(), 2u);
    EXPECT_EQ(second.ordered(), (std::vector<TopoArc*>{arcs[0], arcs[3]}));
    // The second batch is still in scope here, so its destructor must not touch its members.
    for (TopoArc* arc : arcs)
        delete arc;
}

// Batches in the orders the cleaning steps gather them: from the back of a
// list (falling serials, which are reversed instead of sorted), scattered,
// and falling but for one pair out of turn. Each is read in creation order,
// also after one more member came once it was read.
TEST(TopoSerialBatch, FallingAndScatteredBatchesComeInCreationOrder)
{
    const std::size_t count = 40;
    std::vector<TopoArc*> arcs;
    for (std::size_t i = 0; i < count; ++i)
        arcs.push_back(new TopoArc());
    std::vector<std::size_t> falling;
    // The test comes before the decrement, so the unsigned index runs from 39 down to 0 without
    // wrapping.
    for (std::size_t i = count; i-- > 0;)
        falling.push_back(i);
    std::vector<std::size_t> scattered;
    // 17 and 40 share no factor, so every index comes up exactly once: 0, 17, 34, 11 and so on.
    for (std::size_t i = 0; i < count; ++i)
        scattered.push_back((i * 17) % count);
    std::vector<std::size_t> fallingButOne(falling);
    // The positions hold 19 and 18, so the run becomes 20, 18, 19, 17: one rising step in the
    // middle, which a check of the ends alone would miss.
    std::swap(fallingButOne[20], fallingButOne[21]);
    for (const std::vector<std::size_t>* order : {&falling, &scattered, &fallingButOne}) {
        TopoSerialBatch<TopoArc> batch;
        std::vector<TopoArc*> members;
        // The last index is held back for the insertion after the first reading. In the falling
        // order it is arc 0, which must then come first; in the scattered one it is arc 23, which
        // belongs in the middle.
        for (std::size_t k = 0; k + 1 < order->size(); ++k) {
            // The same arcs went through the batch of the round before, so a true result also
            // shows that its marks do not count here.
            EXPECT_TRUE(batch.insert(arcs[(*order)[k]]));
            members.push_back(arcs[(*order)[k]]);
        }
        std::vector<TopoArc*> expected(members);
        // Sorting by serial gives a reference that does not depend on how the batch finds its
        // order.
        std::sort(expected.begin(), expected.end(),
                  [](const TopoArc* a, const TopoArc* b) { return a->getSerial() < b->getSerial(); });
        EXPECT_EQ(batch.ordered(), expected);
        // The last member after the first reading.
        TopoArc* last = arcs[order->back()];
        EXPECT_TRUE(batch.insert(last));
        expected.push_back(last);
        std::sort(expected.begin(), expected.end(),
                  [](const TopoArc* a, const TopoArc* b) { return a->getSerial() < b->getSerial(); });
        EXPECT_EQ(batch.ordered(), expected);
    }
    for (TopoArc* arc : arcs)
        delete arc;
}
