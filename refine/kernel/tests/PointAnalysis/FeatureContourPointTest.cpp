// Contour feature points: high and low vertices against their second
// triangle ring, near-duplicate input, merging of near candidates.

#include <RefineKernel/PointAnalysis/FeatureContourPoint.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::GeoVectorT;
using Geometries::Point;

typedef std::function<double(double, double)> FcpSurface;

// A square grid of side cells (spacing 10, centred on the origin) with the
// surface's height at each vertex; the vertex index is its ID.
struct FcpGrid {
    GeoVectorT<Point> points;
    GeoVectorT<double> heights;
    GeoVectorT<unsigned long long> ids;
};

// The coordinates run from -half to half: side 7 gives -30 to 30. An odd side puts a vertex
// exactly on the origin, which the tests with a peak there rely on.
FcpGrid fcpMakeGrid(int side, const FcpSurface& surface)
{
    FcpGrid grid;
    const double half = 10.0 * (side - 1) / 2.0;
    for (int row = 0; row < side; ++row)
        for (int col = 0; col < side; ++col) {
            const double x = col * 10.0 - half;
            const double y = row * 10.0 - half;
            // The ID is taken before the point is added, while the size still equals the index the
            // point is about to get.
            grid.ids.push_back(grid.points.size());
            grid.points.push_back(Point(x, y));
            grid.heights.push_back(surface(x, y));
        }
    return grid;
}

struct FcpResult {
    GeoVectorT<Point> points;
    GeoVectorT<double> heights;
    GeoVectorT<unsigned long long> ids;
};

// Processes and fetches in one step. Results pile up inside the finder, so a second call on the
// same finder also returns those of the first.
FcpResult fcpRun(FeatureContourPoint& finder)
{
    FcpResult result;
    // A fatal assertion would need a function returning void, so a failed run is recorded here and
    // the test goes on.
    EXPECT_TRUE(finder.process());
    finder.getFeaturePoints(result.points, result.heights, result.ids);
    return result;
}

// Compares coordinates exactly, which holds as long as outputs are unaltered input vertices. The
// height is written only when a point is found.
bool fcpHasPointAt(const FcpResult& result, double x, double y, double* height = nullptr)
{
    for (std::size_t i = 0; i < result.points.size(); ++i)
        if (result.points[i].getX() == x && result.points[i].getY() == y) {
            if (height)
                *height = result.heights[i];
            return true;
        }
    return false;
}

TEST(FeatureContourPointTest, CentreOfGridKeptOnlyWhenItsSecondRingIsAllOnOneSide)
{
    struct Case {
        const char* name;
        FcpSurface surface;
        bool centreKept;
    };
    const std::vector<Case> cases = {
        {"isolated high", [](double x, double y) { return 100.0 - std::sqrt(x * x + y * y); }, true},
        {"isolated low", [](double x, double y) { return std::sqrt(x * x + y * y); }, true},
        {"level ring counts as high", [](double, double) { return 50.0; }, true},
        {"saddle", [](double x, double y) { return x * x - y * y; }, false},
        {"slope", [](double x, double y) { return x + 0.5 * y; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seven vertices a side leave three grid steps between the centre and the border, so the
        // second ring around the centre is complete. On the saddle it has heights on both sides of
        // the centre's 0: 400 at (20, 0) and -400 at (0, 20).
        FcpGrid grid = fcpMakeGrid(7, c.surface);
        FeatureContourPoint finder;
        finder.addPoints(grid.points, grid.heights, grid.ids);
        const FcpResult result = fcpRun(finder);
        EXPECT_EQ(fcpHasPointAt(result, 0.0, 0.0), c.centreKept);
        // Outputs are input vertices with their own heights and IDs.
        ASSERT_EQ(result.points.size(), result.ids.size());
        for (std::size_t i = 0; i < result.points.size(); ++i) {
            const unsigned long long id = result.ids[i];
            // Fatal, because the ID is used as an index into the grid on the next lines.
            ASSERT_LT(id, grid.points.size());
            EXPECT_TRUE(result.points[i] == grid.points[id]);
            EXPECT_EQ(result.heights[i], grid.heights[id]);
        }
    }
}

TEST(FeatureContourPointTest, NearDuplicatesAreDroppedAndTheFirstStays)
{
    const FcpSurface cone = [](double x, double y) { return 100.0 - std::sqrt(x * x + y * y); };
    struct Case {
        const char* name;
        // Added at height 200, above the cone's 100, so the height found at the peak tells which
        // of two near points survived.
        Point extra;
        bool extraFirst;
        // Where the peak is found and at which height.
        double peakX, peakY, peakHeight;
    };
    // Epsilon 1: boxes meet up to 2 apart in x and in y.
    const std::vector<Case> cases = {
        {"within twice epsilon, grid first", Point(1.9, -1.9), false, 0.0, 0.0, 100.0},
        {"within twice epsilon, extra first", Point(1.9, -1.9), true, 1.9, -1.9, 200.0},
        {"beyond twice epsilon in x", Point(2.1, 0.0), false, 2.1, 0.0, 200.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FcpGrid grid = fcpMakeGrid(7, cone);
        GeoVectorT<Point> extraPoints;
        extraPoints.push_back(c.extra);
        GeoVectorT<double> extraHeights;
        extraHeights.push_back(200.0);
        FeatureContourPoint finder;
        // The box of the centre spans -1 to 1 in x. A point at 1.9 spans 0.9 to 2.9 and meets it;
        // one at 2.1 starts at 1.1 and does not, so both points stay and the higher one is the
        // peak.
        finder.setRedundancyVertexEpsilon(1.0);
        // The order of adding is all that differs between the first two cases: whichever point
        // comes first keeps its place and the later one is dropped.
        if (c.extraFirst)
            finder.addPoints(extraPoints, extraHeights);
        finder.addPoints(grid.points, grid.heights);
        if (!c.extraFirst)
            finder.addPoints(extraPoints, extraHeights);
        FcpResult result = fcpRun(finder);
        // Stays 0 when no point is found, so the height check then fails as well.
        double height = 0.0;
        EXPECT_TRUE(fcpHasPointAt(result, c.peakX, c.peakY, &height));
        EXPECT_EQ(height, c.peakHeight);
        // Points without IDs give no IDs.
        EXPECT_TRUE(result.ids.empty());
    }
}

TEST(FeatureContourPointTest, ListsOfDifferentLengthsAddNothing)
{
    FcpGrid grid = fcpMakeGrid(5, [](double, double) { return 1.0; });
    FeatureContourPoint finder;
    GeoVectorT<double> shortHeights = grid.heights;
    // First the heights are one short, then the IDs. Each call must be refused as a whole, since
    // even one accepted point would leave input behind.
    shortHeights.pop_back();
    finder.addPoints(grid.points, shortHeights);
    GeoVectorT<unsigned long long> shortIds = grid.ids;
    shortIds.pop_back();
    finder.addPoints(grid.points, grid.heights, shortIds);
    // With nothing accepted there is no input, and processing reports that by returning false.
    EXPECT_FALSE(finder.process());
    GeoVectorT<Point> points;
    GeoVectorT<double> heights;
    finder.getFeaturePoints(points, heights);
    EXPECT_TRUE(points.empty());
}

// Two level peaks of height 100 four cells apart on a low plane, each
// outside the other's second ring.
double fcpTwoPeaks(double x, double y)
{
    const double a = std::sqrt((x + 20.0) * (x + 20.0) + y * y);
    const double b = std::sqrt((x - 20.0) * (x - 20.0) + y * y);
    // The higher of two cones of slope 1: 100 at (-20, 0) and (20, 0), falling to 80 halfway
    // between them at the origin.
    return 100.0 - std::min(a, b);
}

TEST(FeatureContourPointTest, NearCandidatesAtSimilarHeightsMergeIntoOne)
{
    struct Case {
        const char* name;
        double deltaDistance;
        double deltaHeight;
        int peaksKept;
    };
    // The peaks are exactly 40 apart, so the merging case also fixes that the distance limit is
    // inclusive, while 30 falls short. A zero in either limit turns merging off.
    const std::vector<Case> cases = {
        {"no merging with delta distance 0", 0.0, 5.0, 2},
        {"no merging with delta height 0", 40.0, 0.0, 2},
        {"too far apart", 30.0, 5.0, 2},
        {"merged", 40.0, 5.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Side 11 gives coordinates from -50 to 50 in steps of 10, so both peaks fall on grid
        // vertices.
        FcpGrid grid = fcpMakeGrid(11, fcpTwoPeaks);
        FeatureContourPoint finder;
        finder.setExtremalDeltaDis(c.deltaDistance);
        finder.setExtremalDeltaHeight(c.deltaHeight);
        finder.addPoints(grid.points, grid.heights, grid.ids);
        const FcpResult result = fcpRun(finder);
        const int kept = (fcpHasPointAt(result, -20.0, 0.0) ? 1 : 0) + (fcpHasPointAt(result, 20.0, 0.0) ? 1 : 0);
        EXPECT_EQ(kept, c.peaksKept);
        // Without merging, results come in ascending input order. The strict comparison also rules
        // out a point reported twice.
        if (c.deltaDistance <= 0.0) {
            for (std::size_t i = 1; i < result.ids.size(); ++i)
                EXPECT_LT(result.ids[i - 1], result.ids[i]);
        }
        if (c.deltaDistance > 0.0 && c.deltaHeight > 0.0) {
            // No two outputs are still near each other at similar heights.
            for (std::size_t i = 0; i < result.points.size(); ++i)
                for (std::size_t j = i + 1; j < result.points.size(); ++j) {
                    // Nearness is measured along each axis separately, not as a straight distance:
                    // at 40, points offset by (40, 40) are near although they are about 57 apart.
                    const bool near = std::fabs(result.points[i].getX() - result.points[j].getX()) <= c.deltaDistance &&
                                      std::fabs(result.points[i].getY() - result.points[j].getY()) <= c.deltaDistance;
                    // Height uses a strict limit where distance uses an inclusive one, so a height
                    // limit of 0 lets not even equal heights merge.
                    EXPECT_FALSE(near && std::fabs(result.heights[i] - result.heights[j]) < c.deltaHeight)
                        << result.ids[i] << " and " << result.ids[j];
                }
        }
    }
}

// Level cones of height 100 at the given grid vertices.
FcpSurface fcpCones(const std::vector<std::pair<double, double> >& peaks)
{
    // The peaks are captured by value because the returned function may outlive the argument it
    // was made from.
    return [peaks](double x, double y) {
        double nearest = 1e300;
        for (const auto& p : peaks)
            nearest = std::min(nearest, std::hypot(x - p.first, y - p.second));
        return 100.0 - nearest;
    };
}

std::vector<std::pair<double, double> > fcpPeaksKept(const FcpResult& result)
{
    std::vector<std::pair<double, double> > kept;
    // Only a cone's own tip is exactly 100; other vertices lie at least one grid step away, at 90
    // or less. The filter thus drops the lows and any other feature points in the result.
    for (std::size_t i = 0; i < result.points.size(); ++i)
        if (result.heights[i] == 100.0)
            kept.push_back({result.points[i].getX(), result.points[i].getY()});
    return kept;
}

TEST(FeatureContourPointTest, RepresentativesFollowTheAreaAndCentroidRules)
{
    typedef std::vector<std::pair<double, double> > Peaks;
    struct Case {
        const char* name;
        int side;
        double deltaDistance;
        Peaks peaks;
        // One of these must be kept for each group, nothing else at 100.
        std::vector<Peaks> groups;
        // Lists only the members whose choice is settled by a rule. For a group without an entry
        // here, such as the pair in the second case, either member will do.
        Peaks expected;
    };
    const std::vector<Case> cases = {
        // The left peak has the smaller index; the right one, nearer the
        // middle of the candidates, the larger surrounding area.
        {"a pair keeps the larger surrounding area", 11, 45.0, {{-30, 0}, {10, 0}}, {{{-30, 0}, {10, 0}}}, {{10, 0}}},
        // A chain of three peaks, each near the next but the ends not near
        // each other, and a pair far from them: two groups, two
        // representatives, the chain's the member nearest its centroid.
        {"a chain of three and a pair", 15, 35.0, {{-60, -30}, {-30, -30}, {0, -30}, {30, 40}, {60, 40}},
         {{{-60, -30}, {-30, -30}, {0, -30}}, {{30, 40}, {60, 40}}}, {{-30, -30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sides 11 and 15 reach 50 and 70 from the origin, and the peaks lie at multiples of 10,
        // so each one is a grid vertex.
        FcpGrid grid = fcpMakeGrid(c.side, fcpCones(c.peaks));
        FeatureContourPoint finder;
        // At 35 the chain's steps of 30 are near but its ends, 60 apart, are not. The pair stays
        // separate because it lies 70 away in y, although (0, -30) and (30, 40) are only 30 apart
        // in x.
        finder.setExtremalDeltaDis(c.deltaDistance);
        finder.setExtremalDeltaHeight(5.0);
        finder.addPoints(grid.points, grid.heights, grid.ids);
        const Peaks kept = fcpPeaksKept(fcpRun(finder));
        // The total is checked together with one hit per group below, which leaves no room for a
        // stray peak outside the groups.
        ASSERT_EQ(kept.size(), c.groups.size());
        for (std::size_t g = 0; g < c.groups.size(); ++g) {
            // Counts the kept peaks that belong to the group: 0 means the group was lost, 2 or
            // more that it was not merged fully.
            int found = 0;
            for (const auto& p : kept)
                for (const auto& member : c.groups[g])
                    found += p == member ? 1 : 0;
            EXPECT_EQ(found, 1) << "group " << g;
        }
        for (const auto& p : c.expected)
            EXPECT_NE(std::find(kept.begin(), kept.end(), p), kept.end()) << p.first << ", " << p.second;
    }
}

TEST(FeatureContourPointTest, GroupsAreTheConnectedComponentsOfTheNearRelation)
{
    FeatureContourPoint::NearMap nearMap;
    // Here each pair is listed from both sides. The chain further down lists its pairs from one
    // side only, and both forms must give whole groups.
    nearMap[1] = {2, 3};
    nearMap[2] = {1, 3};
    nearMap[3] = {1, 2};
    nearMap[7] = {8};
    nearMap[8] = {7};
    std::vector<std::vector<unsigned long long> > groups;
    groupNearExtrema(nearMap, groups);
    // The order is part of the check: members ascend within a group, and groups ascend by their
    // smallest member.
    const std::vector<std::vector<unsigned long long> > expected = {{1, 2, 3}, {7, 8}};
    EXPECT_EQ(groups, expected);

    // A chain joins through a member that is no key of its own.
    FeatureContourPoint::NearMap chain;
    // 9 and 5 are not linked directly; both name 4, which joins them with 6 into one group.
    chain[9] = {4};
    chain[5] = {4, 6};
    chain[20] = {21};
    // The vector still holds the groups of the previous call, so this also checks that old content
    // is replaced and not added to.
    groupNearExtrema(chain, groups);
    const std::vector<std::vector<unsigned long long> > chained = {{4, 5, 6, 9}, {20, 21}};
    EXPECT_EQ(groups, chained);

    groupNearExtrema(FeatureContourPoint::NearMap(), groups);
    EXPECT_TRUE(groups.empty());
}

TEST(FeatureContourPointTest, RunsAppendUntilResetAndCopiesStandAlone)
{
    FcpGrid grid = fcpMakeGrid(7, [](double x, double y) { return 100.0 - std::sqrt(x * x + y * y); });
    FeatureContourPoint* finder = FeatureContourPoint::create();
    finder->setRedundancyVertexEpsilon(1.0);
    finder->addPoints(grid.points, grid.heights, grid.ids);
    const FcpResult first = fcpRun(*finder);
    ASSERT_FALSE(first.points.empty());

    // Taken after the first run, so the copy carries that run's results along with the input.
    FeatureContourPoint copy(*finder);
    // The same input gives the same points again, added behind the first set, hence twice the
    // count.
    const FcpResult twice = fcpRun(*finder);
    EXPECT_EQ(twice.points.size(), 2 * first.points.size());

    // The copy holds the input and the duplicate boxes of its own.
    GeoVectorT<Point> dup;
    // Within twice epsilon of the grid vertex at the origin, so it must be dropped. Had the copy
    // lost its duplicate boxes, this point at height 500 would appear as a new peak with ID 999.
    dup.push_back(Point(0.5, 0.5));
    GeoVectorT<double> dupHeight;
    dupHeight.push_back(500.0);
    GeoVectorT<unsigned long long> dupId;
    dupId.push_back(999);
    copy.addPoints(dup, dupHeight, dupId);
    // The original goes before the copy is run, so storage shared between the two would show up
    // here. The call also sets the caller's pointer to null.
    FeatureContourPoint::destroy(finder);
    EXPECT_EQ(finder, nullptr);
    const FcpResult fromCopy = fcpRun(copy);
    // The copy started with one set of results and its own run adds another, so it must match the
    // original after two runs.
    ASSERT_EQ(fromCopy.ids.size(), twice.ids.size());
    for (std::size_t i = 0; i < fromCopy.ids.size(); ++i)
        EXPECT_EQ(fromCopy.ids[i], twice.ids[i]);

    copy.reset();
    // With the input cleared by the reset there is nothing to process, as for a new finder.
    EXPECT_FALSE(copy.process());
    // The pointer is already null here, so this checks that destroying twice through the same
    // pointer does no harm.
    FeatureContourPoint::destroy(finder);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
