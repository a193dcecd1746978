// PolygonExtractSymbol: the direct classification, the order of process,
// the triangulation and skeleton topology, and the symbol points (line
// points, lattice, boundary moves, thinning).

#include <RefineKernel/PolygonSymbol/PolygonExtractSymbol.h>

#include "PolygonSymbolTestSupport.h"

#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

// Reaches the private steps the tests drive one by one.
struct PolygonExtractSymbolProbe {
    // Held by reference, so the probe must not outlive the object it drives. With no constructor
    // of its own the struct stays an aggregate, which is what lets the tests write probe{object}.
    PolygonExtractSymbol& object;
    bool line(const Geometries::Polygon* polygon, PolygonExtractSymbol::PointList& points)
    {
        return object.generateLinePolygonPoint(polygon, points);
    }
    bool face(const Geometries::Polygon* polygon, PolygonExtractSymbol::PointList& points)
    {
        return object.generateFacePolygonPoint(polygon, points);
    }
    // Works on the polygons already in the object's face list, so a test that skips process fills
    // that list and sets the polygon first.
    bool generate() { return object.generatePoint(); }
    bool outIn() { return object.processOutInBuffer(); }
    bool adjust() { return object.adjustSymbolPoints(); }
    // A face point placed by hand, entered in the index as generatePoint does.
    void addFacePoint(const Geometries::Point& point)
    {
        // The same array serves as lower and upper corner, which makes the entry a rectangle
        // without extent.
        const double at[2] = {point.getX(), point.getY()};
        // The list size before the push is the position the point is about to take, so ID and
        // position agree. Pushing first would make every ID one too high.
        object.m_faceSymbolIndex->insertRect(at, at, object.m_faceSymbolPoints.size());
        object.m_faceSymbolPoints.push_back(point);
    }
    std::vector<std::uint64_t> idsAt(const Geometries::Point& point) const
    {
        const double at[2] = {point.getX(), point.getY()};
        std::vector<std::uint64_t> ids;
        // Finds every entry at exactly this position, whichever point it belongs to. An ID entered
        // twice comes back twice, which the boundary test relies on.
        object.m_faceSymbolIndex->searchRect(at, at, ids);
        return ids;
    }
    // Returned as a modifiable reference so that a test can plant an arc and see reset remove it.
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& removedArcs() { return object.m_removedArcs; }
    std::size_t clippedTriangles() const { return object.m_clippedTriangles.size(); }
};

namespace PolygonSymbolUnitTest {

using Geometries::Point;
using Geometries::Polygon;
using PolygonSymbolTest::GeometryPtr;
using PolygonSymbolTest::polygonOf;
using PolygonSymbolTest::PolygonPtr;
using PolygonSymbolTest::rectangle;
using PolygonSymbolTest::withHole;
using Ring = std::vector<std::pair<double, double> >;

// Sets just these three values and hands the same object back; mode, symbol style and offset stay
// as they were.
PolygonExtractSymbol& configured(PolygonExtractSymbol& object, double size, double x, double y)
{
    object.setSymbolSize(size);
    object.setSeparationX(x);
    object.setSeparationY(y);
    return object;
}

// Compares each axis by itself, so the accepted area is a square round (x, y). The limits are
// inclusive, and a tolerance of 0 demands equal coordinates.
bool near(const Point& a, double x, double y, double tolerance)
{
    return std::fabs(a.getX() - x) <= tolerance && std::fabs(a.getY() - y) <= tolerance;
}

// ---- Classification ---------------------------------------------------------

struct ClassCase {
    const char* name;
    // A builder instead of a polygon: the table stays copyable, and the loop owns the polygon it
    // makes for each case.
    PolygonPtr (*make)();
    double size, x, y;
    std::size_t points, lines, faces;
};

PolygonPtr square4() { return rectangle(0, 0, 4, 4); }
// The area is 36 - 1 = 35, which matches the limit of its case exactly, so only the hole keeps it
// from becoming a point polygon.
PolygonPtr square6Hole() { return withHole(rectangle(0, 0, 6, 6), rectangle(1, 1, 1, 1)); }
PolygonPtr unitSquare() { return rectangle(0, 0, 1, 1); }
// The height of 4 is above a row of 1 + 2 = 3 and below a row of 1 + 4 = 5, so one rectangle
// serves both the face case and the line case.
PolygonPtr rect10x4() { return rectangle(0, 0, 10, 4); }
PolygonPtr square10() { return rectangle(0, 0, 10, 10); }

TEST(PolygonExtractSymbolTest, ClassifiesSimplePolygons)
{
    // Every polygon but a point polygon also goes through the skeleton
    // steps, whose sections add line or face polygons of their own: the
    // rectangle's two triangles are end triangles of width half the
    // diagonal (5.39), wider than either row height.
    const ClassCase cases[] = {
        // 16 = 2 x 1 x 8 and no hole: one symbol.
        {"area at the limit", &square4, 1, 8, 1, 1, 0, 0},
        // 35 = 2 x 1 x 17.5, but a hole sends it on (a square: no rectangle);
        // the ring round the hole is narrower than one row of 2.
        {"limit with a hole", &square6Hole, 1, 17.5, 1, 0, 1, 0},
        {"no size and spacing", &unitSquare, 0, 0, 0, 0, 0, 1},
        {"rectangle, room for rows", &rect10x4, 1, 2, 2, 0, 0, 2},
        {"rectangle, one row", &rect10x4, 1, 2, 4, 0, 1, 1},
        {"square", &square10, 1, 2, 2, 0, 0, 1},
    };
    // Every case gets a fresh object, so no list or derived epsilon carries over from the case
    // before.
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonExtractSymbol object;
        configured(object, c.size, c.x, c.y);
        // In this mode process makes no symbol points, which leaves the classification lists as
        // the result to look at.
        object.setModeStyle(PolygonExtractSymbol::kModeNoPoints);
        const PolygonPtr polygon = c.make();
        // Only the raw pointer is handed over. The local smart pointer keeps ownership and must
        // live until the checks are done.
        object.setPolygon(polygon.get());
        // The result is not checked here: in this mode process returns false for a point polygon
        // although it has classified it.
        object.process();
        EXPECT_EQ(object.getPointPolygons().size(), c.points);
        EXPECT_EQ(object.getLinePolygons().size(), c.lines);
        EXPECT_EQ(object.getFacePolygons().size(), c.faces);
        // Only a point polygon stops before the skeleton.
        EXPECT_EQ(object.getSkeletonLines().empty(), c.points == 1);
        EXPECT_EQ(object.getDelaunayTopology() == nullptr, c.points == 1);
    }
}

// ---- process ----------------------------------------------------------------

TEST(PolygonExtractSymbolTest, ProcessResults)
{
    PolygonExtractSymbol object;
    configured(object, 1, 2, 2);
    // Parameters alone are not enough: with no polygon set, process reports failure.
    EXPECT_FALSE(object.process());

    // A point polygon whose interior point cannot be made (too few points).
    const PolygonPtr sliver = polygonOf(Ring{{0, 0}, {1, 0}, {0, 0}});
    object.setPolygon(sliver.get());
    // The ring runs out and back and encloses no area, so it falls under the point limit. The
    // polygon stays in the point list even though making its symbol fails.
    EXPECT_FALSE(object.process());
    EXPECT_EQ(object.getPointPolygons().size(), 1u);
    // Empties the lists, so that the counts below belong to the next polygon alone.
    object.reset();

    const PolygonPtr small = rectangle(0, 0, 1, 1);
    const PolygonPtr wide = rectangle(0, 0, 10, 4);
    for (unsigned char mode : {PolygonExtractSymbol::kModeBranchPolygons, PolygonExtractSymbol::kModeNoPoints}) {
        // The cast makes the trace show a number; an unsigned char would be printed as a
        // character.
        SCOPED_TRACE(static_cast<int>(mode));
        object.setModeStyle(mode);
        object.setPolygon(small.get());
        // Area 1 is below the limit 2 x 1 x 2 = 4, so the polygon is classified as a point
        // polygon, but a run that makes no symbol from it counts as failed.
        EXPECT_FALSE(object.process());
        EXPECT_EQ(object.getPointPolygons().size(), 1u);
        object.reset();
        object.setPolygon(wide.get());
        EXPECT_TRUE(object.process());
        // The rectangle's own face polygon and the one of its triangles.
        EXPECT_EQ(object.getFacePolygons().size(), 2u);
        EXPECT_TRUE(object.getNoFaceSymbolPoints().empty());
        EXPECT_TRUE(object.getFaceSymbolPoints().empty());
        object.reset();
    }
    object.setModeStyle(PolygonExtractSymbol::kModeSecondPrune);
    object.setPolygon(small.get());
    // The same polygon that failed in the two modes above succeeds once the mode lets its symbol
    // be made.
    EXPECT_TRUE(object.process());
    // The symbol of a point polygon goes into the no-face list. The assertion has to stop the test
    // here, because front below needs an element.
    ASSERT_EQ(object.getNoFaceSymbolPoints().size(), 1u);
    EXPECT_TRUE(small->containPoint(object.getNoFaceSymbolPoints().front()));
}

TEST(PolygonExtractSymbolTest, BranchEpsilonsStayDerived)
{
    PolygonExtractSymbol object;
    configured(object, 1, 2, 2);
    const PolygonPtr wide = rectangle(0, 0, 10, 4);
    object.setPolygon(wide.get());
    object.process();
    // Derived on the first run from the parameters: 2 x 1 x 2 = 4 for the area and 1 + 2 = 3 for
    // the length.
    EXPECT_DOUBLE_EQ(object.getBranchAreaEpsilon(), 4.0);
    EXPECT_DOUBLE_EQ(object.getBranchLengthEpsilon(), 3.0);
    object.reset();
    // Size 2 and spacing 5 would derive 20 and 7. The epsilons are no longer zero after the first
    // run, so neither reset nor the new parameters change them.
    configured(object, 2, 5, 5);
    object.setPolygon(wide.get());
    object.process();
    EXPECT_DOUBLE_EQ(object.getBranchAreaEpsilon(), 4.0);
    EXPECT_DOUBLE_EQ(object.getBranchLengthEpsilon(), 3.0);
    object.reset();
    // Zero means not yet derived, so the next process computes both again: 2 x 2 x 5 = 20 and 2 +
    // 5 = 7.
    object.setBranchAreaEpsilon(0);
    object.setBranchLengthEpsilon(0);
    object.setPolygon(wide.get());
    object.process();
    EXPECT_DOUBLE_EQ(object.getBranchAreaEpsilon(), 20.0);
    EXPECT_DOUBLE_EQ(object.getBranchLengthEpsilon(), 7.0);
}

// ---- Skeleton ---------------------------------------------------------------

TEST(PolygonExtractSymbolTest, SkeletonOfAnLShape)
{
    // The dent of 1e-6 on the bottom edge: nearly flat corners.
    const PolygonPtr shape =
        polygonOf(Ring{{0, 0}, {6, 0}, {6.5, -1e-6}, {7, 0}, {20, 0}, {20, 5}, {5, 5}, {5, 20}, {0, 20}, {0, 0}});
    PolygonExtractSymbol object;
    configured(object, 1, 2, 2);
    object.setModeStyle(PolygonExtractSymbol::kModeNoPoints);
    object.setPolygon(shape.get());
    EXPECT_TRUE(object.process());

    ASSERT_FALSE(object.getSkeletonLines().empty());
    // Growing the shape a little leaves room for rounding where a skeleton line touches the
    // boundary; the exact shape could fail to cover such a line.
    const GeometryPtr grown(GeosBridge::GeometryAlgo::buffer(shape.get(), 1e-6));
    for (const Geometries::Geometry* lines : object.getSkeletonLines())
        EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(grown.get(), lines));

    Algorithm::DelaunayTopology* triangles = object.getDelaunayTopology();
    ASSERT_NE(triangles, nullptr);
    EXPECT_NE(triangles->getTriangleSkeletonMode() & 8, 0);
    // The tiny flat triangles of the dent are back in the area under study:
    // every triangle inside the polygon is flagged and carries the study bit.
    for (const Algorithm::TriTopoPolygon* triangle : triangles->getTriTopoPolygons()) {
        // Needed only for the position printed when a check fails. The polygon is made for the
        // caller, hence the smart pointer that releases it.
        const GeometryPtr corners(triangle->toPolygon());
        const Geometries::Envelope box = corners->getEnvelope();
        // The mean of the three corners lies inside the triangle, so one point test decides which
        // side of the boundary the triangle is on.
        double cx = 0, cy = 0;
        for (int k = 0; k < 3; ++k) {
            cx += triangle->getNode(k)->getPoint().getX() / 3;
            cy += triangle->getNode(k)->getPoint().getY() / 3;
        }
        // Triangles outside the shape, such as one across the notch between the two arms, are not
        // part of the claim and are passed over.
        if (!shape->containPoint(Point(cx, cy)))
            continue;
        EXPECT_TRUE(triangle->getFlag()) << box.getMinX() << " " << box.getMinY();
        EXPECT_NE(triangle->getType() & 8, 0);
    }

    Algorithm::Topology* topology = object.getTopology();
    ASSERT_NE(topology, nullptr);
    // The set built below must not be empty, since both of its ends are dereferenced.
    ASSERT_FALSE(topology->getTopoArcs().empty());
    std::set<int> ids;
    for (const Algorithm::TopoArc* arc : topology->getTopoArcs())
        ids.insert(arc->getID());
    // The set is sorted, so its ends are the lowest and highest ID. Together they must span the
    // positions of the skeleton lines; a gap between them would not be noticed.
    EXPECT_EQ(*ids.begin(), 0);
    EXPECT_EQ(*ids.rbegin(), static_cast<int>(object.getSkeletonLines().size()) - 1);

    // reset keeps every parameter and empties every list.
    PolygonExtractSymbolProbe probe{object};
    // A clone, because the original stays in the topology's own list, which reset empties as well.
    probe.removedArcs().push_back(topology->getTopoArcs().front()->clone());
    object.setOffset(3);
    object.reset();
    EXPECT_TRUE(probe.removedArcs().empty());
    EXPECT_EQ(probe.clippedTriangles(), 0u);
    EXPECT_TRUE(object.getSkeletonLines().empty());
    // The topology object outlives reset and is merely emptied, so it may still be dereferenced;
    // the triangulation is gone and its getter returns null. Pointers to arcs or triangles taken
    // before reset must not be used after it.
    EXPECT_TRUE(object.getTopology()->getTopoArcs().empty());
    EXPECT_EQ(object.getDelaunayTopology(), nullptr);
    EXPECT_TRUE(object.getFacePolygons().empty());
    EXPECT_DOUBLE_EQ(object.getSymbolSize(), 1);
    EXPECT_DOUBLE_EQ(object.getSeparationX(), 2);
    EXPECT_DOUBLE_EQ(object.getOffset(), 3);
    EXPECT_DOUBLE_EQ(object.getBranchAreaEpsilon(), 4);
    // The object can be used again after reset: the polygon is set anew, the parameters are not.
    object.setPolygon(shape.get());
    EXPECT_TRUE(object.process());
    EXPECT_FALSE(object.getSkeletonLines().empty());
}

// ---- Line symbols -----------------------------------------------------------

// The distance of a point from the start of the line, along it.
double along(const Geometries::LineString* line, const Point& point)
{
    // Sum of the lengths of the segments already passed.
    double walked = 0;
    // A line with fewer than two points has no segment, so the loop is skipped and the result is
    // -1.
    for (std::uint64_t i = 1; i < line->getPointsCount(); ++i) {
        const Point& a = line->getPoint(i - 1);
        const Point& b = line->getPoint(i);
        const double dx = b.getX() - a.getX();
        const double dy = b.getY() - a.getY();
        const double length = std::sqrt(dx * dx + dy * dy);
        // Position of the point's foot on the segment, 0 at a and 1 at b. From (0, 2) to (35, 2)
        // the point (15, 2) gives 15 x 35 / 1225, about 0.43, and t * length is 15 again. A
        // segment without length takes 0 to avoid dividing by zero.
        const double t = length == 0 ? 0 : ((point.getX() - a.getX()) * dx + (point.getY() - a.getY()) * dy) / (length * length);
        const double ex = a.getX() + t * dx - point.getX();
        const double ey = a.getY() + t * dy - point.getY();
        // The foot must fall within the segment and the point must lie on it. The small margins
        // keep a point at a vertex from slipping between two segments through rounding.
        if (t >= -1e-9 && t <= 1 + 1e-9 && std::sqrt(ex * ex + ey * ey) < 1e-6)
            return walked + t * length;
        walked += length;
    }
    // Not on the line. No expected distance is negative, so the comparison in the test fails for
    // such a point.
    return -1;
}

// The expected places follow the number of whole spacings in the line: 35 holds three, giving 5,
// 15 and 25, each half a spacing into its step. 16 holds just one and gets its middle instead.
TEST(PolygonExtractSymbolTest, LineSymbolsAlongTheMainLine)
{
    struct Case {
        const char* name;
        double width, height, size, spacing;
        // Distances from the line's start; a negative value: the middle.
        std::vector<double> at;
    };
    // The main line of a strip runs its whole length.
    const Case cases[] = {
        {"35 m main line", 35, 4, 1, 10, {5, 15, 25}},
        {"20 m main line", 20, 4, 0.1, 10, {5, 15}},
        {"one step: the middle instead", 16, 4, 0.1, 10, {-1}},
        {"shorter than the spacing", 8, 4, 1, 10, {-1}},
        {"small polygon", 19, 2, 2, 10, {-1}},
        // Without a spacing the steps would never end.
        {"no spacing", 35, 4, 1, 0, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonExtractSymbol object;
        // The y spacing is half the x spacing, so steps taken with the wrong one would lie 5 apart
        // instead of 10 and show up.
        configured(object, c.size, c.spacing, c.spacing / 2);
        PolygonExtractSymbolProbe probe{object};
        const PolygonPtr strip = rectangle(0, 0, c.width, c.height);
        // The test extracts the main line for itself, to have something to measure the symbol
        // points against.
        const GeometryPtr line(Algorithm::PolygonSkeletonExtractor::extractMainSkeletonLine(strip.get(), true));
        ASSERT_NE(line, nullptr);
        const auto* main = static_cast<const Geometries::LineString*>(line.get());
        EXPECT_NEAR(main->getLength(), c.width, 1e-9);
        PolygonExtractSymbol::PointList points;
        EXPECT_TRUE(probe.line(strip.get(), points));
        // Must stop the test on a mismatch, because the loop below uses the same index for both
        // lists.
        ASSERT_EQ(points.size(), c.at.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            // A negative entry stands for half the measured length, so the 16 m strip expects its
            // symbol at 8.
            const double expected = c.at[i] < 0 ? main->getLength() / 2 : c.at[i];
            EXPECT_NEAR(along(main, points[i]), expected, 1e-6);
        }
    }
}

// ---- Lattice ----------------------------------------------------------------

TEST(PolygonExtractSymbolTest, LatticeRowsAndAlignment)
{
    PolygonExtractSymbol object;
    configured(object, 1, 10, 10);
    PolygonExtractSymbolProbe probe{object};
    const PolygonPtr square = rectangle(0, 0, 100, 100);
    PolygonExtractSymbol::PointList points;
    ASSERT_TRUE(probe.face(square.get(), points));
    // Counted from y = -10 (row 0), the rows at odd multiples of 10 are the
    // even rows and start half a column to the right.
    std::size_t shifted = 0;
    for (const Point& p : points) {
        // The row number comes from the rounded y. Comparing the remainder with 0 rather than 1
        // also holds for negative rows, whose remainder is -1.
        const long long row = std::llround(p.getY() / 10);
        EXPECT_DOUBLE_EQ(p.getY(), row * 10.0);
        // Takes the half column off the shifted rows before testing for a whole number: (15, 10)
        // is in row 1 and gives (15 - 5) / 10 = 1.
        const double column = (p.getX() - (row % 2 != 0 ? 5.0 : 0.0)) / 10;
        EXPECT_DOUBLE_EQ(column, std::round(column)) << p.getX() << " " << p.getY();
        shifted += row % 2 != 0 ? 1 : 0;
        // The margin of 0.5 is half the symbol size of 1: at this stage a point may still lie
        // slightly outside the polygon.
        EXPECT_TRUE(p.getX() > -0.5 && p.getX() < 100.5 && p.getY() > -0.5 && p.getY() < 100.5);
    }
    // Both kinds of row must occur, otherwise the staggering would not have been tested.
    EXPECT_GT(shifted, 0u);
    EXPECT_LT(shifted, points.size());

    // Two neighbours without staggering: every point on the common lattice.
    object.setSymbolStyle(0);
    // The corners at 3, 47 and 7 are off the multiples of 10 on purpose: a lattice counted from a
    // polygon's own corner would fail, and symbols would not line up across the shared edge at x =
    // 47.
    for (const PolygonPtr& part : {rectangle(3, 7, 44, 50), rectangle(47, 7, 38, 50)}) {
        points.clear();
        ASSERT_TRUE(probe.face(part.get(), points));
        for (const Point& p : points) {
            EXPECT_DOUBLE_EQ(p.getX(), std::round(p.getX() / 10) * 10);
            EXPECT_DOUBLE_EQ(p.getY(), std::round(p.getY() / 10) * 10);
        }
    }

    // No spacing: no lattice rather than a division by zero.
    configured(object, 1, 0, 10);
    // Emptied first, so that the check after the call shows that the call itself added nothing.
    points.clear();
    EXPECT_FALSE(probe.face(square.get(), points));
    EXPECT_TRUE(points.empty());
}

TEST(PolygonExtractSymbolTest, TinyFacePolygonKeepsItsInteriorPoint)
{
    PolygonExtractSymbol object;
    configured(object, 1, 10, 10);
    PolygonExtractSymbolProbe probe{object};
    const PolygonPtr tiny = rectangle(0, 0, 1, 1);
    PolygonExtractSymbol::PointList points;
    EXPECT_FALSE(probe.face(tiny.get(), points));
    object.getFacePolygons().push_back(tiny->clone());
    object.setPolygon(tiny.get());
    // No lattice is made for so small a polygon and the step reports false, yet after the
    // adjustment one point inside it remains, so the polygon does not end up without a symbol.
    EXPECT_FALSE(probe.generate());
    EXPECT_TRUE(probe.adjust());
    ASSERT_EQ(object.getFaceSymbolPoints().size(), 1u);
    EXPECT_TRUE(tiny->containPoint(object.getFaceSymbolPoints().front()));
}

// ---- Boundary moves ---------------------------------------------------------

TEST(PolygonExtractSymbolTest, BoundaryMoves)
{
    struct Case {
        const char* name;
        PolygonPtr polygon;
        Point start;
        // Whether the point is expected to move; a point that moves must end inside the polygon,
        // one that stays is still outside.
        bool moves;
        Point end;
    };
    // Filled by push_back, which moves each case in. An initializer list would have to copy it,
    // and the owned polygon cannot be copied.
    std::vector<Case> cases;
    // Outside by 1, mirrored to 1 inside, then pulled onto the offset at 2.
    cases.push_back({"outside the exterior", rectangle(0, 0, 100, 100), Point(50, -1), true, Point(50, 2)});
    // The mirror image at 1.5 lies outside the 1 m strip: the point stays.
    cases.push_back({"mirror outside", rectangle(0, 0, 100, 1), Point(50, -1.5), false, Point(50, -1.5)});
    // In the hole 1 from its ring: mirrored to 39, then onto the offset at 38.
    cases.push_back({"inside a hole", withHole(rectangle(0, 0, 100, 100), rectangle(40, 40, 20, 20)),
                     Point(50, 41), true, Point(50, 38)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonExtractSymbol object;
        // Size 4 puts the offset half a symbol, 2, away from the ring, which gives the expected 2
        // at the edge and 40 - 2 = 38 at the hole.
        configured(object, 4, 10, 10);
        PolygonExtractSymbolProbe probe{object};
        object.setPolygon(c.polygon.get());
        object.getFacePolygons().push_back(c.polygon->clone());
        // Takes ID 0, so the point under test has ID 1 and a move filed under the wrong ID would
        // be noticed.
        probe.addFacePoint(Point(10, 50));
        probe.addFacePoint(c.start);
        // Returns true even in the case where the point cannot be moved.
        EXPECT_TRUE(probe.outIn());
        const PolygonExtractSymbol::PointList& points = object.getFaceSymbolPoints();
        // The boundary step moves points but drops none; removal is left to the adjustment.
        ASSERT_EQ(points.size(), 2u);
        EXPECT_TRUE(near(points[1], c.end.getX(), c.end.getY(), 1e-3))
            << points[1].getX() << " " << points[1].getY();
        EXPECT_EQ(c.polygon->containPoint(points[1]), c.moves);
        // After a move the index must hold each point at its new place exactly once, neither
        // missing nor entered twice. Later searches depend on that.
        for (std::uint64_t id = 0; id < points.size(); ++id) {
            const std::vector<std::uint64_t> ids = probe.idsAt(points[id]);
            EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 1);
        }
        // The point that could not be mirrored is still outside here, so the adjustment has to see
        // to it that no outside point survives.
        EXPECT_TRUE(probe.adjust());
        for (const Point& p : object.getFaceSymbolPoints())
            EXPECT_TRUE(c.polygon->containPoint(p));
    }
}

// ---- Thinning ---------------------------------------------------------------

TEST(PolygonExtractSymbolTest, ThinningKeepsOnePointPerPosition)
{
    const PolygonPtr square = rectangle(0, 0, 60, 40);
    std::size_t once = 0;
    // With two copies of the same face polygon every lattice point arises twice, and the surplus
    // has to be thinned away. The single copy must come first, as it supplies the count to compare
    // with.
    for (int copies : {1, 2}) {
        PolygonExtractSymbol object;
        configured(object, 2, 10, 10);
        PolygonExtractSymbolProbe probe{object};
        object.setPolygon(square.get());
        for (int i = 0; i < copies; ++i)
            object.getFacePolygons().push_back(square->clone());
        ASSERT_TRUE(probe.generate());
        probe.outIn();
        probe.adjust();
        const PolygonExtractSymbol::PointList& points = object.getFaceSymbolPoints();
        std::set<std::pair<double, double> > positions;
        for (const Point& p : points)
            positions.insert({p.getX(), p.getY()});
        // The set merges equal coordinates, so equal sizes mean that no position is used twice.
        EXPECT_EQ(positions.size(), points.size());
        if (copies == 1)
            once = points.size();
        else
            EXPECT_EQ(points.size(), once);
    }
    // Keeps the comparison from passing on an empty or nearly empty result.
    EXPECT_GT(once, 4u);
}

TEST(PolygonExtractSymbolTest, NoFacePointsGiveWayToFacePoints)
{
    PolygonExtractSymbol object;
    configured(object, 2, 10, 10);
    // Without staggering the face points sit on multiples of 10 in both axes, which puts one at
    // (20, 20).
    object.setSymbolStyle(0);
    PolygonExtractSymbolProbe probe{object};
    const PolygonPtr square = rectangle(0, 0, 60, 40);
    object.setPolygon(square.get());
    object.getFacePolygons().push_back(square->clone());
    ASSERT_TRUE(probe.generate());
    // Near (20, 20) in both axes, near in x only, and far from all.
    object.getNoFaceSymbolPoints().push_back(Point(22.9, 22.9));
    // 3.1 away from (20, 20) in x and 0 in y. It stays, while (22.9, 22.9), 2.9 away in both,
    // goes: a point gives way only if it is too near in both axes.
    object.getNoFaceSymbolPoints().push_back(Point(23.1, 20));
    object.getNoFaceSymbolPoints().push_back(Point(25, 25));
    // Far enough from the face points, but just 0.5 from (25, 25), which comes earlier in the list
    // and is kept. No-face points are thinned against each other too.
    object.getNoFaceSymbolPoints().push_back(Point(25.5, 25.5));
    probe.adjust();
    const PolygonExtractSymbol::PointList& kept = object.getNoFaceSymbolPoints();
    ASSERT_EQ(kept.size(), 2u);
    // Tolerance 0: the points kept are neither moved nor reordered.
    EXPECT_TRUE(near(kept[0], 23.1, 20, 0));
    EXPECT_TRUE(near(kept[1], 25, 25, 0));
    // The kept no-face points are indexed after the face points.
    const std::vector<std::uint64_t> ids = probe.idsAt(kept[1]);
    ASSERT_EQ(ids.size(), 1u);
    // IDs run on from the face points, so kept[0] has the face count as its ID and kept[1] the
    // count plus 1.
    EXPECT_EQ(ids.front(), object.getFaceSymbolPoints().size() + 1);
}

} // namespace PolygonSymbolUnitTest
} // namespace RefineKernel
} // namespace Vel
