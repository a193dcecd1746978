/*
 * Checks, by way of shapefiles in the test folder, which contour lines an extraction by elevation
 * copies to its output. A test writes one line per elevation, runs extractIntervalContours on
 * paths or on open stores, and reads back the heights found in out.shp. A line has to pass a
 * range, a skip count and a grid made of interval and base. Calls with bad arguments must return
 * false and leave an error text, but no output.
 */
#include "SimplifyTestSupport.h"

#include <CartoOps/simplify/LineStringSimplify.h>

#include <StoreCore/LastError.h>

namespace CartoOpsTests {
namespace {

using Vel::CartoKernel::LineStringSimplify;

class IntervalContoursTest : public ContourFolderTest {
protected:
    // "source.shp": one short line per elevation (line i at y = i).
    void writeSource(const std::vector<double>& elevations)
    {
        SchemaPtr schema = doubleSchema({"height"}, Geometries::GeometryType_LineString);
        StorePtr source = createLayer("source", schema.get());
        ASSERT_NE(source, nullptr);
        for (size_t i = 0; i < elevations.size(); ++i)
            addFeature(source.get(), {elevations[i]}, line({{0.0, double(i)}, {10.0, double(i)}}));
    }

    std::vector<double> heightsOf(const std::string& file)
    {
        std::vector<double> heights;
        for (const ReadLine& line : readLines(path(file)))
            heights.push_back(line.height);
        // The order of the features in the output is not checked, so heights are compared sorted;
        // equal ones stay in as duplicates.
        std::sort(heights.begin(), heights.end());
        return heights;
    }
};

TEST_F(IntervalContoursTest, SelectsTheClassesOnTheInterval)
{
    struct Case {
        const char* name;
        std::vector<double> elevations;
        int skip;
        double interval;
        double base;
        unsigned char flags;
        std::vector<double> selected;
    };
    // On the grid of step 5 from 0, 999.85 misses 1000 by 0.15, outside the slack of 0.1, while
    // 999.95 is within it. With the flag the grid runs 13, 63, 113, so 100 drops out; without it
    // the grid runs 0, 50, 100 and only 100 fits.
    const Case cases[] = {
        {"base 0, interval 5: 0.1 of slack below, less than 0.5 above",
            {999.85, 999.95, 1000.4, 1000.5, 1002.4}, 0, 5, 0, 0, {999.95, 1000.4}},
        {"skip 1 selects every second class", {100, 110, 120, 130, 140}, 1, 0, 0, 0, {100, 120, 140}},
        {"skip -1 does the same", {100, 110, 120, 130, 140}, -1, 0, 0, 0, {100, 120, 140}},
        {"flag bit 2 starts the grid at the lowest class", {13, 38, 63, 100}, 0, 50, 0,
            LineStringSimplify::kIntervalFromLowest, {13, 63}},
        {"without the flag the base holds", {13, 38, 63, 100}, 0, 50, 0, 0, {100}},
        {"interval 0 applies no grid test", {13, 38, 63}, 0, 0, 0, 0, {13, 38, 63}},
        {"a negative interval applies no grid test", {13, 38, 63}, 0, -5, 0, 0, {13, 38, 63}},
        {"classes below the base are not selected", {13, 38, 63}, 0, 0, 30, 0, {38, 63}},
        {"features of one class are copied together", {100, 100, 105}, 0, 5, 0, 0, {100, 100, 105}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSource(c.elevations);
        EXPECT_TRUE(LineStringSimplify::extractIntervalContours(path("source.shp").c_str(), "height",
            path("out.shp").c_str(), -10000, 10000, c.skip, c.interval, c.base, c.flags));
        EXPECT_EQ(heightsOf("out.shp"), c.selected);
        // Each case writes source.shp and out.shp anew; a file left by the case before could be
        // read as this one's result.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
}

TEST_F(IntervalContoursTest, TheRangeNarrowsTheSelection)
{
    // 250 is on the grid of 50 but above 210, so only the range can drop it; 90 fails both tests.
    writeSource({90, 100, 150, 200, 250});
    SchemaPtr schema = doubleSchema({"height"}, Geometries::GeometryType_LineString);
    {
        // The block ends the life of both stores before out.shp is read back by its path.
        StorePtr source(OverlayOps::DataStoreImport::importDataStore(path("source.shp").c_str(), "source",
            Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_ASCII, false));
        StorePtr output = createLayer("out", schema.get());
        ASSERT_NE(source, nullptr);
        EXPECT_TRUE(LineStringSimplify::extractIntervalContours(source.get(), "height", output.get(), 95, 210, 0,
            50, 0, 0));
    }
    EXPECT_EQ(heightsOf("out.shp"), (std::vector<double>{100, 150, 200}));
}

TEST_F(IntervalContoursTest, FailuresLeaveNoOutput)
{
    // A height of 100 is within the range and on the grid of 5, so a call fails for the argument
    // its case changes.
    writeSource({100});
    struct Case {
        const char* name;
        std::string source;
        const char* field;
    };
    const Case cases[] = {
        {"an empty source path", "", "height"},
        {"a missing source", path("missing.shp"), "height"},
        {"no field named", path("source.shp"), ""},
        {"a field the layer lacks", path("source.shp"), "elevation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An error left by the case before would satisfy the has() check below.
        Vel::StoreCore::LastError::clear();
        EXPECT_FALSE(LineStringSimplify::extractIntervalContours(c.source.c_str(), c.field, path("out.shp").c_str(),
            -10000, 10000, 0, 5, 0, 0));
        EXPECT_TRUE(Vel::StoreCore::LastError::has());
        EXPECT_FALSE(std::filesystem::exists(path("out.shp")));
    }
    EXPECT_FALSE(LineStringSimplify::extractIntervalContours(path("source.shp").c_str(), "height", "", -10000,
        10000, 0, 5, 0, 0));
}

} // namespace
} // namespace CartoOpsTests
