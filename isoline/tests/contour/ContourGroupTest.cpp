// Reading a contour layer into a group: frame measures, records, crossings,
// elevations and the containment tree of the closed contours.

#include "support/ContourLayerBuilder.h"

#include <IsolineKernel/contour/ElevationReader.h>

namespace VelIsolineTests {
namespace {

// Builds small contour layers over a 10 by 5 frame, reads them into a ContourGroup and compares
// the result with values worked out by hand. The fixture's group() makes the group, and
// m_lastLayer keeps the feature ids of the layer behind it, so expectations name contours by input
// position and look the id up after group() has run. Tests that need the layer itself, to delete a
// feature or choose the field type, call layer() first and hand the result to group().
const Geometries::Envelope kFrame(0, 0, 10, 5);

class ContourGroupTest : public ContourLayerTest {};

TEST_F(ContourGroupTest, FrameMeasures)
{
    ContourGroup& g = group({}, kFrame);
    struct Case {
        Point point;
        std::size_t border;
        double position;
    };
    // Positions run counter-clockwise from the lower-left corner: bottom 0 to 10, right 10 to 15,
    // top 15 to 25, left 25 to 30. So (3,5) on the top side is 15 + (10 - 3) = 22, and (0,4) on
    // the left side is 25 + (5 - 4) = 26. A corner could belong to two sides; (10,0) and (0,0)
    // both count as border 0, which gives the origin position 0 and not 30.
    for (const Case& c : {Case{{10, 2}, 1, 12}, Case{{3, 5}, 2, 22}, Case{{10, 0}, 0, 10}, Case{{0, 0}, 0, 0},
                          Case{{0, 4}, 3, 26}, Case{{4, 0}, 0, 4}}) {
        EXPECT_EQ(g.calcBorderIndex(c.point), c.border) << c.point.getX() << "," << c.point.getY();
        EXPECT_DOUBLE_EQ(g.getDistanceToOriginalPoint(c.point), c.position) << c.point.getX() << "," << c.point.getY();
    }
}

TEST_F(ContourGroupTest, RecordsCrossingsAndExtremes)
{
    // Two closed rings and two open contours; the frame sides never become
    // records.
    ContourGroup& g = group({{square(1, 1, 2, 2), 30},
                             {{{0, 1}, {5, 2}, {10, 1}}, 10},
                             {square(6, 1, 7, 2), 30},
                             {{{4, 5}, {4, 3}, {6, 5}}, 20}},
                            kFrame);
    const auto& id = m_lastLayer.ids;
    EXPECT_EQ(g.getContourIDs(), (std::vector<int>{id[0], id[1], id[2], id[3]}));
    EXPECT_EQ(g.getClosedContourIDs(), (std::vector<int>{id[0], id[2]}));
    EXPECT_FALSE(g.getContour(id[0])->isOpen());
    ASSERT_TRUE(g.getContour(id[1])->isOpen());
    EXPECT_EQ(g.getContour(id[3])->getElevation(), 20.0);
    EXPECT_EQ(g.getContour(id[3])->getLineID(), id[3]);
    EXPECT_EQ(g.getContour(-7), nullptr);
    EXPECT_EQ(g.getContourNode(id[0]), nullptr) << "no tree yet";

    // Crossings come back sorted by frame position, not by contour. The contour at level 10 meets
    // the frame at (0,1) = 29 and (10,1) = 11, the one at level 20 at (4,5) = 21 and (6,5) = 19,
    // so the second contour's two crossings lie between those of the first. The closed rings add
    // none.
    const auto crossings = g.getIntersectNodes();
    ASSERT_EQ(crossings.size(), 4u);
    std::vector<double> positions;
    for (const IntersectNode* c : crossings)
        positions.push_back(c->distance);
    EXPECT_EQ(positions, (std::vector<double>{11, 19, 21, 29}));
    EXPECT_EQ(crossings[0]->lineID, id[1]);
    EXPECT_EQ(crossings[1]->lineID, id[3]);
    EXPECT_EQ(crossings[1]->borderIndex, 2u);
    EXPECT_EQ(crossings[1]->point, Point(6, 5));

    EXPECT_EQ(g.getMinElevation(), 10.0);
    EXPECT_EQ(g.getMaxElevation(), 30.0);
    // The lists hold every contour that shares the extreme value, so both rings at 30 appear in
    // the maximum.
    EXPECT_EQ(ids(g.getMinElevationIDs()), (std::vector<int>{id[1]}));
    EXPECT_EQ(ids(g.getMaxElevationIDs()), (std::vector<int>{id[0], id[2]}));
}

TEST_F(ContourGroupTest, ExtremeListsOverElevationTables)
{
    struct Case {
        std::vector<double> elevations;
        std::vector<int> minimum;  // positions in the input
        std::vector<int> maximum;
    };
    // Ties are the point of these rows: with 3, 1, 4, 1, 5 the minimum 1 stands at positions 1 and
    // 3, and the maximum 5 at position 4 alone. When all values are equal, each contour is in both
    // lists.
    for (const Case& c : {Case{{5}, {0}, {0}}, Case{{5, 5, 5}, {0, 1, 2}, {0, 1, 2}}, Case{{3, 1, 4, 1, 5}, {1, 3}, {4}},
                          Case{{9, 2, 9, 2}, {1, 3}, {0, 2}}}) {
        std::vector<Contour> contours;
        // Squares half a unit wide, one unit apart, keep the rings disjoint and off the frame;
        // five of them reach x = 5.5.
        for (std::size_t k = 0; k < c.elevations.size(); ++k)
            contours.push_back({square(k + 1.0, 1, k + 1.5, 2), c.elevations[k]});
        ContourGroup& g = group(contours, kFrame);
        std::vector<int> minimum, maximum;
        for (int k : c.minimum)
            minimum.push_back(m_lastLayer.ids[static_cast<std::size_t>(k)]);
        for (int k : c.maximum)
            maximum.push_back(m_lastLayer.ids[static_cast<std::size_t>(k)]);
        EXPECT_EQ(ids(g.getMinElevationIDs()), minimum);
        EXPECT_EQ(ids(g.getMaxElevationIDs()), maximum);
    }
}

TEST_F(ContourGroupTest, LayersOfFourFeaturesOrFewerGiveNoRecords)
{
    // With no contours the layer holds just the four frame sides, so there is nothing left to
    // record.
    Layer sides = layer({}, kFrame);
    EXPECT_TRUE(group(sides).getContourIDs().empty());
    // Only three features: the last four are taken as the frame.
    Layer three = layer({}, kFrame);
    StoreCore::StoreCoreVectorT<int> listed = three.store->CriteriaQuery(nullptr, nullptr,
                                                                         StoreCore::SpatialOperations_Intersects);
    ASSERT_EQ(listed.size(), 4u);
    // Deleting one side leaves three features, fewer than the frame needs; the group must come out
    // empty without counting below zero.
    three.store->DeleteFeature(listed[0]);
    EXPECT_TRUE(group(three).getContourIDs().empty());
    // Without a data store, initialize() reports failure through its return value.
    ContourGroup noStore;
    EXPECT_FALSE(noStore.initialize());
}

TEST_F(ContourGroupTest, LayerWithAGapInItsIdsKeepsEveryContour)
{
    Layer source = layer({{square(1, 1, 2, 2), 1}, {square(3, 1, 4, 2), 2}, {square(5, 1, 6, 2), 3}}, kFrame);
    // Removing the middle feature makes the ids non-consecutive. A reader that counted ids up from
    // the first by the number of features would miss the last contour, hence the check of its
    // elevation below.
    ASSERT_TRUE(source.store->DeleteFeature(source.ids[1]));
    ContourGroup& g = group(source);
    EXPECT_EQ(g.getContourIDs(), (std::vector<int>{source.ids[0], source.ids[2]}));
    EXPECT_EQ(g.getContour(source.ids[2])->getElevation(), 3.0);
}

TEST_F(ContourGroupTest, ElevationFieldTypes)
{
    using StoreCore::DataType;
    struct Case {
        DataType type;
        Contour contour;
        double expected;
    };
    // Text is read as a leading number: blanks before it are skipped and whatever follows it is
    // dropped, so "40m" gives 40. Text with no number gives 0.0, which can't be told from a true
    // zero level. The negative integer row checks that the sign survives.
    for (const Case& c : {Case{StoreCore::DataType_String, {square(1, 1, 2, 2), 0, " 125.5"}, 125.5},
                          Case{StoreCore::DataType_String, {square(1, 1, 2, 2), 0, "abc"}, 0.0},
                          Case{StoreCore::DataType_String, {square(1, 1, 2, 2), 0, "40m"}, 40.0},
                          Case{StoreCore::DataType_Double, {square(1, 1, 2, 2), 17.25}, 17.25},
                          Case{StoreCore::DataType_Int32, {square(1, 1, 2, 2), 340}, 340.0},
                          Case{StoreCore::DataType_Int32, {square(1, 1, 2, 2), -20}, -20.0}}) {
        Layer source = layer({c.contour}, kFrame, c.type);
        ContourGroup& g = group(source);
        ASSERT_NE(g.getContour(source.ids[0]), nullptr);
        EXPECT_EQ(g.getContour(source.ids[0])->getElevation(), c.expected) << c.contour.text;
    }
    // Without the named field every contour reads 0.0.
    Layer source = layer({{square(1, 1, 2, 2), 55}}, kFrame);
    ContourGroup unnamed;
    unnamed.setDataStore(source.store);
    // The layer stores 55, but under another field name. A missing field doesn't make initialize()
    // fail; the contour is kept with elevation 0.0.
    unnamed.setElevationFieldName("HEIGHT");
    ASSERT_TRUE(unnamed.initialize());
    EXPECT_EQ(unnamed.getContour(source.ids[0])->getElevation(), 0.0);
    EXPECT_EQ(ElevationReader::parseText("  -3.5e1 x"), -35.0);
}

TEST_F(ContourGroupTest, ContainmentTree)
{
    struct Case {
        const char* name;
        std::vector<Points> rings;
        // Parent position of each ring in the input, -1 for top level.
        std::vector<int> parents;
    };
    // An L-shaped ring whose envelope holds the small square, which lies in
    // the notch outside the ring.
    const Points ell{{1, 1}, {9, 1}, {9, 2}, {2, 2}, {2, 4}, {1, 4}, {1, 1}};
    // In the first case ring 1 lies in both others and must go under ring 2, the narrower one. The
    // two triangles have boxes that overlap from x = 2 to 5, yet their slanted sides are parallel
    // and never meet, so a box test alone would be wrong. In the last case two rings share a box:
    // the one with the lower line ID counts as the inner one, giving the chain 1, 0, 2 from the
    // top down.
    const std::vector<Case> cases{
        {"nested in two takes the narrower", {square(1, 0.5, 9, 4.5), square(4, 2, 5, 3), square(3, 1, 7, 4)}, {-1, 2, 0}},
        {"overlapping envelopes, disjoint rings", {{{1, 1}, {5, 1}, {1, 4}, {1, 1}}, {{6, 4}, {2, 4}, {6, 1}, {6, 4}}}, {-1, -1}},
        {"envelope inside, first vertex outside", {ell, square(5, 3, 6, 3.5)}, {-1, -1}},
        {"equal boxes: the lower line ID", {square(1, 1, 9, 4), square(1, 1, 9, 4, true), square(4, 2, 5, 3)}, {1, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Contour> contours;
        for (const Points& ring : c.rings)
            contours.push_back({ring, 1.0});
        ContourGroup& g = group(contours, Geometries::Envelope(0, 0, 10, 5));
        // Asking for the tree builds it, so this call must come before getContourNode(), which
        // returns null until then.
        const NeighborTree* tree = g.getNeighborTree();
        ASSERT_NE(tree, nullptr);
        for (std::size_t k = 0; k < c.rings.size(); ++k) {
            const NeighborNode* node = g.getContourNode(m_lastLayer.ids[k]);
            ASSERT_NE(node, nullptr);
            // A top-level ring hangs under the tree's root node, so its parent is the root and not
            // null.
            const NeighborNode* expected = c.parents[k] < 0 ? tree->getRoot()
                                                            : g.getContourNode(m_lastLayer.ids[static_cast<std::size_t>(c.parents[k])]);
            EXPECT_EQ(node->getParent(), expected) << "ring " << k;
        }
    }
}

} // namespace
} // namespace VelIsolineTests
