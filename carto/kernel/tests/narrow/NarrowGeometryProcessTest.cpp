// The narrow ring filter: rings too wide or too elongated are dropped,
// holes filled, members of multi geometries removed.

#include <CartoKernel/narrow/NarrowGeometryProcess.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include "support/OwnedGeometry.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>

namespace {

using namespace Vel;
using Algorithm::GeometryAlgorithm;
using CartoKernel::NarrowGeometryProcess;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::Point;
using Geometries::Polygon;
using KernelTest::makeRing;

typedef KernelTest::OwnedGeometry GeometryPtr;

// The caller owns the returned polygon and must hand it to a GeometryPtr or to a parent geometry.
Polygon* box(double x0, double y0, double x1, double y1)
{
    return GeometryFactory::createPolygon(makeRing({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}), true);
}

// A 100 m square with an 80 x 2 slit-shaped hole.
Polygon* squareWithSlit()
{
    // The hole takes 80 x 2 = 160 off the area, leaving 9840, which lets a test tell by area alone
    // whether the hole is still there. Its corners run clockwise, against those of the outer ring.
    Polygon* polygon = box(0, 0, 100, 100);
    polygon->addInteriorRing(makeRing({{10, 49}, {10, 51}, {90, 51}, {90, 49}}), true);
    return polygon;
}

// Takes over the raw pointers: the members belong to the multipolygon afterwards and must not be
// used for a second one.
GeometryPtr multi(std::initializer_list<Polygon*> members)
{
    Geometries::MultiPolygon* result = GeometryFactory::createMultiPolygon();
    for (Polygon* member : members)
        result->addPolygon(member, true);
    return GeometryPtr(result);
}

// A negative epsilon switches its test off. Null comes back when nothing passed the filter.
GeometryPtr filter(const Geometry* geometry, double width, double ratio)
{
    NarrowGeometryProcess process;
    process.setWidthEpsilon(width);
    process.setLengthWidthRatioEpsilon(ratio);
    process.setSourceGeometry(geometry);
    process.processData();
    Geometry* result = process.getResultGeometry();
    // The result belongs to the process, which ends with this function, so only a clone can be
    // returned.
    return GeometryPtr(result != nullptr ? result->clone() : nullptr);
}

TEST(NarrowGeometryProcessTest, WithoutEpsilonsEveryAreaComesBackAsAClone)
{
    GeometryPtr collection(GeometryFactory::createGeometryCollection());
    static_cast<Geometries::GeometryCollection*>(collection.get())->addGeometry(squareWithSlit(), true);
    static_cast<Geometries::GeometryCollection*>(collection.get())->addGeometry(box(200, 0, 210, 1), true);
    // The three kinds of area input: a polygon, a multipolygon and a collection. Their areas are
    // 9840, 50 + 9840 and 9840 + 10, so a filled hole or a lost member would show in the
    // comparison below.
    const GeometryPtr inputs[] = {GeometryPtr(squareWithSlit()), multi({box(0, 0, 1, 50), squareWithSlit()}),
                                  std::move(collection)};
    for (const GeometryPtr& input : inputs) {
        GeometryPtr result = filter(input.get(), -1, -1);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->getGeometryType(), input->getGeometryType());
        EXPECT_NE(result.get(), input.get());
        EXPECT_DOUBLE_EQ(GeometryAlgorithm::cacGeometryArea(result.get()), GeometryAlgorithm::cacGeometryArea(input.get()));
    }
    Geometries::GeoVectorT<Point> points;
    points.push_back(Point(0, 0));
    points.push_back(Point(10, 0));
    GeometryPtr line(GeometryFactory::createLineString(points));
    // A line has no area to filter, so even with both tests off there is no result.
    EXPECT_EQ(filter(line.get(), -1, -1), nullptr);
}

TEST(NarrowGeometryProcessTest, ElongatedHoleIsFilled)
{
    GeometryPtr input(squareWithSlit());
    // The slit is 80 / 2 = 40 times as long as wide, far above 3, while the outer square is at 1.
    // Only the hole goes, and the area returns from 9840 to the full 10000.
    GeometryPtr result = filter(input.get(), -1, 3);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->getGeometryType(), Geometries::GeometryType_Polygon);
    const auto* polygon = static_cast<const Polygon*>(result.get());
    EXPECT_EQ(polygon->getInteriorRingsCount(), 0u);
    EXPECT_DOUBLE_EQ(polygon->getAera(), 10000);
}

TEST(NarrowGeometryProcessTest, RingsAreDroppedByElongationOrWidth)
{
    // A ring has to pass each test that is switched on. By its sides the bar has ratio 10 and
    // width 100: 10 fails against 3 but passes 20, and 100 passes 150 but fails 50. In the last
    // row the ratio passes, so the width alone decides.
    const struct {
        const char* name;
        double width;
        double ratio;
        bool kept;
    } cases[] = {
        // A 1000 x 100 bar: wide, and ten times longer than wide.
        {"ratio alone drops the wide elongated bar", -1, 3, false},
        {"a looser ratio keeps it", -1, 20, true},
        {"a width above its width keeps it", 150, -1, true},
        {"a width below its width drops it", 50, -1, false},
        {"with both, the width alone can drop it", 50, 20, false},
    };
    GeometryPtr bar(box(0, 0, 1000, 100));
    for (const auto& c : cases)
        EXPECT_EQ(filter(bar.get(), c.width, c.ratio) != nullptr, c.kept) << c.name;
}

TEST(NarrowGeometryProcessTest, MultipolygonsKeepTheirSurvivors)
{
    // The members have ratios of 1 and 80 / 2 = 40. The lone survivor is still wrapped in a
    // multipolygon, so callers can rely on the type of the input.
    GeometryPtr mixed = multi({box(0, 0, 10, 10), box(20, 0, 100, 2)});
    GeometryPtr result = filter(mixed.get(), -1, 3);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->getGeometryType(), Geometries::GeometryType_MultiPolygon);
    const auto* survivors = static_cast<const Geometries::MultiPolygon*>(result.get());
    ASSERT_EQ(survivors->getCount(), 1u);
    EXPECT_DOUBLE_EQ(survivors->getPolygon(0)->getAera(), 100);

    // No survivor: no result, not an empty multipolygon.
    GeometryPtr bars = multi({box(0, 0, 100, 2), box(0, 10, 2, 90)});
    EXPECT_EQ(filter(bars.get(), -1, 3), nullptr);
}

TEST(NarrowGeometryProcessTest, RingWithoutInsideTrianglesFails)
{
    // A sliver whose only triangle is flat: no width to divide the length by.
    GeometryPtr sliver(GeometryFactory::createPolygon(makeRing({{0, 0}, {100, 0}, {50, 1e-7}}), true));
    EXPECT_EQ(filter(sliver.get(), -1, 3), nullptr);
    EXPECT_EQ(filter(sliver.get(), 10, -1), nullptr);
    // Without a test it passes as every ring does.
    EXPECT_NE(filter(sliver.get(), -1, -1), nullptr);
}

TEST(NarrowGeometryProcessTest, RepeatedRunsAndDestructionReleaseResults)
{
    // Run under the leak checker: each run replaces the result, and the
    // destructor releases what is left.
    NarrowGeometryProcess process;
    // Declared after process and therefore destroyed before it: the destructor of process runs
    // when this geometry is already gone, so it must not need the source.
    GeometryPtr input(squareWithSlit());
    process.setSourceGeometry(input.get());
    process.processData();
    process.processData();
    ASSERT_NE(process.getResultGeometry(), nullptr);
    // The new ratio takes effect only at the next run, which starts again from the source and not
    // from the previous result.
    process.setLengthWidthRatioEpsilon(3);
    process.processData();
    ASSERT_NE(process.getResultGeometry(), nullptr);
    EXPECT_EQ(static_cast<const Polygon*>(process.getResultGeometry())->getInteriorRingsCount(), 0u);
    // Drops the source along with the result, so the run that follows has nothing to work on and
    // yields null until a source is set again.
    process.reset();
    EXPECT_EQ(process.getResultGeometry(), nullptr);
    process.processData();
    EXPECT_EQ(process.getResultGeometry(), nullptr);
    process.setSourceGeometry(input.get());
    // Leaves a result in place on purpose, so that the destructor has one to release.
    process.processData();
}

} // namespace
