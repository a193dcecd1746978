// One-pass vertex thinning of a line in place.

#include <CartoKernel/line/LineStringPtsComprocess.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include "support/OwnedGeometry.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::LineStringPtsComprocess;
using Geometries::LineString;
using Geometries::Point;
using KernelTest::OwnedLine;

// Checks a thinning pass that removes vertices from a line in place, by a length limit and an
// angle limit. A test hands its line to the thinning object, sets the limits, runs the pass and
// reads the vertices back from that same line. The object works on a line it does not own, so the
// line must stay alive until the last pass has run.
typedef std::vector<std::pair<double, double>> Coords;

OwnedLine makeLine(const Coords& coords)
{
    Geometries::GeoVectorT<Point> points;
    for (const auto& c : coords)
        points.push_back(Point(c.first, c.second));
    return OwnedLine(Geometries::GeometryFactory::createLineString(points));
}

Coords coordsOf(const LineString* line)
{
    Coords out;
    for (const Point& p : line->getPoints())
        out.push_back({p.getX(), p.getY()});
    return out;
}

TEST(LineStringPtsComprocessTest, NullLineGivesNull)
{
    LineStringPtsComprocess thinning;
    thinning.setAngleEpsilon(0.1);
    // With no line added there is nothing to thin, and setting a limit does not change that.
    EXPECT_EQ(thinning.process(), nullptr);
}

struct ThinCase {
    const char* name;
    Coords line;
    double lengthEpsilon;
    double angleEpsilon;
    Coords expected;
};

TEST(LineStringPtsComprocessTest, ThinsInPlace)
{
    const Coords zigzag = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}};
    // Limits are strict, so 0 switches a test off even for the doubled vertex with its zero-length
    // segment. In the zigzag each segment is about 1.414 long, under the limit 2, so (1 1) goes;
    // (2 0) then stays because its neighbour was just removed, and (3 1) goes in turn.
    const ThinCase cases[] = {
        {"two points stay", {{0, 0}, {0.1, 0}}, 10, 1, {{0, 0}, {0.1, 0}}},
        {"zero limits remove nothing", {{0, 0}, {1, 0}, {1, 0}, {2, 0}, {3, 0}}, 0, 0,
         {{0, 0}, {1, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"straight middle goes", {{0, 0}, {1, 0}, {2, 0}}, 0, 0.01, {{0, 0}, {2, 0}}},
        {"no two neighbours in one pass", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, 0, 0.01,
         {{0, 0}, {2, 0}, {4, 0}}},
        {"right angle kept under a small angle limit", {{0, 0}, {1, 0}, {1, 1}}, 0, 0.1, {{0, 0}, {1, 0}, {1, 1}}},
        // Both segments of the middle vertex must be short.
        {"short segments on both sides", {{0, 0}, {0.5, 0.5}, {1, 0}, {10, 5}}, 1, 0,
         {{0, 0}, {1, 0}, {10, 5}}},
        {"a segment at the limit is not short", {{0, 0}, {1, 0}, {1, 1}}, 1, 0, {{0, 0}, {1, 0}, {1, 1}}},
        {"zigzag thinned every other vertex", zigzag, 2, 0, {{0, 0}, {2, 0}, {4, 0}}},
    };
    for (const ThinCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs a fresh line, because the pass changes the one it is given.
        OwnedLine line = makeLine(c.line);
        LineStringPtsComprocess thinning;
        thinning.addOriginalLine(line.get());
        thinning.setLengthEpsilon(c.lengthEpsilon);
        thinning.setAngleEpsilon(c.angleEpsilon);
        // The result is the added line itself, not a new geometry, so it must not be released a
        // second time.
        EXPECT_EQ(thinning.process(), line.get());
        EXPECT_EQ(coordsOf(line.get()), c.expected);
    }
}

TEST(LineStringPtsComprocessTest, AssignmentCopiesSettingsAndRepeatsThinning)
{
    OwnedLine line = makeLine({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    LineStringPtsComprocess* first = LineStringPtsComprocess::create();
    first->addOriginalLine(line.get());
    first->setLengthEpsilon(0.5);
    first->setAngleEpsilon(0.01);
    LineStringPtsComprocess second;
    second = *first;
    // The first object goes before the second one runs, which shows that the copied settings and
    // the line do not depend on it.
    LineStringPtsComprocess::destroy(first);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second.getLengthEpsilon(), 0.5);
    second.process();
    // The first pass leaves x = 0, 2, 4 since neighbours cannot go together; the second removes 2,
    // which is now the straight middle.
    second.process();
    EXPECT_EQ(coordsOf(line.get()), (Coords{{0, 0}, {4, 0}}));
}

} // namespace
