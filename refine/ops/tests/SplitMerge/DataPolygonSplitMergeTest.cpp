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
        std::vector<TextRow> lineRows, polygonRows;
        for (std::size_t k = 0; k < row.lines.size(); ++k)
            lineRows.push_back({row.lines[k], {"l" + std::to_string(k)}});
        for (std::size_t k = 0; k < row.polygons.size(); ++k)
            polygonRows.push_back({row.polygons[k], {"p" + std::to_string(k)}});
        DataStore* lines = textLayer("lines" + tag, Geometries::GeometryType_LineString, {"NAME"}, lineRows);
        DataStore* polygons = textLayer("polygons" + tag, Geometries::GeometryType_Polygon, {"NAME"}, polygonRows);
        ASSERT_TRUE(lines && polygons);
        DataStore* out = emptyLike(lines, m_data + "/out" + tag + ".shp");
        SplitMergePtr op(DataPolygonSplitMerge::create());
        op->addSourceLayer(lines);
        op->addPolygonDataStore(polygons);
        op->addOutputLayer(out);
        op->setBufferEpsilon(row.buffer);
        ASSERT_TRUE(op->process()) << LastError::text();
        const auto written = splitMergeLinesOf(out);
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
