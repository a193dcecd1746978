/*
 * Damages a real road network in a controlled way, repairs it, and compares it with the original.
 * Roads are cut by narrow bands along a regular grid, and the pieces are stored as a shapefile and
 * copied into a GeoPackage. The same repair then runs on each source, and its result is judged by
 * the topology check, the total length and the number of line ends that meet nothing.
 */
#include <RefineOps/EntityRepair/DataEntityRepair.h>

#include "EntityRepairTestSupport.h"

#include <RefineKernel/TopologyVerify/TopologyCheck.h>
#include <StoreCore/LastError.h>

#include <geos_c.h>

#include <cmath>
#include <string>
#include <vector>

// The Liechtenstein roads cut at a 500 m grid (gaps of 1 m) and repaired as
// roads over the whole network, read from a shapefile and from a
// GeoPackage.

namespace {

using namespace EntityRepairTestSupport;
using Vel::RefineOps::DataEntityRepair;
using Vel::StoreCore::LastError;

constexpr double kEntityRepairGrid = 500.0;
// The full width of a cut, so the buffer around a grid line takes half of it on each side.
constexpr double kEntityRepairGap = 1.0;

class DataEntityRepairRealDataTest : public RefineOpsFolderTest {
public:
    DataEntityRepairRealDataTest() : RefineOpsFolderTest("refineops-entityrepairdata") {}

    // Skipping here keeps the test body from running when the shared data is absent. The copied
    // layer is the roads.shp that cutRoads opens.
    void SetUp() override
    {
        RefineOpsFolderTest::SetUp();
        if (!copySharedLayer("liechtenstein", "roads", liechtensteinTestWindow()))
            GTEST_SKIP() << "the Liechtenstein roads are missing";
    }

    // The roads cut where they cross the grid lines, as layer "cut"; their
    // total length before the cut.
    double cutRoads()
    {
        // Geometries read through this session are plain handles and are destroyed by hand further
        // down.
        GeosSession geos;
        DataStore* roads = openShapefile(m_data + "/roads.shp");
        const std::vector<OsmFeature> features = osmFeatures(roads, "name");
        // The bounds start inside out, so the first road replaces all four.
        double xmin = 1e300, ymin = 1e300, xmax = -1e300, ymax = -1e300;
        std::vector<GEOSGeometry*> lines;
        double total = 0;
        for (const OsmFeature& f : features) {
            GEOSGeometry* g = geos.read(f.wkt);
            double x0, y0, x1, y1, length = 0;
            GEOSGeom_getXMin_r(geos.context, g, &x0);
            GEOSGeom_getYMin_r(geos.context, g, &y0);
            GEOSGeom_getXMax_r(geos.context, g, &x1);
            GEOSGeom_getYMax_r(geos.context, g, &y1);
            GEOSLength_r(geos.context, g, &length);
            total += length;
            xmin = std::min(xmin, x0), ymin = std::min(ymin, y0), xmax = std::max(xmax, x1), ymax = std::max(ymax, y1);
            lines.push_back(g);
        }
        // The grid goes into one multi-line text, so a single buffer yields one cutter for every
        // road.
        std::string grid = "MULTILINESTRING(";
        bool first = true;
        const auto add = [&](double ax, double ay, double bx, double by) {
            grid += (first ? "(" : ",(") + std::to_string(ax) + " " + std::to_string(ay) + "," + std::to_string(bx)
                + " " + std::to_string(by) + ")";
            first = false;
        };
        // Grid lines fall on multiples of the spacing, not on the data's edge: with xmin 1234 the
        // first is at 1000 and the next at 1500. They run 1 past the extent on both ends so that
        // roads along its border are crossed too.
        for (double x = std::floor(xmin / kEntityRepairGrid) * kEntityRepairGrid; x <= xmax; x += kEntityRepairGrid)
            add(x, ymin - 1, x, ymax + 1);
        for (double y = std::floor(ymin / kEntityRepairGrid) * kEntityRepairGrid; y <= ymax; y += kEntityRepairGrid)
            add(xmin - 1, y, xmax + 1, y);
        grid += ")";
        GEOSGeometry* gridLines = geos.read(grid);
        GEOSGeometry* cuts = GEOSBuffer_r(geos.context, gridLines, kEntityRepairGap / 2, 2);
        std::vector<TextRow> rows;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // A road cut n times falls into several pieces. They become separate rows that all
            // keep the id and name of their road.
            GEOSGeometry* pieces = GEOSDifference_r(geos.context, lines[i], cuts);
            for (int k = 0; pieces != nullptr && k < GEOSGetNumGeometries_r(geos.context, pieces); ++k) {
                // The k-th piece still belongs to the collection, so only its text is freed here
                // and the collection goes after the loop.
                char* text = GEOSGeomToWKT_r(geos.context, GEOSGetGeometryN_r(geos.context, pieces, k));
                rows.push_back({text, {features[i].osmId, features[i].field}});
                GEOSFree_r(geos.context, text);
            }
            GEOSGeom_destroy_r(geos.context, pieces);
            GEOSGeom_destroy_r(geos.context, lines[i]);
        }
        GEOSGeom_destroy_r(geos.context, cuts);
        GEOSGeom_destroy_r(geos.context, gridLines);
        // Without at least one real cut the repair would have nothing to prove.
        EXPECT_GT(rows.size(), features.size());
        textLayer("cut", Vel::Geometries::GeometryType_LineString, {"osm_id", "name"}, rows);
        return total;
    }

    static double totalLength(DataStore* store)
    {
        GeosSession geos;
        double total = 0;
        for (const auto& entry : contentOf(store).geometries)
            total += geos.length(entry.second);
        return total;
    }
};

TEST_F(DataEntityRepairRealDataTest, CutRoadsAreRepairedWhole)
{
    const double before = cutRoads();
    const std::string gpkg = m_data + "/cut.gpkg";
    ASSERT_TRUE(copyIntoGeoPackage(m_data + "/cut.shp", gpkg, "cut"));
    for (const bool fromGeoPackage : {false, true}) {
        SCOPED_TRACE(fromGeoPackage ? "GeoPackage" : "shapefile");
        DataStore* cut = fromGeoPackage ? openDatabaseLayer(gpkg, "cut") : openShapefile(m_data + "/cut.shp");
        ASSERT_NE(cut, nullptr);
        // The two runs write to different files, but both take their schema from the cut
        // shapefile, so the outputs have the same fields.
        const std::string path = m_data + (fromGeoPackage ? "/repaired_gpkg.shp" : "/repaired.shp");
        DataStore* out = emptyLike(openShapefile(m_data + "/cut.shp"), path);
        DataEntityRepair* repair = DataEntityRepair::create();
        repair->addSourceLayer(cut);
        repair->addResultLayer(out);
        repair->setProDataMode(DataEntityRepair::ProDataRoad);
        repair->setProMode(2);
        // A road crossing a band at a right angle loses 1, at 45 degrees about 1.41, and at 30
        // degrees 2. Twice the gap therefore reaches across crossings down to about 30 degrees;
        // flatter ones leave a wider opening.
        repair->setConnectDisEpsilon(2 * kEntityRepairGap);
        repair->setCollinearLineDisEpsilon(kEntityRepairGap);
        repair->setFuzzyTolerance(1e-6);
        repair->setIntersectionEpsilon(1e-8);
        repair->setRedundancyVertexTolerance(1e-6);
        ASSERT_TRUE(repair->process()) << LastError::text();
        Vel::RefineKernel::TopologyCheck check;
        // The check works on the topology held by the repair, so it has to finish before destroy.
        check.setTopology(repair->getTopology());
        check.setOutPutInfoFlag(true);
        EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
        DataEntityRepair::destroy(repair);

        const double after = totalLength(out);
        // Closing the gaps should bring back the length measured before the cut; 1% leaves room
        // for gaps left open and ends moved.
        EXPECT_NEAR(after, before, before * 0.01);
        const std::size_t danglingAfter = danglingEndsOf({out});
        const std::size_t danglingBefore = danglingEndsOf({cut});
        // A closed gap takes away two loose ends. Real dead ends remain, so the count is only
        // required to fall, not to reach zero.
        EXPECT_LT(danglingAfter, danglingBefore);
        // The keys differ per source because a property recorded again under the same key replaces
        // the earlier value.
        RecordProperty(fromGeoPackage ? "gpkgDanglingBefore" : "danglingBefore", static_cast<int>(danglingBefore));
        RecordProperty(fromGeoPackage ? "gpkgDanglingAfter" : "danglingAfter", static_cast<int>(danglingAfter));
        RecordProperty(fromGeoPackage ? "gpkgLengthRatio" : "lengthRatio", std::to_string(after / before));
        EXPECT_GT(ogrFeatureCount(path, fromGeoPackage ? "repaired_gpkg" : "repaired"), 0);
    }
}

} // namespace
