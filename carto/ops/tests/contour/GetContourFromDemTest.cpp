#include "ContourTestSupport.h"

#include <CartoOps/contour/GetContourFromDem.h>

#include <Geometries/Point.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <fstream>
#include <random>
#include <set>

namespace CartoOpsTests {
namespace {

using Vel::CartoKernel::GetContourFromDem;

struct ContourDeleter {
    void operator()(GetContourFromDem* contour) const { GetContourFromDem::destroy(contour); }
};
using ContourPtr = std::unique_ptr<GetContourFromDem, ContourDeleter>;

// How a run chooses its levels.
struct Levels {
    std::vector<double> custom;
    double interval = 0.0;
};

Levels custom(std::vector<double> levels)
{
    Levels result;
    result.custom = std::move(levels);
    return result;
}

Levels every(double interval)
{
    Levels result;
    result.interval = interval;
    return result;
}

class GetContourFromDemTest : public ContourFolderTest {
protected:
    // Writes the grid, traces it into out.shp and reads the lines back.
    bool trace(const DemGrid& grid, const Levels& levels, std::vector<ReadLine>& lines,
        std::vector<double>* used = nullptr)
    {
        writeDem(path("dem.tif"), grid);
        ContourPtr contour(GetContourFromDem::create());
        contour->setIsUseCustomContour(!levels.custom.empty());
        for (double level : levels.custom)
            contour->addCoutourVal(level);
        if (levels.custom.empty())
            contour->setInterval(levels.interval);
        EXPECT_TRUE(contour->setDemFile(path("dem.tif").c_str()));
        EXPECT_TRUE(contour->setUpDataStore(path("out.shp").c_str()));
        const bool result = contour->process();
        if (used != nullptr)
            *used = contour->getContourValues();
        lines = readLines(path("out.shp"));
        return result;
    }

    static DemGrid peaks(int size, std::vector<std::pair<int, int>> at, double height)
    {
        DemGrid grid(size, size, 0.0);
        for (const auto& node : at)
            grid.at(node.first, node.second) = height;
        return grid;
    }
};

TEST_F(GetContourFromDemTest, LevelsOnOneSideOfEveryLevelGiveNoLineAndSucceed)
{
    std::vector<ReadLine> lines;
    EXPECT_TRUE(trace(DemGrid(6, 6, 10.0), custom({5.0, 100.0}), lines));
    EXPECT_TRUE(lines.empty());
}

// A single raised node of a 7 x 7 grid (buffer row and column 3) and the
// lines each case traces around it.
TEST_F(GetContourFromDemTest, WhatCrossesAnEdge)
{
    struct Case {
        const char* name;
        double peak;
        bool peakIsNoData;
        Levels levels;
        size_t lines;
        double height;
    };
    const Case cases[] = {
        {"a sample equal to the level counts as above it", 100.0, false, custom({100.0}), 1, 100.0},
        {"a level above every sample gives nothing", 100.0, false, custom({100.5}), 0, 0.0},
        {"a no-data node starts no line and bounds none", -9999.0, true, custom({-5000.0}), 0, 0.0},
        {"the same node as data gives a ring", -9999.0, false, custom({-5000.0}), 1, -5000.0},
        {"the first level takes the edges it shares with the second", 30.0, false, custom({10.0, 20.0}), 1, 10.0},
        {"in the other order the other level takes them", 30.0, false, custom({20.0, 10.0}), 1, 20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemGrid grid = peaks(7, {{3, 3}}, c.peak);
        grid.hasNoData = c.peakIsNoData;
        grid.noData = -9999.0;
        std::vector<ReadLine> lines;
        EXPECT_TRUE(trace(grid, c.levels, lines));
        ASSERT_EQ(lines.size(), c.lines);
        for (const ReadLine& line : lines) {
            EXPECT_EQ(line.height, c.height);
            EXPECT_TRUE(line.closed());
            EXPECT_TRUE(line.valid);
        }
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
}

TEST_F(GetContourFromDemTest, TheLastTwoRowsAndColumnsStartNoTrace)
{
    // Trace row r is buffer row size - 1 - r.
    struct Case {
        int bufferRow;
        int column;
        size_t lines;
    };
    // A raised node in trace row 4 of 6, or in the last column, has no edge
    // that may start a trace; one column further in it has.
    for (const Case& c : {Case{3, 3, 1}, Case{1, 4, 0}, Case{1, 1, 0}, Case{3, 5, 0}, Case{3, 4, 1}}) {
        SCOPED_TRACE(std::to_string(c.bufferRow) + "," + std::to_string(c.column));
        std::vector<ReadLine> lines;
        EXPECT_TRUE(trace(peaks(6, {{c.bufferRow, c.column}}, 100.0), custom({50.0}), lines));
        EXPECT_EQ(lines.size(), c.lines);
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
}

// Two square hills touch at one corner and make a saddle cell there. The line
// of the low level comes into that cell with three edges left to cross; the
// mean of the cell's differences (above the level) against the difference of
// the edge's node (below) sends it round its own hill: two rings. The high
// level passes the saddle without a choice and runs round both hills through
// their shared corner.
TEST_F(GetContourFromDemTest, ASaddleIsResolvedByTheCellMean)
{
    struct Case {
        double level;
        size_t lines;
    };
    for (const Case& c : {Case{10.0, 2}, Case{90.0, 1}}) {
        SCOPED_TRACE(c.level);
        std::vector<ReadLine> lines;
        std::vector<std::pair<int, int>> hills;
        for (int r = 1; r <= 3; ++r) {
            for (int k = 1; k <= 3; ++k) {
                hills.emplace_back(r, k);
                hills.emplace_back(r + 3, k + 3);
            }
        }
        EXPECT_TRUE(trace(peaks(9, hills, 100.0), custom({c.level}), lines));
        EXPECT_EQ(lines.size(), c.lines);
        for (const ReadLine& line : lines)
            EXPECT_TRUE(line.valid);
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
}

TEST_F(GetContourFromDemTest, AnIntervalCountsFromTheTruncatedLowEndOfTheRange)
{
    // Half the samples 12.7, half 260: mean -/+ 2 sigma lies beyond both, so
    // the range is 12.7 ... 260.
    DemGrid grid(4, 4, 12.7);
    for (int i = 0; i < 16; i += 2)
        grid.samples[i + (i / 4) % 2] = 260.0;
    std::vector<ReadLine> lines;
    std::vector<double> used;
    EXPECT_TRUE(trace(grid, every(50.0), lines, &used));
    EXPECT_EQ(used, (std::vector<double>{12, 62, 112, 162, 212}));
}

TEST_F(GetContourFromDemTest, ARunThatCannotSucceedFailsBeforeTracing)
{
    writeDem(path("dem.tif"), peaks(7, {{3, 3}}, 100.0));
    struct Case {
        const char* name;
        bool dem;
        bool result;
        double interval;
    };
    // An interval below 1 would never advance the truncated level.
    for (const Case& c : {Case{"interval below 1", true, true, 0.5}, Case{"no DEM", false, true, 50.0},
             Case{"no result layer", true, false, 50.0}}) {
        SCOPED_TRACE(c.name);
        ContourPtr contour(GetContourFromDem::create());
        contour->setInterval(c.interval);
        if (c.dem) {
            ASSERT_TRUE(contour->setDemFile(path("dem.tif").c_str()));
        }
        if (c.result) {
            ASSERT_TRUE(contour->setUpDataStore(path(std::string(c.name) + ".shp").c_str()));
        }
        Vel::StoreCore::LastError::clear();
        EXPECT_FALSE(contour->process());
        EXPECT_TRUE(Vel::StoreCore::LastError::has());
        if (c.result) {
            EXPECT_TRUE(readLines(path(std::string(c.name) + ".shp")).empty());
        }
    }
}

TEST_F(GetContourFromDemTest, TheLevelGoesIntoTheFieldNamedAndAResultLayerWithoutItFails)
{
    writeDem(path("dem.tif"), peaks(7, {{3, 3}}, 100.0));
    {
        ContourPtr contour(GetContourFromDem::create());
        contour->setFeildName("elev");
        contour->setIsUseCustomContour(true);
        contour->addCoutourVal(50.0);
        ASSERT_TRUE(contour->setDemFile(path("dem.tif").c_str()));
        ASSERT_TRUE(contour->setUpDataStore(path("elev.shp").c_str()));
        EXPECT_TRUE(contour->process());
        const std::vector<ReadLine> lines = readLines(path("elev.shp"), "elev");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].height, 50.0);
    }
    SchemaPtr schema = doubleSchema({"other"}, Geometries::GeometryType_LineString);
    StorePtr layer = createLayer("other", schema.get());
    ASSERT_NE(layer, nullptr);
    ContourPtr contour(GetContourFromDem::create());
    contour->setIsUseCustomContour(true);
    contour->addCoutourVal(50.0);
    ASSERT_TRUE(contour->setDemFile(path("dem.tif").c_str()));
    contour->setResultLayer(layer.release());
    EXPECT_FALSE(contour->process());
    EXPECT_TRUE(readLines(path("other.shp")).empty());
}

TEST_F(GetContourFromDemTest, ADemThatDoesNotOpenIsRefused)
{
    std::ofstream(path("text.tif")) << "no raster";
    ContourPtr contour(GetContourFromDem::create());
    EXPECT_FALSE(contour->setDemFile(path("missing.tif").c_str()));
    EXPECT_FALSE(contour->setDemFile(path("text.tif").c_str()));
    EXPECT_FALSE(contour->setUpDataStore(""));
}

// Only lines whose ends lie within two cells are closed, whatever the cell
// size: with 90 m cells a straight line across the grid stays open.
TEST_F(GetContourFromDemTest, OnlyLinesWhoseEndsLieWithinTwoCellsAreClosed)
{
    for (double cell : {1.0, 90.0}) {
        SCOPED_TRACE(cell);
        DemGrid grid(12, 12, 0.0);
        grid.cell = cell;
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 12; ++c)
                grid.at(r, c) = c * 10.0;
        grid.at(6, 2) = 200.0;  // a hill in the ramp: one ring
        std::vector<ReadLine> lines;
        EXPECT_TRUE(trace(grid, custom({55.0}), lines));
        size_t open = 0;
        size_t closed = 0;
        for (const ReadLine& line : lines) {
            EXPECT_TRUE(line.valid);
            if (line.closed())
                ++closed;
            else
                ++open;
        }
        EXPECT_EQ(open, 1u);
        EXPECT_EQ(closed, 1u);
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
}

// Seeded random DEMs with scattered no-data nodes: every line the tracer
// writes is GEOS-valid with at least two distinct vertices (a ring at least
// three), every vertex is a grid node and none a no-data node; Float64 and
// Int16 samples give the same lines.
TEST_F(GetContourFromDemTest, EveryTracedLineIsValidAndLiesOnDataNodes)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> height(0.0, 100.0);
        std::uniform_int_distribution<int> pick(0, 9);
        DemGrid grid(14, 13);
        grid.cell = 30.0;
        grid.originX = 500000.0;
        grid.originY = 5000000.0;
        grid.hasNoData = true;
        grid.noData = -32768.0;
        for (double& sample : grid.samples)
            sample = pick(random) == 0 ? grid.noData : std::round(height(random));
        std::set<std::pair<double, double>> noDataNodes;
        std::set<std::pair<double, double>> nodes;
        for (int r = 0; r < grid.rows; ++r) {
            for (int c = 0; c < grid.columns; ++c) {
                const auto node = grid.node(grid.rows - 1 - r, c);
                nodes.insert(node);
                if (grid.at(r, c) == grid.noData)
                    noDataNodes.insert(node);
            }
        }
        std::vector<ReadLine> lines;
        EXPECT_TRUE(trace(grid, custom({20.0, 40.0, 50.0, 60.0, 80.0}), lines));
        EXPECT_FALSE(lines.empty());
        // The same samples stored as Int16 (read in single precision) trace
        // the same lines.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        DemGrid narrow = grid;
        narrow.type = GDT_Int16;
        std::vector<ReadLine> narrowLines;
        EXPECT_TRUE(trace(narrow, custom({20.0, 40.0, 50.0, 60.0, 80.0}), narrowLines));
        ASSERT_EQ(narrowLines.size(), lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(narrowLines[i].points, lines[i].points);
            EXPECT_EQ(narrowLines[i].height, lines[i].height);
        }
        for (const ReadLine& line : lines) {
            EXPECT_TRUE(line.valid);
            EXPECT_GE(line.distinctPoints(), line.closed() ? 3u : 2u);
            for (const auto& point : line.points) {
                EXPECT_EQ(nodes.count(point), 1u);
                EXPECT_EQ(noDataNodes.count(point), 0u);
            }
        }
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
}

TEST_F(GetContourFromDemTest, APointHeightIsTheSampleOfItsCellOrMinusOneOutside)
{
    DemGrid grid(4, 5);
    grid.cell = 10.0;
    grid.originX = 1000.0;
    grid.originY = 2000.0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c)
            grid.at(r, c) = r * 100 + c;
    writeDem(path("dem.tif"), grid);
    ContourPtr contour(GetContourFromDem::create());
    ASSERT_TRUE(contour->setDemFile(path("dem.tif").c_str()));
    ASSERT_TRUE(contour->preReadDem());
    struct Case {
        double x, y, height;
    };
    for (const Case& c : {Case{1005, 1995, 0}, Case{1025, 1985, 102}, Case{1045, 1965, 304},
             Case{995, 1985, -1}, Case{1025, 2010, -1}, Case{1065, 1985, -1}, Case{1025, 1955, -1}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(contour->getSpecifyPointHeight(Geometries::Point(c.x, c.y)), c.height);
    }
}

} // namespace
} // namespace CartoOpsTests
