// Real layers through the topology filter and the part builder, checked
// against the sources and against GEOS.

#include "../geometry/GeometryOutputTestSupport.h"

#include <OverlayOps/topology/DataTopologyFilter.h>
#include <OverlayOps/topology/TopologyPartBuilder.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Geometries/Polygon.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <map>
#include <set>

#ifdef VEL_TEST_HAVE_GEOS
#include <geos_c.h>
#endif

namespace GeometryOutputTests {
namespace {

using OverlayOps::DataTopologyFilter;
using OverlayOps::TopologyPartBuilder;

// Runs real layers through DataTopologyFilter and TopologyPartBuilder and compares the outcome
// with the source features or with results computed separately by GEOS. The fixture copies a layer
// into the test folder and loads the copy, so the shared data stays untouched. featuresOf() turns
// a store into geometries keyed by FID, and GeosLayer parses the same features into GEOS
// geometries under the same keys, which lets both sides be matched feature by feature. The tests
// are skipped without the shared data or the shapefile provider, and those using GEOS are compiled
// only when it is available.
const std::filesystem::path kSharedData(VEL_SHARED_DATA_DIR);

double areaOf(const Geometries::Geometry* geometry)
{
    return geometry != nullptr ? Algorithm::GeometryAlgorithm::cacGeometryArea(geometry) : 0.0;
}

// FID -> geometry of every feature of a store.
std::map<int, GeometryPtr> featuresOf(DataStore* store)
{
    std::map<int, GeometryPtr> out;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        // The geometry is cloned because the feature is destroyed in the next step. A feature
        // without geometry still gets an entry, holding null, so the size of the map is the number
        // of features.
        out[feature->FID()] = GeometryPtr(feature->GetGeometry() != nullptr ? feature->GetGeometry()->clone() : nullptr);
        Feature::DestroyFeature(feature);
    }
    // Rewinds the store, so the next reader starts at the first feature again.
    store->ResetReading();
    return out;
}

class TopologyCheckRealDataTest : public GeometryLayerTest {
protected:
    void SetUp() override
    {
        GeometryLayerTest::SetUp();
        if (!std::filesystem::exists(kSharedData / "liechtenstein") || !m_haveShapefiles)
            GTEST_SKIP() << "no shared data or no shapefile provider";
    }

    // A copy of a shared layer (with the side files it has) in the folder.
    DataStore* shared(const std::string& folder, const std::string& name)
    {
        for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
            const std::filesystem::path from = kSharedData / folder / (name + extension);
            // A layer need not have every side file; those it lacks are passed over.
            if (!std::filesystem::exists(from))
                continue;
            const std::filesystem::path to = std::filesystem::path(m_folder) / (name + extension);
            // Throws when the target already exists, so a test can ask for each layer name only
            // once.
            std::filesystem::copy_file(from, to);
            // The copy takes over the permissions of its source, which may be read-only; they are
            // replaced so that the owner can read and write it.
            std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        }
        DataStore* store = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, (m_folder + "/" + name + ".shp").c_str(), false, false, DatastoreType_SHP, Encoding_UTF8));
        // Only a loaded store joins the list; a failed load is returned as null, and the tests
        // assert on it.
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }
};

TEST_F(TopologyCheckRealDataTest, ParcelsAreAllValidWithTheirOwnAreas)
{
    DataStore* parcels = shared("cadastre-cz", "parcely");
    ASSERT_NE(parcels, nullptr);
    DataTopologyFilter filter;
    filter.addOriginDataStore(parcels);
    filter.buildTopology();
    filter.cacValidPolygons();
    EXPECT_TRUE(filter.getIntersectPolygons().empty());
    EXPECT_TRUE(filter.getContainPolygons().empty());

    std::map<int, double> areas;
    for (size_t i = 0; i < filter.getValidPolygons().size(); ++i) {
        const DataTopologyFilter::Identity identity = filter.getValidIdentities()[i];
        EXPECT_EQ(identity.first, 0);
        // Areas are added up, because one parcel may come back as several faces with the same
        // identity.
        areas[identity.second] += areaOf(filter.getValidPolygons()[i]->getPolygonWithIsland());
    }
    const std::map<int, GeometryPtr> sources = featuresOf(parcels);
    ASSERT_EQ(sources.size(), 644u);
    EXPECT_EQ(areas.size(), 644u);
    for (const auto& source : sources) {
        const double expected = areaOf(source.second.get());
        // The tolerance is relative: a parcel of area 1000 may be off by 0.000001. A parcel
        // without any valid face reads as 0 here and fails.
        EXPECT_NEAR(areas[source.first], expected, expected * 1e-9) << source.first;
    }
}

#ifdef VEL_TEST_HAVE_GEOS
// GEOS geometries of a store's features, by FID, made from WKT.
class GeosLayer {
public:
    GeosLayer() : m_handle(GEOS_init_r()), m_reader(GEOSWKTReader_create_r(m_handle)) {}
    ~GeosLayer()
    {
        // The geometries and the reader were made with the context handle, so they are released
        // before the handle is finished.
        for (auto& entry : m_geometries)
            GEOSGeom_destroy_r(m_handle, entry.second);
        GEOSWKTReader_destroy_r(m_handle, m_reader);
        GEOS_finish_r(m_handle);
    }
    // A copy would release the same handle, reader and geometries a second time.
    GeosLayer(const GeosLayer&) = delete;
    GeosLayer& operator=(const GeosLayer&) = delete;

    void read(DataStore* store)
    {
        // Features without geometry get no entry, so the map can be smaller than the layer.
        for (const auto& feature : featuresOf(store))
            if (feature.second != nullptr)
                m_geometries[feature.first] = parse(toWkt(feature.second.get()));
    }
    // The caller owns the result. read() leaves it in the map for the destructor, while a geometry
    // parsed directly has to be destroyed by the test.
    GEOSGeometry* parse(const std::string& text) { return GEOSWKTReader_read_r(m_handle, m_reader, text.c_str()); }

    // Declared before the reader because members are initialised in this order and the reader is
    // created from the handle.
    GEOSContextHandle_t m_handle;
    GEOSWKTReader* m_reader;
    std::map<int, GEOSGeometry*> m_geometries;
};

TEST_F(TopologyCheckRealDataTest, IntersectAndContainFacesCoverThePairwiseOverlapsOfLandUse)
{
    DataStore* landuse = shared("liechtenstein", "landuse");
    ASSERT_NE(landuse, nullptr);
    DataTopologyFilter filter;
    filter.addOriginDataStore(landuse);
    filter.buildTopology();
    filter.cacValidPolygons();
    double intersectArea = 0.0;
    for (const Algorithm::NetPolygon* face : filter.getIntersectPolygons())
        intersectArea += areaOf(face->getPolygonWithIsland());
    double containArea = 0.0;
    for (const Algorithm::NetPolygon* face : filter.getContainPolygons())
        containArea += areaOf(face->getPolygonWithIsland());

    GeosLayer geos;
    geos.read(landuse);
    GEOSContextHandle_t h = geos.m_handle;
    std::vector<GEOSGeometry*> overlaps;
    for (auto a = geos.m_geometries.begin(); a != geos.m_geometries.end(); ++a) {
        // Starting after a visits each pair once and never pairs a polygon with itself: three
        // polygons give the pairs 1-2, 1-3 and 2-3.
        for (auto b = std::next(a); b != geos.m_geometries.end(); ++b) {
            // GEOS answers 1 for true, 0 for false and 2 on an exception, so a failed test is
            // passed over like a negative one.
            if (GEOSIntersects_r(h, a->second, b->second) != 1)
                continue;
            GEOSGeometry* part = GEOSIntersection_r(h, a->second, b->second);
            double area = 0.0;
            // Polygons that only touch intersect in points or lines of area 0. Such parts are
            // destroyed here; the others are kept for the union.
            if (part != nullptr && GEOSArea_r(h, part, &area) == 1 && area > 0)
                overlaps.push_back(part);
            else if (part != nullptr)
                GEOSGeom_destroy_r(h, part);
        }
    }
    ASSERT_FALSE(overlaps.empty());
    // The collection takes ownership of the parts, so they are not destroyed one by one
    // afterwards.
    GEOSGeometry* collection =
        GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, overlaps.data(), static_cast<unsigned>(overlaps.size()));
    // The union counts ground shared by several pairs once. Three polygons covering the same unit
    // square give three parts of area 1 but a union of 1, which matches the filter, where that
    // ground is one face.
    GEOSGeometry* merged = GEOSUnaryUnion_r(h, collection);
    double expected = 0.0;
    GEOSArea_r(h, merged, &expected);
    GEOSGeom_destroy_r(h, merged);
    GEOSGeom_destroy_r(h, collection);
    EXPECT_GT(expected, 0.0);
    // Overlaps of land use lying wholly inside another polygon are bounded
    // by the inner feature alone: contain faces. Both kinds together are the
    // overlaps, and each kind has faces here.
    EXPECT_GT(intersectArea, 0.0);
    EXPECT_GT(containArea, 0.0);
    EXPECT_NEAR(intersectArea + containArea, expected, expected * 1e-6);
}

TEST_F(TopologyCheckRealDataTest, VaduzSelectsTheLandUseGeosFindsAndTheRestIsCopied)
{
    DataStore* landuse = shared("liechtenstein", "landuse");
    DataStore* admin = shared("liechtenstein", "admin");
    ASSERT_NE(landuse, nullptr);
    ASSERT_NE(admin, nullptr);
    const int nameKey = admin->GetFeatureSchema()->GetFieldIndex("name");
    ASSERT_GE(nameKey, 0);
    GeometryPtr vaduz;
    admin->ResetReading();
    while (Feature* feature = admin->GetNextFeature()) {
        const AttributeMap& values = feature->Attributemap();
        const char* name = values.find(nameKey) ? values.at(nameKey).toString() : nullptr;
        // The geometry is cloned because the feature goes away at the end of the round.
        if (name != nullptr && std::string(name) == "Vaduz" && feature->GetGeometry() != nullptr)
            vaduz.reset(feature->GetGeometry()->clone());
        Feature::DestroyFeature(feature);
    }
    ASSERT_NE(vaduz, nullptr);

    GeosLayer geos;
    geos.read(landuse);
    GEOSGeometry* area = geos.parse(toWkt(vaduz.get()));
    ASSERT_NE(area, nullptr);
    std::vector<int> expected;
    // The map runs in ascending FID order, so the expected list is sorted, which the comparison
    // and the binary search below both need.
    for (const auto& entry : geos.m_geometries)
        if (GEOSIntersects_r(geos.m_handle, area, entry.second) == 1)
            expected.push_back(entry.first);
    GEOSGeom_destroy_r(geos.m_handle, area);
    ASSERT_FALSE(expected.empty());

    // Clone() hands over a new schema, held here until the test ends; the result layer gets the
    // same fields as the source.
    std::unique_ptr<FeatureSchema> schema(landuse->GetFeatureSchema()->Clone());
    DataStore* result = sqliteLayer("landuse_out", schema.get(), "", SpatialReferenceType_Uknown, false);
    ASSERT_NE(result, nullptr);
    TopologyPartBuilder builder;
    builder.addSourceLayer(landuse);
    builder.addResultLayer(result);
    builder.addOverlayGeometry(vaduz.get(), false);
    builder.setOverlayStyle(1);
    builder.queryOverlays();
    // One overlay geometry was added, so there is one list of selected features, and index 0 is
    // valid below.
    ASSERT_EQ(builder.getOverlays().size(), 1u);
    std::vector<int> selected(builder.getOverlays()[0].begin(), builder.getOverlays()[0].end());
    // The order of the selection is not part of the check, so it is sorted like the expected list.
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, expected);

    // Writes the features that were not selected: with 10 sources and 3 selected, 7 copies are
    // expected.
    builder.ouputResult();
    const std::map<int, GeometryPtr> sources = featuresOf(landuse);
    std::multiset<std::string> expectedCopies;
    for (const auto& source : sources)
        if (!std::binary_search(expected.begin(), expected.end(), source.first))
            expectedCopies.insert(toWkt(source.second.get()));
    // Compared as WKT in a multiset, so the order and the new FIDs do not matter but features of
    // equal shape are still counted separately.
    std::multiset<std::string> copies;
    for (const auto& written : featuresOf(result))
        copies.insert(toWkt(written.second.get()));
    EXPECT_EQ(copies.size(), sources.size() - expected.size());
    EXPECT_EQ(copies, expectedCopies);
}
#endif

} // namespace
} // namespace GeometryOutputTests
