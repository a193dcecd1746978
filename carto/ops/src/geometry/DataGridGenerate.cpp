/*
 * Fills an extent with equal rectangular cells and writes them as polygons to a layer given by
 * path. outPutToDstDataStore() checks the path and the extent and opens the output, then
 * writeCells() computes and inserts the cells. The numbers of columns and rows must be above 0
 * before the output is asked for.
 */
#include <CartoOps/geometry/DataGridGenerate.h>

#include "../support/FeatureBlocks.h"
#include "../support/LayerPaths.h"
#include "../support/OutputSchemas.h"

#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <memory>
#include <string>

namespace Vel {
namespace CartoKernel {

DataGridGenerate* DataGridGenerate::create() { return new DataGridGenerate(); }

void DataGridGenerate::destroy(DataGridGenerate*& grid)
{
    delete grid;
    grid = nullptr;
}

void DataGridGenerate::addSourceDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

bool DataGridGenerate::outPutToDstDataStore(const char* path, const Geometries::Envelope& extent)
{
    if (!layerPathGiven(path))
        return StoreCore::LastError::fail("grid", "no output path given");
    // The rectangle is made just to see that the extent yields one; the factory's function
    // releases it on every return.
    std::unique_ptr<Geometries::Polygon, void (*)(const Geometries::Geometry*)> box(extent.toPolygon(),
        Geometries::GeometryFactory::destoryGeometry);
    if (!extent.isValid() || box == nullptr)
        return StoreCore::LastError::fail("grid", "the extent makes no rectangle");
    LayerPaths layers;
    OutputSchemaPtr schema = makeTextFieldSchema("nodeFeatureSchema", {{"vl_xname", 16}, {"vl_yname", 16}},
        Geometries::GeometryType_Polygon);
    // An existing layer may be opened here, whose geometry type need not match the schema, so
    // writeCells() checks the type again.
    StoreCore::DataStore* store = layers.openOrCreateOutput(path, schema.get());
    schema.reset();
    return layers.finish(store != nullptr && writeCells(store, extent));
}

bool DataGridGenerate::writeCells(StoreCore::DataStore* store, const Geometries::Envelope& extent) const
{
    // Also keeps the divisions below from dividing by 0.
    if (m_horize <= 0 || m_vertical <= 0)
        return StoreCore::LastError::fail("grid", "the numbers of columns and rows must be set above 0");
    const StoreCore::FeatureSchema* schema = store->GetFeatureSchema();
    if (schema == nullptr)
        return StoreCore::LastError::fail("grid", "the output has no schema");
    if (schema->GetGeomType() != Geometries::GeometryType_Polygon
        && schema->GetGeomType() != Geometries::GeometryType_MultiPolygon)
        return StoreCore::LastError::fail("grid", "the output is no polygon layer");

    // A width of 100 with 4 columns gives dx 25, so column 2 runs from 50 to 75 past the minimum
    // x.
    const double dx = std::fabs(extent.getWidth() / m_horize);
    const double dy = std::fabs(extent.getHeight() / m_vertical);
    BulkInsert insert(store);
    for (int row = 0; row < m_vertical; ++row) {
        // Multiplied from the minimum instead of added up row by row, so rounding errors do not
        // pile up across a large grid.
        const double y = extent.getMinY() + row * dy;
        for (int column = 0; column < m_horize; ++column) {
            const double x = extent.getMinX() + column * dx;
            StoreCore::Feature cell(-1, "", store->GetFeatureSchema());
            cell.SetGeometry(Geometries::Envelope(x, y, x + dx, y + dy).toPolygon(), true);
            // One refused cell ends the run, and the false reaches finish() in the caller.
            if (!insert.insert(cell))
                return false;
        }
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
