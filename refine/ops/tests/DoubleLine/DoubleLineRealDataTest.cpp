/*
 * Takes real water polygons through a full circle: each is split into two banks, the banks are
 * resampled into rungs, and the banks are closed into polygons again. Each stage reads the layer
 * written by the one before, so the order is fixed. The source polygons are kept in GEOS under a
 * key made from their attributes, and banks and rebuilt areas are measured against the polygon of
 * the same key. Rungs carry no key and are measured against the union of all banks instead.
 */
#include <RefineOps/DoubleLine/DataDoublePolylineEntity.h>
#include <RefineOps/DoubleLine/DataEntityDoublePolyline.h>
#include <RefineOps/DoubleLine/DoubleLineProcessor.h>

#include "../LineEdit/LineEditTestSupport.h"

#include <StoreCore/LastError.h>

#include <geos_c.h>

#include <map>
#include <string>
#include <vector>

// The Liechtenstein water areas split into their two banks (from a
// GeoPackage), the banks resampled into rungs, and the banks closed back
// into areas.

namespace {

using namespace LineEditTestSupport;
using Vel::RefineOps::DataDoublePolylineEntity;
using Vel::RefineOps::DataEntityDoublePolyline;
using Vel::RefineOps::DoubleLineProcessor;
using Vel::StoreCore::LastError;

class DoubleLineRealDataTest : public RefineOpsFolderTest {
public:
    DoubleLineRealDataTest() : RefineOpsFolderTest("refineops-doublelinedata") {}

    // A skip raised here keeps the test body from running, so the body can rely on both water
    // files being present.
    void SetUp() override
    {
        RefineOpsFolderTest::SetUp();
        // The 20 water areas take a fraction of a second even under the
        // sanitizers, and the sanitizer window holds none: the whole layer.
        if (!copySharedLayer("liechtenstein", "landuse"))
            GTEST_SKIP() << "the Liechtenstein land use is missing";
        // After the compiler and the shell have removed their escapes the filter reads "natural" =
        // 'water', where the double quotes mark a column name and the single quotes a text value.
        commandOutput("ogr2ogr -q -where \"\\\"natural\\\" = 'water'\" '" + m_data + "/water.shp' '" + m_data
                      + "/landuse.shp' 2>&1");
        ASSERT_TRUE(copyIntoGeoPackage(m_data + "/water.shp", m_data + "/water.gpkg", "water"));
    }

    // A feature's key: its osm_id and osm_way_id (areas from relations
    // have only the first).
    static std::string waterKey(const OsmFeature& f) { return f.osmId + "|" + f.field; }

    // The source polygons by key, in GEOS.
    std::map<std::string, GEOSGeometry*> waterAreas(GeosSession& geos)
    {
        std::map<std::string, GEOSGeometry*> areas;
        for (const OsmFeature& f : osmFeatures(openShapefile(m_data + "/water.shp"), "osm_way_id"))
            areas[waterKey(f)] = geos.read(f.wkt);
        return areas;
    }
};

TEST_F(DoubleLineRealDataTest, WaterAreasToBanksRungsAndBack)
{
    // Declared first so that it outlives the geometries, which are raw pointers freed by hand
    // through its context.
    GeosSession geos;
    std::map<std::string, GEOSGeometry*> areas = waterAreas(geos);
    ASSERT_FALSE(areas.empty());

    // Areas into banks.
    DataStore* water = openDatabaseLayer(m_data + "/water.gpkg", "water");
    ASSERT_NE(water, nullptr);
    DataStore* template_ = openShapefile(m_data + "/water.shp");
    DataStore* banks = textLayer("banks", Vel::Geometries::GeometryType_MultiLineString, {"osm_id", "osm_way_id"}, {});
    DataStore* failed = textLayer("failed", Vel::Geometries::GeometryType_MultiPolygon, {"osm_id", "osm_way_id"}, {});
    ASSERT_NE(template_, nullptr);
    DataEntityDoublePolyline* split = DataEntityDoublePolyline::create();
    split->setModeStyle(1);
    split->addSourceLayer(water);
    split->addDstLayer(banks);
    split->addDstErrLayer(failed);
    ASSERT_TRUE(split->process()) << LastError::text();
    DataEntityDoublePolyline::destroy(split);
    const std::vector<OsmFeature> bankFeatures = osmFeatures(banks, "osm_way_id");
    // Every area must end up either split or in the error layer; none may vanish or appear in
    // both.
    EXPECT_EQ(bankFeatures.size() + osmFeatures(failed, nullptr).size(), areas.size());
    ASSERT_GT(bankFeatures.size(), 0u);
    GEOSGeometry* allBanks = nullptr;
    for (const OsmFeature& f : bankFeatures) {
        GEOSGeometry* bank = geos.read(f.wkt);
        // The two members are the bank pair that the resampling below needs.
        ASSERT_EQ(GEOSGetNumGeometries_r(geos.context, bank), 2) << waterKey(f);
        GEOSGeometry* boundary = GEOSBoundary_r(geos.context, areas.at(waterKey(f)));
        // A bank is a piece of the boundary, but rounded coordinates rarely lie exactly on it, so
        // the boundary is widened by 1 cm before the test.
        GEOSGeometry* near = GEOSBuffer_r(geos.context, boundary, 0.01, 8);
        // The call answers 2 on an error, so comparing with 1 fails on that as well as on a plain
        // no.
        EXPECT_EQ(GEOSCovers_r(geos.context, near, bank), 1) << "bank off its area's boundary: " << waterKey(f);
        GEOSGeom_destroy_r(geos.context, near);
        GEOSGeom_destroy_r(geos.context, boundary);
        // On the first pass there is nothing to unite with. The clone keeps the union separate
        // from bank, which is freed in either case.
        GEOSGeometry* both = allBanks == nullptr ? GEOSGeom_clone_r(geos.context, bank)
                                                 : GEOSUnion_r(geos.context, allBanks, bank);
        GEOSGeom_destroy_r(geos.context, allBanks);
        GEOSGeom_destroy_r(geos.context, bank);
        allBanks = both;
    }

    // Banks resampled every 20 m, every rung drawn.
    DoubleLineProcessor* resample = DoubleLineProcessor::create();
    DataStore* rungs = textLayer("rungs", Vel::Geometries::GeometryType_LineString, {}, {});
    resample->setSourceDataStore(banks);
    resample->setProcessLineDataStore(rungs);
    resample->setUnitLength(20);
    // At a spacing of 20 m this many samples would need a bank 20000 km long, so the front group
    // takes in every sample.
    resample->setFrontSampleLineCount(1000000);
    resample->setProcessStyle(DoubleLineProcessor::kResample | DoubleLineProcessor::kRungs);
    ASSERT_TRUE(resample->process()) << LastError::text();
    DoubleLineProcessor::destroy(resample);
    std::size_t rungCount = 0;
    for (const auto& entry : contentOf(rungs).geometries) {
        GeometryPtr rung = wkt(entry.second);
        for (const Vel::Geometries::LineString* line : linePartsOf(rung.get())) {
            ASSERT_EQ(line->getPointsCount(), 2u);
            // Both ends of a rung have to lie on some bank, within 1 mm. The text form keeps six
            // decimals, which is far finer than that.
            for (const auto& p : {line->getPoint(0), line->getPoint(1)}) {
                GEOSGeometry* point = geos.read("POINT(" + std::to_string(p.getX()) + " " + std::to_string(p.getY()) + ")");
                double d = 0;
                GEOSDistance_r(geos.context, point, allBanks, &d);
                EXPECT_LE(d, 1e-3) << entry.second;
                GEOSGeom_destroy_r(geos.context, point);
            }
            ++rungCount;
        }
    }
    // More rungs than bank pairs means that at least one pair got several.
    EXPECT_GT(rungCount, bankFeatures.size());
    GEOSGeom_destroy_r(geos.context, allBanks);

    // Banks closed back into areas.
    DataStore* rebuilt = textLayer("rebuilt", Vel::Geometries::GeometryType_Polygon, {"osm_id", "osm_way_id"}, {});
    DataDoublePolylineEntity* close = DataDoublePolylineEntity::create();
    close->addSourceLayer(banks);
    close->setDistanceEpsilon(200);
    close->setAngleEpsilon(0.5);
    close->setLinkArcStyle(3);
    StoreCoreVectorT<DataStore*> results, errors;
    results.push_back(rebuilt);
    // The three steps depend on each other in this order, and the first failure stops the chain.
    // The result goes into the layer placed in the list beforehand.
    ASSERT_TRUE(close->buildTopology() && close->process() && close->exportResultData(results, errors))
        << LastError::text();
    DataDoublePolylineEntity::destroy(close);
    EXPECT_EQ(firstInvalidGeometry(rebuilt), "");
    const std::vector<OsmFeature> rebuiltFeatures = osmFeatures(rebuilt, "osm_way_id");
    EXPECT_GT(rebuiltFeatures.size(), 0u);
    for (const OsmFeature& f : rebuiltFeatures) {
        GEOSGeometry* area = geos.read(f.wkt);
        // The check works in one direction: a rebuilt area may not reach more than 1 m beyond its
        // source polygon, but it may be smaller.
        GEOSGeometry* near = GEOSBuffer_r(geos.context, areas.at(waterKey(f)), 1.0, 8);
        EXPECT_EQ(GEOSCovers_r(geos.context, near, area), 1) << "rebuilt area beyond 1 m of " << waterKey(f);
        GEOSGeom_destroy_r(geos.context, near);
        GEOSGeom_destroy_r(geos.context, area);
    }
    // The counts go into the test report only; nothing is compared here.
    RecordProperty("waterAreas", static_cast<int>(areas.size()));
    RecordProperty("splitIntoBanks", static_cast<int>(bankFeatures.size()));
    RecordProperty("rungs", static_cast<int>(rungCount));
    RecordProperty("rebuiltAreas", static_cast<int>(rebuiltFeatures.size()));
    // The source polygons were needed up to the last comparison, so they are freed here and not
    // earlier.
    for (auto& entry : areas)
        GEOSGeom_destroy_r(geos.context, entry.second);
    // Counts once more from the file's path instead of the open layer, to see that the areas
    // reached the disk.
    EXPECT_GT(ogrFeatureCount(m_data + "/rebuilt.shp", "rebuilt"), 0);
}

} // namespace
