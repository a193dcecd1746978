/*
 * Checks where fill symbols are placed in polygons, first on single polygons given as text and
 * then on whole layers. The symbol size, gap and scale set on the operator fix a ground grid, and
 * a position counts when the polygon holds the whole symbol box. The tests follow a polygon
 * through grid placement, the rework of bunched patterns and the fallback to centre-line or
 * interior points. The last test runs the same steps through source and result layers and checks
 * refused settings and repeatable random patterns.
 */
#include "SymbolTestSupport.h"

#include <CartoOps/symbol/SymbolPolygonSelection.h>

#include <Geometries/Polygon.h>

#include <cmath>
#include <set>

namespace SymbolTests {
namespace {

using Vel::CartoKernel::SymbolPolygonSelection;
typedef SymbolPolygonSelection::PointList SymbolPoints;

// The text must describe a POLYGON, because the cast to that type is not checked at run time. A
// failed parse is reported as a test failure but does not stop the function.
std::shared_ptr<Geometries::Polygon> symbolPolygon(const char* wkt)
{
    Geometries::Geometry* geometry = GeosBridge::GeometryAlgo::geometryFromWKT(wkt);
    EXPECT_NE(geometry, nullptr) << wkt;
    return std::shared_ptr<Geometries::Polygon>(static_cast<Geometries::Polygon*>(geometry),
                                                [](Geometries::Polygon* p) {
                                                    // The geometry came from the library, so it goes
                                                    // back through the factory's own function and not
                                                    // through delete. That function is handed a named
                                                    // variable of the base type.
                                                    Geometries::Geometry* g = p;
                                                    Geometries::GeometryFactory::destoryGeometry(g);
                                                });
}

// Symbols of 2 x 2 with gaps of 1 at 1:1000: 2 x 2 ground units on a grid
// step of 3.
void symbolSizes(SymbolPolygonSelection& op, std::uint64_t style = 0)
{
    // Sizes are given on paper, and the ground size is size x scale / 1000, so 2 becomes 2 x 1000
    // / 1000 = 2 here.
    op.setScale(1000);
    op.setSymbolWidth(2);
    op.setSymbolHeight(2);
    op.setSeparationWidth(1);
    op.setSeparationHeight(1);
    op.setSymbolStyle(style);
}

// Keeps the order of the points, so a comparison of two results also checks the order of
// placement.
std::vector<std::pair<double, double>> symbolXY(const SymbolPoints& points)
{
    std::vector<std::pair<double, double>> out;
    for (const Geometries::Point& point : points)
        out.emplace_back(point.getX(), point.getY());
    return out;
}

class SymbolPolygonSelectionTest : public SymbolTest {};

// Grid positions of a polygon: the cells whose symbol box the polygon holds.
TEST_F(SymbolPolygonSelectionTest, GridPositions)
{
    typedef std::vector<std::pair<double, double>> XY;
    struct Case {
        const char* what;
        const char* wkt;
        std::uint64_t style;
        // The expected answer of select; the expected answer of generatePoint follows from whether
        // points is empty.
        bool selected;
        XY points;
    };
    // The centre of column c is 3c + 1 and its box reaches one unit to each side, so columns 0 to
    // 2 fit into 9. A staggered row moves the last centre from 7 to 8.5, whose box ends at 9.5 and
    // leaves the square. In the triangle the box around (4, 1) has its far corner at (5, 2), sum
    // 7, and fits; the one around (7, 1) reaches (8, 2), sum 10, and does not.
    const Case cases[] = {
        {"an envelope smaller than one symbol", "POLYGON((0 0,1.5 0,1.5 1.5,0 1.5,0 0))", 1, false, {}},
        {"aligned cells of a 9 x 9 square", "POLYGON((0 0,9 0,9 9,0 9,0 0))", 0, true,
         {{1, 1}, {4, 1}, {7, 1}, {1, 4}, {4, 4}, {7, 4}, {1, 7}, {4, 7}, {7, 7}}},
        // Rows 0 and 2 move right by half a step; their last cell leaves
        // the square.
        {"staggered rows 0 and 2 of three", "POLYGON((0 0,9 0,9 9,0 9,0 0))", 1, true,
         {{2.5, 1}, {5.5, 1}, {1, 4}, {4, 4}, {7, 4}, {2.5, 7}, {5.5, 7}}},
        {"cells outside a triangle are left out", "POLYGON((0 0,9 0,0 9,0 0))", 0, true,
         {{1, 1}, {4, 1}, {1, 4}}},
    };
    for (const Case& c : cases) {
        auto polygon = symbolPolygon(c.wkt);
        // A new operator for each case, so no setting or result carries over.
        SymbolPolygonSelection op;
        symbolSizes(op, c.style);
        EXPECT_EQ(op.select(polygon.get()), c.selected) << c.what;
        SymbolPoints points;
        EXPECT_EQ(op.generatePoint(polygon.get(), points, 1, 1, 0, 0), !c.points.empty()) << c.what;
        // Exact comparison works because the coordinates are multiples of 0.5, which a double
        // holds without rounding.
        EXPECT_EQ(symbolXY(points), c.points) << c.what;
    }
}

// A pattern bunched into a quarter of a 20 x 20 square: kept as it is with
// the check off, else completed by a grid six times denser in its gaps
// (step 2 + 1/6) whose points keep one gap clear of every kept point.
TEST_F(SymbolPolygonSelectionTest, ScatterReworkOfBunchedPoints)
{
    auto square = symbolPolygon("POLYGON((0 0,20 0,20 20,0 20,0 0))");
    SymbolPoints first;
    for (double y : {1.0, 4.0})
        for (double x : {1.0, 4.0})
            first.push_back(Geometries::Point(x, y));
    {
        SymbolPolygonSelection op;
        symbolSizes(op);
        op.setScatterScale(-1);
        SymbolPoints points = first;
        // The call answers true and must leave the list untouched.
        EXPECT_TRUE(op.isScatter(square.get(), points));
        EXPECT_EQ(symbolXY(points), symbolXY(first));
    }
    SymbolPolygonSelection op;
    symbolSizes(op);
    // Not too sparse: four points may stand for the square.
    op.setScatterScale(100);
    SymbolPoints points = first;
    // The list is both input and output: the call adds its new points to it.
    ASSERT_TRUE(op.isScatter(square.get(), points));
    ASSERT_GT(points.size(), first.size());
    // Symbol size 2 plus a sixth of the gap of 1.
    const double step = 2.0 + 1.0 / 6.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The kept points stay at the front in their old order, so the index alone tells kept
        // points from added ones.
        if (i < first.size()) {
            EXPECT_EQ(points[i].getX(), first[i].getX());
            EXPECT_EQ(points[i].getY(), first[i].getY());
            continue;
        }
        // The dense grid starts at the first symbol centre, 1, so an added point must lie a whole
        // number of steps away from it. The step is not exact in binary, hence the tolerance.
        const double column = (points[i].getX() - 1.0) / step;
        const double row = (points[i].getY() - 1.0) / step;
        EXPECT_NEAR(column, std::round(column), 1e-9) << i;
        EXPECT_NEAR(row, std::round(row), 1e-9) << i;
        // Two points are too close only when both distances are at most 1. For example column 1 of
        // row 0 would be (3.1667, 1), which is 0.8333 beside the kept point (4, 1) at the same
        // height, so it must be missing.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(std::fabs(points[j].getX() - points[i].getX()) <= 1.0
                         && std::fabs(points[j].getY() - points[i].getY()) <= 1.0)
                << i << " near " << j;
    }
    // A sparse pattern is redrawn from a shifted grid, which fills the square.
    SymbolPolygonSelection sparse;
    symbolSizes(sparse);
    SymbolPoints few = first;
    ASSERT_TRUE(sparse.isScatter(square.get(), few));
    // Unshifted, the grid would hold 7 x 7 = 49 symbols, the last box spanning 18 to 20. Any shift
    // by less than a step pushes out one row and one column, which leaves 6 x 6 = 36.
    EXPECT_EQ(few.size(), 36u);
}

// Polygons thinner than a symbol: points along the centre line of a long
// 100 x 1.5 strip, or one point.
TEST_F(SymbolPolygonSelectionTest, CentreLineAndInteriorPoints)
{
    struct Case {
        const char* what;
        // The strip is 1.5 wide, so it passes at 0.5 and fails at 5; 0 switches the test off.
        double averageWidth;
        // Kept free at each end: 60 at both ends would need 120 of the 100 available.
        double bothEnds;
        double spacing;
        std::size_t count; // 0: several, evenly spaced
    };
    const Case cases[] = {
        {"evenly spaced along the centre line", 0.5, 5, 10, 0},
        {"width test off", 0, 5, 10, 0},
        {"the ends leave no room: the middle", 0.5, 60, 10, 1},
        {"no spacing: the middle", 0.5, 5, 0, 1},
        {"narrower than the average width: one interior point", 5, 5, 10, 1},
    };
    auto strip = symbolPolygon("POLYGON((0 0,100 0,100 1.5,0 1.5,0 0))");
    for (const Case& c : cases) {
        SymbolPolygonSelection op;
        symbolSizes(op);
        op.setAverageWidth(c.averageWidth);
        op.setBothEndSeparationWidth(c.bothEnds);
        op.setSpecialSeparationWidth(c.spacing);
        SymbolPoints grid;
        // The strip's envelope is larger than one symbol, but no box of height 2 fits into a
        // height of 1.5, so the grid finds nothing and the special points are needed.
        EXPECT_FALSE(op.generatePoint(strip.get(), grid, 1, 1, 0, 0)) << c.what;
        SymbolPoints points;
        ASSERT_TRUE(op.generateSpecialPoint(strip.get(), points)) << c.what;
        for (const Geometries::Point& point : points)
            EXPECT_TRUE(point.getY() > 0 && point.getY() < 1.5 && point.getX() > 0 && point.getX() < 100) << c.what;
        if (c.count == 1) {
            ASSERT_EQ(points.size(), 1u) << c.what;
            EXPECT_NEAR(points[0].getX(), 50.0, 1.0) << c.what;
            continue;
        }
        // Eight points leave at least four neighbouring pairs for the loop, which skips the pairs
        // nearest the two ends.
        ASSERT_GE(points.size(), 8u) << c.what;
        // The straight middle of the centre line (run either way) carries the
        // points 10 apart.
        for (std::size_t i = 2; i + 2 < points.size(); ++i)
            EXPECT_NEAR(std::fabs(points[i].getX() - points[i - 1].getX()), 10.0, 1e-6) << c.what << " " << i;
    }
}

// Layers: one result layer takes every source, two take the first two; a
// point carries its polygon's values; a polygon too small for a symbol is
// not kept; steps of 0 are refused; random patterns repeat.
TEST_F(SymbolPolygonSelectionTest, LayersSettingsAndRepeatableRandomPatterns)
{
    // Each source holds a square with room for nine symbols and a square smaller than one symbol,
    // whose code is 10 higher.
    std::vector<DataStore*> sources;
    for (int code : {1, 2, 3}) {
        SettlementRow row(0, 0, code, "p" + std::to_string(code), "POLYGON((0 0,9 0,9 9,0 9,0 0))");
        SettlementRow tiny(0, 0, 10 + code, "t", "POLYGON((50 50,51 50,51 51,50 51,50 50))");
        sources.push_back(rowsLayer(("sources" + std::to_string(code)).c_str(), Geometries::GeometryType_Polygon,
                                    {row, tiny}));
    }
    // A set of codes shows which polygons contributed points, not how many points each one got.
    const auto codesIn = [](DataStore* store) {
        std::set<int> codes;
        for (const SymbolWritten& entry : geometriesOf(store))
            codes.insert(entry.code);
        return codes;
    };
    {
        DataStore* all = pointResult("allpoints");
        SymbolPolygonSelection op;
        symbolSizes(op);
        for (DataStore* source : sources)
            op.addSrcDataStore(source);
        op.addDstDataStorePoint(all);
        ASSERT_TRUE(op.exportResultPoint()) << LastError::text();
        // The tiny squares get their interior point.
        EXPECT_EQ(codesIn(all), std::set<int>({1, 2, 3, 11, 12, 13}));
        // Nine grid points for each of the three large squares and one interior point for each of
        // the three tiny ones make 30.
        EXPECT_EQ(geometriesOf(all).size(), 3u * 9u + 3u);
    }
    {
        DataStore* first = pointResult("first");
        DataStore* second = pointResult("second");
        DataStore* kept = rowsLayer("kept", Geometries::GeometryType_Polygon, {});
        SymbolPolygonSelection op;
        symbolSizes(op);
        for (DataStore* source : sources)
            op.addSrcDataStore(source);
        op.addDstDataStorePoint(first);
        op.addDstDataStorePoint(second);
        op.addDstDataStore(kept);
        ASSERT_TRUE(op.exportResultPoint()) << LastError::text();
        EXPECT_EQ(codesIn(first), std::set<int>({1, 11}));
        EXPECT_EQ(codesIn(second), std::set<int>({2, 12}));
        // Unlike the point results, which pair off with the first two sources, the single polygon
        // layer collects from all three.
        ASSERT_TRUE(op.exportResultPolygon()) << LastError::text();
        EXPECT_EQ(geometriesOf(kept).size(), 3u) << "only the 9 x 9 squares hold a symbol";
    }
    struct Refused {
        const char* what;
        double scale;
        double width;
        double gap;
        // A word that the error message has to contain.
        const char* named;
    };
    const Refused refused[] = {
        {"scale 0", 0, 2, 1, "scale"},
        {"no symbol width and no gap", 1000, 0, 0, "width"},
    };
    for (const Refused& r : refused) {
        DataStore* result = pointResult("refused");
        SymbolPolygonSelection op;
        symbolSizes(op);
        // These calls come after symbolSizes so that they override its values.
        op.setScale(r.scale);
        op.setSymbolWidth(r.width);
        op.setSeparationWidth(r.gap);
        op.addSrcDataStore(sources[0]);
        op.addDstDataStorePoint(result);
        // Cleared so that the text checked below can only come from this run.
        LastError::clear();
        EXPECT_FALSE(op.exportResultPoint()) << r.what;
        EXPECT_NE(LastError::text().find(r.named), std::string::npos) << r.what << ": " << LastError::text();
        EXPECT_TRUE(geometriesOf(result).empty()) << r.what;
    }
    auto square = symbolPolygon("POLYGON((0 0,30 0,30 30,0 30,0 0))");
    // Two separate operators, so that equal patterns cannot come from state kept in one object.
    SymbolPolygonSelection one;
    SymbolPolygonSelection other;
    symbolSizes(one, SymbolPolygonSelection::kStyleRandom);
    symbolSizes(other, SymbolPolygonSelection::kStyleRandom);
    SymbolPoints a;
    SymbolPoints b;
    // Both must produce points, since two empty lists would also compare equal.
    ASSERT_TRUE(one.generatePoint(square.get(), a, 1, 1, 0, 0));
    ASSERT_TRUE(other.generatePoint(square.get(), b, 1, 1, 0, 0));
    EXPECT_EQ(symbolXY(a), symbolXY(b));
    EXPECT_TRUE(one.select(square.get()));
    DataStore* runA = pointResult("runA");
    DataStore* runB = pointResult("runB");
    // The same check through layers: two operators fill two results from one source.
    for (DataStore* result : {runA, runB}) {
        SymbolPolygonSelection op;
        symbolSizes(op, SymbolPolygonSelection::kStyleRandom);
        op.addSrcDataStore(sources[0]);
        op.addDstDataStorePoint(result);
        ASSERT_TRUE(op.exportResultPoint()) << LastError::text();
    }
    std::vector<std::pair<double, double>> xyA;
    std::vector<std::pair<double, double>> xyB;
    // The envelope of a point is the point itself, so its minimum gives the coordinates.
    for (const SymbolWritten& entry : geometriesOf(runA))
        xyA.emplace_back(entry.envelope.getMinX(), entry.envelope.getMinY());
    for (const SymbolWritten& entry : geometriesOf(runB))
        xyB.emplace_back(entry.envelope.getMinX(), entry.envelope.getMinY());
    // Guards the comparison below against passing on two empty results.
    EXPECT_FALSE(xyA.empty());
    EXPECT_EQ(xyA, xyB);
}

} // namespace
} // namespace SymbolTests
