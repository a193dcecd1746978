// Building rows and grids of the Liechtenstein municipalities.

#include <RefineKernel/PolygonAnalysis/BuildingPatternRecognize.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "MunicipalityBuildings.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

#if defined(VEL_TEST_HAVE_SHAPELIB)

// Recognises rows and grids municipality by municipality and checks properties that have to hold
// for any layout: a repeat gives the same patterns, a line hangs together through near neighbours,
// and lines and grids share no building. One recogniser is configured once and reset before each
// run, then filled, processed and read back into plain vectors. Its indexes count within one run,
// so each polygon carries its position in the building list as attached info, which leads the
// distance check back to the source polygon.
const double kMunicipalityVisualDistance = 15;

struct MunicipalityPatterns {
    std::vector<std::vector<std::uint64_t>> lines;
    std::vector<std::vector<std::vector<std::uint64_t>>> grids;
    // Compares order as well as content: the same lines in another sequence, or one line read
    // backwards, count as different. The repeat run therefore has to reproduce the order too.
    bool operator==(const MunicipalityPatterns& other) const
    {
        return lines == other.lines && grids == other.grids;
    }
};

void configureMunicipalityRun(BuildingPatternRecognize& recognizer)
{
    // The orientation limits are given in radians; 15 degrees becomes about 0.262.
    const double degree = 3.14159265358979323846 / 180;
    recognizer.setAreaRatio(0.3);
    recognizer.setFacingRatio(0.3);
    recognizer.setVisualDistance(kMunicipalityVisualDistance);
    recognizer.setMaxBufferWidth(15);
    recognizer.setLOrientDiff(15 * degree);
    recognizer.setGOrientDiff(15 * degree);
}

// Copies everything into standard vectors, so the first run's patterns can still be compared after
// the recogniser has been reset and run again.
MunicipalityPatterns readMunicipalityPatterns(const BuildingPatternRecognize& recognizer)
{
    MunicipalityPatterns patterns;
    for (std::uint64_t k = 0; k < recognizer.getCollinearCount(); ++k) {
        Algorithm::AlgorithmVectorT<std::uint64_t> line;
        recognizer.getCollinearInfo(k, line);
        patterns.lines.emplace_back(line.begin(), line.end());
    }
    for (std::uint64_t g = 0; g < recognizer.getGridCount(); ++g) {
        Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<std::uint64_t>> grid;
        recognizer.getGridInfo(g, grid);
        std::vector<std::vector<std::uint64_t>> lines;
        for (const auto& line : grid)
            lines.emplace_back(line.begin(), line.end());
        patterns.grids.push_back(lines);
    }
    return patterns;
}

TEST(BuildingPatternRealData, RowsAndGridsOfEachMunicipality)
{
    const std::vector<KernelTest::OwnedPolygon> buildings = BuildingPairs::readBuildings();
#ifdef __SANITIZE_ADDRESS__
    // Three small municipalities keep the unoptimised run short.
    const std::size_t municipalityLimit = 3;
#else
    const std::size_t municipalityLimit = 0;
#endif
    const std::vector<MunicipalityBuildings::District> districts =
        MunicipalityBuildings::readDistricts(buildings, municipalityLimit);
    if (districts.empty())
        GTEST_SKIP() << "no Liechtenstein buildings and admin areas";

    BuildingPatternRecognize recognizer;
    configureMunicipalityRun(recognizer);
    std::size_t lineTotal = 0;
    std::size_t gridTotal = 0;
    for (std::size_t d = 0; d < districts.size(); ++d) {
        const MunicipalityBuildings::District& district = districts[d];
        SCOPED_TRACE(district.name);
        MunicipalityPatterns first;
        // The repeat runs on the first municipality only: the whole set
        // twice would double the test's time for the same check.
        const int runs = d == 0 ? 2 : 1;
        for (int run = 0; run < runs; ++run) {
            recognizer.reset();
            for (std::size_t position : district.buildings) {
                // The index returned here is what lines, grids and neighbour lists hold. Storing
                // the position under it is the way back to `buildings`.
                const std::uint64_t index = recognizer.addSrsPolygon(buildings[position].get(), false);
                recognizer.addPolygonInfo(index, static_cast<int>(position), 0);
            }
            // With no polygons added, process has to report false. Leaving here also skips the
            // repeat and adds nothing to the totals.
            if (district.buildings.empty()) {
                EXPECT_FALSE(recognizer.process());
                break;
            }
            ASSERT_TRUE(recognizer.process());
            const MunicipalityPatterns patterns = readMunicipalityPatterns(recognizer);
            // The second run is just for the comparison; leaving before the totals keeps the first
            // municipality from being counted twice.
            if (run == 1) {
                EXPECT_TRUE(patterns == first);
                break;
            }
            first = patterns;

            const auto& neighbours = recognizer.getNeighborInfos();
            // The binary search relies on each neighbour list being sorted by index.
            const auto linked = [&](std::uint64_t a, std::uint64_t b) {
                return std::binary_search(neighbours[a].begin(), neighbours[a].end(), b);
            };
            // Measures the source polygons with GEOS instead of reading the recogniser's stored
            // distances, so the check does not lean on the values under test.
            const auto near = [&](std::uint64_t a, std::uint64_t b) {
                int pa = 0, pb = 0, unused = 0;
                EXPECT_TRUE(recognizer.getPolygonInfo(a, pa, unused));
                EXPECT_TRUE(recognizer.getPolygonInfo(b, pb, unused));
                return GeosBridge::GeometryAlgo::distance(buildings[pa].get(), buildings[pb].get()) <=
                       kMunicipalityVisualDistance;
            };
            std::set<std::uint64_t> inGrids;
            for (const auto& grid : patterns.grids)
                for (const auto& line : grid)
                    inGrids.insert(line.begin(), line.end());
            for (const auto& line : patterns.lines) {
                // Guards the front() calls below, and a line of one building would be no row.
                ASSERT_GE(line.size(), 2u);
                // Lines may come out sorted by index, so the chain is checked
                // as a set: every polygon reaches the line's first through
                // pruned links within the line, each link within the
                // visual distance.
                const std::set<std::uint64_t> members(line.begin(), line.end());
                // Walks the links from the first member. With members 3, 5, 9 and links 3-5 and
                // 5-9, the walk reaches 5, then 9, and the sets match; without 5-9 it stops at {3,
                // 5} and the comparison fails.
                std::set<std::uint64_t> reached{line.front()};
                std::vector<std::uint64_t> todo{line.front()};
                while (!todo.empty()) {
                    const std::uint64_t at = todo.back();
                    todo.pop_back();
                    for (std::uint64_t next : neighbours[at])
                        if (members.count(next) != 0 && reached.insert(next).second) {
                            // `next` came from the list of `at`, so looking up `at` in the list of
                            // `next` checks that the link is stored in both directions.
                            EXPECT_TRUE(linked(next, at));
                            EXPECT_TRUE(near(at, next));
                            todo.push_back(next);
                        }
                }
                EXPECT_EQ(reached, members);
                for (std::uint64_t index : line)
                    EXPECT_EQ(inGrids.count(index), 0u);
            }
            lineTotal += patterns.lines.size();
            gridTotal += patterns.grids.size();
        }
    }
    // The country has rows of houses: some lines must be found.
    EXPECT_GT(lineTotal, 0u);
    RecordProperty("lines", static_cast<int>(lineTotal));
    RecordProperty("grids", static_cast<int>(gridTotal));
}

#endif

} // namespace
} // namespace RefineKernel
} // namespace Vel
