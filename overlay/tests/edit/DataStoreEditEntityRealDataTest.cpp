/*
 * Runs the editing calls on real building and municipality layers and compares the outcome with
 * answers worked out directly from GEOS predicates and areas. SetUp copies the shapefiles into the
 * test folder, opens them, and picks the municipalities out of the admin layer into a layer of
 * their own. The tests then name buildings by municipality, sort them by distance, and derive
 * percentages from building density. They depend on the order in which stores are opened, since
 * two of them reach a layer through its place in m_stores.
 */
#include "EditTestSupport.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/edit/DataStoreEdit.h>

#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreSchemaModify.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace EditTestSupport;
using OverlayOps::DataStoreEdit;

class DataStoreEditEntityRealDataTest : public EditTest {
protected:
    DataStoreEditEntityRealDataTest() : EditTest("overlayedit-entity-real") {}

    void SetUp() override
    {
        // Comes first because the base class provides the folder and the shapefile check used
        // below.
        EditTest::SetUp();
        m_data = std::filesystem::path(VEL_SHARED_DATA_DIR) / "liechtenstein";
        // A skip inside SetUp keeps the test body from running, so machines without the data
        // report a skip and not a failure.
        if (!m_haveShapefiles || !std::filesystem::exists(m_data / "buildings.shp"))
            GTEST_SKIP() << "the Liechtenstein data or the shapefile provider missing";
        // Opening order is fixed: the naming test expects the buildings at m_stores[1], and the
        // density test expects the municipalities last.
        m_admin = open("admin", false);
        m_buildings = open("buildings", true);
        ASSERT_NE(m_admin, nullptr);
        ASSERT_NE(m_buildings, nullptr);
        // The municipalities, copied into a layer of their own (ids from 1).
        Ids level8 = StoreTools::DataStoreFilter::attributeFilterQuery(m_admin, "\"admin_leve\" = '8'");
        ASSERT_EQ(level8.size(), 11u);
        m_municipalities = layer("municipalities", Geometries::GeometryType_Polygon, {{"NAME", DataType_String}}, {});
        ASSERT_NE(m_municipalities, nullptr);
        Features features;
        m_admin->GetFeature(level8, features);
        // The name is looked up in the admin schema, whose field positions differ from those of
        // the new layer; there it goes in at index 1.
        const int nameKey = m_admin->GetFeatureSchema()->GetFieldIndex("name");
        for (Feature* feature : features) {
            Feature copy(-1, "", m_municipalities->GetFeatureSchema());
            copy.AddAttribute(1, feature->Attributemap().at(nameKey));
            // Cloned because the source feature, along with its geometry, is destroyed two lines
            // further on.
            copy.SetGeometry(feature->GetGeometry()->clone(), true);
            EXPECT_GE(m_municipalities->InsertFeature(&copy), 0);
            Feature::DestroyFeature(feature);
        }
        m_municipalities->ResetReading();
        ASSERT_NE(m_municipalities, nullptr);
    }

    DataStore* open(const std::string& name, bool update)
    {
        // All five files must be there, since this form of copy_file throws when a source is
        // missing or the target already exists.
        for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
            const std::filesystem::path to = std::filesystem::path(m_folder) / (name + extension);
            std::filesystem::copy_file(m_data / (name + extension), to);
            // A copy can inherit read-only permissions from its source, which would stop the
            // buildings from being opened for update.
            std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        }
        DataStore* store = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, (m_folder + "/" + name + ".shp").c_str(), update, false, DatastoreType_SHP, Encoding_UTF8));
        // Only a store that did open is listed; a failed one reaches SetUp as null and is caught
        // by its assertions.
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    using Features = StoreCoreVectorT<Feature*>;
    std::filesystem::path m_data;
    // These repeat pointers held in m_stores. A test that passes a slot of m_stores by reference
    // goes on working through that reference.
    DataStore* m_admin = nullptr;
    DataStore* m_buildings = nullptr;
    DataStore* m_municipalities = nullptr;
};


// Every building that GEOS finds intersecting exactly one municipality is
// named after that municipality's id; the others after the last one (by
// ascending id) they intersect, or not at all.
TEST_F(DataStoreEditEntityRealDataTest, BuildingsAreNamedByTheirMunicipality)
{
    DataStore*& buildings = m_stores[1];
    ASSERT_EQ(buildings, m_buildings);
    ASSERT_TRUE(StoreTools::DataStoreSchemaModify::dataInsertField(buildings, "ENTITY", 32));
    // Names are built from the prefix, an underscore and the municipality's id, as in "M_4".
    ASSERT_TRUE(DataStoreEdit::dataEntity(buildings, "ENTITY", m_municipalities, "M", 0));

    // Holds clones, since the features they come from are destroyed in the loop; they are freed by
    // hand after the comparison.
    std::vector<std::pair<int, Geometries::Geometry*>> municipalities;
    m_municipalities->ResetReading();
    while (Feature* feature = m_municipalities->GetNextFeature()) {
        municipalities.emplace_back(feature->FID(), feature->GetGeometry()->clone());
        Feature::DestroyFeature(feature);
    }
    ASSERT_EQ(municipalities.size(), 11u);

    const int key = buildings->GetFeatureSchema()->GetFieldIndex("ENTITY");
    ASSERT_GE(key, 0);
    size_t single = 0;
    size_t checked = 0;
    buildings->ResetReading();
    while (Feature* feature = buildings->GetNextFeature()) {
        const Geometries::Geometry* geometry = feature->GetGeometry();
        std::vector<int> hits;
        if (geometry != nullptr) {
            for (const auto& municipality : municipalities) {
                if (GeosBridge::GeometryAlgo::intersects(geometry, municipality.second))
                    hits.push_back(municipality.first);
            }
        }
        const std::string name = feature->Attributemap().find(key)
                                     ? OverlayOps::variantToString(feature->Attributemap().at(key))
                                     : std::string();
        // The municipalities were read in ascending id order, so the last hit has the highest id.
        // A building that meets 3 and 5 is expected as "M_5", and one that meets none as an empty
        // name.
        const std::string expected = hits.empty() ? std::string() : "M_" + std::to_string(hits.back());
        EXPECT_EQ(name, expected) << "building " << feature->FID();
        single += hits.size() == 1 ? 1 : 0;
        ++checked;
        Feature::DestroyFeature(feature);
    }
    buildings->ResetReading();
    for (auto& municipality : municipalities)
        Geometries::GeometryFactory::destoryGeometry(municipality.second);
    EXPECT_EQ(checked, 3723u);
    // Guards against a result that rests mostly on border cases: the bulk of the buildings must
    // meet exactly one municipality.
    EXPECT_GT(single, 3000u);
}

// The buildings sorted by geometry from the centre of Vaduz come out in the
// order of the distances of their interior-point means.
TEST_F(DataStoreEditEntityRealDataTest, BuildingsSortByDistanceFromVaduz)
{
    Ids vaduz = StoreTools::DataStoreFilter::attributeFilterQuery(m_municipalities, "\"NAME\" = 'Vaduz'");
    ASSERT_EQ(vaduz.size(), 1u);
    Feature* centre = m_municipalities->GetFeature(vaduz[0]);
    ASSERT_NE(centre, nullptr);
    Geometries::GeoVectorT<Geometries::Point> centrePoints;
    Algorithm::GeometryInteriorPointExtractor::extractInteriorPoint(centre->GetGeometry(), centrePoints);
    // Vaduz has exclaves: its centre is the mean of its parts' points.
    ASSERT_FALSE(centrePoints.empty());
    // Buildings are measured in the same way below, by the plain mean of their interior points, so
    // both ends of a distance are comparable.
    double cx = 0.0, cy = 0.0;
    for (const Geometries::Point& point : centrePoints) {
        cx += point.X();
        cy += point.Y();
    }
    cx /= static_cast<double>(centrePoints.size());
    cy /= static_cast<double>(centrePoints.size());

    Ids order;
    // The centre feature owns the geometry passed here, so it may be destroyed only after the
    // sort.
    ASSERT_TRUE(DataStoreEdit::sortSelections(m_buildings, order, centre->GetGeometry()));
    Feature::DestroyFeature(centre);
    // Without this a short or empty result would pass, as the loop below would have little or
    // nothing to compare.
    ASSERT_GT(order.size(), 3700u);

    // Every 7th building of the result: its interior-point mean is no nearer
    // than that of the one before.
    double previous = -1.0;
    // Starting from -1, the first distance passes whatever it is. Taking each 7th entry still
    // compares more than 500 buildings spread over the whole order.
    for (size_t i = 0; i < order.size(); i += 7) {
        Feature* feature = m_buildings->GetFeature(order[i]);
        ASSERT_NE(feature, nullptr);
        Geometries::GeoVectorT<Geometries::Point> points;
        Algorithm::GeometryInteriorPointExtractor::extractInteriorPoint(feature->GetGeometry(), points);
        Feature::DestroyFeature(feature);
        ASSERT_FALSE(points.empty()) << order[i];
        double x = 0.0, y = 0.0;
        for (const Geometries::Point& point : points) {
            x += point.X();
            y += point.Y();
        }
        x /= static_cast<double>(points.size());
        y /= static_cast<double>(points.size());
        const double distance = std::hypot(x - cx, y - cy);
        // The small allowance absorbs rounding in the means, so that buildings at practically
        // equal distances may come in either order.
        EXPECT_GE(distance, previous - 1e-9) << "building " << order[i] << " at place " << i;
        previous = distance;
    }
}

// The municipality with the most buildings per square metre (GEOS
// intersects, GEOS area) gets the upper bound, the one with the fewest the
// lower bound, and the counts are those GEOS finds.
TEST_F(DataStoreEditEntityRealDataTest, DeletionPercentsFollowBuildingDensity)
{
    // Clones are kept so that the building layer is read once and not again for each municipality.
    std::vector<Geometries::Geometry*> buildings;
    m_buildings->ResetReading();
    while (Feature* feature = m_buildings->GetNextFeature()) {
        if (feature->GetGeometry() != nullptr)
            buildings.push_back(feature->GetGeometry()->clone());
        Feature::DestroyFeature(feature);
    }
    m_buildings->ResetReading();
    std::map<int, std::pair<int, double>> expected; // fid -> count, density
    m_municipalities->ResetReading();
    while (Feature* feature = m_municipalities->GetNextFeature()) {
        int count = 0;
        // Tests each pair without an index, as an independent count. A building that straddles a
        // border counts for both municipalities.
        for (const Geometries::Geometry* building : buildings)
            count += GeosBridge::GeometryAlgo::intersects(feature->GetGeometry(), building) ? 1 : 0;
        expected[feature->FID()] = {count, count / GeosBridge::GeometryAlgo::getArea(feature->GetGeometry())};
        Feature::DestroyFeature(feature);
    }
    m_municipalities->ResetReading();
    for (Geometries::Geometry* building : buildings)
        Geometries::GeometryFactory::destoryGeometry(building);
    ASSERT_EQ(expected.size(), 11u);
    // Both searches start from the lowest id and move only on a strictly greater or smaller
    // density, so a tie stays with the lower id.
    int densest = expected.begin()->first;
    int sparsest = densest;
    for (const auto& entry : expected) {
        if (entry.second.second > expected[densest].second)
            densest = entry.first;
        if (entry.second.second < expected[sparsest].second)
            sparsest = entry.first;
    }

    DataStore*& municipalities = m_stores.back();
    ASSERT_EQ(municipalities, m_municipalities);
    ASSERT_TRUE(DataStoreEdit::cacDeletePercent(m_buildings, municipalities, "PCT", 20, 80, "CNT"));
    const Texts counts = column(municipalities, "CNT");
    const Texts percents = column(municipalities, "PCT");
    ASSERT_EQ(counts.size(), 11u);
    size_t i = 0;
    // The map runs in ascending id order and the columns in layer order. These agree because the
    // ids were given out in order of insertion, so counter i pairs them up.
    for (const auto& entry : expected) {
        EXPECT_EQ(counts[i], std::to_string(entry.second.first)) << "municipality " << entry.first;
        const double percent = OverlayOps::numberFromText(percents[i].c_str());
        // The municipalities in between are checked only for lying within the bounds; the exact
        // values are pinned at the two ends of the scale.
        EXPECT_GE(percent, 20.0 - 1e-9);
        EXPECT_LE(percent, 80.0 + 1e-9);
        if (entry.first == densest) {
            EXPECT_NEAR(percent, 80.0, 1e-9);
        }
        if (entry.first == sparsest) {
            EXPECT_NEAR(percent, 20.0, 1e-9);
        }
        ++i;
    }
}

} // namespace
