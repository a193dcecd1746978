/*
 * Checks the clean-up and linking operations of GeoSpatialEdit: near and equal points, corners,
 * doubled segments and joining lines end to end. The operations come in several forms, and the
 * tests hold them to the same rules: Exist asks, _P returns points, _N returns a new geometry that
 * the caller owns, and the plain form edits through the pointer it is given. Rings need extra
 * care, because they must stay closed when their first vertex goes. The last test fixes the
 * results for null and too short input.
 */
#include <SpatialCalc/GeoSpatialEdit.h>

#include <SpatialCalc/ConstValue.h>

#include "support/Shapes.h"

#include <gtest/gtest.h>

namespace Vel {
namespace SpatialCalcTest {
namespace {

using SpatialCalc::ConstValue;
using SpatialCalc::GeoSpatialEdit;
typedef GeoSpatialEdit E;

// Passed for the length and area limits to switch them off, so the angle alone decides.
constexpr double kOff = ConstValue::MAXVALUE;

// The size check has to be fatal, since the loop indexes both lists by the expected size. A fatal
// failure leaves this helper but not the calling test, which goes on to its next check.
void expectPoints(const Points& expected, const Points& actual, const char* what)
{
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], actual[i]) << what << " point " << i;
}

TEST(GeoSpatialEditTest, NearAndEqualPoints)
{
    // A 3-4-5 triangle puts the points exactly 5 apart, so the comparison can be tested at
    // equality without rounding.
    const Points pair = points({{0, 0}, {3, 4}});
    EXPECT_FALSE(E::ExistNearPoint(pair, 5)) << "exactly d apart is not near";
    expectPoints(pair, E::RemoveNearPoint_P(pair, 5), "exactly d apart is kept");
    EXPECT_TRUE(E::ExistNearPoint(pair, 5.0001));

    // The second-to-last point is near the closing point: it goes, the ring
    // stays closed.
    const Points ringPoints = points({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0.5}, {0, 0}});
    expectPoints(points({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), E::RemoveNearPoint_P(ringPoints, 1),
                 "closed ring");
    // Every point compared with the last kept one.
    expectPoints(points({{0, 0}, {1.5, 0}, {3, 0}}),
                 E::RemoveNearPoint_P(points({{0, 0}, {0.8, 0}, {1.5, 0}, {2.2, 0}, {3, 0}}), 1), "chain");
    expectPoints(points({{0, 0}, {0.5, 0}}), E::RemoveNearPoint_P(points({{0, 0}, {0.2, 0}, {0.5, 0}}), 1),
                 "all within d: the first and the last");

    // The second and third points differ by 1e-9, so equality here allows a small tolerance and is
    // not bit for bit.
    const Points doubled = points({{0, 0}, {1, 1}, {1, 1 + 1e-9}, {2, 2}});
    EXPECT_TRUE(E::ExistEqualPoint(doubled));
    expectPoints(points({{0, 0}, {1, 1}, {2, 2}}), E::RemoveEqualPoint_P(doubled), "equal points");

    // Polygon forms: the hole is cleaned too.
    Owned<Geometries::Polygon> owned(GeometryFactory::createPolygon(
        GeometryFactory::createLinearRing(points({{0, 0}, {10, 0}, {10, 0.1}, {10, 10}, {0, 10}, {0, 0}})), true));
    owned->addInteriorRing(GeometryFactory::createLinearRing(points({{4, 4}, {6, 4}, {6, 6}, {4.05, 6}, {4, 6}, {4, 4}})),
                           true);
    EXPECT_TRUE(E::ExistNearPoint(owned.get(), 0.5));
    // The copy has to be taken before the in-place call below, which changes the source polygon.
    Owned<Geometries::Polygon> copy(E::RemoveNearPoint_N(owned.get(), 0.5));
    Geometries::Polygon* edited = owned.get();
    E::RemoveNearPoint(edited, 0.5);
    EXPECT_EQ(owned.get(), edited);
    for (const Geometries::Polygon* p : {copy.get(), edited}) {
        // Both rings start with six points and lose one: (10, 0.1) lies 0.1 from (10, 0), and
        // (4.05, 6) lies 0.05 from (4, 6), both under 0.5. The closing points stay.
        EXPECT_EQ(5u, p->getExteriorRing()->getPointsCount());
        EXPECT_EQ(5u, p->getInteriorRing(0)->getPointsCount());
        EXPECT_FALSE(E::ExistNearPoint(p, 0.5));
    }
}

TEST(GeoSpatialEditTest, Corners)
{
    // A straight continuation is a smooth corner at angle 0.
    const Points straight = points({{0, 0}, {5, 0}, {10, 0}});
    // Angles measure the change of direction, so 0 is straight on and the limit itself still
    // counts as smooth.
    EXPECT_TRUE(E::ExistSmoothCornerPoint(straight, 0, kOff, kOff));
    expectPoints(points({{0, 0}, {10, 0}}), E::RemoveSmoothCornerPoint_P(straight, 0, kOff, kOff), "straight");

    const Points spike = points({{0, 0}, {5, 0}, {0, 0}});
    EXPECT_TRUE(E::ExistDuplicateSegment(spike));
    // Removing the tip leaves two equal points side by side. They are not merged; that is the task
    // of RemoveEqualPoint.
    expectPoints(points({{0, 0}, {0, 0}}), E::DeleteDuplicateSegment_P(spike), "spike");
    EXPECT_FALSE(E::ExistDuplicateSegment(points({{0, 0}, {5, 0}, {0, 1}})));

    // Removals cascade: each vertex is judged against the last kept point.
    const Points square = points({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
    // Each turn is taken from (0, 0), the last kept point: 90 degrees at (1, 0), then 135 at (1,
    // 1), then 180 at (0, 1). All exceed 1 radian, so nothing but the two ends is left. Judged
    // against its original neighbours, (1, 1) would turn by just 90.
    expectPoints(points({{0, 0}, {0, 0}}), SpatialCalc::RemoveCornerPoint_P(square, 1.0, true, kOff, kOff),
                 "unit square");

    const Points right = points({{0, 0}, {10, 0}, {10, 10}});
    EXPECT_TRUE(E::ExistSharpCornerPoint(right, 1.0, kOff, kOff));
    // Neither edge of 10 exceeds 15 alone, but their sum of 20 does.
    EXPECT_FALSE(E::ExistSharpCornerPoint(right, 1.0, 15, kOff)) << "edges longer than the limit";
    // The triangle of the three points has area 50.
    EXPECT_FALSE(E::ExistSharpCornerPoint(right, 1.0, kOff, 40)) << "triangle larger than the limit";
    expectPoints(right, E::RemoveSharpCornerPoint_P(right, 1.0, 15, kOff), "length limit keeps it");

    // The closing vertex of a ring: a straight-through start is cut and the
    // ring re-closed at its old second point.
    Owned<Geometries::LinearRing> ring =
        SpatialCalcTest::ring({{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {5, 0}});
    // The start (5, 0) lies on the straight run from (0, 0) to (10, 0). A pass over the inner
    // vertices never visits it, so finding it takes a separate look across the closing point.
    EXPECT_TRUE(E::ExistSmoothCornerPoint(ring.get(), 0.1, kOff, kOff));
    Owned<Geometries::LineString> cleaned(E::RemoveSmoothCornerPoint_N(ring.get(), 0.1, kOff, kOff));
    EXPECT_EQ(Geometries::GeometryType_LinearRing, cleaned->getGeometryType());
    expectPoints(points({{10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}}), cleaned->getPoints(), "ring start");
    // A ring gets a second look at its closing vertex, by the azimuths of
    // its first and last edges against the angle alone: the length limit
    // spares every corner in the list pass, not the closing one.
    Owned<Geometries::LinearRing> square10 = SpatialCalcTest::ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    expectPoints(square10->getPoints(), E::RemoveSharpCornerPoint_P(square10->getPoints(), 1.0, 5, kOff),
                 "list form");
    // The corner sum of 20 is over the limit of 5, so the list pass keeps everything. The closing
    // look then drops (0, 0), and the ring closes at (10, 0).
    Owned<Geometries::LineString> cut(E::RemoveSharpCornerPoint_N(square10.get(), 1.0, 5, kOff));
    expectPoints(points({{10, 0}, {10, 10}, {0, 10}, {10, 0}}), cut->getPoints(), "ring form");
    // Sharp corners of a ring: whatever goes, the ring stays closed.
    Owned<Geometries::LinearRing> star = SpatialCalcTest::ring({{0, 0}, {10, 1}, {0, 2}, {1, 10}, {2, 0}, {0, 0}});
    Owned<Geometries::LineString> blunt(E::RemoveSharpCornerPoint_N(star.get(), 2.0, kOff, kOff));
    EXPECT_EQ(blunt->getPoints().front(), blunt->getPoints().back());
}

TEST(GeoSpatialEditTest, LineLinkJoinsTheNearestEnds)
{
    // The rows place the gap of 1 between a different pair of ends each time. The result begins at
    // the far end of the first line, so whichever line points the wrong way is reversed: in the
    // last row, both are.
    struct Case {
        const char* what;
        Points first, second, joined;
    } cases[] = {
        {"end to start", points({{0, 0}, {1, 0}}), points({{2, 0}, {3, 0}}), points({{0, 0}, {1, 0}, {2, 0}, {3, 0}})},
        {"end to end", points({{0, 0}, {1, 0}}), points({{3, 0}, {2, 0}}), points({{0, 0}, {1, 0}, {2, 0}, {3, 0}})},
        {"start to start", points({{1, 0}, {0, 0}}), points({{2, 0}, {3, 0}}),
         points({{0, 0}, {1, 0}, {2, 0}, {3, 0}})},
        {"start to end", points({{1, 0}, {0, 0}}), points({{3, 0}, {2, 0}}), points({{0, 0}, {1, 0}, {2, 0}, {3, 0}})},
    };
    for (const Case& c : cases) {
        expectPoints(c.joined, E::LineLink(c.first, c.second), c.what);
        Owned<Geometries::LineString> a(GeometryFactory::createLineString(c.first));
        Owned<Geometries::LineString> b(GeometryFactory::createLineString(c.second));
        // The line form must agree with the point form, and returns a new line that the caller
        // owns.
        Owned<Geometries::LineString> joined(E::LineLink(a.get(), b.get()));
        expectPoints(c.joined, joined->getPoints(), c.what);
    }
    // Explicit ends; touching ends are both kept.
    expectPoints(points({{1, 0}, {0, 0}, {0, 0}, {5, 5}}),
                 E::LineLink(points({{0, 0}, {1, 0}}), true, points({{5, 5}, {0, 0}}), false), "explicit");
    // The flag true joins at the first line's start, so that line is reversed. Without a flag for
    // the second, its end (0, 0) is chosen, since it is nearer to that start than (5, 5).
    expectPoints(points({{1, 0}, {0, 0}, {0, 0}, {5, 5}}),
                 E::LineLink(points({{0, 0}, {1, 0}}), true, points({{5, 5}, {0, 0}})), "second's end chosen");

    Geometries::LineString* first = nullptr;
    Owned<Geometries::LineString> second = line({{1, 1}, {2, 2}});
    // The first argument is a reference to the pointer, so a null line can be replaced by a new
    // one. That line belongs to the caller and goes into made.
    E::LineLink2First(first, second.get());
    Owned<Geometries::LineString> made(first);
    ASSERT_TRUE(made);
    expectPoints(second->getPoints(), made->getPoints(), "null first takes the second");
    // A null second line leaves the first as it was; first still points to the object held by
    // made.
    E::LineLink2First(first, nullptr);
    EXPECT_EQ(2u, made->getPointsCount());
    Points list = points({{0, 0}, {1, 1}});
    // The end (2, 2) is nearer to (1, 1) than (5, 5), so the second list is appended in reverse.
    E::LineLink2First(list, points({{5, 5}, {2, 2}}));
    expectPoints(points({{0, 0}, {1, 1}, {2, 2}, {5, 5}}), list, "list form");
}

TEST(GeoSpatialEditTest, NullAndShortInputs)
{
    // Typed null pointers, because a bare nullptr would not tell the line overload from the
    // polygon one.
    const Geometries::LineString* noLine = nullptr;
    const Geometries::Polygon* noPolygon = nullptr;
    EXPECT_FALSE(E::ExistNearPoint(noLine, 1));
    EXPECT_FALSE(E::ExistNearPoint(noPolygon, 1));
    EXPECT_FALSE(E::ExistSharpCornerPoint(noLine, 1, kOff, kOff));
    EXPECT_FALSE(E::ExistDuplicateSegment(noPolygon));
    // One point has no pair to compare, and two points have no corner between them; both give
    // false.
    EXPECT_FALSE(E::ExistNearPoint(points({{0, 0}}), 1));
    EXPECT_FALSE(E::ExistSmoothCornerPoint(points({{0, 0}, {1, 0}}), 1, kOff, kOff));
    // A polygon that exists but has no exterior ring. It is treated like a missing one: nothing is
    // found, and the copying form returns null.
    Owned<Geometries::Polygon> hollow(GeometryFactory::createPolygon(nullptr, true));
    EXPECT_FALSE(E::ExistEqualPoint(hollow.get()));
    EXPECT_FALSE(Owned<Geometries::Polygon>(E::RemoveEqualPoint_N(hollow.get())));

    EXPECT_TRUE(E::RemoveNearPoint_P(noLine, 1).empty());
    EXPECT_TRUE(E::RemoveSmoothCornerPoint_P(noLine, 1, kOff, kOff).empty());
    // The line and polygon forms differ on null: a null line gives an empty line that still has to
    // be released, a null polygon gives null.
    Owned<Geometries::LineString> empty(E::RemoveNearPoint_N(noLine, 1));
    ASSERT_TRUE(empty);
    EXPECT_EQ(0u, empty->getPointsCount());
    EXPECT_FALSE(Owned<Geometries::Polygon>(E::DeleteDuplicateSegment_N(noPolygon)));
    EXPECT_FALSE(Owned<Geometries::LineString>(E::LineLink(noLine, noLine)));
    Geometries::LineString* nothing = nullptr;
    // The in-place forms do nothing with a null pointer and create no geometry in its place.
    E::RemoveNearPoint(nothing, 1);
    E::DeleteDuplicateSegment(nothing);
    EXPECT_EQ(nullptr, nothing);
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel
