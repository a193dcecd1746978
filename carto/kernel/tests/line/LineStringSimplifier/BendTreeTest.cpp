// The bend-tree simplification, its entries and method 0, and the rules
// for rings that collapse.

#include <CartoKernel/line/LineSimplifyPara.h>
#include <CartoKernel/line/LineStringSimplifier.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LineStringZ.h>
#include <Geometries/PointZ.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::LineSimplifyPara;
using CartoKernel::LineStringSimplifier;
using Geometries::Geometry;
using Geometries::LineString;

struct Deleter {
    void operator()(Geometry* g) const { Geometries::GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<Geometry, Deleter> GeometryPtr;

GeometryPtr wkt(const char* text)
{
    return GeometryPtr(GeosBridge::GeometryAlgo::geometryFromWKT(text));
}

const LineString* asLine(const GeometryPtr& g)
{
    return static_cast<const LineString*>(g.get());
}

typedef std::vector<std::pair<double, double> > Vertices;

Vertices vertices(const Geometry* geometry)
{
    Vertices result;
    const auto* line = static_cast<const LineString*>(geometry);
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
        result.push_back(std::make_pair(line->getPoint(i).getX(), line->getPoint(i).getY()));
    return result;
}

Geometry* general(const Geometry* g, double tolerance, int method, bool removeShortRing = true,
                  bool removeShortLine = false, bool farthest = false)
{
    return LineStringSimplifier::simplifyGeometryGeneral(g, tolerance, method, removeShortRing, removeShortLine,
                                                         farthest, 1e-9, 1e-10);
}

const char* kWiggle = "LINESTRING (0 0, 1 0.2, 2 -0.1, 3 0.1, 4 0)";

} // namespace

TEST(BendTreeSimplifyTest, RootBendAndCopies)
{
    GeometryPtr wiggle = wkt(kWiggle);
    // Every vertex within 1.5 of the midpoint of the ends: only the ends stay.
    GeometryPtr ends(LineStringSimplifier::simplify(asLine(wiggle), 1.5));
    EXPECT_EQ(vertices(ends.get()), (Vertices{{0, 0}, {4, 0}}));
    // A small tolerance flattens nothing and keeps every vertex.
    GeometryPtr same(LineStringSimplifier::simplify(asLine(wiggle), 0.01));
    EXPECT_EQ(vertices(same.get()), vertices(wiggle.get()));

    GeometryPtr segment = wkt("LINESTRING (0 0, 3 4)");
    GeometryPtr copy(LineStringSimplifier::simplify(asLine(segment), 100));
    EXPECT_EQ(vertices(copy.get()), vertices(segment.get()));
    // Source scale not below target scale: a copy.
    GeometryPtr scaled(LineStringSimplifier::simplify(asLine(wiggle), 50000, 10000, 1));
    EXPECT_EQ(vertices(scaled.get()), vertices(wiggle.get()));
    GeometryPtr scaledDown(LineStringSimplifier::simplify(asLine(wiggle), 10000, 50000, 0.0001));
    EXPECT_EQ(vertices(scaledDown.get()), (Vertices{{0, 0}, {4, 0}}));
    EXPECT_EQ(LineStringSimplifier::simplify(nullptr, 1.0), nullptr);

    EXPECT_DOUBLE_EQ(LineStringSimplifier::getTargetScaleSOV(10000, 50000, 0.0004), 16);
    EXPECT_EQ(LineStringSimplifier::cacGeographyScale(true), 8.983148615910331e-6);
    EXPECT_EQ(LineStringSimplifier::cacGeographyScale(false), 1.0);
}

TEST(BendTreeSimplifyTest, ParameterRecord)
{
    GeometryPtr u = wkt("LINESTRING (0 0, 0 1, 1 1, 1 0)");
    struct Case {
        const char* label;
        int method;
        double LineSimplifyPara::*field;
        double value;
        bool onlyEnds;
    };
    const Case cases[] = {
        {"base shorter than the chord length", 4, &LineSimplifyPara::baseLengthEpsilon, 2, true},
        {"base longer than the chord length", 4, &LineSimplifyPara::baseLengthEpsilon, 0.5, false},
        {"circle (squared radius)", 1, &LineSimplifyPara::circleEpsilon, 1.3, true},
        {"circle too small", 1, &LineSimplifyPara::circleEpsilon, 1.2, false},
        {"height", 2, &LineSimplifyPara::heightEpsilon, 1.5, true},
        {"height ratio", 8, &LineSimplifyPara::heightRatioEpsilon, 1.5, true},
        {"area", 16, &LineSimplifyPara::areaEpsilon, 1.5, true},
        {"area too small", 16, &LineSimplifyPara::areaEpsilon, 0.5, false},
        {"field 0 switches the test off", 4, &LineSimplifyPara::baseLengthEpsilon, 0, false},
        {"method 3 is no bend test", 3, &LineSimplifyPara::baseLengthEpsilon, 100, false},
        {"method 6 is no bend test", 6, &LineSimplifyPara::baseLengthEpsilon, 100, false},
        {"method 0 is no bend test", 0, &LineSimplifyPara::baseLengthEpsilon, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LineSimplifyPara para;
        para.method = c.method;
        para.*c.field = c.value;
        LineSimplifyPara copied(para);
        GeometryPtr result(LineStringSimplifier::simplify(asLine(u), copied));
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(vertices(result.get()), c.onlyEnds ? (Vertices{{0, 0}, {1, 0}}) : vertices(u.get()));
    }
}

TEST(BendTreeSimplifyTest, SelfCrossingLinesAreCleaned)
{
    // A loop: the line crosses itself; the clean-up cuts the loop out
    // before the bends are tested.
    GeometryPtr loop = wkt("LINESTRING (0 0, 10 0, 10 5, 5 5, 5 -5, 3 -5, 2 -0.2, 1 0.1, -5 0)");
    ASSERT_TRUE(Algorithm::GeometryAlgorithm::isLineStringSelfIntersect(asLine(loop), 1e-9, 1e-10, 4, 1e-9));
    GeometryPtr result(LineStringSimplifier::simplify(asLine(loop), 0.5));
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(Algorithm::GeometryAlgorithm::isLineStringSelfIntersect(asLine(result), 1e-9, 1e-10, 4, 1e-9));
    EXPECT_EQ(vertices(result.get()).front(), std::make_pair(0.0, 0.0));
    EXPECT_EQ(vertices(result.get()).back(), std::make_pair(-5.0, 0.0));

    // A closed bow tie is all loop: nothing is left after the clean-up.
    GeometryPtr bowtie = wkt("LINESTRING (0 0, 2 2, 2 0, 0 2, 0 0)");
    EXPECT_EQ(LineStringSimplifier::simplify(asLine(bowtie), 0.1), nullptr);
}

TEST(BendTreeSimplifyTest, MethodZeroThroughTheGeneralEntry)
{
    GeometryPtr wiggle = wkt(kWiggle);
    GeometryPtr ends(general(wiggle.get(), 1.5, 0));
    ASSERT_NE(ends, nullptr);
    EXPECT_EQ(vertices(ends.get()), (Vertices{{0, 0}, {4, 0}}));
    // A line crossing itself is cut at the crossing, each piece simplified.
    GeometryPtr cross = wkt("LINESTRING (0 0, 10 10, 10 0, 0 10)");
    GeometryPtr pieces(general(cross.get(), 0.1, 0));
    ASSERT_NE(pieces, nullptr);
    EXPECT_EQ(pieces->getGeometryType(), Geometries::GeometryType_MultiLineString);
    // A ring comes back closed.
    GeometryPtr ring = wkt("LINESTRING (0 0, 10 0, 10 10, 5 10.05, 0 10, 0 0)");
    GeometryPtr closed(general(ring.get(), 0.5, 0));
    ASSERT_NE(closed, nullptr);
    const Vertices points = vertices(closed.get());
    EXPECT_EQ(points.front(), points.back());
    EXPECT_LT(points.size(), 6u);
}

TEST(BendTreeSimplifyTest, GeneralEntryRules)
{
    GeometryPtr wiggle = wkt(kWiggle);
    // Tolerance 0: a copy, except for the angle method, which still works.
    GeometryPtr copy(general(wiggle.get(), 0, 3));
    EXPECT_EQ(vertices(copy.get()), vertices(wiggle.get()));
    GeometryPtr straight = wkt("LINESTRING (0 0, 1 0, 2 0, 3 1)");
    GeometryPtr angle(general(straight.get(), 0, 7));
    EXPECT_EQ(vertices(angle.get()), (Vertices{{0, 0}, {2, 0}, {3, 1}}));
    // Method 9: null for a line and a polygon.
    GeometryPtr square = wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))");
    EXPECT_EQ(general(wiggle.get(), 1, 9), nullptr);
    EXPECT_EQ(general(square.get(), 1, 9), nullptr);
    // Z geometries give null.
    GeometryPtr z(Geometries::GeometryFactory::createLineStringZ());
    EXPECT_EQ(general(z.get(), 1, 3), nullptr);
    GeometryPtr pointZ(Geometries::GeometryFactory::createPointZ(1, 2, 3));
    EXPECT_EQ(general(pointZ.get(), 1, 3), nullptr);
    GeometryPtr point = wkt("POINT (1 1)");
    EXPECT_EQ(general(point.get(), 1, 3), nullptr);

    // A closed line string reduced to A, B, A: deleted with removeShortRing;
    // kept without it even with removeShortLine.
    GeometryPtr sliver = wkt("LINESTRING (0 0, 5 0.01, 10 0, 5 -0.01, 0 0)");
    EXPECT_EQ(general(sliver.get(), 1, 3, true, false, true), nullptr);
    GeometryPtr kept(general(sliver.get(), 1, 3, false, true, true));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(vertices(kept.get()).size(), 3u);
    // An open line reduced to a segment no longer than the tolerance goes
    // with removeShortLine only.
    GeometryPtr shortLine = wkt("LINESTRING (0 0, 0.5 0.01, 1 0)");
    EXPECT_EQ(general(shortLine.get(), 2, 3, false, true), nullptr);
    EXPECT_NE(GeometryPtr(general(shortLine.get(), 2, 3, true, false)), nullptr);
    // A near ring keeps both its end points.
    GeometryPtr near = wkt("LINESTRING (0 0, 10 0, 10 10, 0 10, 0 0.5)");
    GeometryPtr joined(general(near.get(), 1, 3));
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(vertices(joined.get()).front(), std::make_pair(0.0, 0.0));
    EXPECT_EQ(vertices(joined.get()).back(), std::make_pair(0.0, 0.5));
}

TEST(BendTreeSimplifyTest, PolygonRingsFlattenedBelowThreeCornersStayAsTheyWere)
{
    // The turning-angle method walks a closed sliver down to A, B, A. As a
    // closed line string it is kept; as a polygon exterior or hole, which
    // would bound no area, the ring stays as it was. (A ring of collinear
    // corners, which never held area, is left out.)
    GeometryPtr line = wkt("LINESTRING (0 0, 10 0.01, 20 0, 10 -0.01, 0 0)");
    GeometryPtr reduced(general(line.get(), 0.1, 7, false, false));
    ASSERT_NE(reduced, nullptr);
    EXPECT_EQ(vertices(reduced.get()).size(), 3u);

    GeometryPtr sliver = wkt("POLYGON ((0 0, 10 0.01, 20 0, 10 -0.01, 0 0))");
    const auto exterior = [](const Geometry* g) {
        return vertices(static_cast<const Geometries::Polygon*>(g)->getExteriorRing());
    };
    GeometryPtr kept(general(sliver.get(), 0.1, 7, false, false));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(exterior(kept.get()), exterior(sliver.get()));
    GeometryPtr angled(
        LineStringSimplifier::simplifyThreePointAngle(sliver.get(), 0.1, true, true, false, false, 1e-9, 1e-10));
    ASSERT_NE(angled, nullptr);
    EXPECT_EQ(exterior(angled.get()), exterior(sliver.get()));
    GeometryPtr holed = wkt("POLYGON ((-10 -10, 30 -10, 30 10, -10 10, -10 -10), (0 0, 10 0.01, 20 0, 10 -0.01, 0 0))");
    GeometryPtr outer(general(holed.get(), 0.1, 7, false, false));
    ASSERT_NE(outer, nullptr);
    const auto* polygon = static_cast<const Geometries::Polygon*>(outer.get());
    ASSERT_EQ(polygon->getInteriorRingsCount(), 1u);
    EXPECT_EQ(polygon->getInteriorRing(0)->getPointsCount(), 5u);
    EXPECT_EQ(polygon->getExteriorRing()->getPointsCount(), 5u);

    // A Li-Openshaw radius of 0 or below returns the line as it is.
    GeometryPtr wiggle = wkt(kWiggle);
    for (double radius : {0.0, -1.0}) {
        GeometryPtr same(LineStringSimplifier::simplifyUsingLiOpenShaw(asLine(wiggle), radius, 1e-9));
        EXPECT_EQ(vertices(same.get()), vertices(wiggle.get()));
    }
}
