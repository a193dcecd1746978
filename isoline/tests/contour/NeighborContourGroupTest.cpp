// Reverse flags of a contour's neighbours and the polygon of the current
// contour.

#include "support/ContourLayerBuilder.h"

#include <IsolineKernel/contour/NeighborContourGroup.h>

namespace VelIsolineTests {
namespace {

// Checks which neighbour contours are flagged for reversal around a current polygon, and which
// polygon a list of contours with such flags yields. SetUp builds one group of five contours and
// keeps their line IDs by role, because the queries address contours by ID. flags() writes the
// whole query state to the shared m_flags before reading the result, so calls through it don't
// depend on each other. The later tests also call the object directly, one on a fresh instance to
// see the state before anything is set.
const Geometries::Envelope kFrame(0, 0, 10, 5);

class NeighborFlagsTest : public ContourLayerTest {
protected:
    void SetUp() override
    {
        ContourLayerTest::SetUp();
        // An open contour west to east (its left side is the north), a
        // clockwise and a counter-clockwise ring, rings of areas 5 and 9.
        ContourGroup& g = group({{{{0, 2.5}, {10, 2.5}}, 1},
                                 {square(1, 0.5, 2, 1.5, true), 1},
                                 {square(3, 0.5, 4, 1.5), 1},
                                 {square(1, 3, 6, 4), 1},
                                 {square(6.5, 0.5, 9.5, 3.5), 1}},
                                kFrame);
        g.buildNeighborTree();
        m_group = &g;
        // IDs are read in input order, so a contour inserted above shifts these indexes.
        m_open = m_lastLayer.ids[0];
        m_clockwise = m_lastLayer.ids[1];
        m_counterClockwise = m_lastLayer.ids[2];
        m_area5 = m_lastLayer.ids[3];
        m_area9 = m_lastLayer.ids[4];
        // A polygon whose second vertex (5, 4) lies north of the open
        // contour.
        m_north.reset(Geometries::GeometryFactory::createPolygon(
            Geometries::GeometryFactory::createLinearRing(toVector(square(4, 4, 5, 4.5))), true));
        m_flags.setContourGroup(m_group);
    }

    static Geometries::GeoVectorT<Point> toVector(const Points& points)
    {
        Geometries::GeoVectorT<Point> result;
        for (const Point& p : points)
            result.push_back(p);
        return result;
    }

    std::vector<int> flags(const std::vector<int>& next, NeighborContourGroup::SearchType type, bool higher = false)
    {
        m_flags.setCurPolygon(m_north.get());
        m_flags.setNextContour(idList(next));
        m_flags.setSearchType(type);
        // Set on every call, because the computation clears it: a value from an earlier call would
        // not last.
        m_flags.setSearchHigherFlag(higher);
        return ids(m_flags.getNextRverseFlag());
    }

    ContourGroup* m_group = nullptr;
    int m_open = 0, m_clockwise = 0, m_counterClockwise = 0, m_area5 = 0, m_area9 = 0;
    PolygonPtr m_north;
    // Declared after m_north and so destroyed before it, while the polygon it was given still
    // exists.
    NeighborContourGroup m_flags;
};

TEST_F(NeighborFlagsTest, ClosedNeighborsRunCounterClockwise)
{
    // Both rings go in as one list, so the result also pins that flags keep the order of the IDs.
    // The search type must not change them.
    for (auto type : {NeighborContourGroup::SearchLower, NeighborContourGroup::SearchEqual,
                      NeighborContourGroup::SearchHigher})
        EXPECT_EQ(flags({m_clockwise, m_counterClockwise}, type), (std::vector<int>{1, 0})) << type;
}

TEST_F(NeighborFlagsTest, OpenNeighborBySearchType)
{
    // The current polygon lies on the contour's left. Higher and lower give opposite flags for
    // that side; equal answers like higher, or like lower when the higher flag is set.
    EXPECT_EQ(flags({m_open}, NeighborContourGroup::SearchHigher), std::vector<int>{1});
    EXPECT_EQ(flags({m_open}, NeighborContourGroup::SearchLower), std::vector<int>{0});
    EXPECT_EQ(flags({m_open}, NeighborContourGroup::SearchEqual), std::vector<int>{1});
    EXPECT_EQ(flags({m_open}, NeighborContourGroup::SearchEqual, true), std::vector<int>{0});
    EXPECT_FALSE(m_flags.getSearchHigherFlag()) << "cleared after each computation";
}

TEST_F(NeighborFlagsTest, ListsPolygonsAndMissingRecords)
{
    NeighborContourGroup fresh;
    fresh.setContourGroup(m_group);
    EXPECT_TRUE(ids(fresh.getNextRverseFlag()).empty());
    // Without a current polygon the flags stay zero.
    fresh.setNextContour(m_clockwise);
    EXPECT_EQ(ids(fresh.getNextRverseFlag()), std::vector<int>{0});
    // Null keeps the polygon set before.
    fresh.setCurPolygon(m_north.get());
    fresh.setCurPolygon(nullptr);
    // Only the polygon has changed since the last query, so the move from 0 to 1 shows that the ID
    // list is kept and the flags are computed anew.
    EXPECT_EQ(ids(fresh.getNextRverseFlag()), std::vector<int>{1});
    // An ID without a record keeps its flag and ends nothing.
    EXPECT_EQ(flags({-7, m_clockwise}, NeighborContourGroup::SearchHigher), (std::vector<int>{0, 1}));
}

TEST_F(NeighborFlagsTest, CurrentContourPolygon)
{
    PolygonPtr largest(m_flags.getCurContourPolygon(idList({m_area5, m_area9}), idList({0, 0})));
    ASSERT_NE(largest, nullptr);
    EXPECT_DOUBLE_EQ(largest->getAera(), 9.0);
    for (int flag : {0, 1}) {
        // Each half of the frame is 10 x 2.5 = 25 in area against 5 for the ring, so the open
        // contour's side is expected, and its own flag picks which side.
        PolygonPtr mixed(m_flags.getCurContourPolygon(idList({m_area5, m_open}), idList({0, flag})));
        PolygonPtr side(m_group->getContourPolygon(m_open, flag != 0));
        EXPECT_EQ(ringPoints(mixed.get()), ringPoints(side.get())) << flag;
    }
    PolygonPtr one(m_flags.getCurContourPolygon(m_open, 1));
    // Flag 1 gives the side south of the contour, so the point at y = 4 is outside.
    EXPECT_FALSE(one->containPoint(Point(5, 4)));
    EXPECT_EQ(m_flags.getCurContourPolygon(idList({}), idList({})), nullptr);
}

} // namespace
} // namespace VelIsolineTests
