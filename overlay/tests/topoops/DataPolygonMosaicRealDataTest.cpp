#include "TopoOpsTestSupport.h"

#include <OverlayOps/topoops/DataPolygonMosaic.h>

#include <map>
#include <set>

namespace TopoOpsTests {
namespace {

using OverlayOps::DataPolygonMosaic;

#ifdef VEL_TEST_HAVE_GEOS
// A feature as its WKT followed by its attribute values.
std::string mosaicRecordOf(const Feature* feature)
{
    std::string record;
    if (feature->GetGeometry() != nullptr) {
        char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature->GetGeometry());
        record = text != nullptr ? text : "";
        GeosBridge::GeometryAlgo::freeBuffer(text);
    }
    for (const auto& entry : feature->Attributemap()) {
        const char* value = entry.second.toString();
        record += "|" + std::to_string(entry.first) + "=" + (value != nullptr ? value : "");
    }
    return record;
}

// The records of the features with a geometry, in reading order.
std::vector<std::string> mosaicRecordsOf(DataStore* store)
{
    std::vector<std::string> records;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        if (feature->GetGeometry() != nullptr)
            records.push_back(mosaicRecordOf(feature));
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return records;
}

class DataPolygonMosaicRealDataTest : public TopoOpsTest {
protected:
    // The origin layer with the patches set in, written to a new layer of
    // the origin's schema.
    DataStore* mosaicOf(DataStore* origin, DataStore* patches, const char* name, bool nullFirst = false)
    {
        std::unique_ptr<FeatureSchema> schema(origin->GetFeatureSchema()->Clone());
        DataStore* result = sqliteLayer(name, schema.get(), "", SpatialReferenceType_Uknown, false);
        EXPECT_NE(result, nullptr);
        if (result == nullptr)
            return nullptr;
        DataPolygonMosaic op;
        if (nullFirst)
            op.addOriginDataStore(nullptr);
        op.addOriginDataStore(origin);
        op.addMosaicDataStore(patches);
        op.addResultDataStore(result);
        op.buildTopology();
        op.process();
        EXPECT_TRUE(op.exportResultData()) << name;
        return result;
    }

    // The checks that state the mosaic's purpose: the results tile the
    // origin's union, the untouched origin features come out as they were,
    // every result is valid, the layer opens, a second run is the same.
    void expectMosaicTilesTheOrigin(DataStore* origin, DataStore* patches, const char* name, bool patchesInsideOrigin)
    {
        DataStore* result = mosaicOf(origin, patches, name);
        ASSERT_NE(result, nullptr);
        TopoOpsGeos geos;
        const std::vector<GEOSGeometry*> sources = geos.read(origin);
        const std::vector<GEOSGeometry*> parts = geos.read(result);
        const std::vector<GEOSGeometry*> patchAreas = geos.read(patches);
        ASSERT_FALSE(sources.empty());
        ASSERT_FALSE(parts.empty());
        auto areaOf = [&geos](const GEOSGeometry* geometry) {
            double value = 0.0;
            GEOSArea_r(geos.handle, geometry, &value);
            return value;
        };
        const double originArea = areaOf(geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(sources))));
        const double unionArea = areaOf(geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(parts))));
        double summed = 0.0;
        for (GEOSGeometry* part : parts)
            summed += areaOf(part);
        double sourceSum = 0.0;
        for (GEOSGeometry* source : sources)
            sourceSum += areaOf(source);
        std::vector<GEOSGeometry*> both = sources;
        both.insert(both.end(), patchAreas.begin(), patchAreas.end());
        const double withPatches = areaOf(geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(both))));
        RecordProperty("results", std::to_string(parts.size()));
        // What the data bring: overlaps among the origin features and patch
        // area outside the origin's union.
        RecordProperty("originOverlap", std::to_string(sourceSum - originArea));
        RecordProperty("patchOutside", std::to_string(withPatches - originArea));
        if (patchesInsideOrigin) {
            EXPECT_NEAR(unionArea, originArea, originArea * 1e-6) << name << ": the results cover the origin's union";
            EXPECT_NEAR(summed, unionArea, unionArea * 1e-6) << name << ": the results do not overlap";
        } else {
            // Patches reaching past the origin are clipped to it, and origin
            // features overlapping each other and no patch are copied as
            // they are: the results cover the origin's union, no more, and
            // overlap no more than the origin does.
            EXPECT_GT(withPatches - originArea, originArea * 1e-6) << name;
            // None of the 343,288 m2 of building area outside the land use
            // is written.
            EXPECT_NEAR(unionArea, originArea, originArea * 1e-6) << name << ": patches clipped to the origin";
            EXPECT_LE(summed - unionArea, sourceSum - originArea + unionArea * 1e-6) << name;
        }
        EXPECT_TRUE(geos.allValid(parts)) << name;

        // The origin features no patch touches are written as they were.
        GEOSSTRtree* tree = GEOSSTRtree_create_r(geos.handle, 10);
        for (GEOSGeometry* patch : patchAreas)
            GEOSSTRtree_insert_r(geos.handle, tree, patch, patch);
        std::multiset<std::string> untouched;
        const std::vector<std::string> ordered = mosaicRecordsOf(origin);
        ASSERT_EQ(ordered.size(), sources.size());
        for (std::size_t index = 0; index < sources.size(); ++index) {
            struct Hit {
                GEOSContextHandle_t handle;
                const GEOSGeometry* source;
                bool touched;
            } hit{geos.handle, sources[index], false};
            GEOSSTRtree_query_r(
                geos.handle, tree, sources[index],
                [](void* item, void* data) {
                    Hit* h = static_cast<Hit*>(data);
                    if (!h->touched && GEOSIntersects_r(h->handle, h->source, static_cast<GEOSGeometry*>(item)) == 1)
                        h->touched = true;
                },
                &hit);
            if (!hit.touched)
                untouched.insert(ordered[index]);
        }
        GEOSSTRtree_destroy_r(geos.handle, tree);
        ASSERT_FALSE(untouched.empty());
        const std::vector<std::string> writtenList = mosaicRecordsOf(result);
        const std::multiset<std::string> written(writtenList.begin(), writtenList.end());
        std::size_t missing = 0;
        for (const std::string& record : untouched)
            if (written.count(record) == 0)
                ++missing;
        EXPECT_EQ(missing, 0u) << name << ": of " << untouched.size() << " untouched features";

        expectOpensWithOgrinfo(name);
        DataStore* again = mosaicOf(origin, patches, (std::string(name) + "_again").c_str());
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(mosaicRecordsOf(again), writtenList) << name << ": a second run writes the same layer";
        if (!patchesInsideOrigin)
            return; // the null-store run only on the smaller layers: time under the sanitizers
        DataStore* withNull = mosaicOf(origin, patches, (std::string(name) + "_null").c_str(), true);
        ASSERT_NE(withNull, nullptr);
        EXPECT_EQ(mosaicRecordsOf(withNull), writtenList) << name << ": a null origin store before changes nothing";
    }
};

TEST_F(DataPolygonMosaicRealDataTest, BuildingsSetIntoTheCzechParcels)
{
    DataStore* parcels = realLayer("cadastre-cz", "parcely");
    DataStore* buildings = realLayer("cadastre-cz", "budovy");
    if (parcels == nullptr || buildings == nullptr)
        GTEST_SKIP() << "the cadastral layers are missing";
    expectMosaicTilesTheOrigin(parcels, buildings, "parcels_mosaic", true);
    DataStore* parcelsCopy = geoPackageCopy(parcels, "parcels_gpkg");
    DataStore* buildingsCopy = geoPackageCopy(buildings, "buildings_gpkg");
    ASSERT_NE(parcelsCopy, nullptr);
    ASSERT_NE(buildingsCopy, nullptr);
    expectMosaicTilesTheOrigin(parcelsCopy, buildingsCopy, "parcels_gpkg_mosaic", true);
}

// The land use overlaps itself and some buildings reach past it: what the
// results cover is measured against the data (see the notes of the helper).
TEST_F(DataPolygonMosaicRealDataTest, BuildingsSetIntoTheLiechtensteinLandUse)
{
    DataStore* landuse = realLayer("liechtenstein", "landuse");
    DataStore* buildings = realLayer("liechtenstein", "buildings");
    if (landuse == nullptr || buildings == nullptr)
        GTEST_SKIP() << "the Liechtenstein layers are missing";
    expectMosaicTilesTheOrigin(landuse, buildings, "landuse_mosaic", false);
}
#endif

} // namespace
} // namespace TopoOpsTests
