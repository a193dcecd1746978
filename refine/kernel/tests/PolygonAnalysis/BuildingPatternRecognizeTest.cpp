// Building rows and grids on small layouts of boxes: the measures between
// two buildings, the pruning of the neighbour graph, and the lines and
// grids read back.

#include <RefineKernel/PolygonAnalysis/BuildingPatternRecognize.h>

#include "AdjoinTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace BuildingPatternTest {

// Lays out boxes whose measures can be worked out by hand and compares the recogniser's answers
// with them, from pairwise ratios and angles through neighbour links to finished lines and grids.
// PatternRun holds one configured recogniser, hands it the polygons and turns its output into
// standard containers. Polygons are numbered in the order they are added, so the numbers in the
// expected results are positions in the box lists. Limits have to be set and polygons added before
// process, and results are read after it.
typedef std::set<std::uint64_t> PatternIndexSet;
// A multiset keeps duplicates: a line reported twice does not equal the same line expected once.
// The order of the lines, and of the buildings within them, does not matter.
typedef std::multiset<PatternIndexSet> PatternLineSets;

const double kPatternTestPi = 3.14159265358979323846;

// Opposite corners, with x0 < x1 and y0 < y1 in the layouts here.
struct PatternBox {
    double x0, y0, x1, y1;
};

struct PatternRun {
    BuildingPatternRecognize recognizer;

    // The two parameters are the limits that the tests vary most. Angles come in as degrees and
    // are passed on in radians, so 15 becomes about 0.262.
    explicit PatternRun(double lOrientDegrees = 15, double maxBufferWidth = 15)
    {
        recognizer.setAreaRatio(0.3);
        recognizer.setFacingRatio(0.3);
        recognizer.setVisualDistance(15);
        recognizer.setMaxBufferWidth(maxBufferWidth);
        recognizer.setLOrientDiff(lOrientDegrees * kPatternTestPi / 180);
        recognizer.setGOrientDiff(15 * kPatternTestPi / 180);
    }

    void add(const std::vector<PatternBox>& boxes)
    {
        // The box is newly allocated and passed with true, which hands its ownership to the
        // recogniser.
        for (const PatternBox& b : boxes)
            recognizer.addSrsPolygon(AdjoinTest::box(b.x0, b.y0, b.x1, b.y1), true);
    }

    void addRing(const std::vector<AdjoinTest::XY>& corners)
    {
        recognizer.addSrsPolygon(AdjoinTest::ringPolygon(corners), true);
    }

    // Keeps the order in which the recogniser reports the line, for tests where the path matters;
    // collinearSets drops it.
    std::vector<std::uint64_t> collinear(std::uint64_t k) const
    {
        Algorithm::AlgorithmVectorT<std::uint64_t> out;
        recognizer.getCollinearInfo(k, out);
        return std::vector<std::uint64_t>(out.begin(), out.end());
    }

    PatternLineSets collinearSets() const
    {
        PatternLineSets sets;
        for (std::uint64_t k = 0; k < recognizer.getCollinearCount(); ++k) {
            const std::vector<std::uint64_t> line = collinear(k);
            sets.insert(PatternIndexSet(line.begin(), line.end()));
        }
        return sets;
    }

    // Reads the recogniser's separate srs list of lines, where the fork test looks for its two
    // joined paths.
    PatternLineSets srsSets() const
    {
        PatternLineSets sets;
        for (std::uint64_t k = 0; k < recognizer.getSrsCollinearCount(); ++k) {
            Algorithm::AlgorithmVectorT<std::uint64_t> out;
            recognizer.getSrsCollinearInfo(k, out);
            sets.insert(PatternIndexSet(out.begin(), out.end()));
        }
        return sets;
    }

    // A link stands in the lists of both its buildings, so the sum is halved: a row of three has
    // lists of 1, 2 and 1 entries, and 4 / 2 gives 2 links.
    std::size_t linkCount() const
    {
        std::size_t count = 0;
        for (const auto& list : recognizer.getNeighborInfos())
            count += list.size();
        return count / 2;
    }
};

TEST(BuildingPatternRecognize, MeasuresBetweenTwoBuildings)
{
    PatternRun run;
    run.add({{0, 0, 10, 6},      // 0
             {0, 10, 10, 16},    // 1: beside 0 over its full length
             {14, 20, 24, 26},   // 2: corner to corner with 1
             {40, 0, 41, 10},    // 3: area 10
             {50, 0, 60, 10}});  // 4: area 100
    // 5: elongated, turned 10 degrees; 6: square, turned 30 degrees.
    const double c10 = std::cos(10 * kPatternTestPi / 180), s10 = std::sin(10 * kPatternTestPi / 180);
    // A 20 by 4 rectangle: the long side runs along (c10, s10) and the short one along (-s10,
    // c10), both from the corner (100, 0).
    run.addRing({{100, 0}, {100 + 20 * c10, 20 * s10}, {100 + 20 * c10 - 4 * s10, 20 * s10 + 4 * c10},
                 {100 - 4 * s10, 4 * c10}});
    const double c30 = std::cos(30 * kPatternTestPi / 180), s30 = std::sin(30 * kPatternTestPi / 180);
    // Built the same way, with side 8 in both directions, so neither direction is the longer one.
    run.addRing({{100, 20}, {100 + 8 * c30, 20 + 8 * s30}, {100 + 8 * c30 - 8 * s30, 20 + 8 * s30 + 8 * c30},
                 {100 - 8 * s30, 20 + 8 * c30}});
    ASSERT_TRUE(run.recognizer.process());
    const BuildingPatternRecognize& r = run.recognizer;

    // Boxes 0 and 1 both span x from 0 to 10, so they face each other fully. Boxes 1 and 2 overlap
    // neither in x (0 to 10, 14 to 24) nor in y (10 to 16, 20 to 26), which leaves 0. Swapping the
    // arguments must not change a measure.
    EXPECT_NEAR(r.cacFacingRatio(0, 1), 1, 1e-9);
    EXPECT_NEAR(r.cacFacingRatio(1, 0), 1, 1e-9);
    EXPECT_NEAR(r.cacFacingRatio(1, 2), 0, 1e-9);
    EXPECT_NEAR(r.cacFacingRatio(2, 1), 0, 1e-9);
    // Smaller area over larger, whichever comes first: 10 / 100 = 0.1.
    EXPECT_NEAR(r.cacAreaRatio(3, 4), 0.1, 1e-9);
    EXPECT_NEAR(r.cacAreaRatio(4, 3), 0.1, 1e-9);
    // The square offers its sides at 30 and 120 degrees; the box runs at 10:
    // the nearer side is 20 degrees off.
    EXPECT_NEAR(r.cacLOrientDiff(5, 6), 20 * kPatternTestPi / 180, 1e-9);
    EXPECT_NEAR(r.cacLOrientDiff(6, 5), 20 * kPatternTestPi / 180, 1e-9);
    EXPECT_NEAR(r.cacLOrientDiff(0, 1), 0, 1e-9);
    // Seven polygons were added, so the valid indexes end at 6; an unknown one gives -1, which no
    // real angle difference can be.
    EXPECT_DOUBLE_EQ(r.cacLOrientDiff(0, 99), -1);

    // Centres in a right angle: one turn of pi/2 over two vectors.
    PatternRun corner;
    corner.add({{0, 0, 10, 10}, {0, 20, 10, 30}, {20, 20, 30, 30}});
    ASSERT_TRUE(corner.recognizer.process());
    // The centres are (5, 5), (5, 25) and (25, 25), so the vectors are (0, 20) and (20, 0). The
    // 90-degree turn between them is divided by the two vectors, giving 45 degrees.
    EXPECT_NEAR(corner.recognizer.cacGOrientDiff({0, 1, 2}), kPatternTestPi / 4, 1e-9);
    // A turn needs two vectors and so three centres; with fewer there is nothing to measure and
    // the result is -1.
    EXPECT_DOUBLE_EQ(corner.recognizer.cacGOrientDiff({0, 1}), -1);
    EXPECT_DOUBLE_EQ(corner.recognizer.cacGOrientDiff({}), -1);
}

TEST(BuildingPatternRecognize, PruningOfTheNeighbourGraph)
{
    struct Case {
        std::string name;
        std::vector<PatternBox> boxes;
        double maxBufferWidth;
        std::size_t links;
    };
    // Each case without links breaks one condition. The shed has 16 / 1200, about 0.013, of the
    // hall's area, against a limit of 0.3. The corner boxes are about 2.8 apart, well within
    // reach, but do not face each other. The third repeats the first layout with a buffer width of
    // 0. In the row of three the outer boxes are 28 - 10 = 18 apart, beyond the visual distance of
    // 15, so two links remain.
    const std::vector<Case> cases = {
        {"two equal rectangles facing", {{0, 0, 20, 8}, {0, 12, 20, 20}}, 15, 1},
        {"a shed beside a hall", {{0, 0, 40, 30}, {0, 34, 4, 38}}, 15, 0},
        {"corner to corner", {{0, 0, 10, 10}, {12, 12, 22, 22}}, 15, 0},
        {"no buffer width", {{0, 0, 20, 8}, {0, 12, 20, 20}}, 0, 0},
        {"a row of three", {{0, 0, 10, 6}, {14, 0, 24, 6}, {28, 0, 38, 6}}, 15, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatternRun run(15, c.maxBufferWidth);
        run.add(c.boxes);
        ASSERT_TRUE(run.recognizer.process());
        EXPECT_EQ(run.linkCount(), c.links);
        // Every kept link has its one entry, within the visual distance.
        EXPECT_EQ(run.recognizer.getNeighborDistances().size(), c.links);
        for (const auto& entry : run.recognizer.getNeighborDistances()) {
            // The key holds the lower index first, so a link cannot appear a second time with its
            // ends swapped.
            EXPECT_LT(entry.first.first, entry.first.second);
            EXPECT_GE(entry.second, 0);
            EXPECT_LE(entry.second, 15);
        }
        // Lines and grids grow along links, so a graph without links must yield neither.
        if (c.links == 0) {
            EXPECT_EQ(run.recognizer.getCollinearCount() + run.recognizer.getGridCount(), 0u);
        }
    }
    // The gap of the facing pair is its width.
    PatternRun facing;
    facing.add({{0, 0, 20, 8}, {0, 12, 20, 20}});
    ASSERT_TRUE(facing.recognizer.process());
    ASSERT_EQ(facing.recognizer.getNeighborDistances().size(), 1u);
    // The boxes end at y = 8 and start again at y = 12, a gap of 4; the tolerance of 0.5 leaves
    // room for how the width is measured.
    EXPECT_NEAR(facing.recognizer.getNeighborDistances().begin()->second, 4, 0.5);
}

TEST(BuildingPatternRecognize, LinesAndGridsOfSmallLayouts)
{
    struct Case {
        std::string name;
        std::vector<PatternBox> boxes;
        std::size_t grids;
        PatternLineSets lines;
    };
    // In the 2 x 2 block the grid takes all four buildings, so no line is left over. In the side
    // branch, building 1 belongs to two lines, which is allowed between lines but not between a
    // line and a grid. The gap cases differ in the last box alone: 48 - 30 = 18 splits the row
    // after a gap of 10, while 41 - 30 = 11 keeps it whole.
    const std::vector<Case> cases = {
        {"a row of three with equal gaps",
         {{0, 0, 10, 6}, {14, 0, 24, 6}, {28, 0, 38, 6}},
         0,
         {{0, 1, 2}}},
        {"a 2 x 2 block", {{0, 0, 10, 10}, {14, 0, 24, 10}, {0, 14, 10, 24}, {14, 14, 24, 24}}, 1, {}},
        {"a row with a side branch",
         {{0, 0, 10, 10}, {14, 0, 24, 10}, {28, 0, 38, 10}, {14, 14, 24, 24}},
         0,
         {{0, 1, 2}, {1, 3}}},
        // The irregular gap stops the growing line at 1, and the pieces,
        // though straight through 1, stay apart.
        {"gaps of 10 and 18", {{0, 0, 10, 6}, {20, 0, 30, 6}, {48, 0, 58, 6}}, 0, {{0, 1}, {1, 2}}},
        {"gaps of 10 and 11 stay one row", {{0, 0, 10, 6}, {20, 0, 30, 6}, {41, 0, 51, 6}}, 0, {{0, 1, 2}}},
        {"two rows meeting at a right angle",
         {{0, 0, 10, 10}, {14, 0, 24, 10}, {28, 0, 38, 10}, {28, 14, 38, 24}, {28, 28, 38, 38}},
         0,
         {{0, 1, 2}, {2, 3, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatternRun run(15, 20);
        // Raised from the constructor's 15, because the case with a gap of 18 expects a line {1,
        // 2}, and those two buildings have to be within reach of each other first.
        run.recognizer.setVisualDistance(20);
        run.add(c.boxes);
        ASSERT_TRUE(run.recognizer.process());
        EXPECT_EQ(run.recognizer.getGridCount(), c.grids);
        // Equality of the whole collection also catches surplus lines, not just missing ones.
        EXPECT_EQ(run.collinearSets(), c.lines);
        // No building lies in a grid and in a collinear line at once.
        PatternIndexSet inGrids;
        for (std::uint64_t g = 0; g < run.recognizer.getGridCount(); ++g) {
            Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<std::uint64_t>> grid;
            ASSERT_TRUE(run.recognizer.getGridInfo(g, grid));
            // One row alone is a line; a grid needs at least two.
            EXPECT_GE(grid.size(), 2u);
            for (const auto& line : grid)
                inGrids.insert(line.begin(), line.end());
        }
        for (const PatternIndexSet& line : run.collinearSets())
            for (std::uint64_t index : line)
                EXPECT_EQ(inGrids.count(index), 0u);
    }
}

TEST(BuildingPatternRecognize, JoiningThroughTheStartPolygon)
{
    // The start (index 0) has a neighbour on each side: the two new paths
    // become one line through it, read in path order.
    PatternRun middle;
    // Index 0 is the box in the middle, with 1 to its left and 2 to its right, so growth from the
    // first polygon has to go both ways.
    middle.add({{14, 0, 24, 6}, {0, 0, 10, 6}, {28, 0, 38, 6}});
    ASSERT_TRUE(middle.recognizer.process());
    ASSERT_EQ(middle.recognizer.getCollinearCount(), 1u);
    // Compared as an ordered vector, since a set would also accept 0, 1, 2, which is not the order
    // along the row.
    EXPECT_EQ(middle.collinear(0), (std::vector<std::uint64_t>{1, 0, 2}));

    // The path to 1 runs straight on through 0 to both 2 and 3 (within the
    // 25-degree tolerance): each join takes its own reversed copy, so both
    // lines start 1, 0.
    PatternRun fork(25);
    // Seen from the centre of 0, the centres of 2 and 3 lie at (16, 5) and (16, -5), about 17.4
    // degrees off the axis through 1. That is over the default limit of 15 degrees and under the
    // 25 used here.
    fork.add({{-5, -5, 5, 5}, {-21, -5, -11, 5}, {11, 1, 21, 9}, {11, -9, 21, -1}});
    ASSERT_TRUE(fork.recognizer.process());
    const PatternLineSets lines = fork.srsSets();
    EXPECT_EQ(lines.count({0, 1, 2}), 1u);
    EXPECT_EQ(lines.count({0, 1, 3}), 1u);
    // If both joins extended one shared path instead of separate copies, the two branches would
    // end up in a single line of four.
    EXPECT_EQ(lines.count({0, 1, 2, 3}), 0u);
}

TEST(BuildingPatternRecognize, InputsAndTheRunCycle)
{
    PatternRun empty;
    // No polygon at all makes process fail, while a single one below succeeds and simply finds
    // nothing.
    EXPECT_FALSE(empty.recognizer.process());

    PatternRun one;
    one.add({{0, 0, 10, 10}});
    EXPECT_TRUE(one.recognizer.process());
    EXPECT_EQ(one.recognizer.getCollinearCount(), 0u);
    EXPECT_EQ(one.recognizer.getGridCount(), 0u);
    EXPECT_EQ(one.recognizer.getSrsCollinearCount(), 0u);

    BuildingPatternRecognize* r = BuildingPatternRecognize::create();
    // Not adopted: a clone is kept and the caller's polygon stays its own.
    AdjoinTest::OwnedGeometry mine(AdjoinTest::box(0, 0, 10, 10));
    EXPECT_EQ(r->addSrsPolygon(static_cast<Geometries::Polygon*>(mine.get()), false), 0u);
    // Adopted: the object frees it.
    EXPECT_EQ(r->addSrsPolygon(AdjoinTest::box(20, 0, 30, 10), true), 1u);
    // A null polygon returns 0, which is also the index of the first real polygon, so the return
    // value alone does not tell the two apart.
    EXPECT_EQ(r->addSrsPolygon(nullptr, true), 0u);
    r->addPolygonInfo(1, 7, -3);
    // The first info stored for an index stays: the later 8, 8 is ignored and the read below still
    // gives 7 and -3.
    r->addPolygonInfo(1, 8, 8);
    int a = 0, b = 0;
    EXPECT_TRUE(r->getPolygonInfo(1, a, b));
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, -3);
    // Polygon 0 exists but never had info attached, and that is reported as false.
    EXPECT_FALSE(r->getPolygonInfo(0, a, b));
    Algorithm::AlgorithmVectorT<std::uint64_t> untouched;
    // A marker entry, to show that a failed read leaves the caller's vector as it was instead of
    // clearing it.
    untouched.push_back(42);
    EXPECT_FALSE(r->getCollinearInfo(0, untouched));
    EXPECT_EQ(untouched.size(), 1u);
    Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<std::uint64_t>> grid;
    EXPECT_FALSE(r->getGridInfo(0, grid));
    EXPECT_TRUE(grid.empty());
    BuildingPatternRecognize::destroy(r);
    // destroy takes the pointer by reference and sets it to null.
    EXPECT_EQ(r, nullptr);
    // Read after the recogniser is gone: the polygon passed with false must still be alive and
    // unchanged.
    EXPECT_DOUBLE_EQ(AdjoinTest::areaOf(mine.get()), 100);

    // reset between districts: the second run sees only its own buildings.
    PatternRun twice(15, 20);
    twice.recognizer.setVisualDistance(20);
    twice.add({{0, 0, 10, 6}, {14, 0, 24, 6}, {28, 0, 38, 6}});
    ASSERT_TRUE(twice.recognizer.process());
    twice.recognizer.reset();
    twice.add({{0, 0, 10, 6}, {14, 0, 24, 6}});
    ASSERT_TRUE(twice.recognizer.process());
    ASSERT_EQ(twice.recognizer.getCollinearCount(), 1u);
    // Numbering starts again at 0 after reset. Had the first three buildings been kept, the new
    // pair would be numbered 3 and 4.
    EXPECT_EQ(twice.collinear(0), (std::vector<std::uint64_t>{0, 1}));
}

} // namespace BuildingPatternTest
} // namespace RefineKernel
} // namespace Vel
