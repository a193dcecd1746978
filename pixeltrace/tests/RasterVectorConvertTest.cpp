// Burning into cell chains, the chain shape over random segments, the grid
// kinds and their tracing, refusals and resets.

#include <PixelTrace/RasterVectorConvert.h>

#include "support/PixelTraceFixtures.h"

#include <gtest/gtest.h>

#include <Geometries/GeometryCollection.h>
#include <Geometries/LineStringZ.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/PointZ.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace Vel {
namespace PixelTraceTest {
namespace {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;
using PixelTrace::RasterCell;
using PixelTrace::RasterGrid;
using PixelTrace::RasterVectorConvert;
typedef std::vector<RasterCell> Cells;

// Pins the state of a fresh converter, which other tests here build on when they set only some of
// the properties.
TEST(RasterVectorConvertTest, NewObjectHoldsTheDefaults)
{
    const RasterVectorConvert convert;
    EXPECT_EQ(1.0, convert.getGridSize());
    EXPECT_EQ(1.415, convert.getSimplifyEpsilon());
    EXPECT_EQ(0.0, convert.getMinDangleLength());
    EXPECT_TRUE(convert.getDoSimplifying());
    EXPECT_EQ(0, convert.getFeatureID());
    EXPECT_TRUE(convert.getGrids().empty());
    EXPECT_EQ(nullptr, convert.getRasterGeometry());
}

// One row of the table below. make is a function, so a row's geometry is built only when its turn
// comes.
struct BurnCase {
    const char* name;
    std::function<Geometry*()> make;
    char kind;
    Cells cells;
};

TEST(RasterVectorConvertTest, BurnsTheWorkedCells)
{
    // The expected chains can be followed by hand. From (0.5, 0.75) to (2.5, 1.75) the extents are
    // 2 and 1 and the offsets 0.5 and 0.75, so e = 1 - 1 = 0 and the row steps first: (0,0),
    // (0,1), (1,1), (2,1). Where the first segment stays inside one cell it adds nothing, and the
    // second one, finding the chain empty, pushes (0,0) itself.
    const BurnCase cases[] = {
        {"point between grid lines takes the cell above", [] { return GeometryFactory::createPoint(0.3, 0.3); },
         RasterGrid::kPoint, {{1, 1}}},
        {"point on grid lines", [] { return GeometryFactory::createPoint(1.0, 2.0); }, RasterGrid::kPoint, {{1, 2}}},
        {"horizontal segment", [] { return line({{0.5, 0.5}, {3.5, 0.5}}); }, RasterGrid::kLineString,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"horizontal segment on the grid line y = 1", [] { return line({{0.5, 1.0}, {3.5, 1.0}}); },
         RasterGrid::kLineString, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
        {"first segment inside one cell", [] { return line({{0.2, 0.2}, {0.7, 0.6}, {2.5, 0.5}}); },
         RasterGrid::kLineString, {{0, 0}, {1, 0}, {2, 0}}},
        {"equal extents are y-major", [] { return line({{0.5, 0.5}, {2.5, 2.5}}); }, RasterGrid::kLineString,
         {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}}},
        {"x-major without start-slab step", [] { return line({{0.5, 0.5}, {2.9, 1.2}}); },
         RasterGrid::kLineString, {{0, 0}, {1, 0}, {2, 0}, {2, 1}}},
        {"x-major through a grid corner steps minor first", [] { return line({{0.5, 0.75}, {2.5, 1.75}}); },
         RasterGrid::kLineString, {{0, 0}, {0, 1}, {1, 1}, {2, 1}}},
        {"ends on x = 6 from the right, never column 5", [] { return line({{7.25, 2.25}, {6.0, 7.0}}); },
         RasterGrid::kLineString, {{7, 2}, {7, 3}, {6, 3}, {6, 4}, {6, 5}, {6, 6}, {6, 7}}},
        {"from a grid point down and left", [] { return line({{2.0, 2.0}, {0.5, 0.5}}); },
         RasterGrid::kLineString, {{2, 2}, {1, 2}, {1, 1}, {0, 1}, {0, 0}}},
        {"closed ring ends with its first cell",
         [] { return ring({{0.5, 0.5}, {2.5, 0.5}, {2.5, 2.5}, {0.5, 2.5}}); }, RasterGrid::kLinearRing,
         {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}}},
        {"left of and below the minimum corner", [] { return line({{-2.5, -0.5}, {1.5, -0.5}}); },
         RasterGrid::kLineString, {{-3, -1}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}}},
    };
    for (const BurnCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RasterVectorConvert convert = burnt(c.make());
        // An assertion rather than an expectation, because the next two lines index the first
        // grid.
        ASSERT_EQ(1u, convert.getGrids().size());
        EXPECT_EQ(c.kind, convert.getGrids()[0].kind);
        EXPECT_EQ(c.cells, convert.getGrids()[0].cells);
    }
}

// Whether the segment meets the closed box, within a tolerance that
// forgives rounding at the box's sides.
bool segmentMeetsBox(const Point& p, const Point& q, double x0, double y0, double x1, double y1, double tolerance)
{
    // Clips the parameter range 0 to 1 of the segment against the box, one axis after the other.
    // For (0,0) to (4,2) and the box from (1,0) to (2,1), x leaves 0.25 to 0.5 and y leaves 0 to
    // 0.5; the overlap 0.25 to 0.5 is not empty, so they meet.
    double t0 = 0;
    double t1 = 1;
    const double d[2] = {q.getX() - p.getX(), q.getY() - p.getY()};
    const double s[2] = {p.getX(), p.getY()};
    const double lo[2] = {x0 - tolerance, y0 - tolerance};
    const double hi[2] = {x1 + tolerance, y1 + tolerance};
    for (int axis = 0; axis < 2; ++axis) {
        // A segment parallel to this axis' sides has no crossing to divide for: it lies between
        // them along its whole length or misses the box.
        if (d[axis] == 0) {
            if (s[axis] < lo[axis] || s[axis] > hi[axis])
                return false;
            continue;
        }
        double a = (lo[axis] - s[axis]) / d[axis];
        double b = (hi[axis] - s[axis]) / d[axis];
        // With a negative direction the upper side is met first, so the two parameters are put in
        // order before they narrow the range.
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    // Equality counts as meeting, so a segment that only touches a corner passes. Burning lists
    // such cells when a line runs exactly through a grid corner.
    return t0 <= t1;
}

// Random polylines, their vertices often snapped to grid lines or grid
// points: every chain starts and ends in the cells of its ends, each step
// moves to an edge neighbour toward the segment's end cell, and every cell
// listed is one the segment passes through.
TEST(RasterVectorConvertTest, LineChainsAreEdgeConnectedFullPaths)
{
    // The fixed seed gives the same random sequence on each run, so a failure can be reproduced
    // with the same standard library.
    std::mt19937 random(3370101);
    for (double g : {1.0, 0.5, 7.0}) {
        SCOPED_TRACE(g);
        // The minimum corner is neither zero nor a whole number of cells, and coordinates reach
        // from -10 to 30 cells, so vertices fall on both sides of it and indices of both signs
        // occur.
        const double minX = -3.25 * g;
        const double minY = 1.5 * g;
        std::uniform_real_distribution<double> coordinate(-10 * g, 30 * g);
        std::uniform_int_distribution<int> snap(0, 3);
        auto vertex = [&] {
            double x = coordinate(random);
            double y = coordinate(random);
            // Of the four equally likely values, 0 leaves the vertex free, 1 snaps x, 2 snaps y
            // and 3 snaps both, which puts it on a grid point. Uniform coordinates alone would
            // hardly ever hit these ties.
            const int how = snap(random);
            if (how == 1 || how == 3)
                x = minX + std::round((x - minX) / g) * g;
            if (how == 2 || how == 3)
                y = minY + std::round((y - minY) / g) * g;
            return Point(x, y);
        };
        int failures = 0;
        // Stops after five failing polylines per grid size to keep the output readable.
        for (int n = 0; n < 400 && failures < 5; ++n) {
            Geometries::GeoVectorT<Point> points;
            for (int k = 0; k < 4; ++k)
                points.push_back(vertex());
            const RasterVectorConvert convert = burnt(GeometryFactory::createLineString(points), g, minX, minY);
            const Cells& cells = convert.getGrids().at(0).cells;
            // Uses the same formula as the converter, operation for operation. A snapped vertex
            // may be rounded to either side of its grid line, and another way of computing it
            // could name a different cell.
            auto cellOf = [&](const Point& p) {
                return RasterCell(static_cast<std::int64_t>(std::floor((p.getX() - minX) / g)),
                                  static_cast<std::int64_t>(std::floor((p.getY() - minY) / g)));
            };
            // The index in the chain where the current segment starts. Segments share their joint
            // cell, so the end of one is the start of the next.
            std::size_t at = 0;
            bool ok = !cells.empty() && cells.front() == cellOf(points[0]);
            for (std::uint64_t k = 0; ok && k + 1 < points.size(); ++k) {
                const RasterCell end = cellOf(points[k + 1]);
                const RasterCell start = cells[at];
                // A full 4-connected path toward the end takes exactly this
                // many steps.
                const std::size_t steps = static_cast<std::size_t>(std::llabs(end.first - start.first)
                                                                   + std::llabs(end.second - start.second));
                // The bound is tested first; it also covers the reads in the loop below, which go
                // up to at + steps.
                ok = at + steps < cells.size() && cells[at + steps] == end;
                for (std::size_t i = at; ok && i <= at + steps; ++i) {
                    const RasterCell& c = cells[i];
                    const double x0 = minX + static_cast<double>(c.first) * g;
                    const double y0 = minY + static_cast<double>(c.second) * g;
                    // The tolerance is a tiny fraction of a cell. It is needed because snapped
                    // vertices make many cells touch the segment at just a side or corner, where
                    // rounding could decide either way.
                    ok = segmentMeetsBox(points[k], points[k + 1], x0, y0, x0 + g, y0 + g, 1e-9 * g * 40);
                    // The segment's first cell has no predecessor within the segment, so the step
                    // checks begin at the second. Each step must change one index by one and
                    // reduce the remaining distance, which rules out detours.
                    if (ok && i > at)
                        ok = std::llabs(c.first - cells[i - 1].first) + std::llabs(c.second - cells[i - 1].second) == 1
                            && std::llabs(end.first - c.first) + std::llabs(end.second - c.second)
                                < std::llabs(end.first - cells[i - 1].first)
                                    + std::llabs(end.second - cells[i - 1].second);
                }
                at += steps;
            }
            // After the last segment the position has to be the final cell; otherwise the chain
            // carries extra cells.
            ok = ok && at + 1 == cells.size();
            if (!ok) {
                ++failures;
                ADD_FAILURE() << "polyline " << n << " from (" << points[0].getX() << ", " << points[0].getY()
                              << ")";
            }
        }
    }
}

// Reduces the grids to their kinds in burn order, so a test can compare the whole sequence at
// once.
std::vector<char> kindsOf(const RasterVectorConvert& convert)
{
    std::vector<char> kinds;
    for (const RasterGrid& grid : convert.getGrids())
        kinds.push_back(grid.kind);
    return kinds;
}

TEST(RasterVectorConvertTest, PolygonRingsBurnAsConsecutiveGridsAndTraceToOnePolygon)
{
    struct Case {
        const char* name;
        std::function<Geometry*()> make;
        std::vector<char> kinds;
        std::vector<std::uint64_t> holesPerPolygon;
    };
    // Kind 3 is an exterior ring and 4 a hole. In the second case the grid after the first
    // exterior is another exterior, so the first polygon must be handed out at once and the hole
    // must go to the second.
    const Case cases[] = {
        {"polygon with two holes",
         [] {
             return polygon({{{0.5, 0.5}, {9.5, 0.5}, {9.5, 9.5}, {0.5, 9.5}},
                             {{2.5, 2.5}, {2.5, 4.5}, {4.5, 4.5}, {4.5, 2.5}},
                             {{6.5, 6.5}, {6.5, 8.5}, {8.5, 8.5}, {8.5, 6.5}}});
         },
         {3, 4, 4}, {2}},
        {"polygon without holes followed by another",
         [] {
             Geometries::MultiPolygon* both = GeometryFactory::createMultiPolygon();
             both->addPolygon(polygon({{{0.5, 0.5}, {4.5, 0.5}, {4.5, 4.5}, {0.5, 4.5}}}), true);
             both->addPolygon(polygon({{{6.5, 0.5}, {9.5, 0.5}, {9.5, 4.5}, {6.5, 4.5}},
                                       {{7.5, 1.5}, {7.5, 3.5}, {8.5, 3.5}, {8.5, 1.5}}}),
                              true);
             return both;
         },
         {3, 3, 4}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterVectorConvert convert = burnt(c.make());
        EXPECT_EQ(c.kinds, kindsOf(convert));
        // Simplification would drop vertices, and the comparison of ring points with cells below
        // needs one vertex per cell.
        convert.setDoSimplifying(false);
        TraceOutput out;
        convert.RstrToVector(out.vector());
        ASSERT_EQ(c.holesPerPolygon.size(), out.size());
        // Runs on across polygons instead of restarting, because the grids of all rings lie one
        // behind the other in a single list.
        std::size_t grid = 0;
        for (std::uint64_t i = 0; i < out.size(); ++i) {
            ASSERT_EQ(Geometries::GeometryType_Polygon, out[i]->getGeometryType());
            const auto* traced = static_cast<const Polygon*>(out[i]);
            ASSERT_EQ(c.holesPerPolygon[i], traced->getInteriorRingsCount());
            // Each ring runs through the centres of its own grid's cells.
            for (std::uint64_t r = 0; r <= traced->getInteriorRingsCount(); ++r, ++grid) {
                // Round 0 is the exterior ring and round r is hole r - 1, the order in which
                // createPolygonRstr burns them.
                const Geometries::LinearRing* ring = r == 0 ? traced->getExteriorRing() : traced->getInteriorRing(r - 1);
                const Cells& cells = convert.getGrids()[grid].cells;
                // Equal sizes and a closed chain together show that the traced ring kept the
                // closing vertex.
                ASSERT_EQ(cells.size(), ring->getPointsCount());
                EXPECT_EQ(cells.front(), cells.back());
                EXPECT_EQ(ring->getPoint(0).getX(), static_cast<double>(cells[0].first) + 0.5);
                EXPECT_EQ(ring->getPoint(0).getY(), static_cast<double>(cells[0].second) + 0.5);
            }
        }
    }
}

// Burns three times without a reset, so the grids accumulate, and each must keep the feature ID
// that was set when it was burnt.
TEST(RasterVectorConvertTest, GridsCarryTheFeatureIdOfTheirCall)
{
    RasterVectorConvert convert;
    convert.setEnvelope(0, 0, 10, 10);
    // One call with three member lines has to give three grids, all with the same ID.
    Geometries::MultiLineString* three = GeometryFactory::createMultiLineString();
    three->addLineString(line({{0.5, 0.5}, {3.5, 0.5}}), true);
    three->addLineString(line({{0.5, 2.5}, {0.5, 5.5}}), true);
    three->addLineString(line({{1.5, 1.5}, {4.5, 4.5}}), true);
    convert.setFeatureID(7);
    convert.setRasterGeometry(three, true);
    convert.createRaster();
    // The low 32 bits, sign-extended.
    convert.setFeatureID(0x1FFFFFFFEull);
    convert.setRasterGeometry(line({{0.5, 0.5}, {1.5, 0.5}}), true);
    convert.createRaster();
    // A collection is walked member by member, nested ones included.
    Geometries::GeometryCollection* nested = GeometryFactory::createGeometryCollection();
    // The inner collection stands between a point and a multi point, so the expected kinds also
    // show that walking resumes in the outer one afterwards.
    Geometries::GeometryCollection* inner = GeometryFactory::createGeometryCollection();
    inner->addGeometry(ring({{0.5, 0.5}, {2.5, 0.5}, {2.5, 2.5}}), true);
    nested->addGeometry(GeometryFactory::createPoint(2.5, 2.5), true);
    nested->addGeometry(inner, true);
    nested->addGeometry(GeometryFactory::createMultiPoint(pointsOf({{0.5, 0.5}, {1.5, 1.5}})), true);
    convert.setFeatureID(9);
    convert.setRasterGeometry(nested, true);
    convert.createRaster();

    // Four line strings from the first two calls, then the point, the nested ring and the two
    // points of the multi point, each with a grid of its own.
    const std::vector<char> kinds = {1, 1, 1, 1, 0, 2, 0, 0};
    EXPECT_EQ(kinds, kindsOf(convert));
    // The -2 comes from 0x1FFFFFFFE: its low 32 bits are 0xFFFFFFFE, which is -2 as a signed
    // number.
    const std::int64_t ids[] = {7, 7, 7, -2, 9, 9, 9, 9};
    for (std::size_t i = 0; i < convert.getGrids().size(); ++i)
        EXPECT_EQ(ids[i], convert.getGrids()[i].featureID) << i;
    // With takeOver the converter holds the very pointer passed in, not a clone.
    EXPECT_EQ(nested, convert.getRasterGeometry());
}

TEST(RasterVectorConvertTest, TracesThroughCellCentresOrTheirSimplification)
{
    // A diagonal staircase: unsimplified, the centres of every cell; at the
    // default epsilon only its two ends. The point traces to its cell's
    // centre either way.
    for (bool simplify : {false, true}) {
        SCOPED_TRACE(simplify);
        Geometries::GeometryCollection* both = GeometryFactory::createGeometryCollection();
        both->addGeometry(line({{0.5, 0.5}, {6.5, 6.5}}), true);
        both->addGeometry(GeometryFactory::createPoint(0.3, 0.3), true);
        // With size 2 and minimum corner -1 the line's ends fall into cells 0 (1.5 / 2 = 0.75) and
        // 3 (7.5 / 2 = 3.75) on both axes. The staircase between them has seven cells, with
        // centres from (0, 0) to (6, 6).
        RasterVectorConvert convert = burnt(both, 2.0, -1.0, -1.0);
        convert.setDoSimplifying(simplify);
        // The epsilon is a distance in coordinates, not in cells, so it is scaled with the grid
        // size. The staircase's corners lie about 1.41 off the diagonal, below the 2.83 set here,
        // so they vanish.
        convert.setSimplifyEpsilon(1.415 * 2.0);
        TraceOutput out;
        convert.RstrToVector(out.vector());
        ASSERT_EQ(2u, out.size());
        ASSERT_EQ(Geometries::GeometryType_LineString, out[0]->getGeometryType());
        const auto traced = verticesOf(static_cast<const LineString*>(out[0]));
        // Calculated from the indices: minimum corner plus index times 2 plus half a cell, so cell
        // 3 gives -1 + 6 + 1 = 6.
        std::vector<std::pair<double, double> > centres;
        for (const RasterCell& c : convert.getGrids()[0].cells)
            centres.emplace_back(-1.0 + static_cast<double>(c.first) * 2.0 + 1.0,
                                 -1.0 + static_cast<double>(c.second) * 2.0 + 1.0);
        if (simplify)
            EXPECT_EQ((std::vector<std::pair<double, double> >{centres.front(), centres.back()}), traced);
        else
            EXPECT_EQ(centres, traced);
        ASSERT_EQ(Geometries::GeometryType_Point, out[1]->getGeometryType());
        // The point's own place is 1.3 / 2 = 0.65 cells from the corner. The ceiling makes that 1,
        // whose centre is -1 + 2 + 1 = 2.
        EXPECT_EQ(2.0, static_cast<const Point*>(out[1])->getX()); // cell (1, 1) from its ceiling
        EXPECT_EQ(2.0, static_cast<const Point*>(out[1])->getY());
    }
    // Below the minimum corner too.
    RasterVectorConvert below = burnt(line({{-2.5, -0.5}, {1.5, -0.5}}));
    // Here the column indices start at -3, and the centre of column -3 is -3 + 0.5 = -2.5.
    below.setDoSimplifying(false);
    TraceOutput out;
    below.RstrToVector(out.vector());
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ((std::vector<std::pair<double, double> >{{-2.5, -0.5}, {-1.5, -0.5}, {-0.5, -0.5}, {0.5, -0.5},
                                                       {1.5, -0.5}}),
              verticesOf(static_cast<const LineString*>(out[0])));
}

TEST(RasterVectorConvertTest, ShowsEveryCellAsASquareFromItsMinimumCorner)
{
    // The minimum corner (10, 20) puts the line into cells (0,0) to (2,0), so the squares must
    // start at x = 10, 11 and 12. A missing offset would show at once.
    RasterVectorConvert convert = burnt(line({{10.5, 20.5}, {12.5, 20.5}}), 1.0, 10.0, 20.0);
    TraceOutput squares;
    convert.showRasterAsVector(squares.vector());
    ASSERT_EQ(3u, squares.size());
    for (std::uint64_t i = 0; i < squares.size(); ++i) {
        ASSERT_EQ(Geometries::GeometryType_Polygon, squares[i]->getGeometryType());
        const auto* square = static_cast<const Polygon*>(squares[i]);
        EXPECT_EQ(0u, square->getInteriorRingsCount());
        const double x0 = 10.0 + static_cast<double>(i);
        // Five vertices: the four corners counterclockwise from the minimum one, and the first
        // again to close the ring.
        EXPECT_EQ((std::vector<std::pair<double, double> >{{x0, 20}, {x0 + 1, 20}, {x0 + 1, 21}, {x0, 21}, {x0, 20}}),
                  verticesOf(square->getExteriorRing()));
    }
    // A converter without grids adds nothing to the output in either form.
    RasterVectorConvert none;
    TraceOutput nothing;
    none.showRasterAsVector(nothing.vector());
    none.RstrToVector(nothing.vector());
    EXPECT_EQ(0u, nothing.size());
}

// Everything listed here must leave no grid at all. That differs from degenerate lines, which
// leave a grid with an empty chain.
TEST(RasterVectorConvertTest, RefusesWhatItCannotBurn)
{
    struct Case {
        const char* name;
        std::function<Geometry*()> make;
        double g;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The cases stop at different places: the grid size and the missing geometry at the start of
    // createRaster, the Z line in the type switch, and the two points at the index conversion,
    // where NaN and 1e300 both fail the limit test.
    const Case cases[] = {
        {"grid size 0", [] { return line({{0.5, 0.5}, {3.5, 0.5}}); }, 0.0},
        {"negative grid size", [] { return line({{0.5, 0.5}, {3.5, 0.5}}); }, -1.0},
        {"no raster geometry", [] { return nullptr; }, 1.0},
        {"line string with Z",
         [] {
             Geometries::GeoVectorT<Geometries::PointZ> points;
             points.push_back(Geometries::PointZ(0.5, 0.5, 1));
             points.push_back(Geometries::PointZ(3.5, 0.5, 1));
             return GeometryFactory::createLineStringZ(points);
         },
         1.0},
        {"point without a cell", [nan] { return GeometryFactory::createPoint(nan, 0.5); }, 1.0},
        {"point beyond every index", [] { return GeometryFactory::createPoint(1e300, 0.5); }, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RasterVectorConvert convert = burnt(c.make(), c.g);
        EXPECT_TRUE(convert.getGrids().empty());
    }
}

TEST(RasterVectorConvertTest, DegenerateLinesGiveEmptyChains)
{
    const double inf = std::numeric_limits<double>::infinity();
    // A single vertex makes no segment, and vertices sharing one cell make segments that add
    // nothing. In the last case the first segment has already put four cells into the chain when
    // the infinite vertex is met, and they are cleared again.
    const std::function<Geometry*()> makes[] = {
        [] { return line({{0.5, 0.5}}); },
        [] { return line({{0.1, 0.1}, {0.9, 0.2}, {0.5, 0.8}}); },
        [] { return ring({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}}); },
        // A vertex without a cell: no chain rather than one with a gap.
        [inf] { return line({{0.5, 0.5}, {3.5, 0.5}, {inf, 0.5}}); },
    };
    for (const auto& make : makes) {
        RasterVectorConvert convert = burnt(make());
        // The empty grid is kept on purpose: there is one grid per burnt line, so callers can
        // match grids with their inputs by position.
        ASSERT_EQ(1u, convert.getGrids().size());
        EXPECT_TRUE(convert.getGrids()[0].cells.empty());
        TraceOutput simplified;
        convert.RstrToVector(simplified.vector());
        EXPECT_EQ(0u, simplified.size()); // the compressor gives nothing for no vertices
        // Without the compressor the same grid comes back as a line of no vertices, so the number
        // of results depends on this setting.
        convert.setDoSimplifying(false);
        TraceOutput traced;
        convert.RstrToVector(traced.vector());
        ASSERT_EQ(1u, traced.size());
        // The ring case goes through this cast as well, which works because a linear ring is a
        // line string.
        EXPECT_EQ(0u, static_cast<const LineString*>(traced[0])->getPointsCount());
    }
}

TEST(RasterVectorConvertTest, ResetKeepsTheSettingsAndSortKeepsTheOrder)
{
    RasterVectorConvert convert;
    // Sorting without grids has to be harmless too.
    convert.sortGrids();
    EXPECT_TRUE(convert.getGrids().empty());
    // Each setting gets a value that differs from its default, so the checks after the reset can
    // tell a kept setting from one put back to its default.
    convert.setGridSize(0.5);
    convert.setEnvelope(1, 2, 3, 4);
    convert.setSimplifyEpsilon(0.25);
    convert.setMinDangleLength(3);
    convert.setDoSimplifying(false);
    convert.setFeatureID(5);
    convert.setRasterGeometry(line({{1.1, 2.1}, {2.9, 2.1}}), true);
    convert.createRaster();
    convert.setRasterGeometry(GeometryFactory::createPoint(1.2, 2.2), true);
    convert.createRaster();
    // A copy by value, so the comparison after sorting does not look at the same list.
    const std::vector<RasterGrid> before = convert.getGrids();
    ASSERT_EQ(2u, before.size());
    convert.sortGrids();
    // The line was burnt before the point, so kind 1 stays in front of kind 0.
    EXPECT_EQ(kindsOf(convert), (std::vector<char>{1, 0}));
    EXPECT_EQ(before[0].cells, convert.getGrids()[0].cells);

    convert.reset();
    EXPECT_TRUE(convert.getGrids().empty());
    EXPECT_EQ(nullptr, convert.getRasterGeometry());
    EXPECT_EQ(0, convert.getFeatureID());
    EXPECT_EQ(0.5, convert.getGridSize());
    EXPECT_EQ(1.0, convert.getMinX());
    EXPECT_EQ(2.0, convert.getMinY());
    EXPECT_EQ(3.0, convert.getMaxX());
    EXPECT_EQ(4.0, convert.getMaxY());
    EXPECT_EQ(0.25, convert.getSimplifyEpsilon());
    EXPECT_EQ(3.0, convert.getMinDangleLength());
    EXPECT_FALSE(convert.getDoSimplifying());
    // The geometry went with the reset, so burning again finds nothing to do and adds no grid.
    convert.createRaster();
    EXPECT_TRUE(convert.getGrids().empty());
}

TEST(RasterVectorConvertTest, CopiesHoldTheirOwnGeometryAndGrids)
{
    Owned source(line({{0.5, 0.5}, {3.5, 0.5}}));
    RasterVectorConvert original;
    original.setGridSize(0.5);
    original.setFeatureID(3);
    original.setRasterGeometry(source.get(), false); // a clone: the source stays the caller's
    // Without takeOver the converter must hold a different object, since the test goes on owning
    // and freeing the source.
    EXPECT_NE(source.get(), original.getRasterGeometry());
    original.createRaster();

    RasterVectorConvert copy(original);
    // Starts out with a geometry and a grid of its own, so the assignment has to replace them:
    // exactly one grid is expected afterwards, not two.
    RasterVectorConvert assigned = burnt(GeometryFactory::createPoint(1, 1));
    assigned = original;
    // Self-assignment must leave geometry and grids as they are.
    assigned = assigned;
    for (const RasterVectorConvert* other : {&copy, &assigned}) {
        ASSERT_NE(nullptr, other->getRasterGeometry());
        // Sharing the pointer would make two converters free the same geometry.
        EXPECT_NE(original.getRasterGeometry(), other->getRasterGeometry());
        EXPECT_EQ(0.5, other->getGridSize());
        EXPECT_EQ(3, other->getFeatureID());
        ASSERT_EQ(1u, other->getGrids().size());
        EXPECT_EQ(original.getGrids()[0].cells, other->getGrids()[0].cells);
    }
    // Handing back the geometry held, taken over or cloned, leaves a
    // geometry to burn.
    for (bool takeOver : {true, false}) {
        // With takeOver the pointer equals the one held and nothing is released. Without it, a
        // clone replaces the held geometry, which is released only after the clone exists. The
        // cast is needed because the getter returns a const pointer.
        copy.setRasterGeometry(const_cast<Geometry*>(copy.getRasterGeometry()), takeOver);
        ASSERT_NE(nullptr, copy.getRasterGeometry());
        EXPECT_EQ(Geometries::GeometryType_LineString, copy.getRasterGeometry()->getGeometryType());
    }
    // Clearing the original must not reach into the copy, which still has its grid and its
    // geometry.
    original.reset();
    EXPECT_EQ(1u, copy.getGrids().size());
    copy.createRaster(); // burns its own clone
    EXPECT_EQ(2u, copy.getGrids().size());
    // The second burn appends a grid equal to the copied one, which shows that grid size, minimum
    // corner and geometry were all carried over.
    EXPECT_EQ(copy.getGrids()[0].cells, copy.getGrids()[1].cells);
}

} // namespace
} // namespace PixelTraceTest
} // namespace Vel
