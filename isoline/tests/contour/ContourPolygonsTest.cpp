// Polygons closed along the frame and the frame walks over open contours.

#include "support/ContourLayerBuilder.h"

namespace VelIsolineTests {
namespace {

// Turns open contours into polygons by closing them along the frame, and checks which side each
// call picks through corner counts, areas and exact vertices. Frame positions run
// counter-clockwise from (0,0), and each walk follows them from one crossing to the next. Calls
// that depend on a contour's start and end crossings need buildNeighborTree() first, or, where the
// tree can't place a contour, indices set by hand. Returned polygons belong to the caller, so
// PolygonPtr takes each one.
const Geometries::Envelope kFrame(0, 0, 10, 5);

class ContourPolygonsTest : public ContourLayerTest {};

TEST_F(ContourPolygonsTest, ContourFromLeftToRightEdge)
{
    ContourGroup& g = group({{{{0, 2}, {5, 2.5}, {10, 3}}, 1}, {{{10, 3.5}, {5, 4}, {0, 3.5}}, 2}}, kFrame);
    g.buildNeighborTree();
    const int westEast = m_lastLayer.ids[0];
    const int eastWest = m_lastLayer.ids[1];

    // The walk leaves the contour's end (10,3) at position 13 and goes counter-clockwise to its
    // start (0,2) at 28, picking up (10,5) and (0,5). That is the area to the left of the stored
    // direction. The second contour lies inside this area but doesn't cut it.
    PolygonPtr north(g.getContourPolygon(westEast, false));
    EXPECT_EQ(ringPoints(north.get()), (Points{{0, 2}, {5, 2.5}, {10, 3}, {10, 5}, {0, 5}, {0, 2}}));
    PolygonPtr south(g.getContourPolygon(westEast, true));
    EXPECT_TRUE(hasVertex(south.get(), Point(0, 0)));
    EXPECT_TRUE(hasVertex(south.get(), Point(10, 0)));
    EXPECT_EQ(cornerCount(south.get(), kFrame), 2);
    // The two sides must fill the 10 by 5 frame with no gap or overlap.
    EXPECT_DOUBLE_EQ(north->getAera() + south->getAera(), 50.0);

    // This contour is stored from east to west, so the same flag now gives the south side: from
    // (0,3.5) at 26.5 through (0,0) and (10,0) to (10,3.5) at 13.5.
    PolygonPtr stored(g.getContourPolygon(eastWest, false));
    EXPECT_TRUE(hasVertex(stored.get(), Point(0, 0)));
    EXPECT_TRUE(hasVertex(stored.get(), Point(10, 0)));
    EXPECT_EQ(cornerCount(stored.get(), kFrame), 2);

    PolygonPtr original(g.getOriginalContourPolygon(westEast));
    EXPECT_EQ(ringPoints(original.get()), ringPoints(north.get()));
    EXPECT_EQ(g.getContourPolygon(-7, false), nullptr);
    EXPECT_EQ(g.getOriginalContourPolygon(-7), nullptr);
}

TEST_F(ContourPolygonsTest, ContourWithBothEndsOnOneEdge)
{
    const Points forward{{3, 0}, {3, 2}, {7, 2}, {7, 0}};
    const Points backward{{7, 0}, {7, 2}, {3, 2}, {3, 0}};
    const Points topCap{{4, 5}, {5, 4}, {6, 5}};
    struct Case {
        const char* name;
        Points line;
        bool withPartner;  // a second contour so that the cap's startNode is its smaller position
        int capCorners;
        int leftCorners;
    };
    // The two calls choose their side differently. The cap walks from the start crossing to the
    // end crossing held in the record, so digitising direction doesn't matter: from 3 to 7 it
    // meets no corner, from 7 round to 3 it meets all four. The left polygon walks from the last
    // stored point to the first, so forward gives 4 corners and backward 0, with or without a
    // partner.
    for (const Case& c : {Case{"alone, digitised forward", forward, false, 4, 4},
                          Case{"alone, digitised backward", backward, false, 4, 0},
                          Case{"with partner, forward", forward, true, 0, 4},
                          Case{"with partner, backward", backward, true, 0, 0}}) {
        SCOPED_TRACE(c.name);
        std::vector<Contour> contours{{c.line, 1}};
        if (c.withPartner)
            contours.push_back({topCap, 1});
        ContourGroup& g = group(contours, kFrame);
        g.buildNeighborTree();
        const auto* record = static_cast<const OpenContourLine*>(g.getContour(m_lastLayer.ids[0]));
        const auto crossings = g.getIntersectNodes();
        // Start and end nodes are indices into the sorted crossing list, not positions, and are
        // read after the tree is built.
        EXPECT_EQ(crossings[record->getStartNode()]->distance < crossings[record->getEndNode()]->distance, c.withPartner);
        PolygonPtr cap(g.getContourNodePolygon(record));
        EXPECT_EQ(cornerCount(cap.get(), kFrame), c.capCorners);
        PolygonPtr left(g.getContourPolygon(record, false));
        EXPECT_EQ(cornerCount(left.get(), kFrame), c.leftCorners);
    }
}

TEST_F(ContourPolygonsTest, ClosedContourGivesItsRingEitherWay)
{
    const Points ring = square(2, 1, 4, 3, true);
    ContourGroup& g = group({{ring, 1}}, kFrame);
    // The flag has no effect on a closed contour, and the ring keeps its stored point order; no
    // tree is needed.
    for (bool reverse : {false, true}) {
        PolygonPtr polygon(g.getContourPolygon(m_lastLayer.ids[0], reverse));
        EXPECT_EQ(ringPoints(polygon.get()), ring);
    }
    EXPECT_EQ(g.getContourNodePolygon(nullptr), nullptr);
}

TEST_F(ContourPolygonsTest, OpenContourPolygonOfOneAndOfSeveralContours)
{
    // Two parallel contours across the map bound a band between them.
    ContourGroup& g = group({{{{0, 1.5}, {10, 1.5}}, 1}, {{{0, 3.5}, {10, 3.5}}, 2}}, kFrame);
    g.buildNeighborTree();
    const int low = m_lastLayer.ids[0];
    const int high = m_lastLayer.ids[1];

    // A single contour gives the part below it, 10 by 1.5 = 15, although the area to the left of
    // its stored direction is the one above.
    PolygonPtr one(g.getOpenContourPolygon(idList({low})));
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(hasVertex(one.get(), Point(0, 0)));
    EXPECT_EQ(cornerCount(one.get(), kFrame), 2);
    EXPECT_DOUBLE_EQ(one->getAera(), 15.0);

    // Two contours are joined by the frame pieces 11.5 to 13.5 and 26.5 to 28.5, which hold no
    // corner. The band is 10 by 2 = 20.
    PolygonPtr band(g.getOpenContourPolygon(idList({low, high})));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(cornerCount(band.get(), kFrame), 0);
    EXPECT_DOUBLE_EQ(band->getAera(), 20.0);

    // An empty list, an unknown id and a repeated id each give null, not a partial polygon.
    EXPECT_EQ(g.getOpenContourPolygon(idList({})), nullptr);
    EXPECT_EQ(g.getOpenContourPolygon(idList({low, -7})), nullptr);
    EXPECT_EQ(g.getOpenContourPolygon(idList({low, low})), nullptr);
}

TEST_F(ContourPolygonsTest, InterleavingContoursGiveNoOpenContourPolygon)
{
    // The ends lie at 2 and 17 for the first contour and at 8 and 23 for the second, so neither
    // contour leaves both ends of the other on one side.
    ContourGroup& g = group({{{{2, 0}, {8, 5}}, 1}, {{{8, 0}, {2, 5}}, 1}}, kFrame);
    g.buildNeighborTree();
    // The crossings lie A, B, A, B along the frame; give the records their
    // crossings by hand, as no tree node places them.
    const auto crossings = g.getIntersectNodes();
    for (int id : m_lastLayer.ids) {
        auto* record = static_cast<OpenContourLine*>(g.getContour(id));
        std::vector<std::size_t> at;
        for (std::size_t k = 0; k < crossings.size(); ++k) {
            if (crossings[k]->lineID == id)
                at.push_back(k);
        }
        // The crossing list is sorted, so at[0] is the smaller position.
        record->setStartNode(at[0]);
        record->setEndNode(at[1]);
    }
    EXPECT_EQ(g.getOpenContourPolygon(idList(m_lastLayer.ids)), nullptr);
}

// Contours along the bottom edge whose ends follow a pattern of letters:
// the k-th letter is an end at x = k + 1.
class CoverPatternTest : public ContourLayerTest {
protected:
    // Builds one contour per letter and returns isCovered() for all of them. Each letter must
    // occur exactly twice, since both of its ends are read. On the bottom edge a position equals
    // x, so the pattern is also the crossing order.
    bool covered(const std::string& pattern)
    {
        std::map<char, std::vector<double>> ends;
        for (std::size_t k = 0; k < pattern.size(); ++k)
            ends[pattern[k]].push_back(static_cast<double>(k + 1));
        std::vector<Contour> contours;
        for (const auto& [letter, xs] : ends)
            contours.push_back({{{xs[0], 0}, {(xs[0] + xs[1]) / 2, 0.5}, {xs[1], 0}}, 1});
        ContourGroup& g = group(contours, Geometries::Envelope(0, 0, 20, 5));
        const auto crossings = g.getIntersectNodes();
        // Sized once up front, because pointers into this vector are collected below and growth
        // would leave them dangling.
        std::vector<NeighborNode> nodes(m_lastLayer.ids.size());
        std::vector<const NeighborNode*> pointers;
        for (std::size_t i = 0; i < m_lastLayer.ids.size(); ++i) {
            auto* record = static_cast<OpenContourLine*>(g.getContour(m_lastLayer.ids[i]));
            std::vector<std::size_t> at;
            for (std::size_t k = 0; k < crossings.size(); ++k) {
                if (crossings[k]->lineID == m_lastLayer.ids[i])
                    at.push_back(k);
            }
            record->setStartNode(at[0]);
            record->setEndNode(at[1]);
            nodes[i].setData(record);
            pointers.push_back(&nodes[i]);
        }
        return g.isCovered(pointers);
    }
};

TEST_F(CoverPatternTest, IsCoveredOverPatterns)
{
    struct Case {
        std::string pattern;
        bool covered;
    };
    // In the true rows each contour's two ends are next to each other round the frame, where the
    // last letter is followed by the first: ABBA closes up like AABB. In ABCCBA the ends of B are
    // apart both ways, as B separates A from C. No contours at all count as covered.
    for (const Case& c : {Case{"ABAB", false}, Case{"ABBA", true}, Case{"AABB", true}, Case{"ABCCBA", false},
                          Case{"", true}, Case{"AABBCC", true}})
        EXPECT_EQ(covered(c.pattern), c.covered) << c.pattern;
}

TEST_F(ContourPolygonsTest, SplitContourIntoChains)
{
    ContourGroup& g = group({{{{0, 1.5}, {10, 1.5}}, 1},
                             {{{0, 3.5}, {10, 3.5}}, 2},
                             {square(2, 2, 3, 3), 1},
                             {square(6, 2, 7, 3), 1}},
                            kFrame);
    g.buildNeighborTree();
    const auto& id = m_lastLayer.ids;

    std::vector<int> closed;
    // The entry 99 shows that results are appended and the caller's content stays, which is why
    // the loop below clears both lists. Closed contours come out in reverse input order.
    std::vector<std::vector<int>> chains{{99}};
    g.splitContour({id[2], id[3]}, {0, 0}, closed, chains);
    EXPECT_EQ(closed, (std::vector<int>{id[3], id[2]}));
    EXPECT_EQ(chains, (std::vector<std::vector<int>>{{99}}));

    struct Case {
        const char* name;
        std::vector<int> flags;
        std::vector<std::vector<int>> chains;
    };
    // Taken as stored, the low contour ends at 11.5. With flag 1 the high one is turned round and
    // begins at 13.5, the next crossing, then ends at 26.5, just before the low one begins at
    // 28.5, so both form one chain. With flags 0 and 0 the crossing at 13.5 is an end, and each
    // contour stays in a chain of its own.
    for (const Case& c : {Case{"both begin on the west side", {0, 0}, {{id[1]}, {id[0]}}},
                          Case{"bounding a common band", {0, 1}, {{id[1], id[0]}}}}) {
        SCOPED_TRACE(c.name);
        closed.clear();
        chains.clear();
        // Flags pair with ids by index, so the unknown id -7 needs one too; it is skipped and
        // leaves no trace in the lists.
        g.splitContour({id[0], id[1], -7}, {c.flags[0], c.flags[1], 0}, closed, chains);
        EXPECT_TRUE(closed.empty());
        EXPECT_EQ(chains, c.chains);
    }
}

} // namespace
} // namespace VelIsolineTests
