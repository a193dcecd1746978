/*
 * Checks three ways of dividing polygons or an area on shapes with known results: segments where
 * centre lines branch, pieces by a grid over each polygon's envelope, and grid lines aligned to an
 * origin. Each test walks a table, makes new layers per row, runs one operator and reads the
 * output back. Polygon results are compared as pairs of CODE and area in ascending order of area,
 * grid lines point by point in the order of their ids.
 */
#include "../polygonselect/PolygonSelectTestSupport.h"

#include <CartoOps/polygoncut/PolygonSegment.h>
#include <CartoOps/polygoncut/PolygonSplitByGridLine.h>
#include <CartoOps/polygoncut/PolygonSplitByOffsetXY.h>

#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <StoreCore/LastError.h>

namespace PolygonSelectTests {
namespace {

using Vel::CartoKernel::PolygonSegment;
using Vel::CartoKernel::PolygonSplitByGridLine;
using Vel::CartoKernel::PolygonSplitByOffsetXY;

// A T: a bar along x, 20 x 2, with a stem 2 x 9 up from its middle.
const char* const kGridT = "POLYGON((-10 -1,10 -1,10 1,1 1,1 10,-1 10,-1 1,-10 1,-10 -1))";

// The helpers share one form, pairs of code and area, so a test builds its expectation with
// expected, may add to it, and hands it to expectPieces.
class PolygonGridAndSegmentTest : public PolygonSelectTest {
protected:
    // The CODE and area of every written feature, by ascending area.
    static std::vector<std::pair<int, double>> piecesOf(DataStore* store)
    {
        std::vector<std::pair<int, double>> pieces;
        for (const WrittenFeature& entry : writtenOf(store))
            pieces.emplace_back(entry.code, entry.area);
        // The order is by area alone, so two pieces of equal area and different codes could come
        // in either order. The tables avoid that: equal areas there belong to the same source.
        std::sort(pieces.begin(), pieces.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });
        return pieces;
    }

    // The areas must be given in ascending order, as they are compared by position with the sorted
    // pieces and are not sorted here.
    static std::vector<std::pair<int, double>> expected(int code, std::vector<double> areas)
    {
        std::vector<std::pair<int, double>> pieces;
        for (double area : areas)
            pieces.emplace_back(code, area);
        return pieces;
    }

    static void expectPieces(DataStore* store, const std::vector<std::pair<int, double>>& want)
    {
        const std::vector<std::pair<int, double>> got = piecesOf(store);
        // Stops this helper before it reads past the shorter list; being fatal only here, it lets
        // the calling loop go on with its next row.
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, want[i].first) << i;
            EXPECT_NEAR(got[i].second, want[i].second, 1e-6) << i;
        }
    }
};

TEST_F(PolygonGridAndSegmentTest, PolygonsAreSegmentedWhereTheirCentreLinesBranch)
{
    struct Case {
        const char* name;
        Geometries::GeometryType type;
        std::string source;
        std::vector<std::string> centreLines;
        std::vector<double> areas;
    };
    // The T has an area of 58: its bar is 20 x 2 = 40 and its stem, from y = 1 to 10, is 2 x 9 =
    // 18. The second member of the multipolygon is 10 x 1 with a centre line that doesn't branch,
    // so it comes out whole as 10. Lines and points have no area to divide and must give an empty
    // output.
    const std::vector<Case> cases{
        {"a centre line without a branch: unchanged", Geometries::GeometryType_Polygon,
            "POLYGON((-10 -1,10 -1,10 1,-10 1,-10 -1))", {"LINESTRING(-10 0,10 0)"}, {40}},
        {"a T splits at its branch", Geometries::GeometryType_Polygon, kGridT,
            {"LINESTRING(-10 0,10 0)", "LINESTRING(0 0,0 10)"}, {18, 40}},
        {"a multipolygon member by member", Geometries::GeometryType_MultiPolygon,
            "MULTIPOLYGON(((-10 -1,10 -1,10 1,1 1,1 10,-1 10,-1 1,-10 1,-10 -1)),((100 0,110 0,110 1,100 1,100 0)))",
            {"LINESTRING(-10 0,10 0)", "LINESTRING(0 0,0 10)", "LINESTRING(100 0.5,110 0.5)"}, {10, 18, 40}},
        {"lines give nothing", Geometries::GeometryType_LineString, "LINESTRING(-10 0,10 0)",
            {"LINESTRING(-10 0,10 0)"}, {}},
        {"points give nothing", Geometries::GeometryType_Point, "POINT(0 0)", {"LINESTRING(-10 0,10 0)"}, {}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(run++);
        std::vector<TopoOpsFeature> lines;
        for (const std::string& text : c.centreLines)
            lines.push_back({text, 1});
        DataStore* source = referencedLayer(("source" + suffix).c_str(), c.type, {{c.source, 5}});
        DataStore* centre = referencedLayer(("centre" + suffix).c_str(), Geometries::GeometryType_LineString, lines);
        DataStore* output = emptyLayer(("output" + suffix).c_str(), Geometries::GeometryType_Polygon);
        PolygonSegment segment;
        segment.setSrcDataStore(source);
        segment.addCentreLineDataStore(centre);
        segment.setDstDataStore(output);
        // The result is judged by the output layer alone, also for the rows that expect nothing.
        segment.segmentPolygon();
        expectPieces(output, expected(5, c.areas));
    }
}

TEST_F(PolygonGridAndSegmentTest, PolygonsAreSplitByTheGridOverTheirEnvelope)
{
    struct Case {
        const char* name;
        std::string source;
        // Columns go to setHorize and rows to setVertical. The row with 2 and 1 tells them apart:
        // the 4 x 2 member gives two pieces of 4 either way, but swapped numbers would still be
        // caught by neither area, so the values matter mainly for the zero rows.
        int columns;
        int rows;
        std::vector<double> areas;
    };
    // The triangle has an area of 50 on an envelope of 10 x 10. Its cell at the origin is full
    // with 25, the two beside it are cut in half to 12.5, and the fourth is met only at the point
    // (5, 5) and gives nothing. In the multipolygon each member has its own grid, so 8 becomes 4
    // and 4, and 4 becomes 2 and 2.
    const std::vector<Case> cases{
        {"a 2 x 2 grid quarters a diamond", "POLYGON((5 0,10 5,5 10,0 5,5 0))", 2, 2, {12.5, 12.5, 12.5, 12.5}},
        {"a cell the triangle misses gives no piece", "POLYGON((0 0,10 0,0 10,0 0))", 2, 2, {12.5, 12.5, 25}},
        {"each member on its own envelope", "MULTIPOLYGON(((0 0,4 0,4 2,0 2,0 0)),((10 0,12 0,12 2,10 2,10 0)))", 2,
            1, {2, 2, 4, 4}},
        {"no columns write nothing", "POLYGON((0 0,10 0,0 10,0 0))", 0, 2, {}},
        {"no rows write nothing", "POLYGON((0 0,10 0,0 10,0 0))", 2, 0, {}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(run++);
        DataStore* source =
            referencedLayer(("source" + suffix).c_str(), Geometries::GeometryType_MultiPolygon, {{c.source, 5}});
        // The destination already holds id 1, the source's id.
        DataStore* output = referencedLayer(
            ("output" + suffix).c_str(), Geometries::GeometryType_Polygon, {{boxWkt(500, 0, 510, 10), 9}});
        PolygonSplitByGridLine split;
        split.addSourceDataStore(source);
        split.addDstDataStore(output);
        split.setHorize(c.columns);
        split.setVertical(c.rows);
        // Success is expected for the rows with zero columns or rows too: they write nothing, but
        // they are not errors.
        ASSERT_TRUE(split.process()) << StoreCore::LastError::text();
        std::vector<std::pair<int, double>> want = expected(5, c.areas);
        // The square already in the layer has the area 10 x 10 = 100, more than any expected
        // piece, so adding it last keeps the list ascending. Finding it again shows that the new
        // pieces didn't replace it.
        want.emplace_back(9, 100.0);
        expectPieces(output, want);
    }
}

TEST_F(PolygonGridAndSegmentTest, OffsetGridLinesAreAlignedToTheOrigin)
{
    struct Case {
        const char* name;
        // The values are min x, min y, max x and max y, as the expected positions in the first row
        // show.
        Geometries::Envelope envelope;
        double increment;
        bool written;
        std::vector<double> xs;
        std::vector<double> ys;
    };
    // In x the envelope runs from 150 to 420. The first line is at 150 - 5 = 145, then come the
    // multiples of 100 in between, 200, 300 and 400, and the last is at 420 + 5 = 425. In y the
    // same steps give 245, 300, 400 and 485. The offset thus widens the outer lines and leaves the
    // aligned ones alone.
    const std::vector<Case> cases{
        {"increments 100 from (0, 0), offsets 5", {150, 250, 420, 480}, 100, true, {145, 200, 300, 400, 425},
            {245, 300, 400, 485}},
        {"an envelope left of the origin", {-150, 250, 420, 480}, 100, false, {}, {}},
        {"an envelope below the origin", {150, -250, 420, 480}, 100, false, {}, {}},
        {"an increment below 1 has no aligned grid", {150, 250, 420, 480}, 0.5, false, {}, {}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataStore* output =
            emptyLayer(("output" + std::to_string(run++)).c_str(), Geometries::GeometryType_LineString);
        // No source layer is added, as the grid is computed from the envelope passed to process.
        PolygonSplitByOffsetXY grid;
        grid.setDstDataStore(output);
        grid.setIncrementX(c.increment);
        grid.setIncrementY(c.increment);
        grid.setOffsetX(5);
        grid.setOffsetY(5);
        EXPECT_EQ(grid.process(c.envelope), c.written) << StoreCore::LastError::text();
        std::vector<std::vector<Geometries::Point>> lines;
        for (int fid : featureIdsOf(output)) {
            Feature* feature = output->GetFeature(fid);
            const auto* line = dynamic_cast<const Geometries::LineString*>(feature->GetGeometry());
            ASSERT_NE(line, nullptr);
            // The points are copied out because the line belongs to the feature, which is
            // destroyed next.
            lines.emplace_back(line->getPoints().begin(), line->getPoints().end());
            Feature::DestroyFeature(feature);
        }
        // For the refused rows both lists are empty, so this also checks that nothing was written.
        ASSERT_EQ(lines.size(), c.xs.size() + c.ys.size());
        // The horizontal lines bottom to top, then the vertical lines left to
        // right, each through every position of the other axis.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const bool horizontal = i < c.ys.size();
            const std::vector<double>& along = horizontal ? c.xs : c.ys;
            ASSERT_EQ(lines[i].size(), along.size()) << i;
            for (std::size_t j = 0; j < along.size(); ++j) {
                const Geometries::Point& p = lines[i][j];
                EXPECT_DOUBLE_EQ(horizontal ? p.getY() : p.getX(), horizontal ? c.ys[i] : c.xs[i - c.ys.size()]);
                EXPECT_DOUBLE_EQ(horizontal ? p.getX() : p.getY(), along[j]);
            }
        }
    }
}

} // namespace
} // namespace PolygonSelectTests
