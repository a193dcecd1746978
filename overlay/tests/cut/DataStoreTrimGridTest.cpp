// Grid trimming: the plain grid layouts, refused layouts, trimming around a
// building that straddles a grid line, clip outlines, and failures.

#include "../match/MatchTestSupport.h"

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/cut/DataStoreTrimGrid.h>
#include <OverlayOps/operator/OperatorFrame.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>

#include <cmath>
#include <string>

namespace OverlayOpsTests {
namespace {

using OverlayOps::DataStoreTrimGrid;

// Runs DataStoreTrimGrid on small layers built from text and compares what it writes with results
// worked out by hand. Each case makes its input layers and an empty grid layer, passes them and
// the settings to a fresh operator, calls process() last, and then reads the grid layer back.
// Cells that stay rectangles are compared by envelope; bent cells are read as WKT and judged by
// area, validity and coverage. A run that should fail is judged by its false return together with
// the text left in LastError.
struct TrimGridCell {
    double x0, y0, x1, y1;
    // Coordinates may differ by just under 1e-9, so rounding in the cell arithmetic does not fail
    // a test. EXPECT_EQ on vectors uses this operator element by element, which makes the number
    // and the order of the cells part of every comparison.
    bool operator==(const TrimGridCell& o) const
    {
        return std::fabs(x0 - o.x0) < 1e-9 && std::fabs(y0 - o.y0) < 1e-9 && std::fabs(x1 - o.x1) < 1e-9
            && std::fabs(y1 - o.y1) < 1e-9;
    }
};

// GoogleTest finds this by argument-dependent lookup when it prints a mismatch, so it has to stay
// in the same namespace as the struct.
std::ostream& operator<<(std::ostream& out, const TrimGridCell& c)
{
    return out << "(" << c.x0 << " " << c.y0 << ", " << c.x1 << " " << c.y1 << ")";
}

// The envelopes of the written cells, in writing order.
std::vector<TrimGridCell> trimGridCells(DataStore* store)
{
    std::vector<TrimGridCell> cells;
    EXPECT_TRUE(OverlayOps::readBlocks(store, nullptr, [&](int, Feature& feature) {
        // An envelope hides the outline: a bent cell with the same bounds would compare equal.
        // Tests with bent cells therefore also read the shapes as WKT.
        const Geometries::Envelope e = feature.GetGeometry()->getEnvelope();
        cells.push_back({e.getMinX(), e.getMinY(), e.getMaxX(), e.getMaxY()});
        return true;
    }));
    return cells;
}

std::vector<std::string> trimGridWkts(DataStore* store)
{
    std::vector<std::string> shapes;
    EXPECT_TRUE(OverlayOps::readBlocks(store, nullptr, [&](int, Feature& feature) {
        // The WKT buffer has to go back through freeBuffer, after push_back has copied it into a
        // string. A null result is kept as an empty string, so the list still has one entry per
        // feature.
        char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature.GetGeometry());
        shapes.push_back(text != nullptr ? text : "");
        GeosBridge::GeometryAlgo::freeBuffer(text);
        return true;
    }));
    return shapes;
}

class DataStoreTrimGridTest : public MatchLayerTest {
protected:
    DataStore* polygons(const std::string& name, const std::vector<std::string>& shapes)
    {
        std::vector<MatchLayerRow> rows;
        // Iterating by reference keeps shape.c_str() pointing into the caller's vector, which
        // lives until matchTextLayer returns. An empty list gives a layer without features, which
        // is how the tests make their grid layers.
        for (const std::string& shape : shapes)
            rows.push_back({{"x"}, shape.c_str()});
        return matchTextLayer(name.c_str(), Geometries::GeometryType_Polygon, {"TAG"}, rows);
    }
    static std::string rect(double x0, double y0, double x1, double y1)
    {
        // std::to_string writes six decimals, so finer coordinates would be rounded away; the
        // tests use whole numbers. The ring runs counterclockwise from (x0 y0) and repeats that
        // point to close itself.
        auto n = [](double v) { return std::to_string(v); };
        return "POLYGON ((" + n(x0) + " " + n(y0) + ", " + n(x1) + " " + n(y0) + ", " + n(x1) + " " + n(y1) + ", "
            + n(x0) + " " + n(y1) + ", " + n(x0) + " " + n(y0) + "))";
    }
    // The cells' areas add up to the area of their union: no overlap.
    static void expectTiling(const std::vector<std::string>& shapes, double area)
    {
        // The sum is held against the area the caller expects: an overlap raises it, a gap lowers
        // it. With buffer 10 in the straddling test that area is 220 * 120 = 26400, and the
        // tolerance is 0.0264.
        double sum = 0.0;
        Geometries::GeoVectorT<Geometries::Geometry*> all;
        for (const std::string& shape : shapes) {
            Geometries::Geometry* g = GeosBridge::GeometryAlgo::geometryFromWKT(shape.c_str());
            // A fatal assertion returns from this helper alone, and the calling test goes on. It
            // also compiles only in a function returning void.
            ASSERT_NE(g, nullptr);
            EXPECT_TRUE(GeosBridge::GeometryAlgo::isValid(g)) << shape;
            sum += Algorithm::GeometryAlgorithm::cacGeometryArea(g);
            all.push_back(g);
        }
        EXPECT_NEAR(sum, area, 1e-6 * area);
        for (Geometries::Geometry* g : all)
            Geometries::GeometryFactory::destoryGeometry(g);
    }
};

TEST_F(DataStoreTrimGridTest, PlainGridLayouts)
{
    struct Case {
        const char* name;
        std::string extent;
        unsigned char gridMode;
        double size;
        std::vector<TrimGridCell> cells;
    };
    // Worked numbers: mode 1 divides the extent, 400 / 4 and 300 / 3, and ignores the size of 0.
    // Mode 0 counts from the origin (0 0) until the extent is covered: x up to 250 takes 3
    // columns, y up to 170 takes 2 rows. Mode 8 gives the same there, but for data starting at
    // (330 440) the first cell starts at (300 400), a whole number of cells from the origin. Mode
    // 2 starts at (30 40), so 3 columns reach 330 and 2 rows reach 240.
    const std::vector<Case> cases = {
        {"mode 1: 4 by 3 over 400 by 300", rect(0, 0, 400, 300), 1, 0,
         {{0, 0, 100, 100}, {100, 0, 200, 100}, {200, 0, 300, 100}, {300, 0, 400, 100},
          {0, 100, 100, 200}, {100, 100, 200, 200}, {200, 100, 300, 200}, {300, 100, 400, 200},
          {0, 200, 100, 300}, {100, 200, 200, 300}, {200, 200, 300, 300}, {300, 200, 400, 300}}},
        {"mode 0: size from the origin", rect(30, 40, 250, 170), 0, 100,
         {{0, 0, 100, 100}, {100, 0, 200, 100}, {200, 0, 300, 100},
          {0, 100, 100, 200}, {100, 100, 200, 200}, {200, 100, 300, 200}}},
        {"mode 8: the origin stays next to the data", rect(30, 40, 250, 170), 8, 100,
         {{0, 0, 100, 100}, {100, 0, 200, 100}, {200, 0, 300, 100},
          {0, 100, 100, 200}, {100, 100, 200, 200}, {200, 100, 300, 200}}},
        {"mode 8: an origin far below moves up", rect(330, 440, 550, 570), 8, 100,
         {{300, 400, 400, 500}, {400, 400, 500, 500}, {500, 400, 600, 500},
          {300, 500, 400, 600}, {400, 500, 500, 600}, {500, 500, 600, 600}}},
        {"mode 2: size from the extent's corner", rect(30, 40, 250, 170), 2, 100,
         {{30, 40, 130, 140}, {130, 40, 230, 140}, {230, 40, 330, 140},
          {30, 140, 130, 240}, {130, 140, 230, 240}, {230, 140, 330, 240}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataStore* source = polygons("source", {c.extent});
        DataStore* grid = polygons("grid", {});
        DataStoreTrimGrid op;
        op.addSourceDataStore(source);
        op.setGridDataStore(grid);
        // Numbers and size are both set in every case, so the expected cells also show which of
        // the two a grid mode goes by: only mode 1 yields the 4 by 3.
        op.setGridNumber(4, 3);
        op.setGridSize(c.size, c.size);
        op.setGridOrigin(0, 0);
        op.setProcessMode(4);
        op.setGridMode(c.gridMode);
        ASSERT_TRUE(op.process()) << LastError::text();
        // The order is fixed too: row by row from the lowest, west to east within a row.
        EXPECT_EQ(trimGridCells(grid), c.cells);
    }
}

TEST_F(DataStoreTrimGridTest, LayoutsThatCannotBeMadeAreRefusedBeforeWriting)
{
    struct Case {
        const char* name;
        unsigned char processMode;
        unsigned char gridMode;
        int numberX;
        double size;
        bool clip;
        // A part of the expected error text, so that a case cannot pass by being refused for
        // another reason.
        const char* reason;
    };
    // The size of 0.001 would need 400000 columns by 300000 rows, far above the limit of 10000000
    // named in the message. In the last two cases numberX is 0 while the other number stays 3: one
    // number that is not positive is enough for the refusal.
    const std::vector<Case> cases = {
        {"size 0, mode 0", 4, 0, 4, 0, false, "grid size"},
        {"size 0, mode 2", 4, 2, 4, 0, false, "grid size"},
        {"too many cells", 4, 0, 4, 0.001, false, "10000000"},
        {"neither clip layer nor both numbers", 1, 1, 0, 100, false, "neither a clip layer"},
        {"trimming grid lines with a clip layer but no numbers", 3, 1, 0, 100, true, "positive grid numbers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataStore* source = polygons("source", {rect(0, 0, 400, 300)});
        // Built in every round but attached only where the case asks for it; the fourth case
        // depends on the operator having no clip layer.
        DataStore* clip = polygons("clip", {rect(0, 0, 200, 300)});
        DataStore* grid = polygons("grid", {});
        DataStoreTrimGrid op;
        op.addSourceDataStore(source);
        op.setGridDataStore(grid);
        if (c.clip)
            op.setClipDataStore(clip);
        op.setGridNumber(c.numberX, 3);
        op.setGridSize(c.size, c.size);
        op.setProcessMode(c.processMode);
        op.setGridMode(c.gridMode);
        op.setAmendBuffer(5);
        EXPECT_FALSE(op.process());
        EXPECT_NE(LastError::text().find(c.reason), std::string::npos) << LastError::text();
        // The grid layer must still be empty, which shows that the layout was checked before the
        // first cell was inserted.
        EXPECT_TRUE(trimGridCells(grid).empty());
    }
}

TEST_F(DataStoreTrimGridTest, GridLinesBendAroundAStraddlingBuilding)
{
    // Two columns over (0 0, 200 100) grown by the buffer 10: cells 110 wide,
    // the inner line at x = 100; the building (95 40, 103 50) straddles it.
    const std::string building = rect(95, 40, 103, 50);
    for (double buffer : {0.0, 10.0}) {
        SCOPED_TRACE(buffer);
        DataStore* source = polygons("source", {rect(0, 0, 200, 100)});
        // The second small polygon lies well inside the west cell, about 60 from the inner line,
        // so it must neither bend the line nor add a cell.
        DataStore* small = polygons("small", {building, rect(30, 30, 40, 40)});
        DataStore* grid = polygons("grid", {});
        DataStoreTrimGrid op;
        op.addSourceDataStore(source);
        op.addSmallDataStore(small);
        op.setGridDataStore(grid);
        op.setGridNumber(2, 1);
        op.setAmendBuffer(buffer);
        op.setProcessMode(1);
        ASSERT_TRUE(op.process()) << LastError::text();
        const std::vector<std::string> shapes = trimGridWkts(grid);
        // The buffer widens the extent on all four sides: 200 * 100 = 20000 for buffer 0, and 220
        // * 120 = 26400 for buffer 10.
        const double extent = (200 + 2 * buffer) * (100 + 2 * buffer);
        expectTiling(shapes, extent);
        if (buffer == 0) {
            // No buffer, no pieces: the plain cells.
            EXPECT_EQ(trimGridCells(grid), (std::vector<TrimGridCell>{{0, 0, 100, 100}, {100, 0, 200, 100}}));
            continue;
        }
        // Some cell covers the building whole, and none cuts it; it is the
        // west cell, which holds 5 of its 8 m, not a cell of the building
        // alone: still two cells.
        Geometries::Geometry* b = GeosBridge::GeometryAlgo::geometryFromWKT(building.c_str());
        int covering = 0;
        double coveringMinX = 0;
        for (const std::string& shape : shapes) {
            Geometries::Geometry* cell = GeosBridge::GeometryAlgo::geometryFromWKT(shape.c_str());
            // covers accepts a building whose edge lies on the cell's outline, which is to be
            // expected where the outline is bent along the building.
            if (GeosBridge::GeometryAlgo::covers(cell, b)) {
                ++covering;
                coveringMinX = cell->getEnvelope().getMinX();
            }
            Geometries::GeometryFactory::destoryGeometry(cell);
        }
        Geometries::GeometryFactory::destoryGeometry(b);
        EXPECT_EQ(covering, 1);
        EXPECT_EQ(shapes.size(), 2u);
        // The west cell begins at the grown extent's edge, 0 - 10 = -10. Had the east cell taken
        // the building, its minimum x would be about 95. The count of 1 above ensures that this
        // value comes from a single cell.
        EXPECT_NEAR(coveringMinX, -10.0, 1e-9);
    }
}

TEST_F(DataStoreTrimGridTest, ClipOutlinesAndFailures)
{
    DataStore* source = polygons("source", {rect(0, 0, 200, 100)});
    // The two clip polygons meet at x = 100, the line the building straddles. The source, clip and
    // small layers serve all the runs below, while each successful run gets its own grid layer, so
    // cells of different runs do not mix.
    DataStore* clip = polygons("clip", {rect(0, 0, 100, 100), rect(100, 0, 200, 100)});
    DataStore* small = polygons("small", {rect(95, 40, 103, 50)});
    {
        // Clip outlines alone without a piece in reach: the clip layer is
        // copied.
        DataStore* grid = polygons("grid", {});
        DataStoreTrimGrid op;
        op.addSourceDataStore(source);
        op.setClipDataStore(clip);
        op.setGridDataStore(grid);
        op.setProcessMode(2);
        op.setAmendBuffer(0);
        ASSERT_TRUE(op.process()) << LastError::text();
        EXPECT_EQ(trimGridCells(grid), (std::vector<TrimGridCell>{{0, 0, 100, 100}, {100, 0, 200, 100}}));
    }
    {
        // Clip outlines bent around the building; mode 3 trims the grid too.
        for (unsigned char mode : {2, 3}) {
            SCOPED_TRACE(int(mode));
            DataStore* grid = polygons(mode == 2 ? "grid2" : "grid3", {});
            DataStoreTrimGrid op;
            op.addSourceDataStore(source);
            op.addSmallDataStore(small);
            op.setClipDataStore(clip);
            op.setGridDataStore(grid);
            // Mode 3 needs positive grid numbers even with a clip layer, as the refusal test
            // shows; mode 2 ran without them in the block above.
            op.setGridNumber(2, 1);
            op.setProcessMode(mode);
            op.setAmendBuffer(10);
            ASSERT_TRUE(op.process()) << LastError::text();
            const std::vector<std::string> shapes = trimGridWkts(grid);
            // Two clip polygons must give at least two cells. The exact number is left open,
            // because mode 3 also divides by the grid.
            EXPECT_GE(shapes.size(), 2u);
            double sum = 0;
            for (const std::string& shape : shapes) {
                Geometries::Geometry* g = GeosBridge::GeometryAlgo::geometryFromWKT(shape.c_str());
                EXPECT_TRUE(GeosBridge::GeometryAlgo::isValid(g)) << shape;
                sum += Algorithm::GeometryAlgorithm::cacGeometryArea(g);
                Geometries::GeometryFactory::destoryGeometry(g);
            }
            EXPECT_GT(sum, 0);
        }
    }
    // A grid layer that refuses the cells.
    DataStore* grid = polygons("refusing", {});
    // The wrapper takes the grid layer's place as output. Both the trimming mode and the plain one
    // must pass its error on: process() answers false and the wrapper's text is still in
    // LastError.
    OperatorRunSupport::RefusingStore refusing(grid, 0);
    for (unsigned char mode : {1, 4}) {
        SCOPED_TRACE(int(mode));
        DataStoreTrimGrid op;
        op.addSourceDataStore(source);
        op.addSmallDataStore(small);
        op.setGridDataStore(&refusing);
        op.setGridNumber(2, 1);
        op.setProcessMode(mode);
        op.setAmendBuffer(10);
        EXPECT_FALSE(op.process());
        EXPECT_NE(LastError::text().find("no room"), std::string::npos) << LastError::text();
    }
}

} // namespace
} // namespace OverlayOpsTests
