#include <RefineOps/SplitMerge/DataPolygonSplitMerge.h>

#include "../PolygonSplit/PolygonSplitTestSupport.h"

#include <Geometries/Point.h>
#include <StoreCore/LastError.h>

using namespace PolygonSplitTestSupport;
using Vel::RefineOps::DataPolygonSplitMerge;

namespace {

struct SplitMergeDeleter {
    void operator()(DataPolygonSplitMerge* op) const { DataPolygonSplitMerge::destroy(op); }
};
using SplitMergePtr = std::unique_ptr<DataPolygonSplitMerge, SplitMergeDeleter>;

std::string splitMergeLine(double x0, double y0, double x1, double y1)
{
    return "LINESTRING (" + std::to_string(x0) + " " + std::to_string(y0) + ", " + std::to_string(x1) + " "
        + std::to_string(y1) + ")";
}

std::string splitMergeRect(double x0, double y0, double x1, double y1)
{
    const std::string a = std::to_string(x0), b = std::to_string(y0), c = std::to_string(x1), d = std::to_string(y1);
    return "POLYGON ((" + a + " " + b + ", " + c + " " + b + ", " + c + " " + d + ", " + a + " " + d + ", " + a + " " + b
        + "))";
}

// NAME -> WKT of each written line.
std::map<std::string, std::string> splitMergeLinesOf(DataStore* store)
{
    std::map<std::string, std::string> lines;
    const int name = store->GetFeatureSchema()->GetFieldIndex("NAME");
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        const char* text = name >= 0 && feature->Attributemap().find(name) ? feature->Attributemap().at(name).toString()
                                                                            : nullptr;
        lines[text != nullptr ? text : ""] = wktOf(feature->GetGeometry());
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return lines;
}

bool splitMergeSame(const std::string& a, const std::string& b)
{
    GeometryPtr ga = wkt(a), gb = wkt(b);
    return ga != nullptr && gb != nullptr && GeosBridge::GeometryAlgo::equals(ga.get(), gb.get());
}

class DataPolygonSplitMergeTest : public PolygonSplitFolderTest {
public:
    DataPolygonSplitMergeTest() : PolygonSplitFolderTest("vel-splitmerge") {}
};

// Runs one merge of the lines (NAME l0, l1, ...) against the polygons and
// answers the written lines by name.
std::map<std::string, std::string> splitMergeRun(DataPolygonSplitMergeTest& test, const std::string& tag,
                                                 const std::vector<std::string>& lineTexts,
                                                 const std::vector<std::string>& polygonTexts, double buffer,
                                                 const std::string& importFrom = "",
                                                 const std::string& exportTo = "")
{
    std::vector<RefineOpsTestSupport::RefineOpsFolderTest::TextRow> lineRows, polygonRows;
    for (std::size_t k = 0; k < lineTexts.size(); ++k)
        lineRows.push_back({lineTexts[k], {"l" + std::to_string(k)}});
    for (std::size_t k = 0; k < polygonTexts.size(); ++k)
        polygonRows.push_back({polygonTexts[k], {"p" + std::to_string(k)}});
    DataStore* lines = test.textLayer("lines" + tag, Geometries::GeometryType_LineString, {"NAME"}, lineRows);
    DataStore* polygons = test.textLayer("polygons" + tag, Geometries::GeometryType_Polygon, {"NAME"}, polygonRows);
    if (lines == nullptr || polygons == nullptr)
        return {};
    DataStore* out = test.emptyLike(lines, test.m_data + "/out" + tag + ".shp");
    SplitMergePtr op(DataPolygonSplitMerge::create());
    op->addSourceLayer(lines);
    op->addPolygonDataStore(polygons);
    op->addOutputLayer(out);
    op->setBufferEpsilon(buffer);
    if (!importFrom.empty())
        op->setImportTopoConnectionString(importFrom.c_str());
    if (!exportTo.empty())
        op->setExportTopoConnectionString(exportTo.c_str());
    if (!op->process()) {
        ADD_FAILURE() << LastError::text();
        return {};
    }
    return splitMergeLinesOf(out);
}

// The coverage of two chords: shared ends, overlaps, and the share that
// decides a pair.
TEST(DataPolygonSplitMergeCoverage, ChordsCoverEachOtherByTheirProjections)
{
    using Vel::Geometries::Point;
    struct Row {
        const char* name;
        Point s0, s1, t0, t1;
        double first, second;
    };
    const Row rows[] = {
        {"parallel", {0, 0}, {10, 0}, {0, 1}, {10, 1}, 1, 1},
        {"tenth", {0, 0}, {10, 0}, {9, 0.5}, {19, 0.5}, 0.1, 0.1},
        {"inside", {0, 0}, {10, 0}, {2, 1}, {7, 1}, 0.5, 1},
        {"apart", {0, 0}, {10, 0}, {12, 1}, {20, 1}, 0, 0},
        // Q projects onto S: S is wholly covered, T over its length against S.
        {"shared end", {0, 0}, {10, 0}, {10, 0}, {4, 1}, 1, std::hypot(6.0, 1.0) / 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto ratios = Vel::RefineOps::splitMergeCoverage(row.s0, row.s1, row.t0, row.t1);
        EXPECT_NEAR(ratios.first, row.first, 1e-12);
        EXPECT_NEAR(ratios.second, row.second, 1e-12);
    }
}

// Lines along both sides of a gap between split polygons become one middle
// line with connectors; what has no partner stays as it was.
TEST_F(DataPolygonSplitMergeTest, LinesAlongBothSidesOfAGapAreMerged)
{
    struct Row {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> polygons;
        double buffer;
        bool merged;
    };
    const std::vector<std::string> both = {splitMergeLine(10, 0, 10, 10), splitMergeLine(10.5, 0, 10.5, 10)};
    const std::vector<std::string> boxes = {splitMergeRect(0, 0, 10, 10), splitMergeRect(10.5, 0, 20.5, 10)};
    const Row rows[] = {
        {"both sides", both, boxes, 1, true},
        {"buffer 0", both, boxes, 0, false},
        {"one side only", {both[0]}, {boxes[0]}, 1, false},
        // The chords overlap by a tenth of each: not enough.
        {"tenth", {splitMergeLine(0, 0, 10, 0), splitMergeLine(9, 0.5, 19, 0.5)},
         {splitMergeRect(0, -10, 10, 0), splitMergeRect(9, 0.5, 19, 10.5)}, 13, false},
        {"fifteen hundredths", {splitMergeLine(0, 0, 10, 0), splitMergeLine(8.5, 0.5, 18.5, 0.5)},
         {splitMergeRect(0, -10, 10, 0), splitMergeRect(8.5, 0.5, 18.5, 10.5)}, 13, true},
    };
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string tag = std::to_string(run++);
        const auto written = splitMergeRun(*this, tag, row.lines, row.polygons, row.buffer);
        ASSERT_EQ(written.size(), row.lines.size());
        for (std::size_t k = 0; k < row.lines.size(); ++k) {
            const std::string name = "l" + std::to_string(k);
            ASSERT_EQ(written.count(name), 1u) << name;
            EXPECT_EQ(splitMergeSame(written.at(name), row.lines[k]), !row.merged) << name << ": " << written.at(name);
        }
        if (row.merged && std::string(row.name) == "both sides") {
            // Each line now runs down the middle of the gap.
            for (const auto& entry : written) {
                GeometryPtr g = wkt(entry.second);
                GeometryPtr middle = wkt("POINT (10.25 5)");
                EXPECT_TRUE(GeosBridge::GeometryAlgo::intersects(g.get(), middle.get())) << entry.second;
            }
        }
    }
}

// Copies of a bent border: the merged line follows the bend within half the
// gap of each copy. Two lines whose ends meet but which run around the two
// sides of a part lying between them are no copies of one border: they stay
// as they were.
TEST_F(DataPolygonSplitMergeTest, MergedLinesFollowTheBorderTheyCopy)
{
    struct Row {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> polygons;
        bool merged;
    };
    const Row rows[] = {
        {"bent border",
         {"LINESTRING (0 0, 10 10, 20 0)", "LINESTRING (0 0.5, 10 10.5, 20 0.5)"},
         {"POLYGON ((0 0, 10 10, 20 0, 20 -10, 0 -10, 0 0))", "POLYGON ((0 0.5, 10 10.5, 20 0.5, 20 20, 0 20, 0 0.5))"},
         true},
        {"around a part",
         {"LINESTRING (0 0, 10 -20, 20 0)", "LINESTRING (0 0.5, 10 20.5, 20 0.5)"},
         {"POLYGON ((0 0, 10 -20, 20 0, 20 -30, 0 -30, 0 0))", "POLYGON ((0 0.5, 10 20.5, 20 0.5, 20 30, 0 30, 0 0.5))"},
         false},
    };
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto written = splitMergeRun(*this, "shape" + std::to_string(run++), row.lines, row.polygons, 1);
        ASSERT_EQ(written.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            const std::string& text = written.at("l" + std::to_string(k));
            EXPECT_EQ(splitMergeSame(text, row.lines[k]), !row.merged) << text;
            GeometryPtr out = wkt(text), in = wkt(row.lines[k]);
            ASSERT_TRUE(out != nullptr && in != nullptr);
            EXPECT_LE(GeosBridge::GeometryAlgo::hausdorffDistance(out.get(), in.get()), 0.5) << text;
        }
    }
}

// Three copies of one border 0.5 apart: the first two are merged, and the
// second, once matched, is not matched again with the third, which stays
// as it was.
TEST_F(DataPolygonSplitMergeTest, AMatchedLineIsNeverMatchedAgain)
{
    const std::vector<std::string> lines = {splitMergeLine(10, 0, 10, 10), splitMergeLine(10.5, 0, 10.5, 10),
                                            splitMergeLine(11, 0, 11, 10)};
    const auto written = splitMergeRun(*this, "three", lines,
                                       {splitMergeRect(0, 0, 10, 10), splitMergeRect(10.5, 0, 11, 10),
                                        splitMergeRect(11, 0, 21, 10)},
                                       1);
    ASSERT_EQ(written.size(), 3u);
    std::vector<GeometryPtr> merged;
    int unchanged = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& text = written.at("l" + std::to_string(k));
        if (splitMergeSame(text, lines[k]))
            ++unchanged;
        else
            merged.push_back(wkt(text));
    }
    // One pair: its two lines share one middle line.
    EXPECT_EQ(unchanged, 1);
    ASSERT_EQ(merged.size(), 2u);
    GeometryPtr shared = wkt(splitMergeLine(0, 5, 30, 5));
    GeometryPtr at0(GeosBridge::GeometryAlgo::intersection(merged[0].get(), shared.get()));
    GeometryPtr at1(GeosBridge::GeometryAlgo::intersection(merged[1].get(), shared.get()));
    ASSERT_TRUE(at0 && at1);
    EXPECT_TRUE(GeosBridge::GeometryAlgo::equals(at0.get(), at1.get())) << wktOf(at0.get()) << " " << wktOf(at1.get());
}

// Two copies of a border drawn in opposite directions, the second one
// shorter at its start: the connectors from the ends of the first line go
// to the nearer ends of the second, never across each other.
TEST_F(DataPolygonSplitMergeTest, ConnectorsNeverCrossEachOther)
{
    const std::vector<std::string> lines = {splitMergeLine(10, 0, 10, 10), splitMergeLine(10.6, 9.8, 10.4, 0.3)};
    const auto written = splitMergeRun(*this, "cross", lines,
                                       {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))",
                                        "POLYGON ((10.4 0.3, 20 0.3, 20 9.8, 10.6 9.8, 10.4 0.3))"},
                                       1);
    ASSERT_EQ(written.size(), 2u);
    for (const auto& entry : written) {
        SCOPED_TRACE(entry.first);
        EXPECT_FALSE(splitMergeSame(entry.second, lines[entry.first == "l0" ? 0 : 1])) << entry.second;
        GeometryPtr g = wkt(entry.second);
        ASSERT_NE(g, nullptr);
        // Both merged lines pass the middle of the gap halfway up.
        GeometryPtr middle = wkt("POINT (10.25 5)");
        EXPECT_LT(GeosBridge::GeometryAlgo::distance(g.get(), middle.get()), 0.2) << entry.second;
    }
}

// A match that is no border copy (a short line above the start of a long
// one, its ends in reverse order): the connectors to the nearer ends would
// cross, so each end of the long line is joined to the midpoint taken with
// the other end of the short one.
TEST_F(DataPolygonSplitMergeTest, CrossingConnectorsAreExchanged)
{
    const std::vector<std::string> lines = {splitMergeLine(0, 0, 10, 0), splitMergeLine(2, 5, -3, 5)};
    const auto written = splitMergeRun(*this, "exchange", lines,
                                       {splitMergeRect(0, -10, 10, 0), splitMergeRect(-3, 5, 2, 15)}, 10);
    ASSERT_EQ(written.size(), 2u);
    // Without the exchange the midpoints would be (1 2.5) and (3.5 2.5).
    EXPECT_TRUE(splitMergeSame(written.at("l0"), "LINESTRING (0 0, -1.5 2.5, 6 2.5, 10 0)")) << written.at("l0");
    EXPECT_TRUE(splitMergeSame(written.at("l1"), "LINESTRING (-3 5, -1.5 2.5, 6 2.5, 2 5)")) << written.at("l1");
}

// A border line in two pieces, a spur into the polygon where they meet,
// and a copy along the lower piece only: the pair is merged, and the upper
// piece, which meets the pair's end node on the polygon border, is written
// as it was rather than dropped with the polygon's arcs there.
TEST_F(DataPolygonSplitMergeTest, ALineMeetingAMergedPairIsKept)
{
    const std::vector<std::string> lines = {splitMergeLine(10, 0, 10, 10), splitMergeLine(10, 10, 10, 20),
                                            splitMergeLine(10.5, 0, 10.5, 10), splitMergeLine(10, 10, 5, 10)};
    const auto written = splitMergeRun(*this, "kept", lines,
                                       {splitMergeRect(0, 0, 10, 20), splitMergeRect(10.5, 0, 20.5, 10)}, 1);
    ASSERT_EQ(written.size(), 4u);
    EXPECT_TRUE(splitMergeSame(written.at("l1"), lines[1])) << written.at("l1");
    EXPECT_TRUE(splitMergeSame(written.at("l3"), lines[3])) << written.at("l3");
    EXPECT_FALSE(splitMergeSame(written.at("l0"), lines[0])) << written.at("l0");
    EXPECT_FALSE(splitMergeSame(written.at("l2"), lines[2])) << written.at("l2");
}

// A topology imported from a store knows no polygon layer: nothing is a
// border line, and the lines are written as they were.
TEST_F(DataPolygonSplitMergeTest, AnImportedTopologyMergesNothing)
{
    const std::vector<std::string> lines = {splitMergeLine(10, 0, 10, 10), splitMergeLine(10.5, 0, 10.5, 10)};
    const std::vector<std::string> boxes = {splitMergeRect(0, 0, 10, 10), splitMergeRect(10.5, 0, 20.5, 10)};
    const std::string stored = m_folder + "/stored.shp";
    ASSERT_EQ(splitMergeRun(*this, "first", lines, boxes, 0, "", stored).size(), 2u);
    ASSERT_TRUE(std::filesystem::exists(m_folder + "/stored_arc_vel.shp")) << LastError::text();
    const auto written = splitMergeRun(*this, "second", lines, boxes, 1, stored);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_TRUE(splitMergeSame(written.at("l0"), lines[0])) << written.at("l0");
    EXPECT_TRUE(splitMergeSame(written.at("l1"), lines[1])) << written.at("l1");
}

// Runs without a source, output or polygon layer fail with a reason.
TEST_F(DataPolygonSplitMergeTest, MissingLayersFailWithAReason)
{
    DataStore* lines = textLayer("lines", Geometries::GeometryType_LineString, {"NAME"},
                                 {{splitMergeLine(0, 0, 1, 0), {"a"}}});
    ASSERT_NE(lines, nullptr);
    for (int missing = 0; missing < 3; ++missing) {
        SplitMergePtr op(DataPolygonSplitMerge::create());
        if (missing != 0)
            op->addSourceLayer(lines);
        if (missing != 1)
            op->addPolygonDataStore(lines);
        if (missing != 2)
            op->addOutputLayer(lines);
        EXPECT_FALSE(op->process());
        EXPECT_TRUE(LastError::has());
    }
}

} // namespace
