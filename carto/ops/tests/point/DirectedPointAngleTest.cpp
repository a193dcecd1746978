/*
 * Checks the angles, in radians, that points take from nearby lines, and their export into a
 * field. In the cases, mode 0 gives the direction of the line at the point, while mode 1 uses the
 * elevations of two contours to find the downhill direction across them. A point that finds
 * nothing keeps 0. calcAngle() has to run before exportResult(), which writes into the point layer
 * itself.
 */
#include <CartoOps/point/DirectedPointAngle.h>

#include "PointOpsTestSupport.h"

#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <string>
#include <vector>

using namespace CartoOpsTests;
using namespace Vel::CartoKernel;

namespace {

// Holds bare pointers, so strings built by angleLineAt must outlive the cases that use their
// c_str().
struct AngleLine {
    const char* wkt;
    // The elevation text (the "name" field).
    const char* elevation;
};

struct AngleCase {
    const char* what;
    int mode;
    double tolerance;
    const char* point;
    std::vector<AngleLine> lines;
    // In radians from the x axis, counter-clockwise. An expected 0 stands for a point that found
    // nothing.
    double expected;
};

class DirectedPointAngleTest : public PointFolderTest {};

// A line through the point at the offset along the unit normal of the
// direction, running in that direction.
std::string angleLineAt(double direction, double cx, double cy, double offset)
{
    // The unit normal lies to the left of the direction: for direction 0 an offset of 1 puts the
    // line at cy + 1, and -1 puts it at cy - 1.
    const double nx = -std::sin(direction);
    const double ny = std::cos(direction);
    const double dx = std::cos(direction) * 20.0;
    const double dy = std::sin(direction) * 20.0;
    const double x = cx + nx * offset;
    const double y = cy + ny * offset;
    return "LINESTRING (" + std::to_string(x - dx) + " " + std::to_string(y - dy) + ", " + std::to_string(x + dx)
        + " " + std::to_string(y + dy) + ")";
}

} // namespace

TEST_F(DirectedPointAngleTest, AnglesFollowOrCrossTheNearestLines)
{
    const double pi = std::acos(-1.0);
    // Contours across a downhill direction d: the higher one behind the
    // point, the lower one ahead.
    const std::string up01 = angleLineAt(0.1 + pi / 2, 0, 0, 1);
    // For a direction of 0.1 + pi/2 the left normal points to 0.1 + pi, so offset 1 lies behind a
    // walker heading 0.1 and offset -1 lies ahead.
    const std::string down01 = angleLineAt(0.1 + pi / 2, 0, 0, -1);
    const std::string tiltedAbove = angleLineAt(0.2, 0, 0, 1);
    const std::string tiltedBelow = angleLineAt(0.2, 0, 0, -1);
    // With tolerance 1 a contour at 8.5 is reached and one at 9.5 is not. For equal elevations on
    // lines of direction 0.2, the two cross directions are about 1.77 and 4.91; the second is 1.37
    // from 0 around the circle and wins. In the last case "abc" is skipped although it is nearer,
    // and the slope from 100 at y = -3 to 50 at y = 1 gives pi/2.
    const std::vector<AngleCase> cases{
        {"tolerance 0: a point on the line takes its direction", 0, 0.0, "POINT (5 0)",
            {{"LINESTRING (5 -5, 5 5)", "0"}}, pi / 2},
        {"tolerance 0: a point beside the line finds nothing", 0, 0.0, "POINT (5.1 0)",
            {{"LINESTRING (5 -5, 5 5)", "0"}}, 0.0},
        {"the last vertex of an open line takes the last segment's direction", 0, 0.5, "POINT (5 5)",
            {{"LINESTRING (0 0, 5 0, 5 5)", "0"}}, pi / 2},
        {"the first vertex takes the first segment's direction", 0, 0.5, "POINT (0 0)",
            {{"LINESTRING (0 0, 5 5)", "0"}}, pi / 4},
        {"mode 1: the radius grows nine times to reach the second contour", 1, 1.0, "POINT (5 0)",
            {{"LINESTRING (0 1, 10 1)", "100"}, {"LINESTRING (0 -8.5, 10 -8.5)", "50"}}, 3 * pi / 2},
        {"mode 1: beyond nine steps the point keeps 0", 1, 1.0, "POINT (5 0)",
            {{"LINESTRING (0 1, 10 1)", "100"}, {"LINESTRING (0 -9.5, 10 -9.5)", "50"}}, 0.0},
        {"equal elevations: the cross direction nearer 0 on the circle", 1, 2.0, "POINT (0 0)",
            {{tiltedAbove.c_str(), "100"}, {tiltedBelow.c_str(), "100"}}, 0.2 + 3 * pi / 2},
        {"downhill 0.1 rad gives about 0.1", 1, 2.0, "POINT (0 0)",
            {{up01.c_str(), "100"}, {down01.c_str(), "50"}}, 0.1},
        {"uphill swapped gives the opposite", 1, 2.0, "POINT (0 0)",
            {{up01.c_str(), "50"}, {down01.c_str(), "100"}}, 0.1 + pi},
        {"a line without a readable elevation takes no part", 1, 1.0, "POINT (5 0)",
            {{"LINESTRING (0 1, 10 1)", "50"}, {"LINESTRING (0 -1, 10 -1)", "abc"},
                {"LINESTRING (0 -3, 10 -3)", "100"}},
            pi / 2},
    };
    int index = 0;
    for (const AngleCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string prefix = "ang" + std::to_string(index++);
        StorePtr points = pointLayer(prefix + "pts", {{"p", c.point}});
        StorePtr lines = namedLayer(prefix + "lines", Geometries::GeometryType_LineString);
        for (const AngleLine& line : c.lines)
            add(lines.get(), line.elevation, 0, Vel::GeosBridge::GeometryAlgo::geometryFromWKT(line.wkt));
        DirectedPointAngle* op = DirectedPointAngle::create();
        op->setOriginalPointLayer(points.get());
        op->setOriginalLineLayer(lines.get());
        op->setTolerance(c.tolerance);
        // The elevation is read from the text field that add() filled above, which is how a value
        // such as "abc" can get in.
        op->setEleFieldName("name");
        op->calcAngle(c.mode);
        // One point and one calcAngle() run must give one entry with one angle, also when nothing
        // was found.
        ASSERT_EQ(1u, op->getAngles().size());
        ASSERT_EQ(1u, op->getAngles().begin()->second.size());
        EXPECT_NEAR(c.expected, op->getAngles().begin()->second.front(), 1e-6);
        DirectedPointAngle::destroy(op);
        EXPECT_EQ(nullptr, op);
    }
}

TEST_F(DirectedPointAngleTest, ExportWritesTheFirstAngleIntoTheField)
{
    // An existing field of three decimals takes the angle; an added one
    // (here VEL_ANG) has none in a shapefile.
    StorePtr points = pointLayer("pts", {{"on", "POINT (5 0)"}, {"none", nullptr}}, true);
    StorePtr lines = namedLayer("lines", Geometries::GeometryType_LineString);
    add(lines.get(), "0", 0, Vel::GeosBridge::GeometryAlgo::geometryFromWKT("LINESTRING (5 -5, 5 5)"));
    DirectedPointAngle op;
    op.setOriginalPointLayer(points.get());
    op.setOriginalLineLayer(lines.get());
    op.setTolerance(1.0);
    op.setResFieldName("dx");
    op.calcAngle(0);
    // A second run with another mode must not disturb the export, which still writes pi/2 from the
    // first.
    op.calcAngle(7);
    ASSERT_TRUE(op.exportResult()) << StoreCore::LastError::text();
    // The export may leave the operator with another store; the test then takes that one over and
    // gives up the old pointer without freeing it.
    if (op.getOriginalPointLayer() != points.get()) {
        points.release();
        points.reset(op.getOriginalPointLayer());
    }
    points.reset();
    // pi/2 rounded to three decimals is 1.571. The point without a geometry keeps an empty field
    // instead of a 0.
    EXPECT_EQ((std::vector<std::string>{"on 1.571", "none -"}), pointRead("pts.shp", {"dx"}, false));

    DirectedPointAngle defaults;
    // A null field name has to be accepted; after the reset no layer is set and the export must
    // report failure.
    defaults.setResFieldName(nullptr);
    defaults.resetAll();
    EXPECT_EQ(nullptr, defaults.getOriginalPointLayer());
    EXPECT_FALSE(defaults.exportResult());
}
