/*
 * Runs the operation on small squares and lines whose outcome can be worked out by hand, then
 * reads the result layers back. Each test builds its input layers in the fixture's folder, hands
 * the operation its layers and options and calls process() last. The checks use areas, names and
 * single probe points, since the exact course of a replaced boundary is left open. Where a test
 * loops over runs that write, a tag in the file names keeps them apart.
 */
#include <RefineOps/PolygonEdit/DataPolygonBoundaryReplace.h>

#include "../PolygonSplit/PolygonSplitTestSupport.h"

#include <StoreCore/LastError.h>

using namespace PolygonSplitTestSupport;
using Vel::RefineOps::DataPolygonBoundaryReplace;

namespace {

// Lets unique_ptr hand the operation back to destroy(), the counterpart of create(), even when a
// failed ASSERT leaves the test body early.
struct BoundaryReplaceDeleter {
    void operator()(DataPolygonBoundaryReplace* op) const { DataPolygonBoundaryReplace::destroy(op); }
};
using BoundaryReplacePtr = std::unique_ptr<DataPolygonBoundaryReplace, BoundaryReplaceDeleter>;

class DataPolygonBoundaryReplaceTest : public PolygonSplitFolderTest {
public:
    DataPolygonBoundaryReplaceTest() : PolygonSplitFolderTest("vel-boundaryreplace") {}

    // NAME is l0, l1 and so on by position in wkts, so a written feature tells which line it came
    // from.
    DataStore* lines(const std::string& name, const std::vector<std::string>& wkts)
    {
        std::vector<TextRow> rows;
        for (std::size_t k = 0; k < wkts.size(); ++k)
            rows.push_back({wkts[k], {"l" + std::to_string(k)}});
        return textLayer(name, Geometries::GeometryType_LineString, {"NAME"}, rows);
    }
};

// The boundary next to a line along the square follows the line; a part
// with no line along it is written as it is, one feature a part.
TEST_F(DataPolygonBoundaryReplaceTest, BoundariesFollowTheLinesAlongThem)
{
    struct Row {
        const char* name;
        std::string line;
        double buffer;
        // Expected part areas, largest first to match the sorted results. A first value above 100,
        // the area of the untouched square, marks a row where the boundary moves, and is then a
        // lower bound instead of an exact area.
        std::vector<double> areas;
    };
    const Row rows[] = {
        {"line far away", "LINESTRING (100 -1, 100 11)", 1, {100, 100}},
        // The square reaches out to the line: at least the strip between.
        {"line along the side", "LINESTRING (10.5 -1, 10.5 11)", 1, {105, 100}},
        // Without a buffer only a line meeting the part itself is found.
        {"buffer 0", "LINESTRING (10.5 -1, 10.5 11)", 0, {100, 100}},
    };
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string tag = std::to_string(run++);
        DataStore* polygonLayer = polygons("polygons" + tag,
                                           {{"MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0)), ((50 0, 60 0, 60 10, 50 10, 50 0)))", "a"}});
        DataStore* lineLayer = lines("lines" + tag, {row.line});
        ASSERT_TRUE(polygonLayer && lineLayer);
        DataStore* out = emptyLike(polygonLayer, m_data + "/out" + tag + ".shp");
        BoundaryReplacePtr op(DataPolygonBoundaryReplace::create());
        op->addPolygonLayer(polygonLayer);
        op->addLineLayer(lineLayer);
        op->addResultLayer(out);
        op->setBufferDistance(row.buffer);
        ASSERT_TRUE(op->process()) << LastError::text();
        const auto pieces = splitPiecesOf(out);
        ASSERT_EQ(pieces.count("a"), 1u);
        std::vector<double> areas = pieces.at("a");
        std::sort(areas.begin(), areas.end(), std::greater<double>());
        ASSERT_EQ(areas.size(), row.areas.size());
        const bool moved = row.areas[0] > 100;
        for (std::size_t k = 0; k < areas.size(); ++k) {
            if (moved && k == 0) {
                // The line stands 0.5 outside the edge at x = 10, so the strip along the side of
                // 10 adds 5 to the area of 100. The upper bound of 126 is the width up to the
                // line, 10.5, times the line's length of 12, so some growth towards the line's
                // ends is still accepted.
                EXPECT_GE(areas[k], row.areas[k] - 1e-6);
                EXPECT_LE(areas[k], 10.5 * 12);
            } else {
                EXPECT_NEAR(areas[k], row.areas[k], 1e-6);
            }
        }
        if (moved) {
            // An area alone would not tell on which side the square grew. This point lies between
            // the old edge at 10 and the line at 10.5, so a polygon that meets it has moved the
            // right way.
            GeometryPtr reach = wkt("POINT (10.4 5)");
            bool reached = false;
            out->ResetReading();
            while (Feature* feature = out->GetNextFeature()) {
                reached = reached || GeosBridge::GeometryAlgo::intersects(feature->GetGeometry(), reach.get());
                Feature::DestroyFeature(feature);
            }
            out->ResetReading();
            EXPECT_TRUE(reached);
        }
        EXPECT_TRUE(out->GetUpdateSpatialIndex());
    }
}

// With mode 4 the replacement along the outer line is refused, since the
// new boundary would run along the inner line not yet used; the inner line
// is then used and alone written to the result line layer.
TEST_F(DataPolygonBoundaryReplaceTest, ModeFourRefusesABoundaryAlongAnUnusedLine)
{
    DataStore* polygonLayer = polygons("polygons", {{splitBox(0, 0, 10), "a"}});
    // l0 is the outer line and l1 the inner one; the buffer of 1 reaches both from the edge at x =
    // 10.
    DataStore* lineLayer = lines("lines", {"LINESTRING (10.5 -1, 10.5 11)", "LINESTRING (10.2 -1, 10.2 11)"});
    ASSERT_TRUE(polygonLayer && lineLayer);
    DataStore* out = emptyLike(polygonLayer, m_data + "/out.shp");
    DataStore* usedLines = emptyLike(lineLayer, m_data + "/used.shp");
    BoundaryReplacePtr op(DataPolygonBoundaryReplace::create());
    op->addPolygonLayer(polygonLayer);
    op->addLineLayer(lineLayer);
    op->addResultLayer(out);
    op->setResultLineLayer(usedLines);
    op->setBufferDistance(1);
    op->setProcessMode(DataPolygonBoundaryReplace::kModeUsedLinesOnly);
    ASSERT_TRUE(op->process()) << LastError::text();
    EXPECT_EQ(featureKeysOf(usedLines, {"NAME"}), (std::multiset<std::string>{"|l1"}));
    const auto pieces = splitPiecesOf(out);
    ASSERT_EQ(pieces.count("a"), 1u);
    ASSERT_EQ(pieces.at("a").size(), 1u);
    // Following the inner line adds a strip of 0.2 by 10, giving about 102. The upper bound is
    // 10.2 times 12, or 122.4, which again allows for the line's ends.
    EXPECT_GT(pieces.at("a")[0], 101);
    EXPECT_LT(pieces.at("a")[0], 10.2 * 12);
    // Between the inner line at 10.2 and the outer at 10.5: a polygon that meets this point would
    // have followed the wrong line.
    GeometryPtr outer = wkt("POINT (10.4 5)");
    out->ResetReading();
    while (Feature* feature = out->GetNextFeature()) {
        EXPECT_FALSE(GeosBridge::GeometryAlgo::intersects(feature->GetGeometry(), outer.get()));
        Feature::DestroyFeature(feature);
    }
    out->ResetReading();
    EXPECT_TRUE(usedLines->GetUpdateSpatialIndex());
}

// Polygon layers beyond the result layers write into the last; without
// line layers each polygon is copied once.
TEST_F(DataPolygonBoundaryReplaceTest, LayersPairWithTheLastResultAndCopiesAreWrittenOnce)
{
    for (const bool withLines : {true, false}) {
        SCOPED_TRACE(withLines);
        const std::string tag = withLines ? "l" : "n";
        DataStore* p0 = polygons("p0" + tag, {{splitBox(0, 0, 10), "a"}});
        DataStore* p1 = polygons("p1" + tag, {{splitBox(20, 0, 10), "b"}});
        DataStore* p2 = polygons("p2" + tag, {{splitBox(40, 0, 10), "c"}});
        // The line is 50 units from the nearest square, so the round with lines must also end in
        // plain copies.
        DataStore* lineLayer = lines("lines" + tag, {"LINESTRING (100 0, 100 10)"});
        ASSERT_TRUE(p0 && p1 && p2 && lineLayer);
        DataStore* r0 = emptyLike(p0, m_data + "/r0" + tag + ".shp");
        DataStore* r1 = emptyLike(p0, m_data + "/r1" + tag + ".shp");
        BoundaryReplacePtr op(DataPolygonBoundaryReplace::create());
        for (DataStore* p : {p0, p1, p2})
            op->addPolygonLayer(p);
        if (withLines)
            op->addLineLayer(lineLayer);
        op->addResultLayer(r0);
        op->addResultLayer(r1);
        ASSERT_TRUE(op->process()) << LastError::text();
        EXPECT_EQ(featureKeysOf(r0, {"NAME"}), (std::multiset<std::string>{"|a"}));
        // p0 pairs with r0 and p1 with r1; p2 has no result of its own and falls to r1. The
        // multiset keeps duplicates, so a polygon copied twice would show up as a second key.
        EXPECT_EQ(featureKeysOf(r1, {"NAME"}), (std::multiset<std::string>{"|b", "|c"}));
    }
}

// No result or polygon layer, or a result layer that refuses features:
// false with a reason.
TEST_F(DataPolygonBoundaryReplaceTest, RefusedRunsFailWithAReason)
{
    DataStore* polygonLayer = polygons("polygons", {{splitBox(0, 0, 10), "a"}});
    DataStore* lineLayer = lines("lines", {"LINESTRING (100 0, 100 10)"});
    ASSERT_TRUE(polygonLayer && lineLayer);
    DataStore* readOnly = openShapefile(m_data + "/polygons.shp", false);
    ASSERT_NE(readOnly, nullptr);
    // Row 0 leaves out the result layer, row 1 the polygon layer, and row 2 gives both, but with a
    // result opened without write access.
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        BoundaryReplacePtr op(DataPolygonBoundaryReplace::create());
        if (row != 1)
            op->addPolygonLayer(polygonLayer);
        op->addLineLayer(lineLayer);
        if (row != 0)
            op->addResultLayer(readOnly);
        EXPECT_FALSE(op->process());
        EXPECT_TRUE(LastError::has());
    }
}

} // namespace
