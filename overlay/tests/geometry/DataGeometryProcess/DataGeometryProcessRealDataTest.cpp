// Liechtenstein's land use, buildings and roads through the store
// conversions and generators, checked against GEOS and the sources.

#include "../GeometryOutputTestSupport.h"

#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/geometry/DataGeometryProcess.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <set>

#ifdef VEL_TEST_HAVE_GEOS
#include <geos_c.h>
#endif

namespace GeometryOutputTests {

using OverlayOps::DataGeometryProcess;

namespace {

// The path is only put together here; whether the data exists is tested in SetUp.
const std::filesystem::path kGeometryProcessRealData = std::filesystem::path(VEL_SHARED_DATA_DIR) / "liechtenstein";

// A copy of a shapefile layer of the shared data in the folder, opened.
DataStore* geometryProcessCopiedLayer(const std::string& name, const std::string& folder)
{
    // All five files must exist, since copy_file throws on a missing source. It also throws when
    // the target exists, so a layer can be copied into the same folder just once.
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
        const std::filesystem::path to = std::filesystem::path(folder) / (name + extension);
        std::filesystem::copy_file(kGeometryProcessRealData / (name + extension), to);
        // A copy takes over the permissions of its source. Setting them anew lets the copy be
        // opened for writing, and deleted, when the shared data is read-only.
        std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    // The cast is unchecked, but a null result stays null and reaches the caller as such.
    return static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, (folder + "/" + name + ".shp").c_str(), false, false, DatastoreType_SHP, Encoding_UTF8));
}

// Every geometry of a store in reading order (owned copies).
std::vector<GeometryPtr> geometriesOf(DataStore* store)
{
    std::vector<GeometryPtr> out;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        // The feature is destroyed on the next line, so its geometry has to be cloned. A feature
        // without geometry leaves a null entry, which keeps positions in the list equal to
        // positions in the store.
        out.emplace_back(feature->GetGeometry() != nullptr ? feature->GetGeometry()->clone() : nullptr);
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return out;
}

} // namespace

class DataGeometryProcessRealDataTest : public GeometryLayerTest {
protected:
    void SetUp() override
    {
        // The base class goes first, as the folder and the flag used by this fixture belong to it.
        GeometryLayerTest::SetUp();
        // The buildings file stands for the whole data set: land use and roads are not looked for
        // separately. Skipping in SetUp keeps the test body from running.
        if (!m_haveShapefiles || !std::filesystem::exists(kGeometryProcessRealData / "buildings.shp"))
            GTEST_SKIP() << "Liechtenstein data or the shapefile provider missing";
    }

    // A new shapefile layer with the source's fields and another geometry
    // kind.
    DataStore* resultLike(DataStore* source, const char* name, Geometries::GeometryType type)
    {
        // The geometry kind is changed on a clone, so the schema of the source stays as it is.
        std::unique_ptr<FeatureSchema> schema(source->GetFeatureSchema()->Clone());
        schema->SetGeomType(type);
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            source, (m_folder + "/" + name + ".shp").c_str(), name, DatastoreType_SHP, true, false, schema.get());
        // As in the other fixtures, null is passed on to the caller and not recorded.
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    // Works on a private copy, so the shared files are not touched. Ask for each name once per
    // test, since a second copy to the same place would throw.
    DataStore* source(const char* name)
    {
        DataStore* store = geometryProcessCopiedLayer(name, m_folder);
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }
};

#ifdef VEL_TEST_HAVE_GEOS
// The boundaries of all land-use polygons are as long as GEOS finds them.
TEST_F(DataGeometryProcessRealDataTest, LandUseBoundariesKeepTheirLength)
{
    DataStore* landuse = source("landuse");
    ASSERT_NE(landuse, nullptr);
    DataStore* lines = resultLike(landuse, "landuse_lines", Geometries::GeometryType_MultiLineString);
    ASSERT_NE(lines, nullptr) << LastError::text();
    ASSERT_TRUE(DataGeometryProcess::polygon2Polyline(landuse, lines)) << LastError::text();

    // The reader and all geometries below are bound to this context and must be released before it
    // is finished.
    GEOSContextHandle_t geos = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(geos);
    double expected = 0.0;
    // The temporary list lives as long as the loop does, so the references into it stay valid.
    for (const GeometryPtr& polygon : geometriesOf(landuse)) {
        // Handing the polygons over as text gives GEOS its own geometry, so the expected length
        // does not depend on the length routine used for the written lines.
        GEOSGeometry* g = GEOSWKTReader_read_r(geos, reader, toWkt(polygon.get()).c_str());
        ASSERT_NE(g, nullptr);
        // The boundary contains the shell and the holes. It is a new geometry, so it is released
        // separately from the polygon.
        GEOSGeometry* boundary = GEOSBoundary_r(geos, g);
        double length = 0.0;
        GEOSLength_r(geos, boundary, &length);
        expected += length;
        GEOSGeom_destroy_r(geos, boundary);
        GEOSGeom_destroy_r(geos, g);
    }
    GEOSWKTReader_destroy_r(geos, reader);
    GEOS_finish_r(geos);

    double written = 0.0;
    const std::vector<GeometryPtr> boundaries = geometriesOf(lines);
    for (const GeometryPtr& boundary : boundaries)
        written += Algorithm::GeometryAlgorithm::cacGeometryLength(boundary.get());
    // A lower bound on the number of lines, so a result that lost most features is noticed
    // directly.
    EXPECT_GE(boundaries.size(), 180u);
    // Without this, two sums of zero would agree and the test would pass on no data.
    EXPECT_GT(expected, 0.0);
    // The tolerance is relative: a total of 1,000,000 allows a difference of 0.001.
    EXPECT_NEAR(written, expected, expected * 1e-9);
}
#endif

// Every interior point lies inside its own building (one point per
// building, in the buildings' order).
TEST_F(DataGeometryProcessRealDataTest, InteriorPointsLieInsideTheirBuildings)
{
    DataStore* buildings = source("buildings");
    ASSERT_NE(buildings, nullptr);
    DataStore* points = resultLike(buildings, "building_points", Geometries::GeometryType_Point);
    ASSERT_NE(points, nullptr) << LastError::text();
    ASSERT_TRUE(DataGeometryProcess::polygon2InteriorPoint(buildings, points)) << LastError::text();

    const std::vector<GeometryPtr> shapes = geometriesOf(buildings);
    const std::vector<GeometryPtr> found = geometriesOf(points);
    // The count belongs to the shared data set, so replacing that data means adjusting this
    // number.
    ASSERT_EQ(shapes.size(), 3723u);
    // Equal sizes are what allow the loop to pair point i with building i; a skipped building
    // would shift all later pairs.
    ASSERT_EQ(found.size(), shapes.size());
    int outside = 0;
    // Misses are counted and reported once at the end, not building by building.
    for (size_t i = 0; i < shapes.size(); ++i)
        if (!GeosBridge::GeometryAlgo::within(found[i].get(), shapes[i].get()))
            ++outside;
    EXPECT_EQ(outside, 0);
}

// Points every 100 m along the roads: each road of length L gives the whole
// part of L / 100 points, the first at its start and all on the road.
TEST_F(DataGeometryProcessRealDataTest, PointsEveryHundredMetresAlongRoads)
{
    DataStore* roads = source("roads");
    ASSERT_NE(roads, nullptr);
    DataStore* points = resultLike(roads, "road_points", Geometries::GeometryType_Point);
    ASSERT_NE(points, nullptr) << LastError::text();
    ASSERT_TRUE(DataGeometryProcess::generatePointsOnPolylines(roads, points, 100.0, false)) << LastError::text();

    const std::vector<GeometryPtr> lines = geometriesOf(roads);
    const std::vector<GeometryPtr> found = geometriesOf(points);
    ASSERT_EQ(lines.size(), 2751u);
    // Index of the current road's first point in the joined list of all points.
    size_t next = 0;
    int wrongStart = 0, offRoad = 0;
    for (const GeometryPtr& road : lines) {
        // The roads have to be single lines; a multi-line would end the test here.
        const auto* line = dynamic_cast<const Geometries::LineString*>(road.get());
        ASSERT_NE(line, nullptr);
        // A road of length 250 gives 2 points, at 0 and 100, and a road shorter than 100 gives
        // none.
        const size_t n = static_cast<size_t>(std::floor(line->getLength() / 100.0));
        // Checked before the inner loop, which would otherwise read past the end when points are
        // missing.
        ASSERT_LE(next + n, found.size());
        for (size_t j = 0; j < n; ++j) {
            const auto* p = dynamic_cast<const Geometries::Point*>(found[next + j].get());
            ASSERT_NE(p, nullptr);
            // An exact comparison, so the first point has to be the first vertex itself and not a
            // computed value near it.
            if (j == 0 && (p->getX() != line->getPoints()[0].getX() || p->getY() != line->getPoints()[0].getY()))
                ++wrongStart;
            const Geometries::Point at(p->getX(), p->getY());
            // Points between vertices are calculated and may miss the line by a rounding error,
            // hence a small tolerance and not zero.
            if (GeosBridge::GeometryAlgo::distance(&at, line) > 1e-6)
                ++offRoad;
        }
        next += n;
    }
    // All points have been assigned to a road, so none is left over after the last one.
    EXPECT_EQ(next, found.size());
    // Makes sure the zero counts below come from many points and not from an empty result.
    EXPECT_GT(found.size(), 1000u);
    EXPECT_EQ(wrongStart, 0);
    EXPECT_EQ(offRoad, 0);
}

// Land use grouped by its "landuse" value through the shapefile provider's
// conditions: one polygon per value that has single polygons, each value
// once.
TEST_F(DataGeometryProcessRealDataTest, LandUseIslandPolygonsByValue)
{
    DataStore* landuse = source("landuse");
    ASSERT_NE(landuse, nullptr);
    DataStore* groups = resultLike(landuse, "landuse_groups", Geometries::GeometryType_Polygon);
    ASSERT_NE(groups, nullptr) << LastError::text();
    ASSERT_TRUE(DataGeometryProcess::dataPolygonlize(landuse, "landuse", groups)) << LastError::text();

    std::set<std::string> values;
    int written = 0;
    // The key is taken from the result layer, whose schema was cloned from the source's.
    const int key = groups->GetFeatureSchema()->GetFieldIndex("landuse");
    ASSERT_GE(key, 0);
    groups->ResetReading();
    while (Feature* feature = groups->GetNextFeature()) {
        ++written;
        const AttributeMap& attributes = feature->Attributemap();
        const char* text = attributes.find(key) ? attributes.at(key).toString() : nullptr;
        // The text is copied into the set before the feature goes away. A missing value counts as
        // empty text, so two such features would collapse into one entry and fail the final check.
        values.insert(text != nullptr ? text : "");
        EXPECT_NE(feature->GetGeometry(), nullptr);
        Feature::DestroyFeature(feature);
    }
    groups->ResetReading();
    EXPECT_GE(written, 3);
    // A set keeps one entry per value: four features with the values a, b, b, c would give 3 and
    // not 4.
    EXPECT_EQ(values.size(), static_cast<size_t>(written)) << "each value once";
}

} // namespace GeometryOutputTests
