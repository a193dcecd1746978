#include "ContourLineChecks.h"

#include <CartoOps/contour/GetContourFromDem.h>

#include <Geometries/Point.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>

#include <algorithm>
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
// rings each case traces around it.
TEST_F(GetContourFromDemTest, WhatCrossesAnEdge)
{
    struct Case {
        const char* name;
        double peak;
        bool peakIsNoData;
        Levels levels;
        std::vector<double> heights;
    };
    const Case cases[] = {
        {"a sample equal to the level counts as above it", 100.0, false, custom({100.0}), {100.0}},
        {"a level above every sample gives nothing", 100.0, false, custom({100.5}), {}},
        {"a no-data node starts no line and bounds none", -9999.0, true, custom({-5000.0}), {}},
        {"the same node as data gives a ring", -9999.0, false, custom({-5000.0}), {-5000.0}},
        {"two levels crossing the same edges give a ring each", 30.0, false, custom({10.0, 20.0}), {10.0, 20.0}},
        {"in the other order too, in the order of the list", 30.0, false, custom({20.0, 10.0}), {20.0, 10.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemGrid grid = peaks(7, {{3, 3}}, c.peak);
        grid.hasNoData = c.peakIsNoData;
        grid.noData = -9999.0;
        std::vector<ReadLine> lines;
        EXPECT_TRUE(trace(grid, c.levels, lines));
        ASSERT_EQ(lines.size(), c.heights.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].height, c.heights[i]);
            EXPECT_TRUE(lines[i].closed());
            EXPECT_TRUE(lines[i].valid);
            // Four edges around the node, a vertex on each.
            EXPECT_EQ(lines[i].points.size(), 5u);
        }
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
}

// NaN samples are no data whether or not the band declares a no-data value:
// a NaN block neither hides the lines of the block it lies in nor takes
// part in one, and the run notes how many cells it skipped.
TEST_F(GetContourFromDemTest, NaNSamplesAreSkippedAsNoDataAndCounted)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> nan; // buffer rows and columns
        bool declaredNoData;
    };
    std::vector<std::pair<int, int>> topRows;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 7; ++column)
            topRows.emplace_back(row, column);
    }
    const Case cases[] = {
        {"the first node the scan reads", {{6, 0}}, false},
        {"a block of two rows", topRows, false},
        {"a block of two rows beside a declared no-data value", topRows, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemGrid grid = peaks(7, {{3, 3}}, 100.0);
        for (const auto& node : c.nan)
            grid.at(node.first, node.second) = std::nan("");
        grid.hasNoData = c.declaredNoData;
        grid.noData = -9999.0;
        Vel::StoreCore::Notes::clear();
        std::vector<ReadLine> lines;
        EXPECT_TRUE(trace(grid, custom({50.0}), lines));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].closed());
        EXPECT_EQ(lines[0].points.size(), 5u);
        for (const auto& point : lines[0].points)
            EXPECT_TRUE(std::isfinite(point.first) && std::isfinite(point.second));
        const std::vector<std::string> notes = Vel::StoreCore::Notes::lines();
        const std::string expected = "DEM: " + std::to_string(c.nan.size()) + " of 49 cells hold no number (NaN)";
        EXPECT_TRUE(std::any_of(notes.begin(), notes.end(),
            [&](const std::string& line) { return line.rfind(expected, 0) == 0; }));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
}

// The vertex of a crossed edge lies where the level falls between the
// edge's two samples, the same for every line through it.
TEST_F(GetContourFromDemTest, AVertexIsTheLevelInterpolatedAlongItsEdge)
{
    // Node (buffer row 3, column 3) at 100 among zeros; cells of 10 m with
    // the grid's first node at (5, -5): the raised node lies at (35, -35).
    DemGrid grid = peaks(7, {{3, 3}}, 100.0);
    grid.cell = 10.0;
    std::vector<ReadLine> lines;
    EXPECT_TRUE(trace(grid, custom({25.0, 75.0}), lines));
    ASSERT_EQ(lines.size(), 2u);
    struct Case {
        double level;
        double offset;  // from the raised node along each edge
    };
    for (const Case& c : {Case{25.0, 7.5}, Case{75.0, 2.5}}) {
        SCOPED_TRACE(c.level);
        const ReadLine& line = lines[c.level == 25.0 ? 0 : 1];
        EXPECT_EQ(line.height, c.level);
        std::set<std::pair<double, double>> expected{{35.0 - c.offset, -35.0}, {35.0 + c.offset, -35.0},
            {35.0, -35.0 - c.offset}, {35.0, -35.0 + c.offset}};
        std::set<std::pair<double, double>> got;
        for (const auto& point : line.points)
            got.insert({std::round(point.first * 1e6) / 1e6 + 0.0, std::round(point.second * 1e6) / 1e6 + 0.0});
        EXPECT_EQ(got, expected);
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

// Two square hills of 100 on 0 touch at one corner and make a saddle cell
// there, whose mean is 50. A level below the mean joins the hills through
// the saddle: one line round both. A level above it cuts the saddle's high
// corners off: a ring round each hill. The same holds with the hills on the
// other diagonal, where the lines reach the saddle through the other kind of
// edge, and with both levels traced together, which then never meet.
TEST_F(GetContourFromDemTest, ASaddleIsResolvedByTheCellMeanWhateverEdgeALineComesIn)
{
    struct Case {
        std::vector<double> levels;
        bool otherDiagonal;
        size_t lines;
    };
    const Case cases[] = {
        {{10.0}, false, 1},
        {{90.0}, false, 2},
        {{10.0}, true, 1},
        {{90.0}, true, 2},
        {{10.0, 30.0, 70.0, 90.0}, false, 6},
        {{10.0, 30.0, 70.0, 90.0}, true, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.levels.size()) + (c.otherDiagonal ? " levels, other diagonal" : " levels"));
        std::vector<ReadLine> lines;
        std::vector<std::pair<int, int>> hills;
        for (int r = 1; r <= 3; ++r) {
            for (int k = 1; k <= 3; ++k) {
                hills.emplace_back(r, c.otherDiagonal ? k + 3 : k);
                hills.emplace_back(r + 3, c.otherDiagonal ? k : k + 3);
            }
        }
        EXPECT_TRUE(trace(peaks(9, hills, 100.0), custom(c.levels), lines));
        EXPECT_EQ(lines.size(), c.lines);
        const ContourFaults faults = contourFaults(lines, [](double, double) { return false; });
        EXPECT_EQ(faults.meetingPairs, 0u) << faults;
        EXPECT_EQ(faults.notSimple, 0u) << faults;
        EXPECT_EQ(faults.strandedEnds, 0u) << faults;
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
}

TEST_F(GetContourFromDemTest, AnIntervalCountsFromTheTruncatedLowEndOfTheRange)
{
    // Half the samples 12.7, half 260: the range is 12.7 ... 260.
    DemGrid grid(4, 4, 12.7);
    for (int i = 0; i < 16; i += 2)
        grid.samples[i + (i / 4) % 2] = 260.0;
    std::vector<ReadLine> lines;
    std::vector<double> used;
    EXPECT_TRUE(trace(grid, every(50.0), lines, &used));
    EXPECT_EQ(used, (std::vector<double>{12, 62, 112, 162, 212}));
}

// A lone summit far above the rest of the grid is a tail that mean + 2 sigma
// would cut off; no-data cells are no heights at all, whatever their value.
TEST_F(GetContourFromDemTest, AnIntervalSpansTheExactHeightsOfTheBandWithoutItsNoDataCells)
{
    struct Case {
        const char* name;
        bool noDataCorners;
    };
    for (const Case& c : {Case{"one summit", false}, Case{"summit and no-data corners", true}}) {
        SCOPED_TRACE(c.name);
        DemGrid grid(8, 8, 120.0);
        grid.at(4, 4) = 978.0;
        if (c.noDataCorners) {
            grid.hasNoData = true;
            grid.noData = -32768.0;
            for (const auto& corner : {std::pair<int, int>{0, 0}, {0, 7}, {7, 0}, {7, 7}})
                grid.at(corner.first, corner.second) = -32768.0;
        }
        std::vector<ReadLine> lines;
        std::vector<double> used;
        EXPECT_TRUE(trace(grid, every(100.0), lines, &used));
        EXPECT_EQ(used, (std::vector<double>{120, 220, 320, 420, 520, 620, 720, 820, 920}));
        std::set<double> drawn;
        for (const ReadLine& line : lines)
            drawn.insert(line.height);
        // The lowest level equals every low sample, which counts as above it.
        EXPECT_EQ(drawn, std::set<double>(used.begin() + 1, used.end()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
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

// A line is closed when it comes back to the edge it started from, whatever
// the cell size; a line that ends at the border stays open even when its
// ends lie a cell apart.
TEST_F(GetContourFromDemTest, OnlyALineThatComesBackToItsStartIsClosed)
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

        // A raised node on the west border: three edges round it, the ends
        // one cell apart on the border.
        std::vector<ReadLine> bump;
        EXPECT_TRUE(trace(peaks(8, {{4, 0}}, 100.0), custom({50.0}), bump));
        ASSERT_EQ(bump.size(), 1u);
        EXPECT_FALSE(bump[0].closed());
        EXPECT_EQ(bump[0].points.size(), 3u);
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
}

// Seeded random DEMs with scattered no-data nodes, the hardest case for a
// tracer (saddles everywhere, lines ending at every no-data node): every
// line is GEOS-valid and simple, meets no other line, ends only at the
// border or beside no-data, and has each vertex on a grid edge between two
// data nodes; Float64 and Int16 samples give the same lines.
TEST_F(GetContourFromDemTest, RandomDemsGiveLinesThatNeverMeetOrStrand)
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
        const std::vector<double> levels{20.0, 40.0, 50.0, 60.0, 80.0};
        std::vector<ReadLine> lines;
        EXPECT_TRUE(trace(grid, custom(levels), lines));
        EXPECT_FALSE(lines.empty());
        const DemFrame frame = DemFrame::read(path("dem.tif"));
        // The same samples stored as Int16 trace the same lines.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        DemGrid narrow = grid;
        narrow.type = GDT_Int16;
        std::vector<ReadLine> narrowLines;
        EXPECT_TRUE(trace(narrow, custom(levels), narrowLines));
        ASSERT_EQ(narrowLines.size(), lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(narrowLines[i].points, lines[i].points);
            EXPECT_EQ(narrowLines[i].height, lines[i].height);
        }
        const ContourFaults faults
            = contourFaults(lines, [&frame](double x, double y) { return frame.mayStop(x, y); });
        EXPECT_EQ(faults.meetingPairs, 0u) << faults;
        EXPECT_EQ(faults.notSimple, 0u) << faults;
        EXPECT_EQ(faults.strandedEnds, 0u) << faults;
        for (const ReadLine& line : lines) {
            EXPECT_TRUE(line.valid);
            EXPECT_GE(line.distinctPoints(), line.closed() ? 4u : 2u);
            for (const auto& point : line.points) {
                // On a row of nodes between two columns, or the other way.
                const double c = frame.column(point.first);
                const double r = frame.row(point.second);
                const bool onRow = std::abs(r - std::round(r)) < 1e-9;
                const bool onColumn = std::abs(c - std::round(c)) < 1e-9;
                ASSERT_NE(onRow, onColumn) << c << " " << r;
                const int r0 = onRow ? static_cast<int>(std::round(r)) : static_cast<int>(std::floor(r));
                const int c0 = onColumn ? static_cast<int>(std::round(c)) : static_cast<int>(std::floor(c));
                const int r1 = onRow ? r0 : r0 + 1;
                const int c1 = onColumn ? c0 : c0 + 1;
                EXPECT_EQ(grid.at(r0, c0) == grid.noData || grid.at(r1, c1) == grid.noData, false);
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
