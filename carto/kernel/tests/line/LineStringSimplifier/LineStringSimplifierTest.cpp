// Line simplification by method number: the vertex-removal methods, the
// ring split and join, and the deletion rules.

#include <CartoKernel/line/LineStringSimplifier.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::LineStringSimplifier;
using Geometries::Geometry;
using Geometries::LineString;

// Checks line simplification chosen by method number, on open lines, closed rings, polygons and
// multi-line strings. Each test parses its input from text, runs one simplifier entry and compares
// the vertices that remain, or expects null where nothing may be left. Both the parsed inputs and
// the returned geometries belong to the caller, so they are wrapped in owning pointers that give
// them back to the geometry factory. Most entries leave their input alone, which lets a test run
// the same geometry through several settings; the in-place angle method is the exception and gets
// a clone.
struct Deleter {
    void operator()(Geometry* g) const { Geometries::GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<Geometry, Deleter> GeometryPtr;

GeometryPtr wkt(const char* text)
{
    return GeometryPtr(GeosBridge::GeometryAlgo::geometryFromWKT(text));
}

std::string text(const Geometry* geometry)
{
    if (geometry == nullptr)
        return "null";
    char* result = GeosBridge::GeometryAlgo::geometryToWKT(geometry);
    std::string copy = result != nullptr ? result : "?";
    // The text has been copied into the string by now, so the buffer can go back to the library
    // that allocated it.
    GeosBridge::GeometryAlgo::freeBuffer(result);
    return copy;
}

// The vertices as "x y" pairs, compared exactly.
std::vector<std::pair<double, double> > vertices(const Geometry* geometry)
{
    std::vector<std::pair<double, double> > result;
    // The cast is unchecked: callers must pass a non-null line, which is why the tests assert the
    // result before they ask for its vertices.
    const auto* line = static_cast<const LineString*>(geometry);
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
        result.push_back(std::make_pair(line->getPoint(i).getX(), line->getPoint(i).getY()));
    return result;
}

typedef std::vector<std::pair<double, double> > Vertices;

// Equal vertex lists, to rounding.
::testing::AssertionResult near(const Vertices& actual, const Vertices& expected)
{
    // The sizes are compared first, so the loop below never indexes past the shorter list.
    bool same = actual.size() == expected.size();
    for (std::size_t i = 0; same && i < actual.size(); ++i)
        same = std::fabs(actual[i].first - expected[i].first) < 1e-9 &&
               std::fabs(actual[i].second - expected[i].second) < 1e-9;
    if (same)
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    // Prints the actual vertices, since a bare false would not show which one differs.
    for (const auto& vertex : actual)
        failure << "(" << vertex.first << " " << vertex.second << ") ";
    return failure;
}

} // namespace

TEST(LineStringSimplifierTest, MethodsOnOpenLines)
{
    // With Douglas-Peucker at 0.5, (3 2) lies 2 from the base line and stays. Against the chord
    // from (0 0) to (3 2), (2 0) is about 1.11 away and stays too. Then (1 0.1) is just 0.1 from
    // the chord to (2 0) and goes. For the turning angle at 0.3, the line bends by about 0.2 at (1
    // 0.1) and by about 1.11 at (2 0), so the same vertices survive.
    const char* wiggle = "LINESTRING (0 0, 1 0.1, 2 0, 3 2, 4 0)";
    struct Case {
        const char* label;
        const char* line;
        double tolerance;
        int method;
        Vertices expected;
    };
    // The Li-Openshaw rows expect midpoints of steps as long as the radius. On the straight line
    // of length 4 with radius 1.5 the steps end at 1.5 and 3, giving 0.75 and 2.25 between the
    // kept ends. At the corner with radius 1.2 the first step ends at (1.2 0); the next meets x =
    // 2 at height sqrt(1.44 - 0.64) = sqrt(0.8), so its midpoint is (1.6, sqrt(0.8) / 2). On the
    // long jump just the first and last midpoints, 0.5 and 9.5, are expected.
    const Case cases[] = {
        {"Douglas-Peucker", wiggle, 0.5, 3, {{0, 0}, {2, 0}, {3, 2}, {4, 0}}},
        {"three-point length", wiggle, 0.5, 5, {{0, 0}, {2, 0}, {3, 2}, {4, 0}}},
        {"three-point length, all in line", "LINESTRING (0 0, 1 0, 2 0, 5 0)", 0.001, 5, {{0, 0}, {5, 0}}},
        {"three-length ratio 1 keeps bends", wiggle, 1.0, 6, {{0, 0}, {1, 0.1}, {2, 0}, {3, 2}, {4, 0}}},
        {"three-length ratio", wiggle, 1.05, 6, {{0, 0}, {2, 0}, {3, 2}, {4, 0}}},
        {"three-point angle (turning)", wiggle, 0.3, 7, {{0, 0}, {2, 0}, {3, 2}, {4, 0}}},
        {"circle", "LINESTRING (0 0, 1 0, 2 0, 3 0)", 0, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"circle, large radius", "LINESTRING (0 0, 1 0, 2 0, 3 0)", 10, 1, {{0, 0}, {3, 0}}},
        {"gradual", wiggle, 0.2, 2, {{0, 0}, {2, 0}, {3, 2}, {4, 0}}},
        {"two points", "LINESTRING (0 0, 4 0)", 1, 3, {{0, 0}, {4, 0}}},
        {"Li-Openshaw, radius beyond the line", wiggle, 100, 4, {{0, 0}, {4, 0}}},
        {"Li-Openshaw", "LINESTRING (0 0, 1 0, 2 0, 3 0, 4 0)", 1.5, 4, {{0, 0}, {0.75, 0}, {2.25, 0}, {4, 0}}},
        {"Li-Openshaw, long jump", "LINESTRING (0 0, 10 0, 10 1)", 1, 4, {{0, 0}, {0.5, 0}, {9.5, 0}, {10, 1}}},
        {"Li-Openshaw cuts the corner", "LINESTRING (0 0, 1 0, 2 0, 2 1, 2 2)", 1.2, 4,
         {{0, 0}, {0.6, 0}, {1.6, std::sqrt(0.8) / 2}, {2, 2}}},
        {"Douglas-Peucker with Li-Openshaw keeps it", "LINESTRING (0 0, 1 0, 2 0, 2 1, 2 2)", 1.2, 8,
         {{0, 0}, {2, 0}, {2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GeometryPtr line = wkt(c.line);
        // Short-line removal is off, so an open line that shrinks to its two ends is still
        // returned and can be compared.
        GeometryPtr result(
            LineStringSimplifier::simplifyGeometryGeneral(line.get(), c.tolerance, c.method, true, false, false,
                                                          1e-9, 1e-10));
        ASSERT_NE(result, nullptr);
        // Compared with a margin, because the Li-Openshaw vertices are computed and need not match
        // the literals to the last bit.
        EXPECT_TRUE(near(vertices(result.get()), c.expected));
    }

    GeometryPtr line = wkt(wiggle);
    // Tolerance 0 copies, except for the angle method.
    GeometryPtr copy(LineStringSimplifier::simplifyGeometryGeneral(line.get(), 0, 3, true, false, false, 1e-9, 1e-10));
    EXPECT_EQ(vertices(copy.get()), vertices(line.get()));
    // Unknown methods, points and a null input give null.
    EXPECT_EQ(LineStringSimplifier::simplifyGeometryGeneral(line.get(), 1, 9, true, false, false, 1e-9, 1e-10),
              nullptr);
    GeometryPtr point = wkt("POINT (1 1)");
    EXPECT_EQ(LineStringSimplifier::simplifyGeometryGeneral(point.get(), 1, 3, true, false, false, 1e-9, 1e-10),
              nullptr);
    EXPECT_EQ(LineStringSimplifier::simplifyGeometryGeneral(nullptr, 1, 3, true, false, false, 1e-9, 1e-10), nullptr);
    // A short remainder goes with removeShortLine.
    GeometryPtr shortLine = wkt("LINESTRING (0 0, 0.5 0.01, 1 0)");
    // The middle vertex goes and leaves a segment of length 1, which is within the tolerance of 2.
    EXPECT_EQ(LineStringSimplifier::simplifyGeometryGeneral(shortLine.get(), 2, 3, true, true, false, 1e-9, 1e-10),
              nullptr);
    GeometryPtr kept(
        LineStringSimplifier::simplifyGeometryGeneral(shortLine.get(), 2, 3, true, false, false, 1e-9, 1e-10));
    EXPECT_EQ(vertices(kept.get()), (Vertices{{0, 0}, {1, 0}}));
    // 50000 * 0.0004 = 20, reduced by the scale ratio: 20 * (1 - 10000 / 50000) = 16.
    EXPECT_DOUBLE_EQ(LineStringSimplifier::getTargetScaleSOV(10000, 50000, 0.0004), 16);
}

TEST(LineStringSimplifierTest, RingsStayClosed)
{
    // A square with a small notch on its top side.
    GeometryPtr ring = wkt("LINESTRING (0 0, 10 0, 10 10, 5 10.05, 0 10, 0 0)");
    // Method 3 cuts the ring in two (at its farthest vertex, or along its
    // main skeleton) and joins the halves; 5 and 7 walk it as a cycle.
    for (int method : {3, 5, 7}) {
        for (bool atFarthestVertex : {true, false}) {
            SCOPED_TRACE(method);
            SCOPED_TRACE(atFarthestVertex);
            GeometryPtr result(
                LineStringSimplifier::simplifyGeometryGeneral(ring.get(), method == 7 ? 0.1 : 0.5, method, true, false,
                                                              atFarthestVertex, 1e-9, 1e-10));
            ASSERT_NE(result, nullptr);
            const Vertices points = vertices(result.get());
            // Checked before the ends are read, as front and back need a non-empty list.
            ASSERT_GE(points.size(), 4u) << text(result.get());
            EXPECT_EQ(points.front(), points.back());
            // The four corners plus the repeated start; the vertex at (5 10.05) is gone.
            EXPECT_EQ(points.size(), 5u) << text(result.get());
        }
    }
    // A unit square through the turning angle below pi/2 stays as it is.
    GeometryPtr square = wkt("LINESTRING (0 0, 1 0, 1 1, 0 1, 0 0)");
    // Each corner turns by pi/2, about 1.571, which is above 1.5, so no vertex may go, the start
    // vertex included.
    std::unique_ptr<LineString, Deleter> same(
        LineStringSimplifier::simplifyThreePointAngle(static_cast<LineString*>(square.get()), 1.5, true));
    EXPECT_EQ(vertices(same.get()), vertices(square.get()));
    // An out-and-back ring is dropped with removeShortRing.
    GeometryPtr sliver = wkt("LINESTRING (0 0, 5 0.01, 10 0, 5 -0.01, 0 0)");
    // Split at its farthest vertex (10 0), both halves flatten to the same segment, because their
    // middle vertices are only 0.01 off it. What remains is (0 0), (10 0), (0 0).
    EXPECT_EQ(LineStringSimplifier::simplifyGeometryGeneral(sliver.get(), 1, 3, true, false, true, 1e-9, 1e-10),
              nullptr);
    GeometryPtr slim(
        LineStringSimplifier::simplifyGeometryGeneral(sliver.get(), 1, 3, false, false, true, 1e-9, 1e-10));
    ASSERT_NE(slim, nullptr);
    // The collapsed ring keeps its closing vertex, hence three vertices for two distinct
    // positions.
    EXPECT_EQ(vertices(slim.get()).size(), 3u);

    // Polygons keep their kind; a vanishing hole is dropped.
    GeometryPtr polygon = wkt("POLYGON ((0 0, 10 0, 10 10, 5 10.05, 0 10, 0 0), (4 4, 4.1 4, 4.1 4.1, 4 4))");
    GeometryPtr simplified(
        LineStringSimplifier::simplifyGeometryGeneral(polygon.get(), 0.5, 3, true, false, true, 1e-9, 1e-10));
    ASSERT_NE(simplified, nullptr);
    // The kind is asserted before the unchecked cast to a polygon below.
    ASSERT_EQ(simplified->getGeometryType(), Geometries::GeometryType_Polygon);
    const auto* result = static_cast<const Geometries::Polygon*>(simplified.get());
    EXPECT_EQ(result->getExteriorRing()->getPointsCount(), 5u);
    // The hole is a triangle with legs of 0.1, well inside the tolerance of 0.5, so it flattens
    // and is left out, while the exterior loses only (5 10.05).
    EXPECT_EQ(result->getInteriorRingsCount(), 0u);
    // The three-point angle never splits a ring: a ring it flattens to
    // fewer than three distinct vertices has collapsed. A collapsed
    // exterior gives null, a collapsed hole is left out.
    GeometryPtr flatHole =
        wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (4 4, 5 4, 6 4, 4 4), (2 2, 3 2, 3 3, 2 2))");
    // Tolerance 0 still removes a vertex that does not turn at all. In the first hole (5 4) goes,
    // leaving two distinct vertices; each corner of the second hole turns, so that hole survives.
    GeometryPtr angled(
        LineStringSimplifier::simplifyGeometryGeneral(flatHole.get(), 0, 7, true, false, false, 1e-9, 1e-10));
    ASSERT_NE(angled, nullptr);
    EXPECT_EQ(static_cast<const Geometries::Polygon*>(angled.get())->getInteriorRingsCount(), 1u);
    // The same collapse on the exterior: (5 0) goes and two distinct vertices remain, so there is
    // no polygon to return.
    GeometryPtr flatExterior = wkt("POLYGON ((0 0, 5 0, 10 0, 0 0))");
    EXPECT_EQ(LineStringSimplifier::simplifyGeometryGeneral(flatExterior.get(), 0, 7, true, false, false, 1e-9, 1e-10),
              nullptr);
    // A turning angle of pi or more walks a closed line down to one vertex:
    // nothing is left of it, alone or as a member, while an open line keeps
    // its ends.
    GeometryPtr loop = wkt("LINESTRING (0 0, 10 0, 10 10, 0 10, 0 0)");
    // No turn can exceed pi, so a tolerance of 4 lets every vertex go. Comparing the text makes a
    // failure print the geometry that was left.
    EXPECT_EQ(text(LineStringSimplifier::simplifyGeometryGeneral(loop.get(), 4, 7, true, false, false, 1e-9, 1e-10)),
              "null");
    GeometryPtr loopAndLine = wkt("MULTILINESTRING ((0 0, 10 0, 10 10, 0 10, 0 0), (20 0, 25 3, 30 0))");
    GeometryPtr survivor(
        LineStringSimplifier::simplifyGeometryGeneral(loopAndLine.get(), 4, 7, true, false, false, 1e-9, 1e-10));
    ASSERT_NE(survivor, nullptr);
    ASSERT_EQ(survivor->getGeometryType(), Geometries::GeometryType_MultiLineString);
    const auto* members = static_cast<const Geometries::MultiLineString*>(survivor.get());
    // The closed member is dropped without taking the open one with it; that one loses (25 3) and
    // keeps its ends.
    ASSERT_EQ(members->getCount(), 1u) << text(survivor.get());
    EXPECT_EQ(vertices(members->getGeometry(0)), (Vertices{{20, 0}, {30, 0}}));
    // A multi-line string whose members all vanish gives null.
    GeometryPtr lines = wkt("MULTILINESTRING ((0 0, 0.1 0), (5 5, 5.1 5))");
    // Each member is a segment 0.1 long, under the tolerance of 1, and short-line removal is on,
    // so no member is left to build a result from.
    EXPECT_EQ(LineStringSimplifier::simplifyGeometryGeneral(lines.get(), 1, 3, true, true, false, 1e-9, 1e-10),
              nullptr);
}

TEST(LineStringSimplifierTest, LengthRatioAndInPlaceAngle)
{
    GeometryPtr line = wkt("LINESTRING (0 0, 1 0.2, 2 0, 3 0.5, 4 0)");
    const auto* source = static_cast<const LineString*>(line.get());
    std::unique_ptr<LineString, Deleter> one(LineStringSimplifier::simplifyLengthRatio(source, 1));
    // Even at ratio 1 one of the five vertices goes; at 0.1 just the ends remain, so a smaller
    // ratio keeps less and the ends are the lower bound.
    EXPECT_EQ(one->getPointsCount(), 4u);
    std::unique_ptr<LineString, Deleter> few(LineStringSimplifier::simplifyLengthRatio(source, 0.1));
    EXPECT_EQ(vertices(few.get()), (Vertices{{0, 0}, {4, 0}}));

    // This method edits the line it is given, so it works on a clone and the source stays as
    // parsed.
    std::unique_ptr<LineString, Deleter> inPlace(source->clone());
    // Pi is the largest possible turn, so every inner vertex falls within the limit and the two
    // ends remain.
    LineStringSimplifier::simplifyThreePointAngle2(inPlace.get(), M_PI, true);
    EXPECT_EQ(vertices(inPlace.get()), (Vertices{{0, 0}, {4, 0}}));
    // A null line has to be accepted quietly; the check is that the call returns.
    LineStringSimplifier::simplifyThreePointAngle2(nullptr, 1, true);
}

TEST(LineStringSimplifierTest, AcuteSpikesAndGeometryLevelAngle)
{
    struct Case {
        const char* label;
        const char* geometry;
        double length;
        bool keepRingStart;
        Vertices expected;
    };
    // The spike at (10.2 2) has sides of about 2.01 and an angle of about 0.2 between them, under
    // the angle limit of 0.5. A length limit of 3 therefore removes it, and a limit of 1 keeps it
    // because its sides are too long.
    const Case cases[] = {
        {"short spike", "LINESTRING (0 0, 10 0, 10.2 2, 10.4 0, 20 0)", 3, false,
         {{0, 0}, {10, 0}, {10.4, 0}, {20, 0}}},
        {"long spike kept", "LINESTRING (0 0, 10 0, 10.2 2, 10.4 0, 20 0)", 1, false,
         {{0, 0}, {10, 0}, {10.2, 2}, {10.4, 0}, {20, 0}}},
        {"ring start kept", "LINESTRING (0 0, 0.2 -2, 10 -2, 10 2, 0.2 2, 0 0)", 30, true,
         {{0, 0}, {0.2, -2}, {10, -2}, {10, 2}, {0.2, 2}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GeometryPtr line = wkt(c.geometry);
        GeometryPtr result(LineStringSimplifier::simplifyThreePointAcuteAngle(line.get(), c.length, 0.5, true, false,
                                                                              c.keepRingStart));
        ASSERT_NE(result, nullptr);
        // An exact comparison works here, since vertices are only removed and the survivors keep
        // their source coordinates.
        EXPECT_EQ(vertices(result.get()), c.expected) << text(result.get());
    }

    // Every member of a multi-line string goes through the angle walk whole.
    GeometryPtr lines = wkt("MULTILINESTRING ((0 0, 5 0.01, 10 0), (0 5, 5 5.01, 6 5))");
    GeometryPtr result(LineStringSimplifier::simplifyThreePointAngle(lines.get(), 0.1, true, true, true, false, 1e-9,
                                                                      1e-10));
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->getGeometryType(), Geometries::GeometryType_MultiLineString);
    const auto* members = static_cast<const Geometries::MultiLineString*>(result.get());
    // Asserted before the members are read by index, so a dropped member fails here instead of
    // being read past the end.
    ASSERT_EQ(members->getCount(), 2u);
    EXPECT_EQ(vertices(members->getLineString(0)), (Vertices{{0, 0}, {10, 0}}));
    // The middle vertex of each member turns by far less than 0.1, about 0.004 in the first and
    // 0.012 in the second, so both lines shrink to their own ends and stay in their order.
    EXPECT_EQ(vertices(members->getLineString(1)), (Vertices{{0, 5}, {6, 5}}));
}
