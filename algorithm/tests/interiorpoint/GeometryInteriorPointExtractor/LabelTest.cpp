#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>

#include <Algorithm/triangulate/TriTopoPolygon.h>

#include "triangulate/TriangulationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TriTest;
using Vel::Geometries::Geometry;
using Vel::Geometries::GeometryCollection;
using Vel::Geometries::GeometryType_MultiPoint;
using Vel::Geometries::GeometryType_Point;
using Vel::Geometries::MultiPoint;
using Vel::Geometries::MultiPolygon;
using Vel::Geometries::Polygon;

namespace {

typedef GeometryInteriorPointExtractor Extractor;

const double PI = 3.14159265358979323846;

// A 10 x 4 rectangle whose long side rises at 30 degrees.
const Coords TURNED_RECTANGLE = {{0, 0}, {8.660254037844386, 5}, {6.660254037844386, 8.464101615137754},
                                 {-2, 3.464101615137754}, {0, 0}};

// Three arms of width 2 around the equilateral junction (0, 0), (2, 0),
// (1, 1.732): down from the bottom side, and out of the left and right
// sides; the lengths are given.
Coords yShape(double down, double left, double right)
{
    const double c = 0.8660254037844386;
    const double s = 0.5;
    return {{0, 0},
            {0, -down},
            {2, -down},
            {2, 0},
            {2 + right * c, right * s},
            {1 + right * c, 1.7320508075688772 + right * s},
            {1, 1.7320508075688772},
            {1 - left * c, 1.7320508075688772 + left * s},
            {-left * c, left * s},
            {0, 0}};
}

// The ring with a small tooth pointing out every unit along each side
// longer than 2: every tooth hangs off the triangle tree as a branch of its
// own, so the tree has many junctions, each nearly all on one side.
Coords withTeeth(const Coords& ring)
{
    Coords out;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        const XY& a = ring[i];
        const XY& b = ring[i + 1];
        out.push_back(a);
        const double length = std::hypot(b.first - a.first, b.second - a.second);
        if (length <= 2)
            continue;
        const double dx = (b.first - a.first) / length;
        const double dy = (b.second - a.second) / length;
        // Out of a counter-clockwise ring: to the right of the side.
        const double nx = dy;
        const double ny = -dx;
        for (double s = 1; s + 1 <= length; s += 1) {
            out.push_back({a.first + dx * (s - 0.2), a.second + dy * (s - 0.2)});
            out.push_back({a.first + dx * s + nx * 0.3, a.second + dy * s + ny * 0.3});
            out.push_back({a.first + dx * (s + 0.2), a.second + dy * (s + 0.2)});
        }
    }
    out.push_back(ring.back());
    return out;
}

struct Label {
    Owned<Point> point;
    double angle;
};

Label label(const Coords& exterior, double balance, double convexity, std::initializer_list<Coords> holes = {})
{
    Owned<Polygon> p = polygon(exterior, holes);
    Label result;
    result.angle = 0.0;
    result.point.reset(Extractor::extractGeometryInteriorPoint(p.get(), result.angle, balance, convexity));
    return result;
}

} // namespace

TEST(GeometryInteriorPointExtractorLabelTest, CompactPolygonsGetVertexMeanAndBoxDirection)
{
    Label turned = label(TURNED_RECTANGLE, 0.65, 0.85);
    ASSERT_TRUE(turned.point);
    EXPECT_NEAR(turned.point->getX(), (8.660254037844386 + 6.660254037844386 - 2) / 4, 1e-12);
    EXPECT_NEAR(turned.point->getY(), (5 + 8.464101615137754 + 3.464101615137754) / 4, 1e-12);
    EXPECT_NEAR(turned.angle, PI / 6, 1e-9);

    Label upright = label({{0, 0}, {2, 0}, {2, 6}, {0, 6}, {0, 0}}, 0.65, 0.85);
    ASSERT_TRUE(upright.point);
    EXPECT_NEAR(std::fabs(upright.angle), PI / 2, 1e-12);

    // A request of -1 leaves the caller's angle alone.
    Owned<Polygon> p = polygon(TURNED_RECTANGLE);
    double untouched = -1.0;
    Owned<Point> q(Extractor::extractGeometryInteriorPoint(p.get(), untouched, 0.65, 0.85));
    ASSERT_TRUE(q);
    EXPECT_EQ(untouched, -1.0);
}

TEST(GeometryInteriorPointExtractorLabelTest, ThresholdsOutOfRangeGiveNull)
{
    Owned<Polygon> p = polygon(TURNED_RECTANGLE);
    const double cases[][2] = {{1.5, 0.85}, {-0.1, 0.85}, {0.65, 0.0}, {0.65, 1.2}};
    for (const auto& c : cases) {
        double angle = 0.0;
        EXPECT_EQ(Extractor::extractGeometryInteriorPoint(p.get(), angle, c[0], c[1]), nullptr)
            << c[0] << ", " << c[1];
    }
    double angle = 0.0;
    EXPECT_EQ(Extractor::extractGeometryInteriorPoint(static_cast<const Polygon*>(nullptr), angle, 0.65, 0.85),
              nullptr);
}

TEST(GeometryInteriorPointExtractorLabelTest, BalancedJunctionGivesItsCentreAndTheLargerArmsDirection)
{
    const Coords y = yShape(6, 5.5, 5);
    Label junction = label(y, 0.65, 0.85);
    ASSERT_TRUE(junction.point);
    // Inside the junction triangle.
    EXPECT_TRUE(TriTopoPolygon::pointInTriangle(Point(0, 0), Point(2, 0), Point(1, 1.7320508075688772),
                                                *junction.point));
    // From the bottom side's middle to the left side's middle, folded.
    EXPECT_NEAR(junction.angle, 2 * PI / 3, 1e-9);
}

TEST(GeometryInteriorPointExtractorLabelTest, UnbalancedJunctionFallsBackToTheMainSkeleton)
{
    // One dominant arm: the junction is too uneven for balance 0.1, so the
    // point lies halfway along the main skeleton, in the long arm, and the
    // angle follows the arm.
    const Coords y = yShape(30, 2, 2);
    Label skeleton = label(y, 0.1, 0.85);
    ASSERT_TRUE(skeleton.point);
    Owned<Polygon> p = polygon(y);
    EXPECT_TRUE(p->containPoint(*skeleton.point));
    EXPECT_LT(skeleton.point->getY(), -5.0);
    EXPECT_NEAR(skeleton.angle, PI / 2, 0.05);

    // The same shape with balance 0.65 takes the junction.
    Label junction = label(y, 0.65, 0.85);
    ASSERT_TRUE(junction.point);
    EXPECT_GT(junction.point->getY(), -0.01);
}

TEST(GeometryInteriorPointExtractorLabelTest, ManyJunctionsKeepTheLeastImbalancedOne)
{
    // The junctions of the teeth are far less balanced than the Y's own:
    // the Y's junction is chosen, with the direction of the plain Y.
    const Coords toothed = withTeeth(yShape(12, 11, 10));
    Label junction = label(toothed, 0.65, 0.85);
    ASSERT_TRUE(junction.point);
    EXPECT_TRUE(TriTopoPolygon::pointInTriangle(Point(0, 0), Point(2, 0), Point(1, 1.7320508075688772),
                                                *junction.point))
        << junction.point->getX() << ", " << junction.point->getY();
    EXPECT_NEAR(junction.angle, 2 * PI / 3, 1e-9);
}

TEST(GeometryInteriorPointExtractorLabelTest, CompactPolygonWhoseVertexMeanIsOutsideUsesItsTree)
{
    // Area 91 of a hull of 100, but the vertex mean (5.25, 5.25) lies in
    // the slot cut down from the top.
    const Coords slotted = {{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 1}, {5, 1}, {5, 10}, {0, 10}, {0, 0}};
    Label slot = label(slotted, 0.65, 0.85);
    ASSERT_TRUE(slot.point);
    Owned<Polygon> p = polygon(slotted);
    EXPECT_TRUE(p->containPoint(*slot.point)) << slot.point->getX() << ", " << slot.point->getY();
}

TEST(GeometryInteriorPointExtractorLabelTest, CompactPolygonWithHoleUsesItsTree)
{
    // The vertex mean (5, 5) lies in the hole.
    Label framed = label(square(0, 0, 10), 0.65, 0.85, {square(4, 4, 2)});
    ASSERT_TRUE(framed.point);
    Owned<Polygon> p = polygon(square(0, 0, 10), {square(4, 4, 2)});
    EXPECT_TRUE(p->containPoint(*framed.point));
}

TEST(GeometryInteriorPointExtractorLabelTest, GeometryFormsAndDelegatePoints)
{
    Owned<MultiPolygon> multi(GeometryFactory::createMultiPolygon());
    multi->addPolygon(polygon(TURNED_RECTANGLE).release(), true);
    multi->addPolygon(polygon({{0, 0}, {1, 0}, {0, 0}}).release(), true); // no point
    multi->addPolygon(polygon({{20, 0}, {22, 0}, {22, 6}, {20, 6}, {20, 0}}).release(), true);
    GeoVectorT<Point> points;
    AlgorithmVectorT<double> angles;
    Extractor::extractGeometryInteriorPoint(multi.get(), points, angles, 0.65, 0.85);
    ASSERT_EQ(points.size(), 2u);
    ASSERT_EQ(angles.size(), 2u);
    EXPECT_NEAR(angles[0], PI / 6, 1e-9);
    EXPECT_NEAR(std::fabs(angles[1]), PI / 2, 1e-12);

    Owned<Geometry> asMulti(Extractor::extractGeometryInteriorPoint(multi.get(), 0.65, 0.85));
    ASSERT_TRUE(asMulti);
    ASSERT_EQ(asMulti->getGeometryType(), GeometryType_MultiPoint);
    EXPECT_EQ(static_cast<const MultiPoint*>(asMulti.get())->getCount(), 2u);

    // Delegate points: a point, the middle of a line, a label point.
    Owned<GeometryCollection> mixed(GeometryFactory::createGeometryCollection());
    mixed->addGeometry(GeometryFactory::createPoint(7, 7), true);
    mixed->addGeometry(line({{0, 0}, {4, 0}}).release(), true);
    mixed->addGeometry(ring({{20, 0}, {22, 0}, {22, 6}, {20, 6}, {20, 0}}).release(), true);
    GeoVectorT<Point> delegates;
    Extractor::extractGeometryDelegatePoint(mixed.get(), delegates);
    ASSERT_EQ(delegates.size(), 3u);
    EXPECT_EQ(delegates[0], Point(7, 7));
    EXPECT_TRUE(Point::Equal(delegates[1], Point(2, 0), 1e-12));
    EXPECT_TRUE(Point::Equal(delegates[2], Point(21, 3), 1e-12));

    Owned<Geometry> mean(Extractor::extractGeometryDelegatePoint(mixed.get(), true));
    ASSERT_TRUE(mean);
    ASSERT_EQ(mean->getGeometryType(), GeometryType_Point);
    EXPECT_TRUE(Point::Equal(*static_cast<const Point*>(mean.get()), Point(10, 10.0 / 3.0), 1e-12));
    Owned<Geometry> all(Extractor::extractGeometryDelegatePoint(mixed.get(), false));
    ASSERT_TRUE(all);
    EXPECT_EQ(all->getGeometryType(), GeometryType_MultiPoint);

    Owned<GeometryCollection> empty(GeometryFactory::createGeometryCollection());
    Owned<Geometry> origin(Extractor::extractGeometryDelegatePoint(empty.get(), true));
    ASSERT_TRUE(origin);
    EXPECT_EQ(*static_cast<const Point*>(origin.get()), Point(0, 0));
    EXPECT_EQ(Extractor::extractGeometryDelegatePoint(empty.get(), false), nullptr);
    EXPECT_EQ(Extractor::extractGeometryDelegatePoint(nullptr, true), nullptr);
}
