/*
 * Checks how point features take an angle from the nearest line, first through the angle
 * arithmetic alone and then through dataOrientation and dataOrientation2 on small layers. The
 * layer tests go through run(), which builds one line layer and one point layer, makes the call
 * and reads back the angle and position of the first point. Angles are in degrees counterclockwise
 * from east unless clockwise is asked for, and an angle of -1 means the point was not turned.
 */
#include "FusionLayersSupport.h"

#include "../../src/fusion/DataFusion/OrientationAngles.h"

#include <OverlayOps/fusion/DataFusion.h>
#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace FusionLayersSupport;
using Vel::OverlayOps::DataFusion;
namespace Angles = Vel::OverlayOps::OrientationAngles;
using Texts = std::vector<std::string>;

TEST(OrientationAnglesTest, SmoothingComparesAndBlendsAcrossTheSeam)
{
    // The expected values can be followed by hand: 24 is 0.6 * 20 + 0.4 * 30, 34 is 0.6 * 30 + 0.4
    // * 40, and 16 is 0.6 * 200 + 0.4 * 190 = 196 less 180. In the first row 350 counts as -10, so
    // 0.6 * -10 + 0.4 * 10 = -2, close to 357.9803.
    const struct {
        double hit, whole, local, expected;
    } cases[] = {
        // Directions either side of east stay east; plain degrees give 152.
        {20, 10, 350, 357.9803},
        // Away from the seam the blends are the weighted means.
        {20, 40, 30, 24.0},
        {50, 40, 30, 34.0},
        // More than 150 degrees from the whole part: turned by half a turn.
        {200, 10, 190, 16.0},
        {45, 45, 45, 45.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hit) + " " + std::to_string(c.whole) + " " + std::to_string(c.local));
        // The tolerance leaves room for blending unit vectors instead of degrees: 0.6 at 20 and
        // 0.4 at 30 degrees then give about 23.998, not exactly 24.
        EXPECT_NEAR(Angles::smoothed(c.hit, c.whole, c.local), c.expected, 0.01);
    }
    // The difference is taken the short way round, 20 and not 340.
    EXPECT_DOUBLE_EQ(Angles::difference(350, 10), 20);
    EXPECT_DOUBLE_EQ(Angles::normalized(-90), 270);
}

// A line turning at its second vertex from 350 to 20 degrees, heading 10
// degrees from its first to its last vertex, and a point 0.1 beside the
// middle of the 20-degree segment.
struct SeamCase {
    std::string line;
    std::string point;
};

SeamCase seamCase()
{
    const double d = 3.14159265358979323846 / 180.0;
    // The vertices are placed by heading: 10 units at 350 degrees, 10 more at 20 degrees, and the
    // last one 30 units from the origin at 10 degrees. These are the hit, whole and local values
    // of the first smoothing row, so the same 357.9803 is expected.
    const double x1 = 10 * std::cos(350 * d), y1 = 10 * std::sin(350 * d);
    const double x2 = x1 + 10 * std::cos(20 * d), y2 = y1 + 10 * std::sin(20 * d);
    const double x3 = 30 * std::cos(10 * d), y3 = 30 * std::sin(10 * d);
    const double mx = x1 + 5 * std::cos(20 * d), my = y1 + 5 * std::sin(20 * d);
    // snprintf cuts off text that does not fit. No coordinate exceeds 30 in size, so eight of them
    // with twelve decimals stay well below 256 characters.
    char line[256];
    char point[128];
    std::snprintf(line, sizeof line, "LINESTRING (0 0, %.12f %.12f, %.12f %.12f, %.12f %.12f)", x1, y1, x2, y2, x3,
                  y3);
    std::snprintf(point, sizeof point, "POINT (%.12f %.12f)", mx - 0.1 * std::sin(20 * d),
                  my + 0.1 * std::cos(20 * d));
    return {line, point};
}

class DataFusionOrientationTest : public FusionLayersTest {
protected:
    struct Outcome {
        bool result;
        double angle;
        std::string shape;
    };

    // The flag second picks dataOrientation2, the one call that receives symbolLength;
    // dataOrientation ignores that argument here. If a layer can't be created, the result is false
    // with an empty shape, so a test expecting success fails instead of using a null store.
    Outcome run(const std::vector<std::string>& lineWkts, const std::string& pointWkt, bool second,
                const char* field, double distance, bool clockwise, unsigned char catchPoint, double symbolLength,
                int offsetSize, Geometries::GeometryType pointType = Geometries::GeometryType_Point)
    {
        // The running number gives the layers new names on each call, since one test calls run()
        // many times.
        const std::string suffix = std::to_string(m_count++);
        std::vector<Row> lineRows;
        for (const std::string& text : lineWkts)
            lineRows.push_back({"", 0, "", text});
        DataStore* lines = layer(("lines" + suffix).c_str(), lineRows, Geometries::GeometryType_LineString);
        DataStore* points = layer(("points" + suffix).c_str(), {{"", 0, "", pointWkt}}, pointType);
        if (lines == nullptr || points == nullptr)
            return {false, 0, ""};
        const bool result =
            second ? DataFusion::dataOrientation2(lines, points, field, distance, clockwise, catchPoint,
                                                  symbolLength, offsetSize)
                   : DataFusion::dataOrientation(lines, points, field, distance, clockwise, catchPoint, offsetSize);
        // Angle and position are read back even after a refusal, so that tests can check that
        // nothing was changed.
        return {result, std::stod(column(points, kAngle).at(0)), positions(points).at(0)};
    }

    int m_count = 0;
};

TEST_F(DataFusionOrientationTest, PointsTakeTheDirectionOfTheNearestLine)
{
    const std::string eastward = "LINESTRING (0 0, 10 0)";
    const std::string westward = "LINESTRING (10 0, 0 0)";
    const SeamCase seam = seamCase();
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::string point;
        bool second;
        bool clockwise;
        double symbolLength;
        int offsetSize;
        // With a distance of 1.0 in these cases, a point two away keeps -1 although the call still
        // returns true. Clockwise angles are 360 minus the plain one, so east becomes 360 and not
        // 0, while west stays 180.
        double angle;
    } cases[] = {
        {"beside a west-to-east line", {eastward}, "POINT (5 0.5)", false, false, 0, 0, 0},
        {"clockwise", {eastward}, "POINT (5 0.5)", false, true, 0, 0, 360},
        {"east-to-west line", {westward}, "POINT (5 0.5)", false, false, 0, 0, 180},
        {"two away: unchanged", {eastward}, "POINT (5 2)", false, false, 0, 0, -1},
        {"nearest of two lines", {eastward, "LINESTRING (10 1, 0 1)"}, "POINT (5 0.7)", false, false, 0, 0, 180},
        // The eastward line's extension passes 0.2 from the point, its end
        // 0.36 away; the northward line is 0.25 away.
        {"nearest line, not the nearest extension", {"LINESTRING (0.3 0.2, 10 0.2)", "LINESTRING (0.25 -5, 0.25 5)"},
         "POINT (0 0)", false, false, 0, 0, 90},
        {"by symbol, nearest line, not the nearest extension",
         {"LINESTRING (0.3 0.2, 10 0.2)", "LINESTRING (0.25 -5, 0.25 5)"}, "POINT (0 0)", true, false, 2, 0, 90},
        {"smoothing on a straight line", {"LINESTRING (0 0, 2 2, 4 4, 6 6, 8 8)"}, "POINT (5 5.2)", false, false,
         0, 10, 45},
        {"smoothing across the seam", {seam.line}, seam.point, false, false, 0, 1, 357.9803},
        {"by symbol, point on the line", {eastward}, "POINT (5 0)", true, false, 2, 0, 0},
        {"by symbol, point beside an east-to-west line", {westward}, "POINT (5 0.5)", true, false, 2, 0, 180},
        {"by symbol of length 0", {westward}, "POINT (5 0.5)", true, true, 0, 0, 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome =
            run(c.lines, c.point, c.second, "ANGLE", 1.0, c.clockwise, 0, c.symbolLength, c.offsetSize);
        EXPECT_TRUE(outcome.result);
        EXPECT_NEAR(outcome.angle, c.angle, 0.01);
    }
}

TEST_F(DataFusionOrientationTest, CatchingMovesThePointAndBadLayersAreRefused)
{
    // No angle field: the point only moves onto the line.
    Outcome moved = run({"LINESTRING (0 0, 10 0)"}, "POINT (5 0.5)", false, "NOPE", 1.0, false, 1, 0, 0);
    // Moving the point is enough for success even though the field NOPE does not exist; without
    // catching, the same missing field is refused further down.
    EXPECT_TRUE(moved.result);
    EXPECT_EQ(moved.angle, -1);
    EXPECT_EQ(moved.shape, "5 0");
    // Beside the line beyond its end: onto the end, not onto the extension.
    Outcome toEnd = run({"LINESTRING (0.3 0.2, 10 0.2)"}, "POINT (0 0)", false, "NOPE", 1.0, false, 1, 0, 0);
    EXPECT_TRUE(toEnd.result);
    EXPECT_EQ(toEnd.shape, "0.3 0.2");

    Outcome both = run({"LINESTRING (0 0, 10 0)"}, "POINT (5 0.5)", true, "ANGLE", 1.0, false, 1, 2, 0);
    EXPECT_TRUE(both.result);
    EXPECT_NEAR(both.angle, 0, 1e-9);
    EXPECT_EQ(both.shape, "5 0");

    EXPECT_FALSE(run({"LINESTRING (0 0, 10 0)"}, "POINT (5 0.5)", false, "NOPE", 1.0, false, 0, 0, 0).result);
    const Outcome polygons = run({"LINESTRING (0 0, 10 0)"}, "POINT (5 0.5)", false, "ANGLE", 1.0, false, 1, 0, 0,
                                 Geometries::GeometryType_Polygon);
    // A refused layer must keep both its angle and its position, although catching was asked for.
    EXPECT_FALSE(polygons.result);
    EXPECT_EQ(polygons.angle, -1);
    EXPECT_EQ(polygons.shape, "5 0.5");
}

TEST_F(DataFusionOrientationTest, RefusalsLeaveTheirReason)
{
    const struct {
        const char* name;
        const char* field;
        unsigned char catchPoint;
        Geometries::GeometryType pointType;
        const char* reason;
    } cases[] = {
        {"no angle field, nothing to move", "NOPE", 0, Geometries::GeometryType_Point, "angleField:NOPE"},
        {"polygons for points", "ANGLE", 1, Geometries::GeometryType_Polygon, "not a point layer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that the reason found below comes from this call and not from the case
        // before.
        Vel::StoreCore::LastError::clear();
        EXPECT_FALSE(run({"LINESTRING (0 0, 10 0)"}, "POINT (5 0.5)", false, c.field, 1.0, false, c.catchPoint, 0, 0,
                         c.pointType)
                         .result);
        EXPECT_NE(DataFusion::getMessages().find(c.reason), std::string::npos) << DataFusion::getMessages();
        EXPECT_NE(Vel::StoreCore::LastError::text().find(c.reason), std::string::npos)
            << Vel::StoreCore::LastError::text();
    }
}

} // namespace
