/*
 * Runs the operation over small shapefiles whose lines should come out pointing downhill, judged
 * by the heights at their two ends. A case builds its layers with prepare(), sets a DEM or a layer
 * of height points, runs process(), reads the result through written() and clears the folder with
 * restart(). That order matters, because written() closes the layers the operation was given. A
 * line with an end that has no height is expected back unchanged.
 */
#include "ContourTestSupport.h"

#include <CartoOps/contour/CacHeightFromDemOrTim.h>

#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>
#include <StoreCore/LastError.h>

#include <functional>

namespace CartoOpsTests {
namespace {

using Vel::CartoKernel::CacHeightFromDemOrTim;
using DownhillPoints = std::vector<std::pair<double, double>>;

// Lets a unique_ptr release the operation through the class's own destroy(), the counterpart of
// create(), instead of a plain delete.
struct DownhillDeleter {
    void operator()(CacHeightFromDemOrTim* operation) const { CacHeightFromDemOrTim::destroy(operation); }
};
using DownhillPtr = std::unique_ptr<CacHeightFromDemOrTim, DownhillDeleter>;

class CacHeightFromDemOrTimTest : public ContourFolderTest {
protected:
    // "source.shp" holding the parts (one part: a line; several: a
    // multi-line), and an empty "result.shp"; the operation over them.
    void prepare(const std::vector<DownhillPoints>& parts)
    {
        m_schema = doubleSchema({"height"}, Geometries::GeometryType_LineString);
        m_source = createLayer("source", m_schema.get());
        m_result = createLayer("result", m_schema.get());
        ASSERT_NE(m_result, nullptr);
        if (parts.size() == 1) {
            // The height 7 is a marker: written() expects it on each line read back, so a run that
            // loses the attribute fails even when the points are right.
            addFeature(m_source.get(), {7}, line(parts[0]));
        } else {
            Geometries::MultiLineString* multi = Geometries::GeometryFactory::createMultiLineString();
            for (const DownhillPoints& part : parts)
                multi->addGeometry(line(part), true);
            addFeature(m_source.get(), {7}, multi);
        }
        m_source->ResetReading();
        m_operation.reset(CacHeightFromDemOrTim::create());
        m_operation->addSourceDataStore(m_source.get());
        m_operation->addResultDataStore(m_result.get());
    }

    // The parts written, in order.
    std::vector<DownhillPoints> written()
    {
        // The result is read back by path, so both layers are released first. The operation was
        // handed raw pointers to them and must not be run again until restart() and prepare() have
        // set up new ones.
        m_source.reset();
        m_result.reset();
        std::vector<DownhillPoints> parts;
        for (const ReadLine& read : readLines(path("result.shp"))) {
            EXPECT_EQ(read.height, 7);
            parts.push_back(read.points);
        }
        return parts;
    }

    void restart()
    {
        // The operation goes before the layers it was given, and the layers go before their files
        // are deleted. The empty folder is then made again, so the next case can create layers of
        // the same names.
        m_operation.reset();
        m_source.reset();
        m_result.reset();
        m_points.reset();
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }

    static DownhillPoints reversed(DownhillPoints points)
    {
        std::reverse(points.begin(), points.end());
        return points;
    }

    // Members are destroyed in reverse order, which drops the operation first, then the layers and
    // last the schema they were created from. Keep new members in an order that preserves this.
    SchemaPtr m_schema;
    StorePtr m_source;
    StorePtr m_result;
    StorePtr m_points;
    DownhillPtr m_operation;
};

TEST_F(CacHeightFromDemOrTimTest, TurnsLinesDownhillOnTheDem)
{
    // 10 x 10 cells of 10 over (0, 0) ... (100, 100), rising by 10 a column
    // eastwards; the three eastern columns are no-data.
    DemGrid grid(10, 10);
    grid.cell = 10;
    grid.originY = 100;
    grid.hasNoData = true;
    grid.noData = -9999;
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 10; ++column)
            grid.at(row, column) = column >= 7 ? -9999 : 10.0 * column;
    const DownhillPoints uphill = {{15, 45}, {35, 55}, {55, 45}};
    const DownhillPoints downhill = reversed(uphill);
    struct Case {
        const char* name;
        std::vector<DownhillPoints> parts;
        std::vector<DownhillPoints> expected;
    };
    // With 10 wide cells, x = 15 falls in column 1 and x = 55 in column 5, so uphill runs from 10
    // to 50 and is turned. Both ends at x = 45 give 40, a tie that keeps the line; x = 85 is
    // column 8, which is no-data, and y = 145 lies above the grid.
    const Case cases[] = {
        {"a line rising to its end is turned", {uphill}, {downhill}},
        {"a line falling to its end is kept", {downhill}, {downhill}},
        {"equal end heights keep the line", {{{45, 15}, {35, 50}, {45, 85}}}, {{{45, 15}, {35, 50}, {45, 85}}}},
        {"an end on no-data keeps the line", {{{15, 45}, {85, 45}}}, {{{15, 45}, {85, 45}}}},
        {"an end outside the grid keeps the line", {{{15, 45}, {55, 145}}}, {{{15, 45}, {55, 145}}}},
        {"the parts of a multi-line are turned one by one", {uphill, downhill, {{5, 95}, {25, 5}}},
            {downhill, downhill, {{25, 5}, {5, 95}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The DEM is written again for each case because restart() deletes it with the folder.
        writeDem(path("dem.tif"), grid);
        prepare(c.parts);
        m_operation->setDemFile(path("dem.tif").c_str());
        EXPECT_TRUE(m_operation->process());
        EXPECT_EQ(written(), c.expected);
        restart();
    }
}

TEST_F(CacHeightFromDemOrTimTest, TurnsLinesDownhillOnTheTin)
{
    // Height points of a slope rising eastwards: 0 on x = 0, 100 on x = 100.
    struct Case {
        const char* name;
        DownhillPoints line;
        DownhillPoints expected;
    };
    const Case cases[] = {
        {"a line rising inside the triangles is turned", {{10, 50}, {90, 40}}, {{90, 40}, {10, 50}}},
        {"a line falling inside the triangles is kept", {{90, 40}, {10, 50}}, {{90, 40}, {10, 50}}},
        {"an end outside every triangle keeps the line", {{10, 50}, {190, 50}}, {{10, 50}, {190, 50}}},
        {"ends on triangle nodes take the nodes' heights", {{0, 100}, {100, 0}}, {{100, 0}, {0, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare({c.line});
        SchemaPtr pointSchema = doubleSchema({"h"}, Geometries::GeometryType_Point);
        m_points = createLayer("points", pointSchema.get());
        // The height of each point equals its x, and (50, 20) lies on the same plane, so however
        // the points are triangulated, a place inside has its x as height: a line from x = 10 to x
        // = 90 rises from 10 to 90. No DEM is set here, so the heights must come from these
        // points.
        for (const auto& corner : DownhillPoints{{0, 0}, {100, 0}, {0, 100}, {100, 100}, {50, 20}})
            addFeature(m_points.get(), {corner.first},
                Geometries::GeometryFactory::createPoint(corner.first, corner.second));
        m_points->ResetReading();
        m_operation->setTINDataStore(m_points.get());
        m_operation->setHeightField("h");
        EXPECT_TRUE(m_operation->process());
        EXPECT_EQ(written(), std::vector<DownhillPoints>{c.expected});
        restart();
    }
}

TEST_F(CacHeightFromDemOrTimTest, RefusesWhatItCannotRun)
{
    struct Case {
        const char* name;
        std::function<void(CacHeightFromDemOrTim&)> settings;
    };
    // The lambdas capture the fixture, not its layers, and run after prepare(), so they see the
    // layers of the current case. The last one adds a second source against a single result layer.
    const Case cases[] = {
        {"a DEM that does not open", [&](CacHeightFromDemOrTim& o) { o.setDemFile(path("none.tif").c_str()); }},
        {"no DEM and no height-point layer", [](CacHeightFromDemOrTim&) {}},
        {"a height field the point layer lacks",
            [&](CacHeightFromDemOrTim& o) {
                o.setTINDataStore(m_points.get());
                o.setHeightField("elevation");
            }},
        {"unpaired layers", [&](CacHeightFromDemOrTim& o) { o.addSourceDataStore(m_source.get()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare({{{0, 0}, {1, 1}}});
        SchemaPtr pointSchema = doubleSchema({"h"}, Geometries::GeometryType_Point);
        m_points = createLayer("points", pointSchema.get());
        c.settings(*m_operation);
        // Cleared just before the run, so that an error found afterwards comes from this process()
        // and not from an earlier case or the setup.
        Vel::StoreCore::LastError::clear();
        EXPECT_FALSE(m_operation->process());
        EXPECT_TRUE(Vel::StoreCore::LastError::has());
        EXPECT_TRUE(written().empty());
        restart();
    }
    // An operation with no layers at all must report failure too.
    DownhillPtr empty(CacHeightFromDemOrTim::create());
    EXPECT_FALSE(empty->process());
}

} // namespace
} // namespace CartoOpsTests
