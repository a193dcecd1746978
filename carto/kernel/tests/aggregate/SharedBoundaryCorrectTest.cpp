// Shared boundary correction: shared stretches, slivers corrected towards
// the front line or the centre line, the occlusion tolerance as a switch,
// lines apart, and dangling ends.

#include <CartoKernel/aggregate/SharedBoundaryCorrect.h>

#include <Geometries/LineString.h>

#include "../repair/RepairTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::SharedBoundaryCorrect;
using Geometries::LineString;
using Geometries::Point;
using RepairTest::GeometryPtr;
using RepairTest::wkt;

// Runs SharedBoundaryCorrect on pairs of lines and compares both results with the inputs or with a
// known shape. dealOcclusion pulls the back line onto the front line, while dealAdjustment moves
// both to the centre between them. A run sets the two lines first, then the tolerances, then calls
// one of these two and reads the front and back results. Case tables vary the tolerances, and the
// last test checks the distance function, repeated runs and reset.
const char* const kFront = "LINESTRING (0 0, 10 0, 20 0, 30 0)";
// Leaves the front line at (10 0) and rejoins it at (20 0).
const char* const kSliver = "LINESTRING (0 0, 10 0, 12 2, 18 2, 20 0, 30 0)";

// Says which input a result must match. kOther stands for a result that equals neither input; it
// is not compared inside the loop over the sides but by the blocks after it.
enum Expect { kFrontLine, kBackLine, kOwnLine, kOther };

// Holds the inputs together with the corrector that is given pointers to them. Members are
// destroyed in reverse order, so the corrector goes before the lines it was given.
struct CorrectRun {
    GeometryPtr front;
    GeometryPtr back;
    SharedBoundaryCorrect correct;

    // Both texts must be line strings, because the casts below are unchecked.
    CorrectRun(const std::string& frontText, const std::string& backText) : front(wkt(frontText)), back(wkt(backText))
    {
        correct.setCorrectLineString(static_cast<const LineString*>(front.get()),
                                     static_cast<const LineString*>(back.get()));
    }
};

// A line of the points, drawn as text.
std::string line(const std::vector<Point>& points)
{
    // std::to_string writes six decimals, which is exact for the whole-number coordinates used
    // here.
    std::string text = "LINESTRING (";
    for (std::size_t i = 0; i < points.size(); ++i)
        text += (i == 0 ? "" : ", ") + std::to_string(points[i].getX()) + " " + std::to_string(points[i].getY());
    return text + ")";
}

// A straight line at height y from x0 to x1 with a vertex every unit.
std::string denseLine(double x0, double x1, double y)
{
    std::vector<Point> points;
    // The end is included, so 0 to 10 gives 11 vertices. With whole-number bounds the steps add up
    // exactly and the last vertex lands on x1.
    for (double x = x0; x <= x1; x += 1)
        points.emplace_back(x, y);
    return line(points);
}

TEST(SharedBoundaryCorrectTest, OcclusionsAndSharedStretches)
{
    struct Case {
        const char* name;
        const char* front;
        const char* back;
        double occlusionTolerance;
        bool adjust;
        Expect frontResult;
        Expect backResult;
    };
    // Tolerances 0 and 5 give the same results, and -1 leaves both lines as they were, so these
    // cases depend on the sign and not on the size. Ends that stick out past the shared stretch do
    // not count as a sliver: the crossing back line comes through unchanged in both operations.
    const Case cases[] = {
        {"identical lines, occlusion", kFront, kFront, 0, false, kFrontLine, kFrontLine},
        {"identical lines, adjustment", kFront, kFront, 0, true, kFrontLine, kFrontLine},
        {"sliver, occlusion", kFront, kSliver, 0, false, kFrontLine, kFrontLine},
        {"sliver, occlusion, positive tolerance", kFront, kSliver, 5, false, kFrontLine, kFrontLine},
        {"sliver, occlusion, tolerance -1", kFront, kSliver, -1, false, kFrontLine, kBackLine},
        {"sliver, adjustment", kFront, kSliver, 0, true, kOther, kOther},
        {"sliver, adjustment, positive tolerance", kFront, kSliver, 5, true, kOther, kOther},
        {"sliver, adjustment, tolerance -1", kFront, kSliver, -1, true, kFrontLine, kBackLine},
        // The back line crosses the front one: its ends stick out on
        // either side.
        {"dangling ends, occlusion", kFront, "LINESTRING (10 -5, 10 0, 20 0, 20 5)", 0, false, kFrontLine, kBackLine},
        {"dangling ends, adjustment", kFront, "LINESTRING (10 -5, 10 0, 20 0, 20 5)", 0, true, kFrontLine, kBackLine},
        {"dangling ends of the front line", "LINESTRING (-5 0, 0 0, 10 0, 20 0, 30 0, 35 0)", kSliver, 0, false,
         kFrontLine, kOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CorrectRun run(c.front, c.back);
        run.correct.setOcclusionTolenrance(c.occlusionTolerance);
        if (c.adjust)
            run.correct.dealAdjustment();
        else
            run.correct.dealOcclusion();
        // The three arrays run in parallel, front at index 0 and back at 1, so one loop can check
        // both sides.
        const LineString* results[] = {run.correct.getFrontResult(), run.correct.getBackResult()};
        const Expect expected[] = {c.frontResult, c.backResult};
        const Geometries::Geometry* inputs[] = {run.front.get(), run.back.get()};
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(side == 0 ? "front result" : "back result");
            // Both the text and the direction check below use the result, so a null has to end the
            // test here.
            ASSERT_NE(results[side], nullptr);
            const std::string text = RepairTest::toWkt(results[side]);
            // Each result runs the way its line runs.
            EXPECT_LT(Point::Distance(results[side]->getStart(), static_cast<const LineString*>(inputs[side])->getStart(), true),
                      Point::Distance(results[side]->getEnd(), static_cast<const LineString*>(inputs[side])->getStart(), true))
                << text;
            if (expected[side] == kFrontLine) {
                EXPECT_TRUE(RepairTest::sameShape(results[side], run.front.get())) << text;
            } else if (expected[side] == kBackLine) {
                EXPECT_TRUE(RepairTest::sameShape(results[side], run.back.get())) << text;
            }
        }
        if (c.frontResult == kOther && c.backResult == kOther) {
            // Both along the centre of the sliver: equal, between its
            // sides, and along the shared stretches.
            EXPECT_TRUE(RepairTest::sameShape(results[0], results[1]));
            // The probe crosses the sliver at x = 15, where its sides lie at y = 0 and y = 2, so
            // the centre is at y = 1. The margin of 0.25 allows for an approximate centre line but
            // excludes either side.
            GeometryPtr middle = wkt("LINESTRING (15 0, 15 2)");
            GeometryPtr crossing(GeosBridge::GeometryAlgo::intersection(results[0], middle.get()));
            ASSERT_TRUE(crossing);
            // A single point means the result passes the sliver once. A line that followed both
            // sides, or missed the probe, would give another type or an empty geometry.
            ASSERT_EQ(crossing->getGeometryType(), Geometries::GeometryType_Point) << RepairTest::toWkt(crossing.get());
            EXPECT_NEAR(static_cast<const Point*>(crossing.get())->getY(), 1, 0.25);
            GeometryPtr shared = wkt("MULTILINESTRING ((0 0, 10 0), (20 0, 30 0))");
            // Outside the sliver both inputs coincide, so the corrected line has to stay exactly
            // on them from x = 0 to 10 and from 20 to 30; covers allows no offset.
            EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(results[0], shared.get()));
        }
        // The expected shape is kFront and not the front line of the case, which runs from x = -5
        // to 35. The back line must keep its own extent, 0 to 30.
        if (c.backResult == kOther && c.frontResult == kFrontLine) {
            // The back line takes the front line through the sliver, but
            // not the front line's dangling ends.
            EXPECT_TRUE(RepairTest::sameShape(results[1], wkt(kFront).get())) << RepairTest::toWkt(results[1]);
        }
    }
}

TEST(SharedBoundaryCorrectTest, LinesApart)
{
    // Two parallel lines 5 apart.
    const std::string front = denseLine(0, 10, 0);
    const std::string back = denseLine(0, 10, 5);
    struct Case {
        const char* name;
        double disjointTolerance;
        bool keepEnds;
        bool adjust;
        std::string frontResult;
        std::string backResult;
    };
    // The lines are 5 apart. A tolerance of 3 is too small and leaves both alone, while 6 reaches
    // across and adjustment puts both at the middle height 2.5. A tolerance of 0 does not mean
    // that no gap is allowed: it sets no limit, and the lines are corrected as well.
    const Case cases[] = {
        {"tolerance 3, occlusion", 3, false, false, front, back},
        {"tolerance 3, adjustment", 3, false, true, front, back},
        {"tolerance 0, occlusion", 0, false, false, front, front},
        {"tolerance 0, occlusion, end nodes kept", 0, true, false, front,
         "LINESTRING (0 5, 0 0, 10 0, 10 5)"},
        {"tolerance 0, adjustment", 0, false, true, "LINESTRING (0 2.5, 10 2.5)", "LINESTRING (0 2.5, 10 2.5)"},
        {"tolerance 6, adjustment", 6, false, true, "LINESTRING (0 2.5, 10 2.5)", "LINESTRING (0 2.5, 10 2.5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CorrectRun run(front, back);
        run.correct.setDisjointTolenrance(c.disjointTolerance);
        // With the flag on, the back line keeps its end nodes (0 5) and (10 5) and drops to the
        // front line between them, which gives the vertical pieces at x = 0 and x = 10.
        run.correct.setEndNodeKeepFlag(c.keepEnds);
        EXPECT_EQ(run.correct.getEndNodeKeepFlag(), c.keepEnds);
        if (c.adjust)
            run.correct.dealAdjustment();
        else
            run.correct.dealOcclusion();
        ASSERT_NE(run.correct.getFrontResult(), nullptr);
        ASSERT_NE(run.correct.getBackResult(), nullptr);
        // The lists of vertices may differ from the short expected texts, so shapes are compared
        // and not WKT.
        EXPECT_TRUE(RepairTest::sameShape(run.correct.getFrontResult(), wkt(c.frontResult).get()))
            << RepairTest::toWkt(run.correct.getFrontResult());
        EXPECT_TRUE(RepairTest::sameShape(run.correct.getBackResult(), wkt(c.backResult).get()))
            << RepairTest::toWkt(run.correct.getBackResult());
    }
}

// Distances are taken from the vertices of the line with fewer of them. From (0 0), the nearest
// point of b is (1.2 2.4), 0.3 of the way along its first segment, at sqrt(1.44 + 5.76) =
// sqrt(7.2). From (10 0) it is the end (8 3), at sqrt(13), so the smaller value counts. Swapping
// the arguments must change nothing.
TEST(SharedBoundaryCorrectTest, DistanceBetweenLinesAndReset)
{
    GeometryPtr a = wkt("LINESTRING (0 0, 10 0)");
    GeometryPtr b = wkt("LINESTRING (0 3, 4 1, 8 3)");
    // From the vertices of the line with fewer, (0 0) and (10 0), to b;
    // from the vertices of b it would be 1.
    EXPECT_NEAR(SharedBoundaryCorrect::linesDistance(static_cast<const LineString*>(a.get()),
                                                     static_cast<const LineString*>(b.get())),
                std::sqrt(7.2), 1e-12);
    EXPECT_NEAR(SharedBoundaryCorrect::linesDistance(static_cast<const LineString*>(b.get()),
                                                     static_cast<const LineString*>(a.get())),
                std::sqrt(7.2), 1e-12);

    CorrectRun run(kFront, kSliver);
    run.correct.dealOcclusion();
    EXPECT_NE(run.correct.getFrontResult(), nullptr);
    // The second operation runs on the same object without a reset or new lines in between, so the
    // inputs have to survive the first one.
    run.correct.dealAdjustment();
    EXPECT_NE(run.correct.getFrontResult(), nullptr);
    // After reset both getters return null, so results should be read before it is called.
    run.correct.reset();
    EXPECT_EQ(run.correct.getFrontResult(), nullptr);
    EXPECT_EQ(run.correct.getBackResult(), nullptr);
}

} // namespace
