// The Liechtenstein buildings (copied to a private folder) merged by the
// expand-merge-shrink aggregation at three distances and the Czech parcels
// merged into one multipart feature per land-type code, both checked
// against GEOS. Under the sanitizers the buildings of one square kilometre
// of Balzers are taken.

#include "PolygonMergeTestSupport.h"

#ifdef VEL_TEST_HAVE_GEOS

#include <CartoOps/polygonmerge/PolygonMergeAggregate/PolygonMergeAggregate.h>
#include <CartoOps/polygonmerge/SameAttributeMergeToMulti.h>

#include <geos_c.h>

#include <map>

namespace PolygonMergeTests {
namespace {

using Vel::CartoKernel::PolygonMergeAggregate;
using Vel::CartoKernel::SameAttributeMergeToMulti;

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_POLYGON_MERGE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VEL_POLYGON_MERGE_SANITIZED 1
#endif

#ifdef VEL_POLYGON_MERGE_SANITIZED
constexpr double kMergeRealWindow[4] = {538000, 5212000, 539000, 5213000};
#else
constexpr double kMergeRealWindow[4] = {-1e12, -1e12, 1e12, 1e12};
#endif

class PolygonMergeRealDataTest : public PolygonMergeTest {
protected:
    // The buildings inside the window as a SQLite layer (geometries only).
    DataStore* buildingsInWindow()
    {
        DataStore* buildings = realLayer("liechtenstein", "buildings");
        if (buildings == nullptr)
            return nullptr;
        std::vector<TopoOpsFeature> kept;
        buildings->ResetReading();
        while (Feature* feature = buildings->GetNextFeature()) {
            if (const Geometries::Geometry* geometry = feature->GetGeometry()) {
                const Geometries::Envelope box = geometry->getEnvelope();
                if (box.getMinX() >= kMergeRealWindow[0] && box.getMinY() >= kMergeRealWindow[1]
                    && box.getMaxX() <= kMergeRealWindow[2] && box.getMaxY() <= kMergeRealWindow[3]) {
                    char* text = GeosBridge::GeometryAlgo::geometryToWKT(geometry);
                    kept.push_back({text, feature->FID()});
                    GeosBridge::GeometryAlgo::freeBuffer(text);
                }
            }
            Feature::DestroyFeature(feature);
        }
        buildings->ResetReading();
        return layerOf("buildings_window", Geometries::GeometryType_Polygon, kept);
    }
};

TEST_F(PolygonMergeRealDataTest, BuildingsMergeLikeGeosBufferUnionAndShrink)
{
    DataStore* buildings = buildingsInWindow();
    if (buildings == nullptr)
        GTEST_SKIP() << "the Liechtenstein buildings are not available";
    TopoOpsGeos geos;
    const std::vector<GEOSGeometry*> sources = geos.read(buildings);
    ASSERT_GT(sources.size(), 50u);
    std::vector<GEOSGeometry*> points;
    for (GEOSGeometry* source : sources)
        points.push_back(geos.keep(GEOSPointOnSurface_r(geos.handle, source)));

    std::size_t lastCount = sources.size() + 1;
    for (double d : {2.0, 5.0, 10.0}) {
        const std::string name = "merged_" + std::to_string(static_cast<int>(d));
        DataStore* output = layerOf(name.c_str(), Geometries::GeometryType_MultiPolygon, std::vector<TopoOpsFeature>());
        PolygonMergeAggregate merge;
        merge.setSourceLayer(buildings, nullptr);
        merge.setOffSetDis(d);
        ASSERT_TRUE(merge.exportResultPolygon(output, nullptr)) << LastError::text();
        const std::vector<GEOSGeometry*> results = geos.read(output);
        EXPECT_TRUE(geos.allValid(results)) << d;
        EXPECT_LT(results.size(), lastCount) << d;
        lastCount = results.size();

        // Every building's interior point lies in exactly one result.
        GEOSSTRtree* tree = GEOSSTRtree_create_r(geos.handle, 10);
        for (GEOSGeometry* result : results)
            GEOSSTRtree_insert_r(geos.handle, tree, result, result);
        int misplaced = 0;
        for (GEOSGeometry* point : points) {
            struct Hits {
                TopoOpsGeos* geos;
                const GEOSGeometry* point;
                int count;
            } hits{&geos, point, 0};
            GEOSSTRtree_query_r(
                geos.handle, tree, point,
                [](void* item, void* data) {
                    Hits& h = *static_cast<Hits*>(data);
                    h.count += GEOSIntersects_r(h.geos->handle, static_cast<GEOSGeometry*>(item), h.point) == 1;
                },
                &hits);
            misplaced += hits.count == 1 ? 0 : 1;
        }
        GEOSSTRtree_destroy_r(geos.handle, tree);
        EXPECT_EQ(misplaced, 0) << d;

        // GEOS's closing of the same buildings: buffer out, union, buffer in,
        // with the mitre joins (limit 2) the aggregation offsets with.
        std::vector<GEOSGeometry*> grown;
        for (GEOSGeometry* source : sources)
            grown.push_back(geos.keep(
                GEOSBufferWithStyle_r(geos.handle, source, d, 8, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_MITRE, 2.0)));
        GEOSGeometry* united = geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(grown)));
        GEOSGeometry* closed = geos.keep(
            GEOSBufferWithStyle_r(geos.handle, united, -d, 8, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_MITRE, 2.0));
        const int expectedCount = GEOSGetNumGeometries_r(geos.handle, closed);
        double expectedArea = 0;
        GEOSArea_r(geos.handle, closed, &expectedArea);
        // A closed union that the shrink splits stays one result of
        // several parts: parts are what GEOS counts.
        int parts = 0;
        double area = 0;
        for (GEOSGeometry* result : results) {
            parts += GEOSGetNumGeometries_r(geos.handle, result);
            double part = 0;
            GEOSArea_r(geos.handle, result, &part);
            area += part;
        }
        // The clipper squares a mitre off at the distance where GEOS cuts it
        // at twice the distance, so the shrink eats less deep into the necks
        // between neighbours and leaves some joined that GEOS parts (the
        // aggregation kernel's real-data test shows the same): fewer parts,
        // a little more area, both growing with the distance.
        EXPECT_LE(parts, expectedCount) << d;
        EXPECT_GE(parts, 0.85 * expectedCount) << d;
        EXPECT_NEAR(area, expectedArea, 0.02 * expectedArea) << d;
    }
}

TEST_F(PolygonMergeRealDataTest, ParcelsMergeIntoOneFeaturePerLandTypeWithTheCoverageUnionsArea)
{
    DataStore* parcels = realLayer("cadastre-cz", "parcely");
    if (parcels == nullptr)
        GTEST_SKIP() << "the Czech parcels are not available";
    const int codeField = parcels->GetFeatureSchema()->GetFieldIndex("DruhPozemk");
    ASSERT_GE(codeField, 0);
    TopoOpsGeos geos;
    std::map<int, std::vector<GEOSGeometry*>> byCode;
    parcels->ResetReading();
    while (Feature* feature = parcels->GetNextFeature()) {
        if (feature->GetGeometry() != nullptr && feature->Attributemap().find(codeField)) {
            char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature->GetGeometry());
            byCode[feature->Attributemap().at(codeField).toInt32()].push_back(
                geos.keep(GEOSWKTReader_read_r(geos.handle, geos.reader, text)));
            GeosBridge::GeometryAlgo::freeBuffer(text);
        }
        Feature::DestroyFeature(feature);
    }
    parcels->ResetReading();

    DataStore* output = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        DatastoreType_SHP, (m_folder + "/parcels_by_code.shp").c_str(), "parcels_by_code",
        parcels->GetFeatureSchema(), "", SpatialReferenceType_Uknown, true, false);
    ASSERT_NE(output, nullptr);
    m_stores.push_back(output);
    SameAttributeMergeToMulti merge;
    merge.addSourceDataStore(parcels);
    merge.addDstDataStore(output);
    merge.addField("DruhPozemk");
    ASSERT_TRUE(merge.process()) << LastError::text();
    output = merge.getResDataStores()[0];
    m_stores.back() = output;

    const int outCode = output->GetFeatureSchema()->GetFieldIndex("DruhPozemk");
    std::map<int, double> written;
    std::map<int, int> counts;
    output->ResetReading();
    while (Feature* feature = output->GetNextFeature()) {
        const int code = feature->Attributemap().find(outCode) ? feature->Attributemap().at(outCode).toInt32() : -1;
        written[code] += Algorithm::GeometryAlgorithm::cacGeometryArea(feature->GetGeometry());
        ++counts[code];
        Feature::DestroyFeature(feature);
    }
    output->ResetReading();
    ASSERT_EQ(written.size(), byCode.size());
    for (const auto& entry : byCode) {
        EXPECT_EQ(counts[entry.first], 1) << entry.first;
        double expected = 0;
        GEOSArea_r(geos.handle, geos.keep(GEOSCoverageUnion_r(geos.handle, geos.collect(entry.second))), &expected);
        EXPECT_NEAR(written[entry.first], expected, 1e-6 * expected) << entry.first;
    }
    EXPECT_GT(ogrFeatureCount(m_folder + "/parcels_by_code.shp"), 0);
}

} // namespace
} // namespace PolygonMergeTests

#endif
