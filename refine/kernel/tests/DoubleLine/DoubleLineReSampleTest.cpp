// Matching sample points on two banks, and the lines across them.

#include <RefineKernel/DoubleLine/DoubleLineReSample.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Point;
using ResampleXYList = std::vector<std::pair<double, double>>;
using ResampleLinePtr = std::unique_ptr<Geometries::LineString, void (*)(const Geometries::Geometry*)>;

// Builds a line from coordinate pairs in the order given; an empty list gives a line built from no
// points, which the flag table uses. The deleter is a plain function pointer, so it has to be
// passed along with the line, and the line goes back to the factory that made it.
ResampleLinePtr resampleTestLine(const ResampleXYList& xy)
{
    Geometries::GeoVectorT<Point> points;
    for (const auto& p : xy)
        points.push_back(Point(p.first, p.second));
    return ResampleLinePtr(Geometries::GeometryFactory::createLineString(std::move(points)),
                           Geometries::GeometryFactory::destoryGeometry);
}

// The owners returned by resampleTestLine are temporaries, so each line is destroyed at the end of
// its own statement. The later process() and calcLeftRightFlag() calls therefore depend on the
// sampler not needing the caller's line once a setter has returned.
void resampleSetBanks(DoubleLineReSample& r, const ResampleXYList& down, const ResampleXYList& up)
{
    r.setDownLine(resampleTestLine(down).get());
    r.setUpLine(resampleTestLine(up).get());
}

void expectResamplePoint(const Point& p, double x, double y, const std::string& what)
{
    EXPECT_NEAR(p.getX(), x, 1e-9) << what;
    EXPECT_NEAR(p.getY(), y, 1e-9) << what;
}

// Direction matters: the start must lie at (x0, y0). The ASSERT leaves only this helper, which is
// enough to keep getPoint(1) from being reached on a shorter line, but the calling test carries
// on.
void expectResampleLine(const Geometries::LineString* line, double x0, double y0, double x1, double y1,
                        const std::string& what)
{
    ASSERT_EQ(line->getPointsCount(), 2u) << what;
    expectResamplePoint(line->getPoint(0), x0, y0, what + " start");
    expectResamplePoint(line->getPoint(1), x1, y1, what + " end");
}

TEST(DoubleLineReSampleTest, SamplePointsByTable)
{
    struct Row {
        const char* name;
        ResampleXYList down, up;
        double unit;
        bool withEnds;
        std::size_t count;
        double downStep, upStep; // x spacing of consecutive points
    };
    // The shorter bank sets the number of intervals and both banks are cut into that many: 100 /
    // 10 gives 10 intervals and 11 points, so the 120 long bank is spaced by 12. A bank of 4 with
    // unit 10 still yields its two ends, while 100 / 1e-9 asks for far too many points and yields
    // none.
    const Row rows[] = {
        {"down 100, up 120", {{0, 0}, {100, 0}}, {{0, 10}, {120, 10}}, 10, true, 11, 10, 12},
        {"down longer: count from the up line", {{0, 0}, {120, 0}}, {{0, 10}, {100, 10}}, 10, true, 11, 12, 10},
        {"without the ends", {{0, 0}, {100, 0}}, {{0, 10}, {120, 10}}, 10, false, 9, 10, 12},
        {"down 4 long: only the ends", {{0, 0}, {4, 0}}, {{0, 1}, {5, 1}}, 10, true, 2, 4, 5},
        {"unit 0: nothing", {{0, 0}, {100, 0}}, {{0, 10}, {120, 10}}, 0, true, 0, 0, 0},
        {"count above the cap: nothing", {{0, 0}, {100, 0}}, {{0, 10}, {120, 10}}, 1e-9, true, 0, 0, 0},
    };
    for (const Row& row : rows) {
        DoubleLineReSample r;
        // A length of 0 is ignored by this setter, as SettersAndFlag checks, so the "unit 0" row
        // really runs with the unit a new sampler starts with, and that must produce nothing too.
        r.setUnitLength(row.unit);
        r.setContainStartEnd(row.withEnds);
        resampleSetBanks(r, row.down, row.up);
        r.process();
        // Fatal on purpose: the loop below indexes both results up to row.count.
        ASSERT_EQ(r.getDownSampleResult().size(), row.count) << row.name;
        ASSERT_EQ(r.getUpSampleResult().size(), row.count) << row.name;
        if (row.count == 0) {
            EXPECT_TRUE(r.getSampleLongLines().empty()) << row.name;
            continue;
        }
        EXPECT_EQ(r.getSampleLongLines().size(), row.count) << row.name;
        // Without the ends, the first sample lies one step in: k = 0 is at 10 on the down line and
        // 12 on the up line, and k = 8 ends at 90 and 108.
        const double firstX = row.withEnds ? 0.0 : 1.0;
        for (std::size_t k = 0; k < row.count && row.downStep > 0; ++k) {
            const double at = firstX + static_cast<double>(k);
            expectResamplePoint(r.getDownSampleResult()[k], at * row.downStep, row.down[0].second, row.name);
            expectResamplePoint(r.getUpSampleResult()[k], at * row.upStep, row.up[0].second, row.name);
        }
    }
    // The bent lines: down 10 long, up 6 long, count 6 / 2.5 rounded to 2.
    DoubleLineReSample bent;
    bent.setUnitLength(2.5);
    // Two intervals put the middle sample halfway along each line: 5 of 10 is the down vertex (5,
    // 0), 3 of 6 the up vertex (3, 2). Distance is measured along the bends, not straight from end
    // to end. Three points also show that the ends are included by default.
    resampleSetBanks(bent, {{0, 0}, {5, 0}, {5, 5}}, {{0, 2}, {3, 2}, {3, 5}});
    bent.process();
    ASSERT_EQ(bent.getDownSampleResult().size(), 3u);
    expectResamplePoint(bent.getDownSampleResult()[1], 5, 0, "the middle falls on the down line's vertex");
    expectResamplePoint(bent.getUpSampleResult()[1], 3, 2, "and on the up line's");
}

TEST(DoubleLineReSampleTest, SettersAndFlag)
{
    DoubleLineReSample r;
    // The first value is inside the range and is taken; 1.0 and 0.0 are refused and leave 0.25 in
    // place. The calls run in this order so that a refused value would show up as the final one.
    r.setMinorUnitRatio(0.25);
    r.setMinorUnitRatio(1.0);
    r.setMinorUnitRatio(0.0);
    EXPECT_EQ(r.getMinorUnitRatio(), 0.25);
    r.setUnitLength(10);
    r.setUnitLength(-5);
    r.setUnitLength(0);
    EXPECT_EQ(r.getUnitLength(), 10);
    r.setMinorSamLineLength(3);
    r.setMinorSamLineLength(-1);
    EXPECT_EQ(r.getMinorSamLineLength(), 3);

    struct Row {
        const char* name;
        ResampleXYList down, up;
        int flag;
    };
    // Follow the down line forward and the up line backward. The first row gives (0,0), (10,0),
    // (10,5), (0,5), counter-clockwise with signed area +50; swapping the banks gives -50.
    // Collinear banks enclose nothing, and opposite directions make a bow tie whose two halves
    // cancel to 0.
    const Row rows[] = {
        {"counter-clockwise ring", {{0, 0}, {10, 0}}, {{0, 5}, {10, 5}}, 1},
        {"clockwise ring", {{0, 5}, {10, 5}}, {{0, 0}, {10, 0}}, 2},
        {"banks on one straight line", {{0, 0}, {10, 0}}, {{20, 0}, {30, 0}}, 0},
        {"banks running opposite ways", {{0, 0}, {10, 0}}, {{10, 5}, {0, 5}}, 0},
        {"an empty up line", {{0, 0}, {10, 0}}, {}, 0},
    };
    for (const Row& row : rows) {
        DoubleLineReSample flagged;
        resampleSetBanks(flagged, row.down, row.up);
        // The flag is asked for without a process() call, so it has to come from the two lines
        // alone.
        EXPECT_EQ(flagged.calcLeftRightFlag(), row.flag) << row.name;
    }

    // Missing lines: nothing happens; reset releases and clears, the
    // parameters stay.
    DoubleLineReSample* made = DoubleLineReSample::create();
    made->setUnitLength(10);
    made->setDownLine(resampleTestLine({{0, 0}, {100, 0}}).get());
    // With only the down line set, process() must return quietly and leave the results empty.
    // Setting the up line afterwards is enough for the next call to sample.
    made->process();
    EXPECT_TRUE(made->getDownSampleResult().empty());
    made->setUpLine(resampleTestLine({{0, 10}, {100, 10}}).get());
    made->process();
    EXPECT_EQ(made->getDownSampleResult().size(), 11u);
    made->reset();
    EXPECT_EQ(made->getDownLine(), nullptr);
    EXPECT_TRUE(made->getDownSampleResult().empty());
    EXPECT_TRUE(made->getSampleLongLines().empty());
    EXPECT_EQ(made->getUnitLength(), 10);
    // destroy() must also null the caller's pointer, which the following check reads.
    DoubleLineReSample::destroy(made);
    EXPECT_EQ(made, nullptr);
}

TEST(DoubleLineReSampleTest, LongLinesRepairedAndReaimed)
{
    // The up line climbs a narrow spike, so the middle sample points land on
    // it and the long lines from (10, 0) and (20, 0) cross.
    const ResampleXYList down = {{0, 0}, {30, 0}};
    const ResampleXYList up = {{0, 5}, {2, 5}, {2, 40}, {4, 40}, {4, 5}, {30, 5}};
    // Both modes must end with the same upright lines to y = 5, although they get there
    // differently.
    for (unsigned char mode : {0, 1}) {
        DoubleLineReSample r;
        r.setUnitLength(10);
        r.setSamLineAdjustMode(mode);
        resampleSetBanks(r, down, up);
        r.process();
        const std::string what = mode ? "re-aimed" : "crossing repaired";
        ASSERT_EQ(r.getSampleLongLines().size(), 4u) << what;
        expectResampleLine(r.getSampleLongLines()[0], 0, 0, 0, 5, what);
        expectResampleLine(r.getSampleLongLines()[1], 10, 0, 10, 5, what);
        expectResampleLine(r.getSampleLongLines()[2], 20, 0, 20, 5, what);
        expectResampleLine(r.getSampleLongLines()[3], 30, 0, 30, 5, what);
        // The sample points themselves stay where sampling put them.
        EXPECT_NEAR(r.getUpSampleResult()[1].getX(), 2, 1e-9) << what;
    }

    // A re-aim ray that meets no part of the up line leaves the end.
    DoubleLineReSample missed;
    missed.setUnitLength(10);
    // The up line is 21 long, so its middle sample, 10.5 along, is (6, 9.5). The line straight up
    // from (10, 0) passes to the right of the whole up line, which ends at x = 6.
    resampleSetBanks(missed, {{0, 0}, {20, 0}}, {{0, 5}, {6, 5}, {6, 20}});
    missed.process();
    ASSERT_EQ(missed.getSampleLongLines().size(), 3u);
    expectResampleLine(missed.getSampleLongLines()[1], 10, 0, 6, 9.5, "no crossing: end kept");
}

TEST(DoubleLineReSampleTest, TicksByTable)
{
    struct Row {
        const char* name;
        double apart, spacing, step;
        std::vector<std::pair<double, double>> ticks; // distance from the down point, length
    };
    // Ticks stand at multiples of the spacing strictly inside the gap, the last one a step long
    // and each earlier one a step longer. For 7 apart they are at 2, 4 and 6 with lengths 3, 2 and
    // 1. With 2 apart the first would already sit on the far bank, so there is none.
    const Row rows[] = {
        {"5 apart", 5, 2, 1, {{2, 2}, {4, 1}}},
        {"7 apart", 7, 2, 1, {{2, 3}, {4, 2}, {6, 1}}},
        {"2 apart", 2, 2, 1, {}},
        {"spacing 0", 5, 0, 1, {}},
        {"step 0", 5, 2, 0, {}},
    };
    for (const Row& row : rows) {
        for (bool right : {true, false}) {
            DoubleLineReSample r;
            r.setUnitLength(10);
            r.setShortUnitLength(row.spacing);
            r.setShortSamLineLength(row.step);
            r.setShortSamLineRight(right);
            r.setSamLineAdjustMode(0);
            resampleSetBanks(r, {{0, 0}, {10, 0}}, {{0, row.apart}, {10, row.apart}});
            r.process();
            ASSERT_EQ(r.getSampleLongLines().size(), 2u) << row.name;
            const auto& ticks = r.getShortSampleLines();
            // Both long lines put their ticks in one list, first line first, hence the index pair
            // * row.ticks.size() + k below.
            ASSERT_EQ(ticks.size(), 2 * row.ticks.size()) << row.name;
            // Along +90 degrees from the down point's direction (0, 1): -x.
            const double side = right ? -1.0 : 1.0;
            for (std::size_t pair = 0; pair < 2; ++pair)
                for (std::size_t k = 0; k < row.ticks.size(); ++k) {
                    const double x = pair * 10.0;
                    // For 5 apart on the right, the second line's first tick runs from (10, 2) to
                    // (8, 2).
                    expectResampleLine(ticks[pair * row.ticks.size() + k], x, row.ticks[k].first,
                                       x + side * row.ticks[k].second, row.ticks[k].first, row.name);
                }
        }
    }
}

TEST(DoubleLineReSampleTest, MinorPointsAndLines)
{
    struct Row {
        const char* name;
        ResampleXYList down, up;
        bool withEnds;
        double lineLength, pointLength;
        std::vector<double> minorX;
        std::size_t lines, linePoints;
    };
    const Row rows[] = {
        {"line of 3 toward the up line", {{0, 0}, {20, 0}}, {{0, 5}, {20, 5}}, true, 3, 2, {5, 15}, 2, 2},
        {"a line of 6 would cross it", {{0, 0}, {20, 0}}, {{0, 5}, {20, 5}}, true, 6, 2, {5, 15}, 0, 0},
        {"a point beyond the up line is dropped", {{0, 0}, {20, 0}}, {{0, 5}, {20, 5}}, true, 3, 8, {5, 15}, 2, 0},
        {"one down point: nothing", {{0, 0}, {20, 0}}, {{0, 5}, {20, 5}}, false, 3, 2, {}, 0, 0},
        {"flag 0: points only", {{0, 0}, {20, 0}}, {{20, 0}, {40, 0}}, true, 3, 2, {5, 15}, 0, 0},
        {"across a vertex of the down line", {{0, 0}, {8, 0}, {20, 0}}, {{0, 5}, {20, 5}}, true, 3, 0, {5, 15}, 2, 0},
    };
    for (const Row& row : rows) {
        DoubleLineReSample r;
        r.setUnitLength(10);
        r.setContainStartEnd(row.withEnds);
        r.setMinorUnitRatio(0.5);
        r.setMinorSamLineLength(row.lineLength);
        r.setMinorSamLinePointLength(row.pointLength);
        resampleSetBanks(r, row.down, row.up);
        r.process();
        const auto& minor = r.getMinorDownSampleResult();
        ASSERT_EQ(minor.size(), row.minorX.size()) << row.name;
        for (std::size_t k = 0; k < minor.size(); ++k)
            expectResamplePoint(minor[k], row.minorX[k], 0, row.name);
        ASSERT_EQ(r.getMinorSampleLines().size(), row.lines) << row.name;
        for (std::size_t k = 0; k < row.lines; ++k)
            expectResampleLine(r.getMinorSampleLines()[k], row.minorX[k], 0, row.minorX[k], row.lineLength, row.name);
        ASSERT_EQ(r.getMinorSampleLinePoints().size(), row.linePoints) << row.name;
        for (std::size_t k = 0; k < row.linePoints; ++k)
            expectResamplePoint(r.getMinorSampleLinePoints()[k], row.minorX[k], row.pointLength, row.name);
        // Minor sampling fills the down side only, whatever the row.
        EXPECT_TRUE(r.getMinorUpSampleResult().empty()) << row.name;
    }

    // A second process appends to the minor lists; reset clears them.
    DoubleLineReSample twice;
    twice.setUnitLength(10);
    twice.setMinorUnitRatio(0.5);
    twice.setMinorSamLineLength(3);
    resampleSetBanks(twice, {{0, 0}, {20, 0}}, {{0, 5}, {20, 5}});
    twice.process();
    twice.process();
    EXPECT_EQ(twice.getMinorDownSampleResult().size(), 4u);
    // The long lines pile up as well, 3 from each run, whereas the main sample points are replaced
    // and stay at 3.
    EXPECT_EQ(twice.getSampleLongLines().size(), 6u);
    EXPECT_EQ(twice.getDownSampleResult().size(), 3u);
    twice.reset();
    EXPECT_TRUE(twice.getMinorDownSampleResult().empty());
    EXPECT_TRUE(twice.getMinorSampleLines().empty());
}

TEST(DoubleLineReSampleTest, SevenArgumentSamplerAndPreprocess)
{
    ResampleLinePtr line = resampleTestLine({{0, 0}, {10, 0}, {25, 0}});
    DoubleLineReSample::PointList out;
    DoubleLineReSample::PointList minor;
    out.push_back(Point(99, 99));
    // The early exit for unit 0 must come before the lists are cleared, so the marker point (99,
    // 99) survives here.
    DoubleLineReSample::sampleLine(line.get(), 0.0, 5, out, 0.5, minor, true);
    EXPECT_EQ(out.size(), 1u) << "unit 0 leaves the lists";
    // Count 4: three points at most on the main walk, the minor walk's point
    // on the last vertex is the third it holds.
    DoubleLineReSample::sampleLine(line.get(), 10.0, 4, out, 0.5, minor, true);
    // The marker is gone, since the vertex (10, 0) is now at index 1: a valid call replaces the
    // list. The start, 10 and 20 come first, then one closing point because the ends are wanted.
    ASSERT_EQ(out.size(), 4u);
    expectResamplePoint(out[1], 10, 0, "vertex");
    expectResamplePoint(out[2], 20, 0, "interpolated");
    ASSERT_EQ(minor.size(), 3u);
    expectResamplePoint(minor[0], 5, 0, "minor");
    expectResamplePoint(minor[2], 25, 0, "minor on the last vertex");
    // The minor list drops from 3 to 2, so it is refilled too, not extended.
    DoubleLineReSample::sampleLine(line.get(), 10.0, 3, out, 0.5, minor, true);
    EXPECT_EQ(minor.size(), 2u) << "count 3 stops before the vertex point";
    // Leaving out the ends keeps only the two inner points, 10 and 20.
    DoubleLineReSample::sampleLine(line.get(), 10.0, 4, out, 0.5, minor, false);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(minor.size(), 2u);

    // Preprocessing keeps the facing vertices in line order and the ends:
    // the up line's far spur (8, 30) faces nothing of the down line.
    DoubleLineReSample r;
    r.setUnitLength(5);
    r.setPropeocess(true);
    // Only (8, 30) should go. Its neighbours (5, 4) and (9, 4) face the down line, and the up line
    // must still start and end where it did.
    resampleSetBanks(r, {{0, 0}, {5, 0}, {10, 0}}, {{0, 4}, {5, 4}, {8, 30}, {9, 4}, {10, 4}});
    r.process();
    const Geometries::LineString* upLine = r.getUpLine();
    // Checked after process() because the line read back is the preprocessed one; the ASSERT
    // guards the dereferences below.
    ASSERT_NE(upLine, nullptr);
    for (const Point& p : upLine->getPoints())
        EXPECT_LT(p.getY(), 10) << "spur vertex kept";
    EXPECT_EQ(upLine->getStart(), Point(0, 4));
    EXPECT_EQ(upLine->getEnd(), Point(10, 4));
    // Strictly rising x shows that the kept vertices are neither reordered nor repeated.
    for (std::size_t k = 1; k < upLine->getPointsCount(); ++k)
        EXPECT_LT(upLine->getPoint(k - 1).getX(), upLine->getPoint(k).getX());
    EXPECT_EQ(r.getDownLine()->getPointsCount(), 3u);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
