// Buffer selection, district merge and district clip on the Liechtenstein
// data: waterways near buildings, the administrative levels dissolved, and
// the buildings cut by the municipalities.

#include "OverlayExtractSupport.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>

#include <filesystem>
#include <map>
#include <set>

#ifdef VEL_TEST_HAVE_GEOS
#include <geos_c.h>
#endif

namespace OverlayExtractTests {
namespace {

// Runs buffer selection, district merge and district clip on copies of real layers and compares
// the outcome with known total areas or with a second computation made directly in GEOS. Each test
// copies its input layers into the test's folder and, where the operation writes features, gives
// it empty SQLite layers with the fields of the input. The results are then read back as areas or
// feature ids. The whole fixture is skipped when the data or the shapefile provider is missing.
class DistrictRealDataTest : public OverlayExtractTest {
protected:
    DistrictRealDataTest() : OverlayExtractTest(true) {}

    void SetUp() override
    {
        OverlayExtractTest::SetUp();
        m_data = std::filesystem::path(VEL_SHARED_DATA_DIR) / "liechtenstein";
        // A skip raised in SetUp also keeps the test body from running, so the tests can open the
        // layers without checking for them again.
        if (!std::filesystem::exists(m_data / "buildings.shp") || !m_haveShapefiles)
            GTEST_SKIP() << "Liechtenstein data or the shapefile provider missing";
    }

    // A copy of a layer of the shared data in the test's folder, opened.
    DataStore* copied(const std::string& name)
    {
        return copiedShapefile(m_data, name);
    }

    // An empty SQLite layer with the fields of the store.
    DataStore* like(const std::string& name, DataStore* store)
    {
        DataStore* layer = sqliteLayer(name.c_str(), store->GetFeatureSchema(), "", SpatialReferenceType_Uknown, true);
        EXPECT_NE(layer, nullptr) << name;
        return layer;
    }

    // Gives one entry per feature in reading order, with 0 for a feature without geometry, so the
    // size of the result is also the feature count. The store is rewound before and after, which
    // lets it be read again by the next call.
    static std::vector<double> areas(DataStore* store)
    {
        std::vector<double> out;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            out.push_back(feature->GetGeometry() != nullptr ? GeosBridge::GeometryAlgo::getArea(feature->GetGeometry())
                                                           : 0.0);
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return out;
    }

    std::filesystem::path m_data;
};

constexpr double kCountryArea = 160376415.7;
constexpr double kBuildingsArea = 1185349.2;

TEST_F(DistrictRealDataTest, AdminLevelsMergeIntoThreeCountries)
{
    DataStore* admin = copied("admin");
    ASSERT_NE(admin, nullptr);
    DataStore* merged = like("levels", admin);
    ASSERT_TRUE(DataStoreExtract::mergeDistrict(admin, "admin_leve", merged));
    const std::vector<double> found = areas(merged);
    ASSERT_EQ(found.size(), 3u);
    // Each administrative level covers the same country, so all three merged features must have
    // the same area. The tolerance is relative: one millionth of the country is about 160 square
    // units.
    for (double area : found)
        EXPECT_NEAR(area, kCountryArea, kCountryArea * 1e-6);
    // The texts returned belong to the caller: each is copied into a string first and then given
    // back through freeString.
    StoreCoreVectorT<char*> levels = DataStoreExtract::classifyField(merged, "admin_leve", -1);
    std::vector<std::string> texts;
    for (char* level : levels) {
        texts.push_back(level != nullptr ? level : "");
        DataStoreExtract::freeString(level);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"2", "6", "8"}));
}

TEST_F(DistrictRealDataTest, BuildingsCutByTheMunicipalitiesKeepTheirArea)
{
    DataStore* admin = copied("admin");
    DataStore* buildings = copied("buildings");
    ASSERT_NE(admin, nullptr);
    ASSERT_NE(buildings, nullptr);
    DataStore* municipalities = like("municipalities", admin);
    StoreCoreVectorT<int> level8 = DataStoreExtract::attributeFilterQuery(admin, "\"admin_leve\" = '8'");
    ASSERT_EQ(level8.size(), 11u);
    ASSERT_TRUE(Vel::OverlayOps::DataStoreSetup::convertDataStore(admin, level8, municipalities));
    StoreCoreVectorT<DataStore*> results;
    // Eleven stores for the eleven municipalities and a twelfth for the pieces that lie outside
    // all of them.
    for (int i = 0; i < 12; ++i)
        results.push_back(like("cut" + std::to_string(i), buildings));
    ASSERT_TRUE(DataStoreExtract::districtClip(buildings, municipalities, results, false));
    double total = 0;
    for (DataStore* result : results) {
        const std::vector<double> pieces = areas(result);
        for (double area : pieces)
            total += area;
    }
    // The remainder store is part of the sum, so cutting must neither lose nor double any area.
    // The tolerance comes to about 1.2 square units over all buildings.
    EXPECT_NEAR(total, kBuildingsArea, kBuildingsArea * 1e-6);
}

#ifdef VEL_TEST_HAVE_GEOS
// The FIDs of the buildings that GEOS buffers (30 segments a quadrant, as
// GeometryAlgo::buffer makes them) of the waterways intersect,
// found through a GEOS STRtree of the buildings.
std::set<int> geosNearWaterways(DataStore* buildings, DataStore* waterways, double distance)
{
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKBReader* reader = GEOSWKBReader_create_r(h);
    // Carries a geometry over to GEOS as WKB. The result is null when no bytes were made or they
    // could not be read; otherwise the caller must destroy it.
    auto toGeos = [&](const Geometries::Geometry* g) -> GEOSGeometry* {
        std::size_t size = 0;
        unsigned char* wkb = GeosBridge::GeometryAlgo::geometryToWKB(g, size);
        GEOSGeometry* out = wkb != nullptr ? GEOSWKBReader_read_r(h, reader, wkb, size) : nullptr;
        GeosBridge::GeometryAlgo::freeBuffer(wkb);
        return out;
    };
    // Filled completely before the tree is built: the tree keeps pointers to these elements, and a
    // later push would move them.
    std::vector<std::pair<int, GEOSGeometry*>> items;
    buildings->ResetReading();
    while (Feature* feature = buildings->GetNextFeature()) {
        if (feature->GetGeometry() != nullptr)
            items.emplace_back(feature->FID(), toGeos(feature->GetGeometry()));
        Feature::DestroyFeature(feature);
    }
    buildings->ResetReading();
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (auto& item : items)
        if (item.second != nullptr)
            GEOSSTRtree_insert_r(h, tree, item.second, &item);
    // The tree's callback is a plain function pointer and cannot capture, so the context, the
    // prepared buffer and the result set reach it through this struct.
    struct Query {
        GEOSContextHandle_t h;
        const GEOSPreparedGeometry* buffer;
        std::set<int>* found;
    };
    std::set<int> found;
    waterways->ResetReading();
    while (Feature* feature = waterways->GetNextFeature()) {
        GEOSGeometry* line = feature->GetGeometry() != nullptr ? toGeos(feature->GetGeometry()) : nullptr;
        GEOSGeometry* buffer = line != nullptr ? GEOSBuffer_r(h, line, distance, 30) : nullptr;
        if (buffer != nullptr) {
            Query query{h, GEOSPrepare_r(h, buffer), &found};
            // The tree only compares envelopes, so it may offer buildings that the buffer itself
            // misses. The callback runs the exact test on each candidate.
            GEOSSTRtree_query_r(
                h, tree, buffer,
                [](void* item, void* data) {
                    auto* q = static_cast<Query*>(data);
                    auto* building = static_cast<std::pair<int, GEOSGeometry*>*>(item);
                    // Compared with 1 because GEOS answers 2 on an error, which would otherwise
                    // count as true.
                    if (GEOSPreparedIntersects_r(q->h, q->buffer, building->second) == 1)
                        q->found->insert(building->first);
                },
                &query);
            // The prepared geometry refers to the buffer and has to go before it.
            GEOSPreparedGeom_destroy_r(h, query.buffer);
            GEOSGeom_destroy_r(h, buffer);
        }
        if (line != nullptr)
            GEOSGeom_destroy_r(h, line);
        Feature::DestroyFeature(feature);
    }
    waterways->ResetReading();
    GEOSSTRtree_destroy_r(h, tree);
    for (auto& item : items)
        GEOSGeom_destroy_r(h, item.second);
    GEOSWKBReader_destroy_r(h, reader);
    GEOS_finish_r(h);
    return found;
}

TEST_F(DistrictRealDataTest, WaterwayBuffersSelectTheBuildingsGeosFinds)
{
    DataStore* buildings = copied("buildings");
    DataStore* waterways = copied("waterways");
    ASSERT_NE(buildings, nullptr);
    ASSERT_NE(waterways, nullptr);
    const std::set<int> expected = geosNearWaterways(buildings, waterways, 20.0);
    // Without this check two empty results would agree and the test would prove nothing.
    ASSERT_FALSE(expected.empty());
    StoreCoreVectorT<int> ids
        = DataStoreExtract::bufferDataStore(buildings, waterways, 20.0, SpatialOperations_Intersects, false);
    // The set is ascending and free of duplicates, so the selection has to list each building once
    // and in ascending order, even if several waterways reach it.
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), std::vector<int>(expected.begin(), expected.end()));
}
#endif

} // namespace
} // namespace OverlayExtractTests
