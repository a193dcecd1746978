/*
 * Checks how a line symbol finds its places along a centre line and puts copies of its geometry
 * there. The work has two steps: cacLocationPoint turns the interval, end offsets and map scale
 * into points, and symbolizeLines places a turned, scaled and shifted copy at each of them. The
 * steps can be fed separately, since the points may also be set by hand. Both steps depend on
 * parameters given beforehand, and the results belong to the symbol. Further tests cover the
 * point-at-ratio helper and show that running a clone leaves the symbol it came from unchanged.
 */
#include <OrnamentKernel/FeatureLineSymbol/LineLocationSymbol.h>
#include <OrnamentKernel/geom/PointAtRatio.h>

#include "support/OrnamentFixtures.h"

#include <Geometries/Envelope.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Vel;
using namespace Vel::OrnamentKernel;
using Vel::Geometries::Point;
using Vel::OrnamentTest::makeLine;

namespace {

// One row of the spacing table: s and e are handed over as start and end offset and d as the
// interval, in map millimetres when the flag is set and the scale is not 0. The expected distances
// are in ground units.
struct Spacing {
    const char* what;
    double length, s, e, d;
    bool isMapScale;
    double mapScale;
    std::vector<double> distances;  // along the line
};

// Runs the location step alone, so no symbol geometry is needed. The points are copied out because
// they go away with the local symbol.
std::vector<Point> locate(const Geometries::LineString* line, const Spacing& c)
{
    LineLocationSymbol symbol;
    symbol.setCentreLine(line);
    symbol.setSymbolInterval(c.d);
    symbol.setLineStartOffset(c.s);
    symbol.setLineEndOffset(c.e);
    symbol.setIsMapScale(c.isMapScale);
    symbol.setMapScale(c.mapScale);
    symbol.cacLocationPoint();
    return std::vector<Point>(symbol.getLocationPoints().begin(), symbol.getLocationPoints().end());
}

} // namespace

TEST(LineLocationSymbol, LocationPointsFollowIntervalOffsetsAndMapScale)
{
    // The count is the whole intervals between the offsets plus one. In the first row 100 - 10 -
    // 10 = 80 holds two intervals of 30, giving 10, 40 and 70. At scale 10000 a millimetre is 10
    // units, so offsets 2 become 20 and interval 5 becomes 50: 160 holds three, giving four
    // points. For 10 - 8 - 4 = -2 the quotient -0.4 truncates to 0, leaving one point at 8. An
    // interval of 1e-8 would need 1e10 points, more than 32 bits hold.
    const std::vector<Spacing> cases = {
        {"s 10 e 10 d 30", 100, 10, 10, 30, false, 0, {10, 40, 70}},
        {"both ends included", 100, 0, 0, 50, false, 0, {0, 50, 100}},
        {"map millimetres", 200, 2, 2, 5, true, 10000, {20, 70, 120, 170}},
        {"flag cleared: raw values", 40, 2, 2, 5, false, 10000, {2, 7, 12, 17, 22, 27, 32, 37}},
        {"map scale 0: raw values", 20, 2, 2, 5, true, 0, {2, 7, 12, 17}},
        {"negative remainder above -d still gives one point", 10, 8, 4, 5, false, 0, {8}},
        {"interval 0 gives nothing", 100, 0, 0, 0, false, 0, {}},
        {"interval 1e-300 gives nothing", 100, 0, 0, 1e-300, false, 0, {}},
        {"count beyond 32 bits gives nothing", 100, 0, 0, 1e-8, false, 0, {}},
        {"not a number gives nothing", 100, 0, 0, std::nan(""), false, 0, {}},
    };
    for (const Spacing& c : cases) {
        SCOPED_TRACE(c.what);
        // A bent line: the distances run along x then up y.
        const double half = c.length / 2;
        auto line = makeLine({{0, 0}, {half, 0}, {half, half}});
        const std::vector<Point> points = locate(line.get(), c);
        // Must stop the test on a mismatch, since the loop below indexes distances by the number
        // of points.
        ASSERT_EQ(points.size(), c.distances.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double t = c.distances[i];
            // Beyond the corner the rest of the distance goes up y: with length 100, a distance of
            // 70 is (50, 20). At exactly half both forms give the corner.
            const Point expected = t <= half ? Point(t, 0) : Point(half, t - half);
            EXPECT_NEAR(points[i].getX(), expected.getX(), 1e-9) << i;
            EXPECT_NEAR(points[i].getY(), expected.getY(), 1e-9) << i;
        }
    }
}

TEST(LineLocationSymbol, EndsAndInteriorVerticesComeBackExactly)
{
    // Coordinates where interpolation would round: the first, an interior and
    // the last vertex must come back bit for bit.
    auto line = makeLine({{0.1, 0.7}, {30.3, 40.9}, {60.5, 81.1}});
    const double total = line->getLength();
    LineLocationSymbol symbol;
    symbol.setCentreLine(line.get());
    // The two segments have the same length, so half the total puts the targets at the start, the
    // middle vertex and the end.
    symbol.setSymbolInterval(total / 2);
    symbol.cacLocationPoint();
    const auto& points = symbol.getLocationPoints();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_TRUE(points[0] == line->getPoint(0));
    EXPECT_TRUE(points[2] == line->getPoint(2));

    // Targets ending a segment exactly give its vertex unchanged.
    auto bent = makeLine({{0, 0}, {3, 4}, {3, 14}});
    // The segments are 5 and 10 long, so the ratio 5/15 ends exactly at the first segment's end.
    EXPECT_TRUE(cacPointAtRatio(bent.get(), 5.0 / 15.0) == Point(3, 4));
    auto straight = makeLine({{0, 0}, {10, 0}, {10, 10}});
    EXPECT_TRUE(cacPointAtRatio(straight.get(), 0.5) == Point(10, 0));
}

TEST(LineLocationSymbol, PointAtRatioOnDegenerateInput)
{
    auto one = makeLine({{3, 4}});
    auto line = makeLine({{0, 0}, {10, 0}});
    EXPECT_TRUE(cacPointAtRatio(nullptr, 0.5) == Point(0, 0));
    // A single vertex makes no line, so the answer is the origin and not the vertex (3, 4).
    EXPECT_TRUE(cacPointAtRatio(one.get(), 0.0) == Point(0, 0));
    // A ratio past 1 stops at the last vertex, and NaN ends there too.
    EXPECT_TRUE(cacPointAtRatio(line.get(), 1.5) == Point(10, 0));
    EXPECT_TRUE(cacPointAtRatio(line.get(), std::nan("")) == Point(10, 0));
}

TEST(LineLocationSymbol, PlacedCopyIsRotatedAboutLocatePointThenShifted)
{
    auto square = makeLine({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
    Geometries::Polygon* polygon = Geometries::GeometryFactory::createPolygon(
        Geometries::GeometryFactory::createLinearRing(square->getPoints()), true);
    Algorithm::OwnedGeometry<Geometries::Polygon> symbolGeometry(polygon);

    LineLocationSymbol symbol;
    symbol.setSymbolGeometry(symbolGeometry.get());
    symbol.setLocatePoint(Point(0, 0));
    symbol.setRotateTheta(M_PI / 2);
    symbol.setScaleTheta(1, 1);
    Geometries::GeoVectorT<Point> at;
    at.push_back(Point(10, 5));
    at.push_back(Point(20, 5));
    // Setting the points directly replaces cacLocationPoint, so no centre line or interval is
    // needed.
    symbol.setLocationPoints(at);
    symbol.symbolizeLines();
    ASSERT_EQ(symbol.getScarpSymbolize().size(), 2u);
    // A quarter turn about (0, 0) takes the unit square to x -1..0, y 0..1, and the shift by (10,
    // 5) gives x 9..10, y 5..6. Shifting first and turning afterwards would land at x -6..-5.
    const Geometries::Envelope e = symbol.getScarpSymbolize()[0]->getEnvelope();
    EXPECT_NEAR(e.getMinX(), 9, 1e-12);
    EXPECT_NEAR(e.getMaxX(), 10, 1e-12);
    EXPECT_NEAR(e.getMinY(), 5, 1e-12);
    EXPECT_NEAR(e.getMaxY(), 6, 1e-12);
    EXPECT_NEAR(symbol.getScarpSymbolize()[1]->getEnvelope().getMinX(), 19, 1e-12);

    // Without a symbol geometry nothing is placed.
    LineLocationSymbol empty;
    empty.setLocationPoints(at);
    empty.symbolizeLines();
    EXPECT_TRUE(empty.getScarpSymbolize().empty());
}

TEST(LineLocationSymbol, RunningClonesLeavesLibrarySymbolUnconverted)
{
    auto line = makeLine({{0, 0}, {200, 0}});
    auto tick = makeLine({{0, 0}, {0, 1}});
    LineLocationSymbol library;
    library.setSymbolGeometry(tick.get());
    library.setSymbolInterval(5);
    library.setLineStartOffset(2);
    library.setLineEndOffset(2);
    library.setScaleTheta(1, 1);
    library.setIsMapScale(true);

    std::vector<std::vector<Point>> runs;
    // Two runs from one library symbol: had the first written its converted interval of 50 back to
    // the library, the second would start from 50 instead of 5 and place other points.
    for (int run = 0; run < 2; ++run) {
        LineLocationSymbol* clone = library.clone();
        clone->setCentreLine(line.get());
        clone->setMapScale(10000);
        clone->cacLocationPoint();
        clone->symbolizeLines();
        // End points are kept by value, because the placed lines go away with the clone at the end
        // of the run.
        std::vector<Point> ends;
        for (Geometries::Geometry* g : clone->getScarpSymbolize())
            ends.push_back(static_cast<Geometries::LineString*>(g)->getEnd());
        runs.push_back(ends);
        // The copy of a run symbol shares no results with it.
        LineLocationSymbol copy(*clone);
        EXPECT_TRUE(copy.getScarpSymbolize().empty());
        // Location points are copied although results are not, so the copy can be symbolized at
        // once without a centre line step. There are four: 200 - 20 - 20 = 160 holds three
        // intervals of 50.
        EXPECT_EQ(copy.getLocationPoints().size(), 4u);
        copy.symbolizeLines();
        EXPECT_EQ(copy.getScarpSymbolize().size(), 4u);
        copy = *clone;  // releases the copy's own results
        EXPECT_TRUE(copy.getScarpSymbolize().empty());
        LineLocationSymbol::destroy(clone);
    }
    // The library still holds its values in millimetres and a map scale of 0.
    EXPECT_EQ(library.getSymbolInterval(), 5);
    EXPECT_EQ(library.getScaleXTheta(), 1);
    EXPECT_EQ(library.getMapScale(), 0);
    ASSERT_EQ(runs[0].size(), 4u);
    ASSERT_EQ(runs[1].size(), runs[0].size());
    for (std::size_t i = 0; i < runs[0].size(); ++i)
        EXPECT_TRUE(runs[0][i] == runs[1][i]);
    // Scale factors were converted too: a tick of 1 mm is 10 m long.
    EXPECT_NEAR(runs[0][0].getY(), 10, 1e-12);
    // The first place is the start offset, 2 mm at 10000, which is 20 units along the line.
    EXPECT_NEAR(runs[0][0].getX(), 20, 1e-12);
}
