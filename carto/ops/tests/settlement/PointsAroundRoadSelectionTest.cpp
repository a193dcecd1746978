#include "SettlementTestSupport.h"

#include <CartoOps/settlement/PointsAroundRoadSelection.h>

#include <algorithm>
#include <set>
#include <type_traits>

namespace SettlementTests {
namespace {

using Vel::CartoKernel::PointsAroundRoadSelection;

static_assert(!std::is_copy_constructible<PointsAroundRoadSelection>::value, "one owner of the topology builder");
static_assert(!std::is_copy_assignable<PointsAroundRoadSelection>::value, "one owner of the topology builder");

// A square block of roads 0..100 with a road leaving its right side at
// y = 50 for 100 units. Points: CODE 1 in the block, 2 near the open road,
// 3 far outside, 4 near the block's outer side only; the point at (103, 52)
// lies near both the open road and the block's side.
class PointsAroundRoadSelectionTest : public SettlementTest {
protected:
    void SetUp() override
    {
        SettlementTest::SetUp();
        m_roads = layerOf("roads", Geometries::GeometryType_LineString,
                          std::vector<std::string>{"LINESTRING(0 0,100 0,100 100,0 100,0 0)", "LINESTRING(100 50,200 50)"});
        m_points = pointRows("points", {{50, 50, 1},
                                        {20, 20, 1},
                                        {80, 80, 1},
                                        {103, 52, 2},
                                        {150, 52, 2},
                                        {180, 48, 2},
                                        {103, 20, 4},
                                        {300, 300, 3},
                                        {400, 400, 3},
                                        {500, 500, 3},
                                        {600, 600, 3}});
    }

    // Every block point kept, every point near an open arc kept.
    void configure(PointsAroundRoadSelection& op, double distance, double outsideShare, DataStore* result)
    {
        op.addRoadLayer(m_roads);
        op.setPointAndResultLayer(m_points, result);
        op.setSelectionCountEpsilon(100);
        op.setDistanceEpsilon(distance);
        op.setBorderSelectionPercentage(1.0);
        op.setInsideSelectionPercentage(outsideShare);
    }

    std::vector<int> codesOf(const PointsAroundRoadSelection::FidList& fids)
    {
        std::vector<int> codes;
        for (int fid : fids) {
            Feature* feature = m_points->GetFeature(fid);
            codes.push_back(feature != nullptr ? feature->Attributemap().at(1).toInt32() : -1);
            Feature::DestroyFeature(feature);
        }
        return codes;
    }

    DataStore* m_roads = nullptr;
    DataStore* m_points = nullptr;
};

// The passes in their order: blocks, open arcs (shortest first, a point
// taken once), outside; the result receives the points in that order.
TEST_F(PointsAroundRoadSelectionTest, PassesRunInOrderAndConsumeTheirPoints)
{
    DataStore* result = pointResult("selected");
    PointsAroundRoadSelection op;
    configure(op, 5.0, 0.0, result);
    ASSERT_TRUE(op.buildTopology()) << LastError::text();
    ASSERT_TRUE(op.selectPoints()) << LastError::text();
    const std::vector<int> codes = codesOf(op.getSelectedFids());
    EXPECT_EQ(codes, std::vector<int>({1, 1, 1, 2, 2, 2, 4})) << "the shorter open road takes (103, 52)";
    EXPECT_EQ(codesOf(op.getConsumedFids()), codes);
    ASSERT_TRUE(op.exportResult()) << LastError::text();
    std::vector<int> written;
    for (const SettlementWritten& entry : writtenOf(result))
        written.push_back(entry.code);
    EXPECT_EQ(written, codes);
    expectOpensWithOgrinfo("selected");
}

// A distance of 0 switches the open-arc pass off: the block's points are
// consumed, every other point is left to the outside pass.
TEST_F(PointsAroundRoadSelectionTest, ZeroDistanceRunsBlocksAndOutsideOnly)
{
    PointsAroundRoadSelection op;
    configure(op, 0.0, 1.0, pointResult("unused"));
    ASSERT_TRUE(op.selectPoints()) << "the topology is built on demand: " << LastError::text();
    EXPECT_EQ(codesOf(op.getConsumedFids()), std::vector<int>({1, 1, 1}));
    const PointsAroundRoadSelection::FidList& selected = op.getSelectedFids();
    ASSERT_GE(selected.size(), 3u);
    EXPECT_EQ(codesOf(selected).front(), 1);
    // The outside pass never draws a consumed point, and keeps each once.
    std::vector<int> outside(selected.begin() + 3, selected.end());
    PointsAroundRoadSelection::FidList drawn;
    for (int fid : outside)
        drawn.push_back(fid);
    for (int code : codesOf(drawn))
        EXPECT_NE(code, 1);
    EXPECT_EQ(std::set<int>(outside.begin(), outside.end()).size(), outside.size());
    EXPECT_LE(outside.size(), 8u);
}

// The outside share: k = n x share points at most, from 2k uniform draws
// over the remaining points; the same on every run.
TEST_F(PointsAroundRoadSelectionTest, OutsideShareDrawsWithinTheRemainingPoints)
{
    std::vector<SettlementRow> rows;
    for (int i = 0; i < 10; ++i)
        rows.emplace_back(1000.0 + 10 * i, 1000.0, 3);
    DataStore* points = pointRows("outside", rows);
    const std::vector<int> all = featureIdsOf(points);
    struct Case {
        double share;
        std::size_t least;
        std::size_t most;
    };
    const Case cases[] = {{0.35, 1, 3}, {0.0, 0, 0}, {1.0, 1, 10}, {2.5, 1, 10}};
    for (const Case& c : cases) {
        std::vector<int> first;
        for (int run = 0; run < 2; ++run) {
            PointsAroundRoadSelection op;
            op.addRoadLayer(m_roads);
            op.setPointAndResultLayer(points, nullptr);
            op.setProcessInPolygonPoints(false);
            op.setProcessDangleArcPoints(false);
            op.setInsideSelectionPercentage(c.share);
            ASSERT_TRUE(op.selectPoints()) << LastError::text();
            const std::vector<int> selected(op.getSelectedFids().begin(), op.getSelectedFids().end());
            EXPECT_GE(selected.size(), c.least) << c.share;
            EXPECT_LE(selected.size(), c.most) << c.share;
            EXPECT_TRUE(std::is_sorted(selected.begin(), selected.end())) << c.share;
            for (int fid : selected)
                EXPECT_NE(std::find(all.begin(), all.end(), fid), all.end()) << c.share << ": " << fid;
            if (run == 0)
                first = selected;
            else
                EXPECT_EQ(selected, first) << "runs repeat";
        }
    }
}

// Without a point layer the passes refuse; without a result layer the
// export does; either leaves a reason.
TEST_F(PointsAroundRoadSelectionTest, MissingLayersFailWithAReason)
{
    PointsAroundRoadSelection op;
    op.addRoadLayer(m_roads);
    LastError::clear();
    EXPECT_FALSE(op.selectPoints());
    EXPECT_TRUE(LastError::has());
    op.setPointAndResultLayer(m_points, nullptr);
    LastError::clear();
    EXPECT_FALSE(op.exportResult());
    EXPECT_TRUE(LastError::has());
    op.reset();
    EXPECT_FALSE(op.exportResult());
}

} // namespace
} // namespace SettlementTests
