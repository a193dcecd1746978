#include <RefineOps/SplitMerge/DataGapPolygonMerge.h>

#include "../PolygonSplit/PolygonSplitTestSupport.h"

#include <StoreCore/LastError.h>

#include <filesystem>

using namespace PolygonSplitTestSupport;
using Vel::RefineOps::DataGapPolygonMerge;

namespace {

struct GapMergeDeleter {
    void operator()(DataGapPolygonMerge* op) const { DataGapPolygonMerge::destroy(op); }
};
using GapMergePtr = std::unique_ptr<DataGapPolygonMerge, GapMergeDeleter>;

class DataGapPolygonMergeTest : public PolygonSplitFolderTest {
public:
    DataGapPolygonMergeTest() : PolygonSplitFolderTest("vel-gapmerge") {}
};

// Two squares 10 x 10 side by side with a sliver of 2.5 between them,
// bounded by the straight side of one and the bent side of the other: the
// neighbour meeting the sliver at the sharper angle takes it.
TEST_F(DataGapPolygonMergeTest, ATwoArcGapGoesToTheNeighbourAtTheSharperAngle)
{
    struct Row {
        const char* name;
        std::string a, b, gap;
        bool withOuterEdge;
        double areaA, areaB;
    };
    const Row rows[] = {
        {"bent towards b", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))",
         "POLYGON ((10 0, 20 0, 20 10, 10 10, 10.5 5, 10 0))", "POLYGON ((10 0, 10.5 5, 10 10, 10 0))", false, 100,
         97.5 + 2.5},
        {"bent towards a", "POLYGON ((0 0, 10 0, 9.5 5, 10 10, 0 10, 0 0))",
         "POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))", "POLYGON ((10 0, 10 10, 9.5 5, 10 0))", false, 97.5 + 2.5, 100},
        // The sliver reaches the outside of the data: one of its arcs has
        // no common feature, so it stays where it is.
        {"open to the outside", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))",
         "POLYGON ((11 0, 20 0, 20 10, 11 10, 11 0))", "POLYGON ((10 0, 11 0, 11 10, 10 10, 10 0))", true, 100, 90},
    };
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string tag = std::to_string(run++);
        DataStore* polygonLayer = polygons("polygons" + tag, {{row.a, "a"}, {row.b, "b"}});
        DataStore* gaps = polygons("gaps" + tag, {{row.gap, "g"}});
        ASSERT_TRUE(polygonLayer && gaps);
        DataStore* out = emptyLike(polygonLayer, m_data + "/out" + tag + ".shp");
        GapMergePtr op(DataGapPolygonMerge::create());
        op->addPolygonLayer(polygonLayer);
        op->addNeedMergePolygonLayer(gaps);
        op->addOutputLayer(out);
        op->setTesselationMode(true);
        ASSERT_TRUE(op->process()) << LastError::text();
        const auto pieces = splitPiecesOf(out);
        ASSERT_EQ(pieces.count("a"), 1u);
        ASSERT_EQ(pieces.count("b"), 1u);
        EXPECT_NEAR(splitTotal(pieces.at("a")), row.areaA, 1e-6);
        EXPECT_NEAR(splitTotal(pieces.at("b")), row.areaB, 1e-6);
        EXPECT_EQ(firstInvalidGeometry(out), "");
    }
}

// A zigzag of depth h from (0 0) to (10 0), its vertices one unit apart.
std::string gapZigzag(double h)
{
    std::string text;
    for (int x = 1; x < 10; ++x)
        text += std::to_string(x) + " " + std::to_string(x % 2 == 1 ? -h : 0.0) + ", ";
    return text;
}

double gapAreaOf(const std::string& text) { return Vel::Algorithm::GeometryAlgorithm::cacGeometryArea(wkt(text).get()); }

// Merges the gap g into the polygons (named rows) in tesselation mode and
// answers the written pieces by name; empty on failure.
std::map<std::string, std::vector<double>> gapMergeRun(
    DataGapPolygonMergeTest& test, const std::string& tag,
    const std::vector<std::pair<std::string, std::string>>& polygonRows, const std::string& gap)
{
    DataStore* polygonLayer = test.polygons("polygons" + tag, polygonRows);
    DataStore* gaps = test.polygons("gaps" + tag, {{gap, "g"}});
    if (polygonLayer == nullptr || gaps == nullptr)
        return {};
    DataStore* out = test.emptyLike(polygonLayer, test.m_data + "/out" + tag + ".shp");
    GapMergePtr op(DataGapPolygonMerge::create());
    op->addPolygonLayer(polygonLayer);
    op->addNeedMergePolygonLayer(gaps);
    op->addOutputLayer(out);
    op->setTesselationMode(true);
    if (!op->process()) {
        ADD_FAILURE() << LastError::text();
        return {};
    }
    return splitPiecesOf(out);
}

// The topology the merge builds is written where the export string names,
// although the reader is emptied before each build.
TEST_F(DataGapPolygonMergeTest, TheBuiltTopologyIsExported)
{
    DataStore* polygonLayer = polygons("polygonsExport",
        {{"POLYGON ((0 0, 5 0, 5 5, 0 5, 0 0))", "a"}, {"POLYGON ((5.5 0, 10 0, 10 5, 5.5 5, 5.5 0))", "b"}});
    DataStore* gaps = polygons("gapsExport", {{"POLYGON ((5 0, 5.5 0, 5.5 5, 5 5, 5 0))", "g"}});
    ASSERT_NE(polygonLayer, nullptr);
    ASSERT_NE(gaps, nullptr);
    DataStore* out = emptyLike(polygonLayer, m_data + "/outExport.shp");
    GapMergePtr op(DataGapPolygonMerge::create());
    op->addPolygonLayer(polygonLayer);
    op->addNeedMergePolygonLayer(gaps);
    op->addOutputLayer(out);
    op->setTesselationMode(true);
    const std::string stored = m_data + "/stored.shp";
    op->setExportTopoConnectionString(stored.c_str());
    ASSERT_TRUE(op->process()) << LastError::text();
    EXPECT_TRUE(std::filesystem::exists(m_data + "/stored_arc_vel.shp")) << LastError::text();
}

// A gap of three arcs between a's zigzag top and the straight sides of b
// and c: a takes it only when its zigzag is more than 1.2 times as long as
// the two straight sides together (10.2).
TEST_F(DataGapPolygonMergeTest, AGapOfThreeArcsGoesToTheOwnerOfAClearlyLongestArc)
{
    for (const double h : {0.5, 1.5}) {
        SCOPED_TRACE(h);
        // 10 segments of sqrt(1 + h^2): 11.2 or 18.0 against 10.2.
        const bool merged = h > 1;
        const std::string tag = std::to_string(static_cast<int>(h * 10));
        const std::string a = "POLYGON ((0 0, " + gapZigzag(h) + "10 0, 10 -5, 0 -5, 0 0))";
        const std::string gap = "POLYGON ((0 0, " + gapZigzag(h) + "10 0, 5 1, 0 0))";
        const auto pieces = gapMergeRun(*this, tag,
                                        {{a, "a"},
                                         {"POLYGON ((0 0, 5 1, 5 5, 0 5, 0 0))", "b"},
                                         {"POLYGON ((5 1, 10 0, 10 5, 5 5, 5 1))", "c"}},
                                        gap);
        ASSERT_EQ(pieces.count("a"), 1u);
        EXPECT_NEAR(splitTotal(pieces.at("a")), gapAreaOf(a) + (merged ? gapAreaOf(gap) : 0), 1e-6);
        EXPECT_NEAR(splitTotal(pieces.at("b")), 22.5, 1e-6);
        EXPECT_NEAR(splitTotal(pieces.at("c")), 22.5, 1e-6);
    }
}

// A 7-24-25 gap over a zigzag of twelve 3-4-5 steps: the zigzag (60) is
// exactly 1.2 times the two sides (50), which is not enough; with the apex
// a little lower the sides are shorter and the zigzag's owner takes it.
TEST_F(DataGapPolygonMergeTest, ALongestArcOfExactlyTheRatioIsNotEnough)
{
    std::string zigzag;
    for (int k = 1; k < 12; ++k)
        zigzag += std::to_string(4 * k) + " " + (k % 2 == 1 ? "-3" : "0") + ", ";
    for (const double apex : {7.0, 6.9}) {
        SCOPED_TRACE(apex);
        const bool merged = apex < 7;
        const std::string tag = "r" + std::to_string(static_cast<int>(apex * 10));
        const std::string h = std::to_string(apex);
        const std::string a = "POLYGON ((0 0, " + zigzag + "48 0, 48 -10, 0 -10, 0 0))";
        const std::string gap = "POLYGON ((0 0, " + zigzag + "48 0, 24 " + h + ", 0 0))";
        const auto pieces = gapMergeRun(*this, tag,
                                        {{a, "a"},
                                         {"POLYGON ((0 0, 24 " + h + ", 24 20, 0 20, 0 0))", "b"},
                                         {"POLYGON ((24 " + h + ", 48 0, 48 20, 24 20, 24 " + h + "))", "c"}},
                                        gap);
        ASSERT_EQ(pieces.count("a"), 1u);
        EXPECT_NEAR(splitTotal(pieces.at("a")), gapAreaOf(a) + (merged ? gapAreaOf(gap) : 0), 1e-6);
        EXPECT_NEAR(splitTotal(pieces.at("b")), 480 - 12 * apex, 1e-6);
        EXPECT_NEAR(splitTotal(pieces.at("c")), 480 - 12 * apex, 1e-6);
    }
}

// A split selection of the gap layer restricts the run to the polygons
// around the selected gaps: the other gap stays where it is.
TEST_F(DataGapPolygonMergeTest, SplitSelectionsRestrictWhatIsMerged)
{
    auto shifted = [](double dx, const std::vector<std::pair<double, double>>& ring) {
        std::string text = "POLYGON ((";
        for (std::size_t k = 0; k < ring.size(); ++k)
            text += (k ? ", " : "") + std::to_string(ring[k].first + dx) + " " + std::to_string(ring[k].second);
        return text + "))";
    };
    std::vector<std::pair<std::string, std::string>> polygonRows, gapRows;
    for (int copy = 0; copy < 2; ++copy) {
        const double dx = 100.0 * copy;
        polygonRows.push_back({shifted(dx, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), "a" + std::to_string(copy)});
        polygonRows.push_back(
            {shifted(dx, {{10, 0}, {20, 0}, {20, 10}, {10, 10}, {10.5, 5}, {10, 0}}), "b" + std::to_string(copy)});
        gapRows.push_back({shifted(dx, {{10, 0}, {10.5, 5}, {10, 10}, {10, 0}}), "g" + std::to_string(copy)});
    }
    // A text that matches nothing selects no gap at all.
    for (const char* where : {"NAME = 'g0'", "NAME = 'zz'"}) {
        SCOPED_TRACE(where);
        const std::string tag = where[8] == 'g' ? "g" : "z";
        DataStore* polygonLayer = polygons("polygons" + tag, polygonRows);
        DataStore* gaps = polygons("gaps" + tag, gapRows);
        ASSERT_TRUE(polygonLayer && gaps);
        DataStore* out = emptyLike(polygonLayer, m_data + "/out" + tag + ".shp");
        GapMergePtr op(DataGapPolygonMerge::create());
        op->addPolygonLayer(polygonLayer);
        op->addNeedMergePolygonLayer(gaps);
        op->addOutputLayer(out);
        op->setTesselationMode(true);
        op->addSplitSelections(gaps, where);
        ASSERT_TRUE(op->process()) << LastError::text();
        const auto pieces = splitPiecesOf(out);
        ASSERT_EQ(pieces.count("b0"), 1u);
        EXPECT_NEAR(splitTotal(pieces.at("b0")), tag == "g" ? 100 : 97.5, 1e-6);
        // The unselected pair is written as it was read.
        ASSERT_EQ(pieces.count("b1"), 1u);
        EXPECT_NEAR(splitTotal(pieces.at("b1")), 97.5, 1e-6);
    }
}

// Runs without a polygon, gap or output layer, or with a refused where
// text, fail with a reason.
TEST_F(DataGapPolygonMergeTest, MissingLayersFailWithAReason)
{
    DataStore* layer = polygons("layer", {{splitBox(0, 0, 10), "a"}});
    ASSERT_NE(layer, nullptr);
    for (int missing = 0; missing < 4; ++missing) {
        SCOPED_TRACE(missing);
        GapMergePtr op(DataGapPolygonMerge::create());
        DataStore* out = emptyLike(layer, m_data + "/out" + std::to_string(missing) + ".shp");
        if (missing != 0)
            op->addPolygonLayer(layer);
        if (missing != 1)
            op->addNeedMergePolygonLayer(layer);
        if (missing != 2)
            op->addOutputLayer(out);
        if (missing == 3)
            op->addSplitSelections(layer, "NAME = = 'a'");
        EXPECT_FALSE(op->process());
        EXPECT_TRUE(LastError::has());
    }
}

} // namespace
