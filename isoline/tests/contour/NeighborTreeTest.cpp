// The neighbour tree of a contour group and the neighbour queries.

#include "support/ContourLayerBuilder.h"

namespace VelIsolineTests {
namespace {

const Geometries::Envelope kFrame(0, 0, 10, 5);

class NeighborTreeBuildTest : public ContourLayerTest {
protected:
    // The line IDs of a node's children, as input positions.
    std::vector<int> children(ContourGroup& g, const NeighborNode* node)
    {
        std::vector<int> result;
        for (std::size_t k = 0; k < node->getChildrenSize(); ++k) {
            const ContourLine* data = node->getChild(k)->getData();
            const auto at = std::find(m_lastLayer.ids.begin(), m_lastLayer.ids.end(), data->getLineID());
            result.push_back(static_cast<int>(at - m_lastLayer.ids.begin()));
            EXPECT_EQ(node->getChild(k)->getParent(), node);
            EXPECT_EQ(g.getContourNode(data->getLineID()), node->getChild(k));
        }
        return result;
    }
};

TEST_F(NeighborTreeBuildTest, TreeShapes)
{
    struct Case {
        const char* name;
        std::vector<Points> lines;
        // Children of the root, then of each input position, as positions.
        std::vector<int> rootChildren;
        std::vector<std::vector<int>> childrenOf;
    };
    const std::vector<Case> cases{
        {"no crossings", {square(1, 1, 4, 4), square(2, 2, 3, 3), square(6, 1, 7, 2)}, {0, 2}, {{1}, {}, {}}},
        // The outer cap's crossings would neighbour each other round the
        // far side of the frame (and make it an inner contour too) without
        // the cap across the map.
        {"three nested caps at one corner",
         {{{9, 0}, {9, 1}, {10, 1}}, {{8, 0}, {8, 2}, {10, 2}}, {{7, 0}, {7, 3}, {10, 3}}, {{4, 5}, {5, 4}, {6, 5}}},
         {2, 3},
         {{}, {0}, {1}, {}}},
        // unite's special case: the caps D and E leave two gaps before
        // which C's crossings lie.
        {"two caps enclosed by a third beside two caps",
         {{{1, 0}, {1, 1}, {2, 1}, {2, 0}}, {{3, 0}, {3, 1}, {4, 1}, {4, 0}}, {{0.5, 0}, {0.5, 3}, {4.5, 3}, {4.5, 0}},
          {{6, 5}, {6, 4}, {7, 4}, {7, 5}}, {{2, 5}, {2, 4}, {3, 4}, {3, 5}}},
         {2, 3, 4},
         {{}, {}, {0, 1}, {}, {}}},
        // unite's general rule: two runs, each enclosed by its own contour.
        {"two pairs of caps each enclosed by a third",
         {{{1, 0}, {1, 1}, {2, 1}, {2, 0}}, {{3, 0}, {3, 1}, {4, 1}, {4, 0}}, {{0.5, 0}, {0.5, 3}, {4.5, 3}, {4.5, 0}},
          {{6, 5}, {6, 4}, {7, 4}, {7, 5}}, {{8, 5}, {8, 4}, {9, 4}, {9, 5}}, {{5.5, 5}, {5.5, 2}, {9.5, 2}, {9.5, 5}}},
         {2, 5},
         {{}, {}, {0, 1}, {}, {}, {4, 3}}},
        {"two parallel contours across the map", {{{0, 1.5}, {10, 1.5}}, {{0, 3.5}, {10, 3.5}}}, {1, 0}, {{}, {}}},
        {"closed ring inside a cap",
         {{{2, 0}, {2, 3}, {8, 3}, {8, 0}}, {{4, 5}, {5, 4}, {6, 5}}, square(4, 1, 5, 2)},
         {0, 1},
         {{2}, {}, {}}},
        // A lone open contour's stretch is the side through corner 0, so a
        // ring beyond its bump shares that side's face and hangs under it.
        {"closed ring beside a lone cap", {{{2, 0}, {2, 3}, {8, 3}, {8, 0}}, square(8.5, 4, 9.5, 4.5)}, {0}, {{1}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Contour> contours;
        for (const Points& line : c.lines)
            contours.push_back({line, 1.0});
        ContourGroup& g = group(contours, kFrame);
        NeighborTree* tree = g.getNeighborTree();
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(g.getNeighborTree(), tree) << "built once";
        EXPECT_EQ(tree->getRoot()->getData(), nullptr);
        EXPECT_EQ(children(g, tree->getRoot()), c.rootChildren);
        for (std::size_t k = 0; k < c.lines.size(); ++k) {
            const NeighborNode* node = g.getContourNode(m_lastLayer.ids[k]);
            ASSERT_NE(node, nullptr) << k;
            EXPECT_EQ(children(g, node), c.childrenOf[k]) << k;
        }
    }
}

// Contours of one level touch where the grid holds the level. A closed ring
// whose first vertex lies on a neighbour goes to the side its other vertices
// lie on, however the crossing rule takes a point on the neighbour: the
// neighbour is a U, as a closed ring or as a cap on the bottom edge (a cap
// at the top keeps it from being a lone open contour), with few vertices or
// with enough to be tested over its banded edges.
TEST_F(NeighborTreeBuildTest, RingTouchingItsNeighbourAtItsFirstVertex)
{
    const Points u{{0.5, 0.5}, {4.5, 0.5}, {4.5, 4.5}, {3.5, 4.5}, {3.5, 1.5}, {1.5, 1.5}, {1.5, 4.5}, {0.5, 4.5}, {0.5, 0.5}};
    const Points cap{{0.5, 0}, {0.5, 4.5}, {1.5, 4.5}, {1.5, 1.5}, {3.5, 1.5}, {3.5, 4.5}, {4.5, 4.5}, {4.5, 0}};
    const Points topCap{{7, 5}, {8, 4}, {9, 5}};
    // Each edge cut into 80 pieces: on the U's edges x or y stays exact.
    auto dense = [](const Points& line) {
        Points result{line.front()};
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            for (int k = 1; k <= 80; ++k)
                result.push_back({line[i].getX() + (line[i + 1].getX() - line[i].getX()) * k / 80,
                                  line[i].getY() + (line[i + 1].getY() - line[i].getY()) * k / 80});
            result.back() = line[i + 1];
        }
        return result;
    };
    struct Ring {
        const char* name;
        Points points;
        bool inside;
    };
    const std::vector<Ring> rings{
        {"in the notch, from its right wall", {{3.5, 3}, {2.5, 2}, {1.8, 3}, {2.5, 4}, {3.5, 3}}, false},
        {"in the notch, from its left wall", {{1.5, 3}, {2.5, 2}, {3.2, 3}, {2.5, 4}, {1.5, 3}}, false},
        {"in the notch, from its floor", {{2.5, 1.5}, {3.2, 2.5}, {2.5, 3.5}, {1.8, 2.5}, {2.5, 1.5}}, false},
        {"in the notch, from its corner", {{3.5, 1.5}, {3.2, 2.5}, {2.5, 3.5}, {1.8, 2.5}, {3.5, 1.5}}, false},
        {"in the right arm, from the notch", {{3.5, 3}, {4, 2.5}, {4.3, 3}, {4, 3.5}, {3.5, 3}}, true},
        {"in the left arm, from the notch", {{1.5, 3}, {1, 3.5}, {0.7, 3}, {1, 2.5}, {1.5, 3}}, true},
    };
    for (const bool open : {false, true}) {
        for (const bool banded : {false, true}) {
            const Points& shape = open ? cap : u;
            const Points neighbour = banded ? dense(shape) : shape;
            ASSERT_GE(neighbour.size(), banded ? 512u : 0u);
            for (const Ring& ring : rings) {
                SCOPED_TRACE(std::string(ring.name) + (open ? ", cap" : ", closed") + (banded ? ", banded" : ""));
                ContourGroup& g = group({{neighbour, 1.0}, {ring.points, 1.0}, {topCap, 1.0}}, kFrame);
                g.buildNeighborTree();
                const NeighborNode* around = g.getContourNode(m_lastLayer.ids[0]);
                const NeighborNode* node = g.getContourNode(m_lastLayer.ids[1]);
                ASSERT_NE(around, nullptr);
                ASSERT_NE(node, nullptr);
                EXPECT_EQ(node->getParent(), ring.inside ? around : around->getParent());
            }
        }
    }
}

TEST_F(NeighborTreeBuildTest, LoneOpenContourGetsOneNode)
{
    ContourGroup& g = group({{{{0, 2}, {10, 3}}, 5}}, kFrame);
    const int id = m_lastLayer.ids[0];
    NeighborTree* tree = g.getNeighborTree();
    ASSERT_EQ(tree->getRoot()->getChildrenSize(), 1u);
    EXPECT_EQ(tree->getRoot()->getChild(0), g.getContourNode(id));
    const auto* record = static_cast<const OpenContourLine*>(g.getContour(id));
    EXPECT_EQ(record->getStartNode(), 1u);
    EXPECT_EQ(record->getEndNode(), 0u);
    EXPECT_TRUE(ids(g.getNeighborContour(id, ContourGroup::kEqualNeighbors)).empty());
    EXPECT_TRUE(ids(g.getNeighborContour(id, ContourGroup::kAllNeighbors)).empty());
}

TEST_F(NeighborTreeBuildTest, InterleavingContoursEndTheBuild)
{
    // Two contours that cross each other: A, B, A, B along the frame, and a
    // cap that the build still places.
    ContourGroup& g = group({{{{2, 0}, {8, 5}}, 1}, {{{8, 0}, {2, 5}}, 1}, {{{10, 1}, {9, 2}, {10, 3}}, 1}}, kFrame);
    NeighborTree* tree = g.getNeighborTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(g.getContourNode(m_lastLayer.ids[0]), nullptr);
    EXPECT_EQ(g.getContourNode(m_lastLayer.ids[1]), nullptr);
    ASSERT_NE(g.getContourNode(m_lastLayer.ids[2]), nullptr);
    EXPECT_EQ(g.getContourNode(m_lastLayer.ids[2])->getParent(), tree->getRoot());
    EXPECT_TRUE(ids(g.getNeighborContour(m_lastLayer.ids[0], ContourGroup::kAllNeighbors)).empty());
}

TEST_F(NeighborTreeBuildTest, NeighborQueriesByType)
{
    // C (100) encloses the caps A (110), B (110) and D (100) on the bottom
    // edge; the ring R (120) lies in A's cap; two caps of 90 at the top.
    ContourGroup& g = group({{{{1, 0}, {1, 2}, {3, 2}, {3, 0}}, 110},
                             {{{4, 0}, {4, 2}, {5.5, 2}, {5.5, 0}}, 110},
                             {{{6.5, 0}, {6.5, 2}, {9, 2}, {9, 0}}, 100},
                             {{{0.5, 0}, {0.5, 4}, {9.5, 4}, {9.5, 0}}, 100},
                             {square(1.5, 0.5, 2.5, 1.5), 120},
                             {{{4, 5}, {4, 4.5}, {5, 4.5}, {5, 5}}, 90},
                             {{{6, 5}, {6, 4.5}, {7, 4.5}, {7, 5}}, 90}},
                            kFrame, 10.0);
    const auto& id = m_lastLayer.ids;
    const int a = id[0], b = id[1], d = id[2], c = id[3], r = id[4];
    EXPECT_TRUE(ids(g.getNeighborContour(a, 5)).empty()) << "builds the tree";
    ASSERT_NE(g.getContourNode(r), nullptr);
    EXPECT_EQ(g.getContourNode(r)->getParent(), g.getContourNode(a));
    struct Case {
        char type;
        std::vector<int> expected;
    };
    for (const Case& q : {Case{0, {c, d}}, Case{1, {r}}, Case{2, {b}}, Case{3, {c, d, r}}, Case{4, {c, b, d, r}},
                          Case{5, {}}, Case{-1, {}}})
        EXPECT_EQ(ids(g.getNeighborContour(a, q.type)), q.expected) << int(q.type);
    EXPECT_EQ(ids(g.getNeighborContour(c, ContourGroup::kHigherNeighbors)), (std::vector<int>{a, b}));
    EXPECT_TRUE(ids(g.getNeighborContour(-7, ContourGroup::kAllNeighbors)).empty());
}

TEST_F(NeighborTreeBuildTest, IntervalNotExactInBinary)
{
    ContourGroup& g = group({{{{1, 0}, {0, 1}}, 0.3}, {{{2, 0}, {1.5, 1.5}, {0, 2}}, 0.2}}, kFrame, 0.1);
    const int inner = m_lastLayer.ids[0];
    const int outer = m_lastLayer.ids[1];
    EXPECT_EQ(ids(g.getNeighborContour(inner, ContourGroup::kLowerNeighbors)), (std::vector<int>{outer}));
    EXPECT_EQ(ids(g.getNeighborContour(outer, ContourGroup::kHigherNeighbors)), (std::vector<int>{inner}));
}

} // namespace
} // namespace VelIsolineTests
