// The cut of the standard line at the ends of a crossing piece, and the
// refusal when an end lies on no segment of the line (the repair then
// leaves both lines as they are instead of cutting at an unknown segment).

#include "arcedit/TopoSharpAngleProcess/StandardLineCut.h"

#include "arcedit/ArcEditTestSupport.h"

#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace ArcEditTest;
using Vel::CartoKernel::SharpAngle::cutAtPieceEnds;
typedef Vel::Geometries::GeoVectorT<Point> Points;

std::vector<std::pair<double, double> > coords(const Points& points)
{
    std::vector<std::pair<double, double> > result;
    for (const Point& p : points)
        result.emplace_back(p.getX(), p.getY());
    return result;
}

TEST(StandardLineCutTest, CutsAtBothEndsInLineOrder)
{
    LinePtr line(makeLine({{0, 0}, {10, 0}, {20, 0}, {30, 0}}));
    typedef std::vector<std::pair<double, double> > Coords;
    for (bool reversedEnds : {false, true}) {
        SCOPED_TRACE(reversedEnds ? "ends given backwards" : "ends given forwards");
        const Point first(5, 0);
        const Point second(25, 0);
        Points head, middle, tail;
        ASSERT_TRUE(cutAtPieceEnds(line.get(), reversedEnds ? second : first, reversedEnds ? first : second, 0.0,
                                   head, middle, tail));
        EXPECT_EQ(coords(head), Coords({{0, 0}, {5, 0}}));
        EXPECT_EQ(coords(middle), Coords({{5, 0}, {10, 0}, {20, 0}, {25, 0}}));
        EXPECT_EQ(coords(tail), Coords({{25, 0}, {30, 0}}));
    }
}

TEST(StandardLineCutTest, EndOffTheLineLeavesEverythingAsItWas)
{
    LinePtr line(makeLine({{0, 0}, {10, 0}, {20, 0}}));
    struct Case {
        Point end;
        double tolerance;
        bool cut;
    };
    const Case cases[] = {
        {Point(15, 0.5), 0.1, false},
        {Point(15, 1e-9), 0.0, false},  // a computed crossing just off S, no tolerance
        {Point(15, 1e-9), 1e-6, true},
        {Point(40, 0), 1.0, false},
    };
    for (const Case& c : cases) {
        Points head, middle, tail;
        head.push_back(Point(-1, -1));
        EXPECT_EQ(cutAtPieceEnds(line.get(), Point(5, 0), c.end, c.tolerance, head, middle, tail), c.cut);
        if (!c.cut) {
            EXPECT_EQ(head.size(), 1u);
            EXPECT_TRUE(middle.empty());
            EXPECT_TRUE(tail.empty());
        }
    }
}

} // namespace
