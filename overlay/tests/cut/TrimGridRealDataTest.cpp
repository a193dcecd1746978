// The extent of Liechtenstein's buildings gridded 4 by 3 and trimmed with
// the buildings as small features (buffer 10 m), through the shapefile and
// the database provider, checked with GEOS and ogrinfo.

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/cut/DataStoreTrimGrid.h>
#include <OverlayOps/operator/OperatorFrame.h>

#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>

#ifdef VEL_TEST_HAVE_GEOS
#include <geos_c.h>
#endif

namespace TrimGridRealDataTests {
namespace {

using namespace OperatorRunSupport;
using OverlayOps::DataStoreTrimGrid;

// Grids a real buildings layer and checks the cells by geometric properties, since their
// coordinates are not known beforehand. run() fills a staged copy of the empty grid layer, commits
// it, reads the cells back and empties the layer again, so it can be called repeatedly within a
// test. The main test takes a plain grid with buffer 0 and a trimmed one with buffer 10 and
// compares which buildings each of them cuts. The last test sets up the operator itself, because
// its run has to fail and be abandoned.
constexpr const char* kTrimGridEmptySql = "SELECT rowid AS rid, geometry FROM buildings WHERE 0";

std::vector<std::string> trimGridRealShapes(DataStore* store)
{
    // Text outlives the store it was read from, and the cells of two runs can be compared with ==.
    std::vector<std::string> shapes;
    EXPECT_TRUE(OverlayOps::readBlocks(store, nullptr, [&](int, Feature& feature) {
        char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature.GetGeometry());
        shapes.push_back(text != nullptr ? text : "");
        GeosBridge::GeometryAlgo::freeBuffer(text);
        return true;
    }));
    return shapes;
}

#ifdef VEL_TEST_HAVE_GEOS

class TrimGridRealDataTest : public OperatorRunTest {
protected:
    TrimGridRealDataTest() : OperatorRunTest("trimgrid") {}

    void SetUp() override
    {
        OperatorRunTest::SetUp();
        // A skip in the base SetUp does not end this function by itself.
        if (IsSkipped())
            return;
        ASSERT_TRUE(makeLayer("bldg", "buildings", "SELECT rowid AS rid, geometry FROM buildings"));
        // The geometry type is set to polygon outright instead of being taken over from the
        // buildings.
        ASSERT_TRUE(makeLayer("grid", "buildings", kTrimGridEmptySql, "-nlt POLYGON"));
    }

    // One run into the staged grid layer; the committed cells.
    std::vector<std::string> run(OperatorProvider provider, double buffer)
    {
        DataStore* buildings = open(provider, "bldg", false);
        DataStore* grid = stageCopy(provider, "grid");
        EXPECT_TRUE(buildings != nullptr && grid != nullptr);
        // Fatal assertions are not possible in a function that returns a value, so a missing store
        // is reported above and ends the run here. The caller then fails on the number of cells.
        if (buildings == nullptr || grid == nullptr)
            return {};
        DataStoreTrimGrid op;
        op.addSourceDataStore(buildings);
        // The same store serves twice: as source it supplies the extent to be gridded, as small
        // layer the buildings that the lines have to go around.
        op.addSmallDataStore(buildings);
        op.setGridDataStore(grid);
        op.setGridNumber(4, 3);
        op.setAmendBuffer(buffer);
        op.setProcessMode(1);
        EXPECT_TRUE(op.process()) << LastError::text();
        release(buildings);
        EXPECT_TRUE(commitStaged());
        // Opened again after the commit, so the cells are those that were stored, not those still
        // held by the staged copy.
        DataStore* out = open(provider, "grid", false);
        std::vector<std::string> shapes = out != nullptr ? trimGridRealShapes(out) : std::vector<std::string>();
        if (out != nullptr)
            release(out);
        // Has to come before the layer is emptied below, or the count would no longer match the
        // cells read.
        const OgrListing listing = ogrListing(provider, "grid");
        EXPECT_EQ(listing.count, static_cast<long>(shapes.size()));
        EXPECT_EQ(listing.valid, listing.count);
        // Puts the empty layer back for the next run. It exists by now, hence the overwrite
        // option; without this step the next staged copy would start from the cells of this run.
        EXPECT_TRUE(makeLayer("grid", "buildings", kTrimGridEmptySql, "-nlt POLYGON -overwrite"));
        return shapes;
    }
};

TEST_F(TrimGridRealDataTest, TrimmedCellsTileTheExtentAndKeepStraddlingBuildingsWhole)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* buildings = open(provider, "bldg", false);
        ASSERT_NE(buildings, nullptr);
        // The order is kept: index i here and in the list of houses below means the same building,
        // which the failure message relies on.
        const std::vector<std::string> buildingShapes = trimGridRealShapes(buildings);
        // Held by value, so it can still be used and grown after the store is released.
        Geometries::Envelope extent = buildings->GetExtent(true);
        release(buildings);

        const std::vector<std::string> plain = run(provider, 0.0);
        const std::vector<std::string> trimmed = run(provider, 10.0);
        // The cells must match in text and in order, so the result may not depend on anything that
        // changes from run to run.
        EXPECT_EQ(run(provider, 10.0), trimmed) << "two runs differ";
        // 4 columns by 3 rows; trimming may add cells to these 12 but not lose one.
        ASSERT_EQ(plain.size(), 12u);
        ASSERT_GE(trimmed.size(), 12u);

        // From here on GEOS objects are freed by hand at the end of the loop body. The fatal
        // assertions all stand above this line, so none of them can return while the objects are
        // alive.
        GEOSContextHandle_t h = GEOS_init_r();
        GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
        auto readAll = [&](const std::vector<std::string>& shapes) {
            std::vector<GEOSGeometry*> out;
            for (const std::string& shape : shapes)
                out.push_back(GEOSWKTReader_read_r(h, reader, shape.c_str()));
            return out;
        };
        std::vector<GEOSGeometry*> plainCells = readAll(plain);
        std::vector<GEOSGeometry*> cells = readAll(trimmed);
        std::vector<GEOSGeometry*> houses = readAll(buildingShapes);

        // Valid, no overlap, the grown extent covered.
        double sum = 0;
        for (GEOSGeometry* cell : cells) {
            EXPECT_EQ(GEOSisValid_r(h, cell), 1);
            double area = 0;
            GEOSArea_r(h, cell, &area);
            sum += area;
        }
        std::vector<GEOSGeometry*> clones;
        for (GEOSGeometry* cell : cells)
            clones.push_back(GEOSGeom_clone_r(h, cell));
        GEOSGeometry* collection =
            GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, clones.data(), static_cast<unsigned>(clones.size()));
        GEOSGeometry* united = GEOSUnaryUnion_r(h, collection);
        double unionArea = 0;
        GEOSArea_r(h, united, &unionArea);
        // Overlapping cells would add up to more than their union.
        EXPECT_NEAR(sum, unionArea, 1e-6 * unionArea);
        // The trimmed grid covers the extent grown by the buffer on each side, so an extent of
        // 1000 by 500 would have to give 1020 * 520 = 530400.
        extent.expandBy(10.0);
        EXPECT_NEAR(unionArea, extent.getWidth() * extent.getHeight(), 1e-6 * unionArea);

        // A building a plain line cuts into pieces that lie within 10 m of
        // the line lies whole in one trimmed cell; fewer buildings are cut.
        // A cell's outline around a building runs through the crossing
        // points of the line, a rounding (1e-10 m) off the building's edges:
        // cells are grown by a micrometre for the test.
        auto grown = [&](const std::vector<GEOSGeometry*>& grid) {
            std::vector<GEOSGeometry*> out;
            for (GEOSGeometry* cell : grid)
                out.push_back(GEOSBuffer_r(h, cell, 1e-6, 2));
            return out;
        };
        std::vector<GEOSGeometry*> plainGrown = grown(plainCells);
        std::vector<GEOSGeometry*> cellsGrown = grown(cells);
        // A building counts as cut when no single cell covers it whole.
        auto cutBy = [&](const std::vector<GEOSGeometry*>& grid, GEOSGeometry* house) {
            for (GEOSGeometry* cell : grid)
                if (GEOSCovers_r(h, cell, house) == 1)
                    return false;
            return true;
        };
        size_t cutPlain = 0, cutTrimmed = 0, kept = 0;
        for (size_t i = 0; i < houses.size(); ++i) {
            GEOSGeometry* house = houses[i];
            const bool plainCut = cutBy(plainGrown, house);
            cutPlain += plainCut ? 1 : 0;
            const bool trimmedCut = cutBy(cellsGrown, house);
            cutTrimmed += trimmedCut ? 1 : 0;
            if (!plainCut)
                continue;
            // Within the buffer: every piece of the house in a plain cell
            // lies within 10 m of that cell's outline.
            bool withinBuffer = true;
            for (GEOSGeometry* cell : plainCells) {
                GEOSGeometry* piece = GEOSIntersection_r(h, cell, house);
                // Most cells do not meet the building at all, and their empty intersection says
                // nothing about it.
                if (piece != nullptr && GEOSisEmpty_r(h, piece) == 0) {
                    GEOSGeometry* outline = GEOSBoundary_r(h, cell);
                    GEOSGeometry* band = GEOSBuffer_r(h, outline, 10.0, 8);
                    withinBuffer = withinBuffer && GEOSCovers_r(h, band, piece) == 1;
                    GEOSGeom_destroy_r(h, band);
                    GEOSGeom_destroy_r(h, outline);
                }
                if (piece != nullptr)
                    GEOSGeom_destroy_r(h, piece);
            }
            // Only for these buildings is a whole cell demanded. Others may stay cut, which is why
            // the totals below are merely compared.
            if (withinBuffer) {
                ++kept;
                EXPECT_FALSE(trimmedCut) << "a straddling building stays cut: " << buildingShapes[i];
            }
        }
        // Without a single qualifying building the expectation in the loop would never have been
        // tested.
        EXPECT_GT(kept, 0u);
        EXPECT_LT(cutTrimmed, cutPlain);

        GEOSGeom_destroy_r(h, united);
        // Frees the clones as well. The cells themselves are freed through the lists, each
        // geometry being in just one of them.
        GEOSGeom_destroy_r(h, collection);
        for (auto* list : {&plainCells, &cells, &houses, &plainGrown, &cellsGrown})
            for (GEOSGeometry* g : *list)
                GEOSGeom_destroy_r(h, g);
        // The reader and then the context go last, because every destroy call above still needs
        // the context.
        GEOSWKTReader_destroy_r(h, reader);
        GEOS_finish_r(h);
    }
}

TEST_F(TrimGridRealDataTest, RefusedInsertFailsAndLeavesNoOutput)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* buildings = open(provider, "bldg", false);
        DataStore* grid = stageCopy(provider, "grid");
        ASSERT_TRUE(buildings != nullptr && grid != nullptr);
        // The count of 3 is below the 12 cells the grid has at least, so the refusal strikes while
        // the cells are being written.
        RefusingStore refusing(grid, 3);
        DataStoreTrimGrid op;
        op.addSourceDataStore(buildings);
        op.addSmallDataStore(buildings);
        op.setGridDataStore(&refusing);
        op.setGridNumber(4, 3);
        op.setAmendBuffer(10.0);
        op.setProcessMode(1);
        EXPECT_FALSE(op.process());
        EXPECT_NE(LastError::text().find("no room"), std::string::npos) << LastError::text();
        release(buildings);
        // Abandoned instead of committed: the grid layer must remain as empty as SetUp made it,
        // with no staging data left beside it.
        ASSERT_TRUE(abandonStaged());
        EXPECT_FALSE(stagingLeftovers());
        EXPECT_EQ(ogrListing(provider, "grid").count, 0);
    }
}

#endif

} // namespace
} // namespace TrimGridRealDataTests
