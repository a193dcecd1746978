// Squaring right-angled building outlines against their aligned bounding
// box: small notches filled, small steps into large notches trimmed.

#include <CartoKernel/building/RectilinearBuildingSimplifier.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "support/OwnedGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::RectilinearBuildingSimplifier;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;
using KernelTest::OwnedPolygon;

// Input outlines list each corner once, without repeating the first; ringOf closes them.
typedef std::vector<std::pair<double, double>> Coords;

// The corners turned by `degrees` about the origin and moved by (dx, dy), so
// that the building frame differs from the data frame.
Coords place(const Coords& corners, double degrees, double dx = 1000, double dy = 2000)
{
    // Positive degrees turn counter-clockwise: at 90, (1, 0) goes to (0, 1) before the move. Even
    // at 0 degrees the default move still shifts the outline by (1000, 2000).
    const double a = degrees * std::acos(-1.0) / 180;
    Coords out;
    for (const auto& c : corners)
        out.push_back({c.first * std::cos(a) - c.second * std::sin(a) + dx,
                       c.first * std::sin(a) + c.second * std::cos(a) + dy});
    return out;
}

LinearRing* ringOf(const Coords& corners)
{
    Geometries::GeoVectorT<Point> points;
    for (const auto& c : corners)
        points.push_back(Point(c.first, c.second));
    // Closes the ring by repeating the first corner, so the list must not be empty.
    points.push_back(points.front());
    return Geometries::GeometryFactory::createLinearRing(points);
}

OwnedPolygon polygonOf(const Coords& corners, const std::vector<Coords>& holes = {})
{
    // The rings are created here and passed with true so that the polygon takes them over; only
    // the polygon is released afterwards.
    Polygon* polygon = Geometries::GeometryFactory::createPolygon(ringOf(corners), true);
    for (const Coords& hole : holes)
        polygon->addInteriorRing(ringOf(hole), true);
    return OwnedPolygon(polygon);
}

Coords coordsOf(const LinearRing* ring)
{
    Coords out;
    for (const Point& p : ring->getPoints())
        out.push_back({p.getX(), p.getY()});
    return out;
}

// Distance of p from the boundary of the rectangle given by its corners in
// ring order.
double distanceToOutline(const std::pair<double, double>& p, const Coords& rectangle)
{
    double best = 1e300;
    for (std::size_t k = 0; k < rectangle.size(); ++k) {
        const auto& a = rectangle[k];
        // The remainder joins the last corner to the first, as the rectangle is given unclosed.
        const auto& b = rectangle[(k + 1) % rectangle.size()];
        const double ux = b.first - a.first, uy = b.second - a.second;
        // Position of the foot of the perpendicular along the edge, 0 at a and 1 at b. For p =
        // (12, 5) and the edge (10, 0) to (10, 10) it is 50 / 100 = 0.5, and the distance is 2.
        // Neighbouring corners must differ, or the divisor is 0.
        double t = ((p.first - a.first) * ux + (p.second - a.second) * uy) / (ux * ux + uy * uy);
        // Beyond an end the nearest point is the corner itself: (12, 13) gives 1.3, cut to 1, and
        // a distance of hypot(2, 3).
        t = std::max(0.0, std::min(1.0, t));
        best = std::min(best, std::hypot(p.first - a.first - t * ux, p.second - a.second - t * uy));
    }
    return best;
}

OwnedPolygon simplify(const Polygon* building, double angleTolerance, double areaThreshold, double snapTolerance)
{
    return OwnedPolygon(
        RectilinearBuildingSimplifier::simplify(building, angleTolerance, areaThreshold, snapTolerance));
}

// An L missing its 2 x 2 top-right corner.
const Coords kSmallL = {{0, 0}, {10, 0}, {10, 8}, {8, 8}, {8, 10}, {0, 10}};
// An L missing its 5 x 5 top-right corner, and the same with a 1 x 1 step
// standing up into that corner.
const Coords kLargeL = {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}};
const Coords kSteppedL = {{0, 0}, {10, 0}, {10, 5}, {7, 5}, {7, 6}, {6, 6}, {6, 5}, {5, 5}, {5, 10}, {0, 10}};

TEST(RectilinearBuildingSimplifierTest, RectangleComesBackAsACopy)
{
    OwnedPolygon building = polygonOf(place({{0, 0}, {10, 0}, {10, 4}, {0, 4}}, 25));
    OwnedPolygon result = simplify(building.get(), 5, 10, 0.5);
    ASSERT_NE(result, nullptr);
    // The result must be a separate object, because both owners destroy what they hold.
    EXPECT_NE(result.get(), building.get());
    // Exact equality on an outline turned by 25 degrees: turning it into the building frame and
    // back would risk rounding differences.
    EXPECT_EQ(coordsOf(result->getExteriorRing()), coordsOf(building->getExteriorRing()));
}

TEST(RectilinearBuildingSimplifierTest, QualifiesOnlyRightAngledOutlines)
{
    // One corner of 100 degrees (and one of 80).
    const double rise = 10 * std::tan(10 * std::acos(-1.0) / 180);
    // The rise is about 1.76, which makes the angle 100 degrees at (10, 10) and 80 at the top
    // left. Both are 10 off a right angle, so a tolerance of 5 refuses the outline and 11 accepts
    // it.
    OwnedPolygon skewed = polygonOf({{0, 0}, {10, 0}, {10, 10}, {0, 10 + rise}});
    EXPECT_EQ(simplify(skewed.get(), 5, 10, 0.5), nullptr);
    EXPECT_NE(simplify(skewed.get(), 11, 10, 0.5), nullptr);
    EXPECT_EQ(simplify(nullptr, 5, 10, 0.5), nullptr);
}

struct NotchCase {
    const char* name;
    Coords corners;
    // Compared with the area of a notch or step. The small L lacks 2 x 2 = 4, so 4.5 fills it to
    // 100 and 3.9 leaves 96. The large L lacks 25 and stays at 75. Its 1 x 1 step goes at a
    // threshold of 2 and stays at 0.5, giving 76.
    double areaThreshold;
    double expectedArea;
    // The result outline runs along this rectangle (empty: not checked).
    Coords outline;
};

TEST(RectilinearBuildingSimplifierTest, FillsSmallNotchesAndTrimsStepsIntoLargeOnes)
{
    const Coords box = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const NotchCase cases[] = {
        {"small corner filled", kSmallL, 4.5, 100, box},
        {"corner above the threshold kept", kSmallL, 3.9, 96, {}},
        {"large corner kept", kLargeL, 2, 75, {}},
        {"step into the large corner trimmed", kSteppedL, 2, 75, {}},
        {"step above the threshold kept", kSteppedL, 0.5, 76, {}},
    };
    for (const double degrees : {0.0, 30.0, -117.0}) {
        for (const NotchCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(degrees));
            OwnedPolygon building = polygonOf(place(c.corners, degrees));
            // Taken before the call to show that the input building is left untouched.
            const Coords before = coordsOf(building->getExteriorRing());
            OwnedPolygon result = simplify(building.get(), 5, c.areaThreshold, 0.5);
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(coordsOf(building->getExteriorRing()), before);
            EXPECT_NEAR(result->getAera(), c.expectedArea, 1e-6);
            if (c.outline.empty())
                continue;
            const Coords outline = place(c.outline, degrees);
            // Checks only that the vertices lie on the box outline; the area check above rules out
            // a result that covers just part of the box.
            for (const auto& p : coordsOf(result->getExteriorRing()))
                EXPECT_LT(distanceToOutline(p, outline), 1e-6);
        }
    }
}

TEST(RectilinearBuildingSimplifierTest, SnapsVerticesOntoTheBoxSides)
{
    // A 0.3 high step along the top, too large to fill as a notch.
    OwnedPolygon building = polygonOf({{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 9.7}, {0, 9.7}});
    // The step is 6 x 0.3 = 1.8 in area, above the threshold of 1, so it is not filled. Its height
    // of 0.3 is within the snap tolerance of 0.5, so 9.7 has to move to 10.
    OwnedPolygon result = simplify(building.get(), 5, 1, 0.5);
    ASSERT_NE(result, nullptr);
    for (const auto& p : coordsOf(result->getExteriorRing())) {
        EXPECT_TRUE(p.second == 0 || p.second == 10) << p.first << " " << p.second;
        // Allows x = 6, as the corners of the former step may remain as points along the straight
        // top side.
        EXPECT_TRUE(p.first == 0 || p.first == 6 || p.first == 10) << p.first << " " << p.second;
    }
}

TEST(RectilinearBuildingSimplifierTest, HoleStaysWhereItWas)
{
    const double degrees = 30;
    // Wound clockwise, against the shell, and placed clear of the step that gets trimmed.
    const Coords hole = place({{2, 2}, {2, 4}, {4, 4}, {4, 2}}, degrees);
    OwnedPolygon building = polygonOf(place(kSteppedL, degrees), {hole});
    OwnedPolygon result = simplify(building.get(), 5, 2, 0.5);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->getInteriorRingsCount(), 1u);
    // The trimmed L has 75 and the 2 x 2 hole takes away 4, so this fails if the step stays or the
    // hole changes size. The loop below then checks its position.
    EXPECT_NEAR(result->getAera(), 75 - 4, 1e-6);
    const Coords holeOutline = hole;
    for (const auto& p : coordsOf(result->getInteriorRing(0)))
        EXPECT_LT(distanceToOutline(p, holeOutline), 1e-6);
}

} // namespace
