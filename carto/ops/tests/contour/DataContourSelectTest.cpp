/*
 * Runs DataContourSelect over small line layers and compares the heights it writes with an
 * expected list. prepare() builds a source, an empty output and a fresh selection; the test adds
 * its settings and calls process(), then selected() closes both stores and reads output.shp back.
 * The order matters: after selected() the selection still points at stores that are gone, so
 * another run needs another prepare(). The district test builds its own layers and reuses the
 * members and selected().
 */
#include "ContourTestSupport.h"

#include <CartoOps/contour/DataContourSelect.h>

#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <functional>

namespace CartoOpsTests {
namespace {

using Vel::CartoKernel::DataContourSelect;

// The selection comes from create(), so it goes back through destroy() and not through delete.
struct SelectDeleter {
    void operator()(DataContourSelect* select) const { DataContourSelect::destroy(select); }
};
using SelectPtr = std::unique_ptr<DataContourSelect, SelectDeleter>;

class DataContourSelectTest : public ContourFolderTest {
protected:
    // A source of one short line per height (line i at y = i), the output
    // after its schema, and the selection over them.
    void prepare(const std::vector<double>& heights)
    {
        m_schema = doubleSchema({"height"}, Geometries::GeometryType_LineString);
        m_source = createLayer("source", m_schema.get());
        m_output = createLayer("output", m_schema.get());
        ASSERT_NE(m_source, nullptr);
        ASSERT_NE(m_output, nullptr);
        for (size_t i = 0; i < heights.size(); ++i)
            addFeature(m_source.get(), {heights[i]}, line({{10.0, double(i)}, {20.0, double(i)}}));
        m_source->ResetReading();
        m_select.reset(DataContourSelect::create());
        m_select->setSourceDataStore(m_source.get());
        m_select->setOutputDataStore(m_output.get());
        m_select->setHeightField("height");
    }

    // The heights written to the output, ascending.
    std::vector<double> selected()
    {
        // Both stores are closed first, so that the run's output is in the file and neither store
        // is still open when the caller empties the folder.
        m_source.reset();
        m_output.reset();
        std::vector<double> heights;
        for (const ReadLine& line : readLines(path("output.shp")))
            heights.push_back(line.height);
        // Sorting makes the comparison independent of the order of writing.
        std::sort(heights.begin(), heights.end());
        return heights;
    }

    SchemaPtr m_schema;
    StorePtr m_source;
    StorePtr m_output;
    SelectPtr m_select;
};

TEST_F(DataContourSelectTest, HeightsThatFitTheInterval)
{
    struct Case {
        const char* name;
        std::vector<double> heights;
        std::function<void(DataContourSelect&)> settings;
        std::vector<double> expected;
    };
    auto range = [](DataContourSelect& s) {
        s.setMinElevation(-10000);
        s.setMaxElevation(10000);
    };
    const Case cases[] = {
        {"multiples of 50 from datum 0, within 1.5 below and 0.5 above", {100, 125, 150, 100.3, 99.95, 100.6},
            [&](DataContourSelect& s) {
                // 100.3 lies 0.3 above 100 and 99.95 lies 0.05 below it, so both stay; 100.6 is
                // 0.6 above and 125 is 25 from either multiple, so both go.
                range(s);
                s.setMode(50);
            },
            {99.95, 100, 100.3, 150}},
        {"the default range 0 ... 0 excludes every positive height", {100, 150},
            [](DataContourSelect& s) { s.setMode(50); }, {}},
        {"skip count 1 passes over the height after each selected one", {100, 150, 200},
            [&](DataContourSelect& s) {
                range(s);
                s.setMode(50);
                s.setIntervalValue(-1);
            },
            {100, 200}},
        {"landforms: 20 below 1000, 50 below 3000 and above the last threshold",
            {520, 530, 2050, 2020, 4050, 4020},
            [&](DataContourSelect& s) {
                range(s);
                // None of the expected heights is a multiple of 100, so the landform steps win
                // over the mode. 2020 is 101 x 20 yet is left out, which shows that the second
                // band's 50 applies there.
                s.setMode(100);
                s.addLandformsValue(1000, 20);
                s.addLandformsValue(3000, 50);
            },
            {520, 2050, 4050}},
        {"datum style 2 counts from the lowest height", {13, 38, 63, 100},
            [&](DataContourSelect& s) {
                range(s);
                s.setMode(50);
                // The lowest height, 13, becomes the datum: 63 is 13 + 50 and stays, while 38 is
                // 25 off and 100 falls 13 short of 113.
                s.setDatumStyle(DataContourSelect::kDatumFromLowest);
            },
            {13, 63}},
        {"a datum of 0 counts from 0", {13, 38, 63, 100},
            [&](DataContourSelect& s) {
                range(s);
                s.setMode(50);
            },
            {100}},
        {"no interval selects every height of the range at or above the datum", {13, 38, 63, 100},
            [&](DataContourSelect& s) {
                range(s);
                s.setDatum(30);
            },
            {38, 63, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(c.heights);
        // Settings go in after prepare(), which has just replaced the selection, so none carry
        // over from the case before.
        c.settings(*m_select);
        EXPECT_TRUE(m_select->process());
        EXPECT_EQ(selected(), c.expected);
        // The next case creates layers of the same names and needs an empty folder.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
}

TEST_F(DataContourSelectTest, EachDistrictSelectsByItsOwnIntervalAndAContourIsWrittenOnce)
{
    m_schema = doubleSchema({"height"}, Geometries::GeometryType_LineString);
    m_source = createLayer("source", m_schema.get());
    m_output = createLayer("output", m_schema.get());
    SchemaPtr districtSchema = doubleSchema({"step"}, Geometries::GeometryType_Polygon);
    StorePtr districts = createLayer("districts", districtSchema.get());
    ASSERT_NE(districts, nullptr);
    auto square = [](double x0) {
        Geometries::LinearRing* ring = Geometries::GeometryFactory::createLinearRing();
        for (const auto& p : std::vector<std::pair<double, double>>{
                 {x0, 0}, {x0 + 100, 0}, {x0 + 100, 100}, {x0, 100}, {x0, 0}})
            ring->appendPoint(p.first, p.second);
        return Geometries::GeometryFactory::createPolygon(ring, true);
    };
    addFeature(districts.get(), {100}, square(0));
    addFeature(districts.get(), {200}, square(100));
    // District one: 100 and 150; district two: 300 and 400; one contour of
    // 200 runs through both.
    addFeature(m_source.get(), {100}, line({{10, 10}, {20, 10}}));
    // 150 and 300 are multiples of the mode 50 but not of their districts' 100 and 200, so their
    // absence shows that the district's step replaces the mode.
    addFeature(m_source.get(), {150}, line({{10, 20}, {20, 20}}));
    addFeature(m_source.get(), {300}, line({{110, 10}, {120, 10}}));
    addFeature(m_source.get(), {400}, line({{110, 20}, {120, 20}}));
    addFeature(m_source.get(), {200}, line({{50, 50}, {150, 50}}));
    m_source->ResetReading();
    districts->ResetReading();

    m_select.reset(DataContourSelect::create());
    m_select->setSourceDataStore(m_source.get());
    m_select->setOutputDataStore(m_output.get());
    m_select->setHeightField("height");
    m_select->setMinElevation(0);
    m_select->setMaxElevation(10000);
    m_select->setMode(50);
    m_select->setDistrictParameter(districts.get(), "step");
    EXPECT_TRUE(m_select->process());
    // 200 is 2 x 100 and 1 x 200, so it fits in both districts; selected() keeps duplicates, so a
    // second copy would show here.
    EXPECT_EQ(selected(), (std::vector<double>{100, 200, 400}));
}

TEST_F(DataContourSelectTest, MissingLayersOrHeightsFail)
{
    prepare({100});
    m_select->setHeightField("elevation");
    EXPECT_FALSE(m_select->process());
    // This is the selection's own reset(); m_select.reset() would destroy the object instead. The
    // height field is then set again, so that its name is not what makes the second run fail.
    m_select->reset();
    m_select->setHeightField("height");
    EXPECT_FALSE(m_select->process());
}

} // namespace
} // namespace CartoOpsTests
