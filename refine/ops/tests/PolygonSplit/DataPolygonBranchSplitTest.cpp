#include <RefineOps/PolygonSplit/DataPolygonBranchSplit.h>

#include "PolygonSplitTestSupport.h"

#include <StoreCore/LastError.h>

#include <cmath>

using namespace PolygonSplitTestSupport;
using Vel::RefineOps::DataPolygonBranchSplit;

namespace {

struct BranchSplitDeleter {
    void operator()(DataPolygonBranchSplit* op) const { DataPolygonBranchSplit::destroy(op); }
};
using BranchSplitPtr = std::unique_ptr<DataPolygonBranchSplit, BranchSplitDeleter>;

// A bar from x = -100 to 100, 10 high, with an arm 10 wide up to y = 60
// at x = 50, and its skeleton: the bar's centre line as one stroke (CODE
// 1), the arm's as another (CODE 2), each reaching the outline.
std::string branchTee(double x)
{
    auto p = [&](double px, double py) { return std::to_string(x + px) + " " + std::to_string(py); };
    return "POLYGON ((" + p(-100, 0) + ", " + p(100, 0) + ", " + p(100, 10) + ", " + p(55, 10) + ", " + p(55, 60) + ", "
        + p(45, 60) + ", " + p(45, 10) + ", " + p(-100, 10) + ", " + p(-100, 0) + "))";
}
std::vector<std::pair<int, std::string>> branchTeeSkeleton(double x)
{
    auto p = [&](double px, double py) { return std::to_string(x + px) + " " + std::to_string(py); };
    return {{1, "LINESTRING (" + p(-100, 5) + ", " + p(50, 5) + ", " + p(100, 5) + ")"},
            {2, "LINESTRING (" + p(50, 5) + ", " + p(50, 60) + ")"}};
}
constexpr double kBranchTeeArea = 200 * 10 + 50 * 10;

class DataPolygonBranchSplitTest : public PolygonSplitFolderTest {
public:
    DataPolygonBranchSplitTest() : PolygonSplitFolderTest("vel-branchsplit") {}
};

// Two polygon layers onto two results: the bar with its stem is written
// only as its pieces, which add up to its area; the square no line meets
// is written once, whole; nothing crosses from one layer to the other.
TEST_F(DataPolygonBranchSplitTest, PolygonsAreWrittenAsTheirBranchPieces)
{
    DataStore* bars = polygons("bars", {{branchTee(0), "bar"}});
    DataStore* squares = polygons("squares", {{splitBox(500, 0, 50), "square"}});
    DataStore* lines = codedLineLayer("skeleton", branchTeeSkeleton(0));
    DataStore* r0 = polygons("r0", {});
    DataStore* r1 = polygons("r1", {});
    ASSERT_TRUE(bars && squares && lines && r0 && r1);
    BranchSplitPtr op(DataPolygonBranchSplit::create());
    op->addLineLayer(lines);
    op->addPolygonLayer(bars);
    op->addPolygonLayer(squares);
    op->addResultLayer(r0);
    op->addResultLayer(r1);
    op->addNameFields("CODE");
    op->addNameFields("");
    op->addNameFields(nullptr);
    op->setBufferDistance(10);
    ASSERT_TRUE(op->process()) << LastError::text();
    const auto barPieces = splitPiecesOf(r0);
    ASSERT_EQ(barPieces.size(), 1u);
    ASSERT_EQ(barPieces.count("bar"), 1u);
    EXPECT_EQ(barPieces.at("bar").size(), 2u) << "the bar's stroke and the arm's";
    EXPECT_NEAR(splitTotal(barPieces.at("bar")), kBranchTeeArea, kBranchTeeArea * 1e-6);
    const auto squarePieces = splitPiecesOf(r1);
    ASSERT_EQ(squarePieces.size(), 1u);
    ASSERT_EQ(squarePieces.count("square"), 1u);
    EXPECT_EQ(squarePieces.at("square"), (std::vector<double>{2500}));
    EXPECT_TRUE(r0->GetUpdateSpatialIndex());

    // A second run after reset reads its own layers only.
    op->reset();
    DataStore* again = polygons("again", {});
    op->addLineLayer(lines);
    op->addPolygonLayer(squares);
    op->addResultLayer(again);
    ASSERT_TRUE(op->process()) << LastError::text();
    EXPECT_EQ(splitPiecesOf(again).at("square"), (std::vector<double>{2500}));
}

TEST_F(DataPolygonBranchSplitTest, LayerListsThatDoNotPairAreRefused)
{
    DataStore* bars = polygons("bars", {{splitBarWithStem(0, 0), "bar"}});
    DataStore* lines = lineLayer("skeleton", splitBarSkeleton(0, 0));
    DataStore* r0 = polygons("r0", {});
    ASSERT_TRUE(bars && lines && r0);
    struct Row {
        const char* name;
        bool withLines;
        int results;
    };
    for (const Row& row : {Row{"no line layer", false, 1}, Row{"two results for one polygon layer", true, 2},
                           Row{"no result", true, 0}}) {
        SCOPED_TRACE(row.name);
        BranchSplitPtr op(DataPolygonBranchSplit::create());
        if (row.withLines)
            op->addLineLayer(lines);
        op->addPolygonLayer(bars);
        for (int i = 0; i < row.results; ++i)
            op->addResultLayer(r0);
        EXPECT_FALSE(op->process());
        EXPECT_TRUE(LastError::has());
        EXPECT_EQ(r0->GetFeatureCount(true), 0);
    }
}

} // namespace
