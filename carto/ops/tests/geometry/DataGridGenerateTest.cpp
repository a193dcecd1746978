/*
 * Checks that DataGridGenerate cuts an envelope into rectangular polygon cells and writes them to
 * a shapefile path, creating the layer or filling a polygon layer already there. The column and
 * row counts are set first, then one call writes the grid, and the cells are compared through
 * their OGR envelopes in file order. Missing counts or a line layer at the path must give false
 * with an error set.
 */
#include <CartoOps/geometry/DataGridGenerate.h>

#include "GeometryOpsTestSupport.h"

#include <Geometries/Envelope.h>
#include <StoreCore/LastError.h>

#include <array>
#include <string>
#include <vector>

using namespace CartoOpsTests;
using namespace Vel::CartoKernel;

namespace {

using CellBox = std::array<double, 4>;

// The envelope of every feature at the path, in file order.
std::vector<CellBox> cellBoxes(const std::string& path)
{
    std::vector<CellBox> boxes;
    forEachOgrFeature(path, [&](OGRFeatureH feature) {
        OGREnvelope e;
        OGR_G_GetEnvelope(OGR_F_GetGeometryRef(feature), &e);
        boxes.push_back({e.MinX, e.MinY, e.MaxX, e.MaxY});
    });
    return boxes;
}

class DataGridGenerateTest : public LayerFolderTest {};

} // namespace

TEST_F(DataGridGenerateTest, CellsGoRowByRowFromTheBottomIntoAPolygonLayer)
{
    // Three columns over 30 and two rows over 20 give cells of 10 by 10, listed as min x, min y,
    // max x, max y. x runs fastest, so the fourth cell is back at x = 0 with y from 10 to 20.
    const std::vector<CellBox> expected{{0, 0, 10, 10}, {10, 0, 20, 10}, {20, 0, 30, 10}, {0, 10, 10, 20},
        {10, 10, 20, 20}, {20, 10, 30, 20}};
    DataGridGenerate* grid = DataGridGenerate::create();
    grid->setHorize(3);
    grid->setVertical(2);
    ASSERT_TRUE(grid->outPutToDstDataStore(path("grid.shp").c_str(), Geometries::Envelope(0, 0, 30, 20)))
        << StoreCore::LastError::text();
    EXPECT_EQ(expected, cellBoxes(path("grid.shp")));
    const LayerRead read = readLayer(path("grid.shp"));
    EXPECT_EQ(wkbPolygon, read.type);
    EXPECT_EQ((std::vector<std::string>{"vl_xname", "vl_yname"}), read.fields);

    // A polygon layer at the path takes the cells in place.
    { StorePtr existing = namedLayer("existing", Geometries::GeometryType_Polygon); }
    // The counts are not set again, so they must survive the first run.
    ASSERT_TRUE(grid->outPutToDstDataStore(path("existing.shp").c_str(), Geometries::Envelope(0, 0, 30, 20)));
    EXPECT_EQ(expected, cellBoxes(path("existing.shp")));
    // Either separator names the folder; the layer is named after the stem.
    ASSERT_TRUE(grid->outPutToDstDataStore((m_folder + "\\windows.shp").c_str(), Geometries::Envelope(0, 0, 30, 20)))
        << StoreCore::LastError::text();
    EXPECT_EQ(expected, cellBoxes(path("windows.shp")));
    DataGridGenerate::destroy(grid);
    EXPECT_EQ(nullptr, grid);
}

TEST_F(DataGridGenerateTest, RefusedCellsAnswerFalse)
{
    struct Case {
        const char* what;
        int columns, rows;
        bool lineLayerThere;
    };
    const std::vector<Case> cases{
        {"a line layer at the path", 3, 2, true},
        {"counts never set", 0, 0, false},
        {"no rows", 3, 0, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "grid" + std::to_string(index++);
        if (c.lineLayerThere)
            namedLayer(name, Geometries::GeometryType_LineString).reset();
        DataGridGenerate grid;
        grid.setHorize(c.columns);
        grid.setVertical(c.rows);
        StoreCore::LastError::clear();
        EXPECT_FALSE(grid.outPutToDstDataStore(path(name + ".shp").c_str(), Geometries::Envelope(0, 0, 30, 20)));
        EXPECT_TRUE(StoreCore::LastError::has());
        // cellBoxes also returns an empty list when nothing opens, so the existence check that
        // follows tells an untouched line layer from a path where nothing was created.
        EXPECT_TRUE(cellBoxes(path(name + ".shp")).empty());
        EXPECT_EQ(c.lineLayerThere, std::filesystem::exists(path(name + ".shp")));
    }
}
