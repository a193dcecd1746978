#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/SimpleTopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyUtil.h>

#include "topology/TopologyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;
using Vel::Geometries::Point;

namespace {

const double kPi = std::acos(-1.0);

// A node at the origin with one arc leaving at each given angle (degrees).
class Star {
public:
    explicit Star(const std::vector<double>& degrees) : m_node(TopoNode::createTopoNode(Point(0, 0), -1))
    {
        for (double d : degrees) {
            const double r = d * kPi / 180.0;
            double x = 10.0 * std::cos(r);
            double y = 10.0 * std::sin(r);
            // Exact axis directions.
            if (std::fabs(x) < 1e-9)
                x = 0.0;
            if (std::fabs(y) < 1e-9)
                y = 0.0;
            TopoNode* far = TopoNode::createTopoNode(Point(x, y), -1);
            m_far.push_back(far);
            TopoArc* arc = TopoArc::createArc();
            arc->addPoint(Point(0, 0));
            arc->addPoint(Point(x, y));
            arc->setStartNode(m_node);
            arc->setEndNode(far);
            arc->setID(static_cast<int>(d));
            m_node->addArcSpoke(arc);
            far->addArcSpoke(arc);
            m_arcs.push_back(arc);
        }
    }
    ~Star()
    {
        for (TopoArc*& a : m_arcs)
            TopoArc::destroyArc(a);
        for (TopoNode*& n : m_far)
            TopoNode::destroyTopoNode(n);
        TopoNode::destroyTopoNode(m_node);
    }
    TopoNode* node() const { return m_node; }
    TopoArc* arc(std::size_t i) const { return m_arcs[i]; }
    std::vector<int> order() const
    {
        std::vector<int> ids;
        for (TopoArc* a : m_node->getArcSpokes())
            ids.push_back(a->getID());
        return ids;
    }

private:
    TopoNode* m_node;
    std::vector<TopoNode*> m_far;
    std::vector<TopoArc*> m_arcs;
};

} // namespace

TEST(TopologyUtil, SpokeOrderIsCounterClockwiseWithPlusXLast)
{
    struct Case {
        std::vector<double> input;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {{0, 90, 180, 270}, {90, 180, 270, 0}},
        {{270, 0, 180, 90}, {90, 180, 270, 0}},
        {{225, 45}, {45, 225}},
        {{45, 225}, {45, 225}},
        {{300, 200, 45}, {45, 200, 300}},
        {{190, 350, 270}, {190, 270, 350}},
        {{190, 350, 270, 180}, {180, 190, 270, 350}},
        {{190, 350, 0, 270}, {190, 270, 350, 0}},
        {{0, 90}, {90, 0}},
        {{0, 180}, {180, 0}},
        {{30, 150, 60, 120, 91}, {30, 60, 91, 120, 150}},
    };
    for (const Case& c : cases) {
        Star star(c.input);
        TopologyUtil::sortArcSpokesByAngle(star.node());
        EXPECT_EQ(star.order(), c.expected);
        TopologyUtil::sortArcSpokesByAngle(star.node());
        EXPECT_EQ(star.order(), c.expected) << "sorting twice must not change the order";
        Star second(c.input);
        TopologyUtil::sortArcSpokesByAngle2(second.node());
        EXPECT_EQ(second.order(), c.expected) << "angle-based sort agrees";
    }
}

TEST(TopologyUtil, SpokesAlongPlusXAllGoLastAndStayInOrder)
{
    // Spokes leaving along +x (lines of different lengths) with others: all
    // of them go last, in the order they came, and a second sort keeps the
    // order. Each case: the spokes' first segments as (dx, dy) in list
    // order, and the expected order by list position.
    struct Case {
        std::vector<std::pair<double, double> > directions;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {{{1, 0}, {2, 0}, {0, 1}}, {2, 0, 1}},
        {{{2, 0}, {1, 0}, {0, 1}}, {2, 0, 1}},
        {{{1, 0}, {0, -1}, {2, 0}, {0, 1}}, {3, 1, 0, 2}},
        {{{1, 0}, {-1, 0}, {2, 0}, {0, 1}}, {3, 1, 0, 2}},
        {{{1, 0}, {0, -1}, {2, 0}}, {1, 0, 2}},
        {{{1, 0}, {2, 0}}, {0, 1}},
    };
    for (const Case& c : cases) {
        TopoNode* node = TopoNode::createTopoNode(Point(0, 0), -1);
        std::vector<TopoArc*> arcs;
        for (const auto& d : c.directions) {
            TopoArc* arc = TopoArc::createArc(line({{0, 0}, {d.first, d.second}, {d.first, d.second + 3}}), true);
            arc->setStartNode(node);
            node->addArcSpoke(arc);
            arcs.push_back(arc);
        }
        auto order = [&] {
            std::vector<int> positions;
            for (TopoArc* spoke : node->getArcSpokes())
                positions.push_back(static_cast<int>(std::find(arcs.begin(), arcs.end(), spoke) - arcs.begin()));
            return positions;
        };
        TopologyUtil::sortArcSpokesByAngle(node);
        EXPECT_EQ(order(), c.expected);
        TopologyUtil::sortArcSpokesByAngle(node);
        EXPECT_EQ(order(), c.expected) << "sorting twice must not change the order";
        for (TopoArc*& arc : arcs)
            TopoArc::destroyArc(arc);
        TopoNode::destroyTopoNode(node);
    }
}

TEST(TopologyUtil, NodesOfTwoSpokesSortByAngleInEitherInputOrder)
{
    // Every ordered pair of directions, parallel ones of different lengths
    // and a spoke whose vertices all coincide among them: the pair comes
    // out counter-clockwise from +x, a spoke along +x last; of two spokes
    // of one direction the one reaching higher goes first, and along an
    // axis they keep the order they came in. A spoke without a direction
    // stands where -x does.
    const std::vector<std::pair<double, double> > directions = {
        {1, 0}, {2, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {2, 2}, {-1, 1},
        {-1, -1}, {-2, -2}, {1, -1}, {3, 1}, {1, 3}, {-3, -1}, {0, 0}};
    auto angleOf = [](const std::pair<double, double>& d) {
        if (d.first == 0.0 && d.second == 0.0)
            return kPi;
        const double a = std::atan2(d.second, d.first);
        return a <= 0.0 ? a + 2 * kPi : a;
    };
    for (std::size_t i = 0; i < directions.size(); ++i)
        for (std::size_t j = 0; j < directions.size(); ++j) {
            if (i == j)
                continue;
            TopoNode* node = TopoNode::createTopoNode(Point(0, 0), -1);
            std::vector<TopoArc*> arcs;
            for (std::size_t k : {i, j}) {
                const auto& d = directions[k];
                TopoArc* arc = TopoArc::createArc(line({{0, 0}, {d.first, d.second}}), true);
                arc->setStartNode(node);
                node->addArcSpoke(arc);
                arcs.push_back(arc);
            }
            const double first = angleOf(directions[i]);
            const double second = angleOf(directions[j]);
            const bool swapped =
                second < first || (second == first && directions[j].second > directions[i].second);
            TopologyUtil::sortArcSpokesByAngle(node);
            ASSERT_EQ(node->getArcSpokeSize(), 2u);
            EXPECT_EQ(node->getArcSpokes()[0], arcs[swapped ? 1 : 0]) << i << " " << j;
            EXPECT_EQ(node->getArcSpokes()[1], arcs[swapped ? 0 : 1]) << i << " " << j;
            for (TopoArc*& arc : arcs)
                TopoArc::destroyArc(arc);
            TopoNode::destroyTopoNode(node);
        }
}

TEST(TopologyUtil, JointSpokesSortAsAnyNodeOfTwoSpokes)
{
    // A joint at the origin: the arc that ends there (from far point a,
    // listed first) and the arc that starts there (to far point b), with
    // the vertices next to the joint repeated or not. Every pair of
    // directions, ties, level ones (of either zero), a spoke whose vertices
    // all lie at the joint and a coordinate that is not a number among
    // them: the joint's sort gives the order of the general sort of the
    // same list.
    const double nan = std::nan("");
    const std::vector<std::pair<double, double> > fars = {
        {1, 0}, {2, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {2, 2}, {-1, 1},
        {-1, -1}, {1, -1}, {3, 1}, {-3, -1}, {0, 0}, {nan, 1}, {1, nan}, {-2, -0.0}, {3, -0.0}};
    for (bool repeated : {false, true})
        for (const auto& a : fars)
            for (const auto& b : fars) {
                std::vector<TopoNode*> nodes;
                std::vector<TopoArc*> arcs;
                for (int copy = 0; copy < 2; ++copy) {
                    TopoNode* joint = TopoNode::createTopoNode(Point(0, 0), -1);
                    TopoArc* ending = TopoArc::createArc(
                        repeated ? line({{a.first, a.second}, {0, 0}, {0, 0}}) : line({{a.first, a.second}, {0, 0}}),
                        true);
                    TopoArc* starting = TopoArc::createArc(
                        repeated ? line({{0, 0}, {0, 0}, {b.first, b.second}}) : line({{0, 0}, {b.first, b.second}}),
                        true);
                    ending->setEndNode(joint);
                    starting->setStartNode(joint);
                    joint->addArcSpoke(ending);
                    joint->addArcSpoke(starting);
                    nodes.push_back(joint);
                    arcs.push_back(ending);
                    arcs.push_back(starting);
                }
                TopologyUtil::sortArcSpokesByAngle(nodes[0]);
                TopologyUtil::sortJointSpokes(nodes[1], arcs[2]->getLineString(), arcs[3]->getLineString());
                const bool swapped = nodes[0]->getSpoke(0) == arcs[1];
                EXPECT_EQ(nodes[1]->getSpoke(0), arcs[swapped ? 3 : 2])
                    << a.first << "," << a.second << " " << b.first << "," << b.second << " " << repeated;
                EXPECT_EQ(nodes[1]->getSpoke(1), arcs[swapped ? 2 : 3]);
                for (TopoArc*& arc : arcs)
                    TopoArc::destroyArc(arc);
                for (TopoNode*& node : nodes)
                    TopoNode::destroyTopoNode(node);
            }
}

TEST(TopologyUtil, SpokeSortTellsWhenTheListOrderDecides)
{
    // Each list entered in every order (one of them the order it sorts
    // to, which the sort leaves as it stands): distinct directions (axes,
    // whose spokes tie on y alone, and slopes both sides of the x axis)
    // sort to one order whatever order they came in, and the checked sort
    // gives it too; two spokes of one direction (different lengths), a
    // spoke without a direction beside one along -x (which sorts where it
    // does) and a direction that is not a number let the list's order
    // decide: the checked sort says so and leaves the list as it was.
    const double nan = std::nan("");
    struct Case {
        std::vector<std::pair<double, double> > directions;
        bool determined;
    };
    const std::vector<Case> cases = {
        {{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}, true},
        {{{3, 1}, {1, 3}, {-2, 5}, {-1, -1}, {4, -0.5}}, true},
        {{{2, 0}, {-3, 0}}, true},
        {{{1, 0}, {2, 0}, {0, 1}}, false},
        {{{1, 2}, {2, 4}, {0, -1}}, false},
        {{{-1, 0}, {0, 0}, {0, 1}}, false},
        {{{0, 1}, {nan, 1}, {1, -1}}, false},
        // The order's edges: +x last where no y is above 0 (no move) and
        // where one is (moved from the front); a single spoke on one side
        // of the x axis; keys a unit in the last place apart; an x of
        // minus zero; two spokes below the x axis whose keys would order
        // them the other way from another reference than the least y, and
        // two that tie there; a key that overflows, which sorts before +x
        // (and so +x stays where it is); y of either sign whose product
        // underflows, which sorts as one half (the order then differs from
        // the angles' and may tie); an x that is not a number along the x
        // axis.
        {{{-1, 0}, {0, -1}, {1, 0}}, true},
        {{{1, 0}, {0, 1}, {-1, 0}}, true},
        {{{0, 1}, {1, -1}, {-1, -1}}, true},
        {{{1, 1}, {-1, 1}, {0, -1}}, true},
        {{{1, 3}, {1 + DBL_EPSILON, 3}, {0, -1}}, true},
        {{{-0.0, 1}, {-1, 0}, {0, -1}, {1, 0}}, true},
        {{{7, -9}, {14.0 / 9.0, -2}, {0, -11}}, true},
        {{{0, 1}, {1, -2}, {2, -4}}, false},
        {{{1, 1e-300}, {1, 0}, {0, 1}}, true},
        {{{1, 1e-300}, {2, 1e-300}, {0, 1}}, false},
        {{{1, 1e-200}, {-2, 1e-200}, {1, -1e-200}}, true},
        {{{1, 1e-200}, {-1, 1e-200}, {1, -1e-200}}, false},
        {{{nan, 0}, {0, 1}, {0, -1}}, false},
        // Spokes along the axes only: three of the four (a grid's edge), all
        // four (its crossings) with an x of minus zero along y and a y of
        // minus zero along -x, and with y as far from 1 as the check of a
        // crossing in its order takes them; y whose product underflows (one
        // half, where +y and -y tie on their keys of zero) and a y whose
        // key is zero times infinity.
        {{{0, 1}, {-1, 0}, {0, -1}}, true},
        {{{0, 2}, {0, -1}, {3, 0}}, true},
        {{{-0.0, 1}, {-1, -0.0}, {0, -1}, {1, 0}}, true},
        {{{0, 1e100}, {-1, 0}, {0, -1e-100}, {1, 0}}, true},
        {{{0, 1e-200}, {-1, 0}, {0, -1e-200}, {1, 0}}, false},
        {{{0, 1e300}, {-1, 0}, {0, -1}, {1, 0}}, false},
        // Nodes of two spokes (every joint of a cut): either side of the x
        // axis, one along an axis, both along it; y of either sign whose
        // product underflows (one half, where the two opposite directions
        // tie); then ties and a coordinate that is not a number.
        {{{1, 1}, {-1, -1}}, true},
        {{{1, 1e-200}, {-1, -1e-200}}, false},
        {{{0, 1}, {0, -1}}, true},
        {{{3, -1}, {1, 0}}, true},
        {{{-2, 0}, {-1, -4}}, true},
        {{{1, 0}, {2, 0}}, false},
        {{{-1, -2}, {-2, -4}}, false},
        {{{0, 0}, {-1, 0}}, false},
        {{{nan, 1}, {1, -1}}, false},
        {{{1, 1}, {1, nan}}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::size_t> input(c.directions.size());
        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] = i;
        std::vector<std::size_t> firstSorted;
        do {
            TopoNode* node = TopoNode::createTopoNode(Point(0, 0), -1);
            TopoNode* copy = TopoNode::createTopoNode(Point(0, 0), -1);
            std::vector<TopoArc*> arcs(input.size());
            for (std::size_t k : input) {
                const auto& d = c.directions[k];
                // No direction: every vertex at the node.
                const bool none = d.first == 0.0 && d.second == 0.0;
                arcs[k] = TopoArc::createArc(
                    none ? line({{0, 0}, {0, 0}}) : line({{0, 0}, {d.first, d.second}, {d.first, d.second + 1}}), true);
                arcs[k]->setStartNode(node);
                node->addArcSpoke(arcs[k]);
                copy->addArcSpoke(arcs[k]);
            }
            auto order = [&arcs](const TopoNode* n) {
                std::vector<std::size_t> positions;
                for (TopoArc* spoke : n->getArcSpokes())
                    positions.push_back(static_cast<std::size_t>(std::find(arcs.begin(), arcs.end(), spoke) - arcs.begin()));
                return positions;
            };
            const bool determined = TopologyUtil::sortArcSpokesByAngleIfDetermined(node);
            EXPECT_EQ(c.determined, determined) << c.directions.size() << " spokes, from " << ::testing::PrintToString(input);
            // The copy's spokes start at another node: the sort reads their
            // directions from the node they leave, which is the same point.
            for (TopoArc* arc : arcs)
                arc->setStartNode(copy);
            TopologyUtil::sortArcSpokesByAngle(copy);
            if (determined) {
                EXPECT_EQ(order(copy), order(node)) << "the checked sort gives the sort's order";
                if (firstSorted.empty())
                    firstSorted = order(node);
                EXPECT_EQ(firstSorted, order(node)) << "an order of the list that changes the result";
            } else {
                EXPECT_EQ(input, order(node)) << "a list whose order decides is left as it was";
            }
            for (TopoArc*& arc : arcs)
                TopoArc::destroyArc(arc);
            TopoNode::destroyTopoNode(node);
            TopoNode::destroyTopoNode(copy);
        } while (std::next_permutation(input.begin(), input.end()));
    }
}

TEST(TopologyUtil, SpokesInOrderSortAgainWhereAChangedSpokeMovesThem)
{
    // A node's spokes in their order, then one of them replaced in its
    // place by a spoke of another direction, as a split puts an end piece
    // where the arc was: the sort leaves what still stands in order and
    // finds the new order where the change moved a spoke past another, or
    // changed the keys of others (the spoke farthest from the x axis gives
    // the reference of its half), or ties it with one (the checked sort
    // leaves the list; the sort orders the tie by y). Each case: the
    // directions in their order, the spoke replaced and its new direction,
    // the order after the checked sort by position, whether it was
    // determined, and the order the sort then gives.
    const double off = std::nextafter(0.5, 1.0);
    const std::vector<XY> axes = {{0, 10}, {-10, 0}, {0, -10}, {10, 0}};
    const std::vector<XY> close = {{10, 1}, {10, std::nextafter(1.0, 2.0)}, {-10, 0}, {0, -10}, {10, 0}};
    struct Case {
        const char* name;
        std::vector<XY> directions;
        std::size_t changed;
        XY to;
        std::vector<std::size_t> checked;
        bool determined;
        std::vector<std::size_t> sorted;
    };
    const std::vector<Case> cases = {
        {"shorter along +x", axes, 3, {4, 0}, {0, 1, 2, 3}, true, {0, 1, 2, 3}},
        {"shorter along +y", axes, 0, {0, 3}, {0, 1, 2, 3}, true, {0, 1, 2, 3}},
        {"shorter along the same line", close, 0, {5, 0.5}, {0, 1, 2, 3, 4}, true, {0, 1, 2, 3, 4}},
        {"a unit in the last place off the line: ties with the next", close, 0, {5, off}, {0, 1, 2, 3, 4}, false,
         {1, 0, 2, 3, 4}},
        {"two units off the line: past the next", close, 0, {5, std::nextafter(off, 1.0)}, {1, 0, 2, 3, 4}, true,
         {1, 0, 2, 3, 4}},
        {"the reference shorter: two others swap", {{9, 7}, {27.0 / 7.0, 3}, {0, 11}, {-10, 0}}, 2, {0, 10},
         {1, 0, 2, 3}, true, {1, 0, 2, 3}},
        {"across the x axis", {{10, 0.001}, {0, 10}, {-10, 0}, {0, -10}}, 0, {5, -0.001}, {1, 2, 3, 0}, true,
         {1, 2, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopoNode* node = TopoNode::createTopoNode(Point(0, 0), -1);
        std::vector<TopoArc*> arcs;
        auto addSpoke = [node, &arcs](const XY& d) {
            TopoArc* arc = TopoArc::createArc(line({{0, 0}, d}), true);
            arc->setStartNode(node);
            arcs.push_back(arc);
            return arc;
        };
        for (const XY& d : c.directions)
            node->addArcSpoke(addSpoke(d));
        auto order = [&] {
            std::vector<std::size_t> positions;
            for (TopoArc* spoke : node->getArcSpokes())
                positions.push_back(static_cast<std::size_t>(std::find(arcs.begin(), arcs.end(), spoke) - arcs.begin()));
            return positions;
        };
        std::vector<std::size_t> listed(c.directions.size());
        for (std::size_t i = 0; i < listed.size(); ++i)
            listed[i] = i;
        ASSERT_TRUE(TopologyUtil::sortArcSpokesByAngleIfDetermined(node));
        ASSERT_EQ(listed, order()) << "the case lists the directions in their order";
        // The new spoke takes the old one's place, and its position.
        TopoArc* old = arcs[c.changed];
        TopoArc* changed = addSpoke(c.to);
        std::replace(node->getArcSpokes().begin(), node->getArcSpokes().end(), old, changed);
        std::swap(arcs[c.changed], arcs.back());
        EXPECT_EQ(c.determined, TopologyUtil::sortArcSpokesByAngleIfDetermined(node));
        EXPECT_EQ(c.checked, order());
        TopologyUtil::sortArcSpokesByAngle(node);
        EXPECT_EQ(c.sorted, order());
        for (TopoArc*& arc : arcs)
            TopoArc::destroyArc(arc);
        TopoNode::destroyTopoNode(node);
    }
}

TEST(TopologyUtil, RunsOfNodesSortAsNodesOneByOne)
{
    // The checked sort of a list of nodes gives, node for node, the order
    // and the ties of the checked sort of each node by itself: over more
    // nodes than are read together, nodes of more spokes than are read
    // together (by themselves, and one that closes a run early), spokes
    // shared by two nodes of the list (leaving one at its start, the other
    // at its end), closed spokes, null spokes, nodes of fewer than two
    // spokes and null nodes. The directions of a node of a few spokes come
    // from a short list with repeats, so that some nodes tie; those of a
    // node of more spokes are all different.
    const std::vector<XY> directions = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {3, 1}, {-2, 5}, {1, 2},
                                        {2, 4}, {-1, -1}, {4, -1}, {0, 0}, {-3, 0}, {5, 5}};
    struct NodeSpec {
        std::size_t spokes; // directions in a seeded order
        bool toNext;        // one more spoke: an arc to the next node
        bool closed;        // one more spoke: an arc from the node back to it
        bool nullSpoke;     // one more spoke: null
    };
    struct Case {
        const char* name;
        std::vector<NodeSpec> nodes;
        bool nullNodes; // a null node between every two
    };
    auto many = [](std::size_t count, std::size_t spokes) {
        return std::vector<NodeSpec>(count, {spokes, false, false, false});
    };
    auto join = [](std::vector<NodeSpec> a, const std::vector<NodeSpec>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Case> cases = {
        {"more nodes than a run, of two to five spokes",
         join(join(many(9, 2), many(9, 3)), join(many(8, 4), many(7, 5))), false},
        {"a node of more spokes than a run holds between small ones",
         join(join(many(2, 3), many(1, 130)), many(3, 2)), false},
        {"nodes whose spokes fill a run before it has its nodes", join(many(5, 40), many(2, 4)), false},
        {"shared, closed and null spokes",
         {{2, true, false, false},
          {1, true, false, false},
          {2, false, true, false},
          {3, false, false, true},
          {1, false, true, true},
          {0, true, false, false},
          {3, false, false, false}},
         false},
        {"nodes of fewer than two spokes and null nodes", join(join(many(3, 0), many(3, 1)), many(4, 3)), true},
    };
    // The nodes of a case, made twice the same way: one list sorted as a
    // list, the other node by node.
    struct Made {
        std::vector<TopoNode*> nodes;
        std::vector<TopoArc*> arcs;
        std::vector<std::size_t> order(const TopoNode* node) const
        {
            std::vector<std::size_t> positions;
            for (TopoArc* spoke : node->getArcSpokes())
                positions.push_back(static_cast<std::size_t>(std::find(arcs.begin(), arcs.end(), spoke) - arcs.begin()));
            return positions;
        }
        ~Made()
        {
            for (TopoArc*& arc : arcs)
                TopoArc::destroyArc(arc);
            for (TopoNode*& node : nodes)
                if (node != nullptr)
                    TopoNode::destroyTopoNode(node);
        }
    };
    auto make = [&directions](const Case& c, Made& made) {
        std::vector<TopoNode*> real;
        for (std::size_t k = 0; k < c.nodes.size(); ++k) {
            real.push_back(TopoNode::createTopoNode(Point(100.0 * k, 0), -1));
            made.nodes.push_back(real.back());
            if (c.nullNodes)
                made.nodes.push_back(nullptr);
        }
        // An arc leaving the node in direction d, to the end node given
        // (null for none), whose point it then ends at.
        auto arcFrom = [&made](TopoNode* node, const XY& d, TopoNode* end) {
            const double x = node->getPoint().getX();
            made.arcs.push_back(
                TopoArc::createArc(line({{x, 0}, {x + d.first, d.second}, {x + 50, 1}}), true));
            made.arcs.back()->setStartNode(node);
            made.arcs.back()->setEndNode(end);
            return made.arcs.back();
        };
        std::uint64_t seed = 7;
        for (std::size_t k = 0; k < c.nodes.size(); ++k) {
            TopoNode* node = real[k];
            const NodeSpec& spec = c.nodes[k];
            for (std::size_t i = 0; i < spec.spokes; ++i) {
                seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
                const double y = static_cast<double>((i * 17) % spec.spokes) - 0.5 * spec.spokes;
                const XY d = spec.spokes <= directions.size() ? directions[(seed >> 33) % directions.size()]
                                                              : XY(i % 2 == 0 ? 1 : -1, y);
                node->addArcSpoke(arcFrom(node, d, nullptr));
            }
            if (spec.closed)
                node->addArcSpoke(arcFrom(node, {-1, 3}, node));
            if (spec.nullSpoke)
                node->addArcSpoke(nullptr);
            if (spec.toNext && k + 1 < real.size()) {
                TopoArc* link = arcFrom(node, {2, -1}, real[k + 1]);
                node->addArcSpoke(link);
                real[k + 1]->addArcSpoke(link);
            }
        }
    };
    std::size_t ties = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Made listed;
        Made single;
        make(c, listed);
        make(c, single);
        std::vector<TopoNode*> tied;
        TopologyUtil::sortArcSpokesByAngleIfDetermined(listed.nodes.data(), listed.nodes.size(), tied);
        std::vector<std::size_t> tiedListed;
        for (TopoNode* node : tied)
            tiedListed.push_back(static_cast<std::size_t>(
                std::find(listed.nodes.begin(), listed.nodes.end(), node) - listed.nodes.begin()));
        std::vector<std::size_t> tiedSingle;
        std::size_t moved = 0;
        for (std::size_t k = 0; k < single.nodes.size(); ++k) {
            TopoNode* node = single.nodes[k];
            if (node == nullptr) {
                EXPECT_TRUE(TopologyUtil::sortArcSpokesByAngleIfDetermined(node));
                continue;
            }
            const std::vector<std::size_t> before = single.order(node);
            if (!TopologyUtil::sortArcSpokesByAngleIfDetermined(node))
                tiedSingle.push_back(k);
            if (single.order(node) != before)
                ++moved;
            EXPECT_EQ(single.order(node), listed.order(listed.nodes[k])) << "node " << k;
        }
        EXPECT_EQ(tiedSingle, tiedListed);
        EXPECT_GT(moved, 0u) << "no node was sorted: the case shows little";
        ties += tiedSingle.size();
    }
    EXPECT_GT(ties, 0u) << "no node tied: the cases show little";
}

TEST(TopologyUtil, NodesWithManySpokesSortAsNodesWithFew)
{
    // Spokes evenly apart, entered in a scrambled order: 24 fill most of a
    // small node's room at hand (one entry per spoke), 36 and 40 more than
    // it holds, so the entries take the other room.
    for (const int count : {24, 36, 40}) {
        const int step = 360 / count;
        std::vector<double> input;
        std::vector<int> expected;
        for (int k = 1; k < count; ++k)
            expected.push_back(step * k);
        expected.push_back(0);
        for (int k = 0; k < count; ++k)
            input.push_back(static_cast<double>(step * ((k * 17) % count)));
        Star star(input);
        TopologyUtil::sortArcSpokesByAngle(star.node());
        EXPECT_EQ(star.order(), expected) << count << " spokes";
        Star second(input);
        TopologyUtil::sortArcSpokesByAngle2(second.node());
        EXPECT_EQ(second.order(), expected) << count << " spokes";
    }
}

TEST(TopologyUtil, ArcNodeAngleLiesInZeroToTwoPi)
{
    Star star({90, 270, 180, 0, 45});
    EXPECT_DOUBLE_EQ(TopologyUtil::getArcNodeAngle(star.arc(0), star.node()), kPi / 2);
    EXPECT_DOUBLE_EQ(TopologyUtil::getArcNodeAngle(star.arc(1), star.node()), 3 * kPi / 2);
    EXPECT_DOUBLE_EQ(TopologyUtil::getArcNodeAngle(star.arc(2), star.node()), kPi);
    EXPECT_DOUBLE_EQ(TopologyUtil::getArcNodeAngle(star.arc(3), star.node()), 2 * kPi);
    EXPECT_NEAR(TopologyUtil::getArcNodeAngle(star.arc(4), star.node()), kPi / 4, 1e-12);
    // Seen from the far node the 45 degree arc arrives from 225 degrees.
    EXPECT_NEAR(TopologyUtil::getArcNodeAngle(star.arc(4), star.arc(4)->getEndNode()), 5 * kPi / 4, 1e-12);
}

TEST(TopologyUtil, RepeatedLeadingVerticesAreSkippedForTheDirection)
{
    TopoNode* node = TopoNode::createTopoNode(Point(0, 0), -1);
    TopoArc* up = TopoArc::createArc(line({{0, 0}, {0, 0}, {0, 0}, {0, 5}}), true);
    TopoArc* left = TopoArc::createArc(line({{-5, 0}, {0, 0}, {0, 0}}), true);
    up->setStartNode(node);
    left->setEndNode(node);
    node->addArcSpoke(left);
    node->addArcSpoke(up);
    TopologyUtil::sortArcSpokesByAngle(node);
    EXPECT_EQ(node->getSpoke(0), up);
    EXPECT_EQ(node->getSpoke(1), left);
    Vel::Geometries::LineSegment segment;
    TopologyUtil::getNodeRelateArcShortLine(node, left, segment);
    EXPECT_TRUE(samePoint(segment.getEnd(), -5, 0));
    TopoArc::destroyArc(up);
    TopoArc::destroyArc(left);
    TopoNode::destroyTopoNode(node);
}

TEST(TopologyUtil, NextSpokeAndNextSearchArc)
{
    Star star({0, 90, 180});
    TopologyUtil::sortArcSpokesByAngle(star.node());
    TopoArc* a90 = star.node()->getSpoke(0);
    TopoArc* a180 = star.node()->getSpoke(1);
    TopoArc* a0 = star.node()->getSpoke(2);
    EXPECT_EQ(TopologyUtil::getNextSpoke(star.node(), a0), a90);
    EXPECT_EQ(TopologyUtil::getPreviousSpoke(star.node(), a90), a0);
    EXPECT_EQ(TopologyUtil::getNextSearchArc(star.node(), a90), a180);
    a180->setSearchFlag(SearchFlag_BothDone);
    EXPECT_EQ(TopologyUtil::getNextSearchArc(star.node(), a90), a0);
    a0->setSearchFlag(SearchFlag_Pending);
    EXPECT_EQ(TopologyUtil::getNextSearchArc(star.node(), a90), a90);
    a90->setSearchFlag(SearchFlag_BothDone);
    EXPECT_EQ(TopologyUtil::getNextSearchArc(star.node(), a90), nullptr);

    Star lone({45});
    EXPECT_EQ(TopologyUtil::getNextSpoke(lone.node(), lone.arc(0)), nullptr);
    EXPECT_EQ(TopologyUtil::getNextSpoke(lone.node(), nullptr), nullptr);
}

TEST(TopologyUtil, PairValueAndFlags)
{
    const long long v = TopologyUtil::getPairValue(-1, 5);
    EXPECT_EQ(TopologyUtil::getLong64High32(v), 4);
    EXPECT_EQ(TopologyUtil::getLong64Low32(v), -1);
    const long long w = TopologyUtil::getPairValue(7, -3);
    EXPECT_EQ(TopologyUtil::getLong64High32(w), -3);
    EXPECT_EQ(TopologyUtil::getLong64Low32(w), 7);

    TopoArc arc;
    TopologyUtil::setTopoArcFlag(&arc, 3);
    TopologyUtil::setTopoArcFlag(&arc, 32); // bit 0
    EXPECT_EQ(arc.getFlag(), 0x9);
    EXPECT_TRUE(TopologyUtil::isTopoArcFlag(&arc, 3));
    TopologyUtil::clearTopoArcFlag(&arc, 3);
    EXPECT_FALSE(TopologyUtil::isTopoArcFlag(&arc, 3));
    EXPECT_FALSE(TopologyUtil::isTopoArcFlag(nullptr, 0));
}

TEST(TopologyUtil, SmallAndThreePointInvalidArcs)
{
    TopoArc* two = TopoArc::createArc(line({{0, 0}, {3, 4}}), true);
    EXPECT_TRUE(TopologyUtil::isSmallInvalid(two, 25.0, 0.0));
    EXPECT_FALSE(TopologyUtil::isSmallInvalid(two, 24.999, 0.0));
    TopoArc* still = TopoArc::createArc(line({{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}), true);
    EXPECT_TRUE(TopologyUtil::isSmallInvalid(still, 0.0, 0.0));

    TopoNode n(Point(0, 0), -1);
    TopoArc* spike = TopoArc::createArc(line({{0, 0}, {0.1, 0}, {0, 0}}), true);
    spike->setStartNode(&n);
    spike->setEndNode(&n);
    EXPECT_TRUE(TopologyUtil::isThreePointInvalid(spike, 0.0101));
    EXPECT_FALSE(TopologyUtil::isThreePointInvalid(spike, 0.0099));
    EXPECT_FALSE(TopologyUtil::isSimpleInvalid(spike));
    for (TopoArc* a : {two, still, spike})
        TopoArc::destroyArc(a);
}

TEST(TopologyUtil, DuplicateArcWithinToleranceOrExactlyEqual)
{
    TopoNode a(Point(0, 0), -1);
    TopoNode b(Point(10, 0), -1);
    TopoArc* x = TopoArc::createArc(line({{0, 0}, {10, 0}}), true);
    TopoArc* y = TopoArc::createArc(line({{10, 0}, {0, 0}}), true);
    x->setStartNode(&a);
    x->setEndNode(&b);
    y->setStartNode(&b);
    y->setEndNode(&a);
    // Identical lines are duplicates even with a tolerance of 0.
    EXPECT_TRUE(TopologyUtil::isDuplicateArc(x, y, 0.0));
    EXPECT_TRUE(TopologyUtil::isDuplicateArc(x, y, 0.001));
    EXPECT_FALSE(TopologyUtil::isDuplicateArc(x, x, 0.001));
    TopoArc::destroyArc(x);
    TopoArc::destroyArc(y);
}

TEST(TopologyUtil, AggregateOperationsFollowCreationOrder)
{
    std::vector<TopoArc*> arcs;
    for (int i = 0; i < 5; ++i)
        arcs.push_back(TopoArc::createArc());
    auto list = [&arcs](std::initializer_list<int> idx) {
        AlgorithmVectorT<TopoArc*> v;
        for (int i : idx)
            v.push_back(arcs[i]);
        return v;
    };
    auto positions = [&arcs](const AlgorithmVectorT<TopoArc*>& v) {
        std::vector<int> out;
        for (TopoArc* a : v)
            out.push_back(static_cast<int>(std::find(arcs.begin(), arcs.end(), a) - arcs.begin()));
        return out;
    };
    struct Case {
        int operation;
        std::vector<int> expected;
        bool answer;
    };
    const std::vector<Case> cases = {
        {0, {0, 1, 2, 3, 4}, true}, {1, {2}, true}, {2, {0, 1}, true}, {3, {0, 1, 3, 4}, true}, {4, {}, false},
        {9, {}, true},
    };
    for (const Case& c : cases) {
        AlgorithmVectorT<TopoArc*> a = list({2, 0, 1});
        AlgorithmVectorT<TopoArc*> b = list({4, 3, 2});
        AlgorithmVectorT<TopoArc*> result = list({1});
        EXPECT_EQ(TopologyUtil::aggregateOperate(a, b, result, c.operation), c.answer) << c.operation;
        EXPECT_EQ(positions(result), c.expected) << c.operation;
        EXPECT_EQ(positions(a), (std::vector<int>{0, 1, 2}));
    }
    AlgorithmVectorT<TopoArc*> whole = list({3, 1, 2, 0});
    AlgorithmVectorT<TopoArc*> part = list({2, 1});
    EXPECT_TRUE(TopologyUtil::aggregateOperate(whole, part, part, 4));

    AlgorithmVectorT<TopoArc*> a = list({3, 1, 3, 0, 2});
    TopologyUtil::removeDuplicate(a, list({2}));
    EXPECT_EQ(positions(a), (std::vector<int>{0, 1, 3}));
    for (TopoArc*& arc : arcs)
        TopoArc::destroyArc(arc);
}

TEST(TopologyUtil, CommonFeatureIdComparisons)
{
    TopoArc a(5, 1, 0, -1);
    TopoArc b(6, 1, 0, -1);
    EXPECT_FALSE(TopologyUtil::isLyrIDEqualInCommon(&a, &b));
    EXPECT_FALSE(TopologyUtil::isLyrIDNoEqualInCommon(&a, &b));
    b.getCommonFIDs().push_back(1);
    b.getCommonFIDs().push_back(5);
    EXPECT_TRUE(TopologyUtil::isLyrIDEqualInCommon(&a, &b));
    EXPECT_TRUE(TopologyUtil::isFeaIDEqualInCommon(&a, &b));
    EXPECT_FALSE(TopologyUtil::isFeaIDNoEqualInCommon(&a, &b));
    b.getCommonFIDs().push_back(2);
    b.getCommonFIDs().push_back(8);
    EXPECT_TRUE(TopologyUtil::isLyrIDNoEqualInCommon(&a, &b));
    EXPECT_TRUE(TopologyUtil::isFeaIDNoEqualInCommon(&a, &b));
    // Both lists present: own pairs included in the sets.
    a.getCommonFIDs().push_back(1);
    a.getCommonFIDs().push_back(6);
    a.getCommonFIDs().push_back(2);
    a.getCommonFIDs().push_back(8);
    EXPECT_FALSE(TopologyUtil::isFeaIDNoEqualInCommon(&a, &b));
    EXPECT_FALSE(TopologyUtil::isLyrIDNoEqualInCommon(&a, &b));
}

TEST(TopologyUtil, LayerSetsOfTwoListsCompareAsSets)
{
    // Both arcs list common features; the layers of each (its own layer
    // with those of its list) differ or not whatever their order, repeats
    // and number (more than a few spill out of the small buffer).
    struct Case {
        int layerA;
        std::vector<int> listA;
        int layerB;
        std::vector<int> listB;
        bool differ;
    };
    std::vector<int> manyA;
    std::vector<int> manyB;
    for (int k = 0; k < 12; ++k) {
        manyA.insert(manyA.end(), {k % 5, 100 + k});
        manyB.insert(manyB.end(), {(11 - k) % 5, 200 + k});
    }
    std::vector<int> manyC = manyB;
    manyC.insert(manyC.end(), {7, 1});
    const std::vector<Case> cases = {
        {1, {2, 10, 3, 11}, 3, {1, 12, 2, 13, 2, 14}, false},
        {1, {2, 10, 2, 11}, 2, {1, 12, 1, 13}, false},
        {1, {2, 10}, 1, {3, 12}, true},
        {1, {1, 10}, 2, {2, 12}, true},
        {0, manyA, 4, manyB, false},
        {0, manyA, 4, manyC, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        TopoArc a(5, c.layerA, 0, -1);
        TopoArc b(6, c.layerB, 0, -1);
        for (int v : c.listA)
            a.getCommonFIDs().push_back(v);
        for (int v : c.listB)
            b.getCommonFIDs().push_back(v);
        EXPECT_EQ(TopologyUtil::isLyrIDNoEqualInCommon(&a, &b), c.differ) << "case " << i;
        EXPECT_EQ(TopologyUtil::isLyrIDNoEqualInCommon(&b, &a), c.differ) << "case " << i;
    }
}

TEST(TopologyUtil, CrossingNumberPointInRing)
{
    GeometryGuard square(ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    const auto* r = static_cast<const Vel::Geometries::LinearRing*>(square.geometry);
    EXPECT_TRUE(TopologyUtil::containPointBase(r, Point(5, 5)));
    EXPECT_FALSE(TopologyUtil::containPointBase(r, Point(15, 5)));
    EXPECT_FALSE(TopologyUtil::containPointNoCommon(r, Point(-1, 5)));
    GeometryGuard pair(ring({{0, 0}, {1, 1}}));
    EXPECT_FALSE(TopologyUtil::containPointBase(static_cast<const Vel::Geometries::LinearRing*>(pair.geometry),
                                                Point(0.5, 0.5)));
}

TEST(TopologyUtil, PrecisionCutOfArcsAndSimpleNodes)
{
    TopoArc* arc = TopoArc::createArc(line({{1.239, -1.239}, {0.29, 0.57}, {-0.29, 3}}), true);
    TopologyUtil::transformTopoArcPrecision(arc, 2);
    EXPECT_TRUE(samePoint(arc->getPoint(0), 1.23, -1.23));
    EXPECT_TRUE(samePoint(arc->getPoint(1), 0.29, 0.57));
    EXPECT_TRUE(samePoint(arc->getPoint(2), -0.29, 3));
    TopoArc::destroyArc(arc);
    SimpleTopoNode node(Point(2.567, -0.29), 0, 1, 1);
    TopologyUtil::transformSimpleTopoNodePrecision(&node, 1);
    EXPECT_TRUE(samePoint(node.getPoint(), 2.5, -0.2));
}

TEST(TopologyUtil, WalkDirectionAndArcSetsOfFaces)
{
    Topology topology;
    addSquare(topology, 0, 0, 10);
    std::vector<TopoArc*> ringArcs(topology.getTopoArcs().begin(), topology.getTopoArcs().end());
    TopoArc* bottom = ringArcs[0]; // (0,0) -> (10,0); the listed ring runs counter-clockwise
    EXPECT_TRUE(TopologyUtil::isClockwiseSearch(ringArcs, bottom, bottom->getStartNode()));
    EXPECT_FALSE(TopologyUtil::isClockwiseSearch(ringArcs, bottom, bottom->getEndNode()));

    NetPolygon face;
    for (TopoArc* a : ringArcs)
        face.addArc(a);
    std::vector<TopoArc*> shuffled = {ringArcs[2], ringArcs[0], ringArcs[3], ringArcs[1]};
    EXPECT_TRUE(TopologyUtil::arcsIdentity(&face, shuffled));
    shuffled.pop_back();
    EXPECT_FALSE(TopologyUtil::arcsIdentity(&face, shuffled));
    EXPECT_TRUE(TopologyUtil::hasCommonArc(&face, shuffled));

    NetPolygon inner;
    TopoArc* loop = TopoArc::createArc(line({{2, 2}, {3, 2}, {3, 3}, {2, 2}}), true);
    inner.addArc(loop);
    EXPECT_TRUE(TopologyUtil::searchedArcsContainPolygon(ringArcs, &inner));
    EXPECT_FALSE(TopologyUtil::hasCommonNode(&face, &inner));
    TopoArc::destroyArc(loop);
    EXPECT_EQ(TopologyUtil::getNodesFromArcs(ringArcs).size(), 4u);
}

TEST(TopologyUtil, DuplicateSpokesOfAnArc)
{
    Topology topology;
    TopoArc* a = addLine(topology, {{0, 0}, {5, 0.001}, {10, 0}});
    TopoArc* b = addLine(topology, {{10, 0}, {5, -0.001}, {0, 0}});
    addLine(topology, {{0, 0}, {0, 10}});
    const AlgorithmVectorT<TopoArc*> duplicates = TopologyUtil::getDuplicateArcs(a, 0.01);
    ASSERT_EQ(duplicates.size(), 1u);
    EXPECT_EQ(duplicates[0], b);
    EXPECT_TRUE(TopologyUtil::getDuplicateArcs(a, 0.0).empty());
}

namespace {

// A face of the topology whose ring runs round the four corners, each side
// cut into ten segments, the whole made of the given number of arcs (1 to
// 40, the first starting at the first corner).
void addRingFace(Topology& topology, const Point (&corners)[4], std::size_t arcs, NetPolygon& face)
{
    std::vector<Point> ring;
    for (std::size_t side = 0; side < 4; ++side) {
        const Point& from = corners[side];
        const Point& to = corners[(side + 1) % 4];
        for (std::size_t j = 0; j < 10; ++j) {
            const double t = static_cast<double>(j) / 10.0;
            ring.push_back(j == 0 ? from
                                  : Point(from.getX() + t * (to.getX() - from.getX()),
                                          from.getY() + t * (to.getY() - from.getY())));
        }
    }
    ring.push_back(corners[0]);
    const std::size_t segments = ring.size() - 1;
    for (std::size_t a = 0; a < arcs; ++a) {
        Vel::Geometries::GeoVectorT<Point> points;
        for (std::size_t k = a * segments / arcs; k <= (a + 1) * segments / arcs; ++k)
            points.push_back(ring[k]);
        TopoArc* arc = topology.addLineString(Vel::Geometries::GeometryFactory::createLineString(std::move(points)),
                                              true, -1, -1, 0, -1);
        ASSERT_NE(arc, nullptr);
        face.addArc(arc);
    }
}

} // namespace

// Whether two faces share a node, whichever of them has fewer arcs and
// however many each has: a ring round the square [0, 10]^2 and a diamond
// that either stands outside it on one of the ring's nodes or lies inside
// it touching nothing.
TEST(TopologyUtil, CommonNodeOfFacesOfAnySize)
{
    struct Case {
        std::size_t squareArcs;
        std::size_t diamondArcs;
        std::size_t node; // the square's node the diamond stands on, or squareArcs for none
    };
    const Case cases[] = {{1, 1, 0},  {1, 1, 1},   {3, 17, 2},  {16, 17, 15}, {16, 40, 16},
                          {17, 40, 16}, {17, 3, 0}, {40, 16, 39}, {40, 40, 40}, {40, 17, 20}};
    const Point square[4] = {Point(0, 0), Point(10, 0), Point(10, 10), Point(0, 10)};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.squareArcs << " and " << c.diamondArcs << " arcs, node " << c.node);
        Topology topology;
        NetPolygon ring;
        addRingFace(topology, square, c.squareArcs, ring);
        ASSERT_EQ(ring.getArcsSize(), c.squareArcs);
        const bool touching = c.node < c.squareArcs;
        Point p(5, 3);
        double dx = 0;
        double dy = 1;
        if (touching) {
            p = ring.getArc(c.node)->getStartPoint();
            // Outwards from the side the node lies on.
            dx = p.getY() == 0 ? 0 : p.getX() == 10 ? 1 : p.getY() == 10 ? 0 : -1;
            dy = p.getY() == 0 ? -1 : p.getX() == 10 ? 0 : p.getY() == 10 ? 1 : 0;
        }
        const Point diamond[4] = {p, Point(p.getX() + dx - dy, p.getY() + dy + dx),
                                  Point(p.getX() + 2 * dx, p.getY() + 2 * dy),
                                  Point(p.getX() + dx + dy, p.getY() + dy - dx)};
        NetPolygon other;
        addRingFace(topology, diamond, c.diamondArcs, other);
        ASSERT_EQ(other.getArcsSize(), c.diamondArcs);
        EXPECT_EQ(TopologyUtil::hasCommonNode(&ring, &other), touching);
        EXPECT_EQ(TopologyUtil::hasCommonNode(&other, &ring), touching);
    }
}
