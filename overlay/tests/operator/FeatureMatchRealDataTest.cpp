// The feature match over Liechtenstein's buildings and land use, through the
// shapefile and the database provider, checked against GEOS; and the shared
// areas the third filter form hands back, against GEOS intersections.

#include "OperatorRunSupport.h"

#include <OverlayOps/DataOverlayStatics.h>
#include <OverlayOps/operator/OperatorFrame.h>

#include <GeosBridge/GeometryAlgo.h>

#include <cmath>
#include <map>

#ifdef VEL_TEST_HAVE_GEOS
#include <geos_c.h>
#endif

namespace FeatureMatchRealDataTests {
namespace {

using namespace OperatorRunSupport;
using OverlayOps::DataOverlayStatics;

// Buildings with an empty land-use field for the match to fill.
constexpr const char* kFeatureMatchTargetSql =
    "SELECT osm_id AS bid, building, CAST(NULL AS VARCHAR(40)) AS landuse, geometry FROM buildings";

// One feature flattened to plain values that stay usable after its store is released. The geometry
// is kept as WKT so that GEOS parses it by itself, apart from the library under test. Rows keep
// the order of reading, and the first test pairs the rows before and after the match by that
// position.
struct FeatureMatchRealRow {
    int fid;
    std::string wkt;
    std::string bid;
    std::string landuse;
};

// A negative key, a key the feature has no entry for and a null text all give "". An unfilled land
// use therefore compares equal whether a provider hands it back as null or as empty text.
std::string featureMatchRealText(const Feature& feature, int key)
{
    if (key < 0 || !feature.Attributemap().find(key))
        return "";
    const char* text = feature.Attributemap().at(key).toString();
    return text != nullptr ? text : "";
}

std::vector<FeatureMatchRealRow> featureMatchRealRows(DataStore* store, const char* idField)
{
    const FeatureSchema* schema = store->GetFeatureSchema();
    const int idKey = schema->GetFieldIndex(idField);
    const int landuseKey = schema->GetFieldIndex("landuse");
    std::vector<FeatureMatchRealRow> rows;
    // The null selection reads the whole store, and returning true keeps the reading going. A
    // failed read is only recorded as an expectation, so the rows read up to then are still
    // returned.
    EXPECT_TRUE(OverlayOps::readBlocks(store, nullptr, [&](int fid, Feature& feature) {
        char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature.GetGeometry());
        // The row takes its own copy of the WKT, which is why the buffer can be freed straight
        // afterwards. A null text becomes "", as std::string must not be built from a null
        // pointer.
        rows.push_back({fid, text != nullptr ? text : "", featureMatchRealText(feature, idKey),
                        featureMatchRealText(feature, landuseKey)});
        GeosBridge::GeometryAlgo::freeBuffer(text);
        return true;
    }));
    return rows;
}

class FeatureMatchRealDataTest : public OperatorRunTest {
protected:
    FeatureMatchRealDataTest() : OperatorRunTest("featurematch") {}

    void SetUp() override
    {
        OperatorRunTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for
        // here. Without this, the layers would be made even with no shared data or no ogr2ogr.
        if (IsSkipped())
            return;
#ifndef VEL_TEST_HAVE_GEOS
        GTEST_SKIP() << "GEOS not found";
#endif
        // The layer is named "bldg" and carries the fields bid and landuse from the SQL above; the
        // land use is taken with its fields as they are.
        ASSERT_TRUE(makeLayer("bldg", "buildings", kFeatureMatchTargetSql));
        ASSERT_TRUE(makeLayer("landuse", "landuse"));
    }
};

#ifdef VEL_TEST_HAVE_GEOS

// GEOS's answer over an STRtree of the land use: for each building the
// land-use value of the group of land-use polygons meeting it with the
// largest summed area (the group met first on a tie), "" when it meets none;
// and, per building, the intersection area with each land-use feature.
class FeatureMatchRealGeos {
public:
    // Keeps a reference to the rows, not a copy: the caller's vector must outlive this object and
    // stay unchanged. Index i means the same feature in the rows, in m_geometries and in m_areas.
    FeatureMatchRealGeos(const std::vector<FeatureMatchRealRow>& landuse) : m_landuse(landuse)
    {
        m_context = GEOS_init_r();
        m_reader = GEOSWKTReader_create_r(m_context);
        m_tree = GEOSSTRtree_create_r(m_context, 10);
        for (size_t i = 0; i < landuse.size(); ++i) {
            m_geometries.push_back(GEOSWKTReader_read_r(m_context, m_reader, landuse[i].wkt.c_str()));
            double area = 0.0;
            GEOSArea_r(m_context, m_geometries.back(), &area);
            m_areas.push_back(area);
            // The tree stores a bare pointer per item, so the index itself is packed into it. One
            // is added to keep row 0 from becoming a null pointer, and meeting() takes it off
            // again.
            GEOSSTRtree_insert_r(m_context, m_tree, m_geometries.back(), reinterpret_cast<void*>(i + 1));
        }
    }
    ~FeatureMatchRealGeos()
    {
        // The tree does not own the geometries, so they are destroyed one by one. The context goes
        // last because each of the other calls needs it.
        GEOSSTRtree_destroy_r(m_context, m_tree);
        for (GEOSGeometry* geometry : m_geometries)
            GEOSGeom_destroy_r(m_context, geometry);
        GEOSWKTReader_destroy_r(m_context, m_reader);
        GEOS_finish_r(m_context);
    }
    // The raw GEOS handles are freed in the destructor, so a copy would free them a second time.
    FeatureMatchRealGeos(const FeatureMatchRealGeos&) = delete;
    FeatureMatchRealGeos& operator=(const FeatureMatchRealGeos&) = delete;

    // Land-use indexes meeting the building, in reading order; with areas,
    // the area of each intersection.
    std::vector<size_t> meeting(const std::string& building, std::vector<double>* areas = nullptr) const
    {
        GEOSGeometry* geometry = GEOSWKTReader_read_r(m_context, m_reader, building.c_str());
        std::vector<size_t> found;
        // The tree compares bounding boxes only, so these are candidates; the exact test follows
        // below.
        GEOSSTRtree_query_r(m_context, m_tree, geometry,
            [](void* item, void* data) {
                static_cast<std::vector<size_t>*>(data)->push_back(reinterpret_cast<size_t>(item) - 1);
            },
            &found);
        // The tree gives its hits in no promised order. Sorting restores the reading order, on
        // which the tie rule of winner() rests.
        std::sort(found.begin(), found.end());
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(m_context, geometry);
        std::vector<size_t> met;
        for (size_t index : found) {
            // The call gives 1 for true, 0 for false and 2 for an error, so an error counts as not
            // meeting. Polygons that merely touch the building do meet it, with a shared area of
            // 0.
            if (GEOSPreparedIntersects_r(m_context, prepared, m_geometries[index]) != 1)
                continue;
            met.push_back(index);
            if (areas != nullptr) {
                GEOSGeometry* part = GEOSIntersection_r(m_context, geometry, m_geometries[index]);
                double area = 0.0;
                if (part != nullptr)
                    GEOSArea_r(m_context, part, &area);
                GEOSGeom_destroy_r(m_context, part);
                // One area is pushed for each index in met, even when the intersection failed and
                // the area stays 0, so that areas[k] belongs to met[k]. The caller's vector is
                // appended to, not cleared.
                areas->push_back(area);
            }
        }
        // The prepared geometry refers to the building's geometry, so it has to go first.
        GEOSPreparedGeom_destroy_r(m_context, prepared);
        GEOSGeom_destroy_r(m_context, geometry);
        return met;
    }

    std::string winner(const std::string& building) const
    {
        // The map sorts by text, so the order in which the groups were first met is kept
        // separately here.
        std::vector<std::string> keys;
        std::map<std::string, double> totals;
        for (size_t index : meeting(building)) {
            const std::string& key = m_landuse[index].landuse;
            if (totals.emplace(key, 0.0).second)
                keys.push_back(key);
            // The whole area of the polygon counts, not the part shared with the building. With
            // forest polygons of 100 and 50 and a meadow of 120, forest wins by 150 to 120,
            // however little of it the building covers.
            totals[key] += m_areas[index];
        }
        std::string best;
        // Starting below zero lets a group with a total of 0 win when it is the only one. The
        // strict comparison keeps the earlier group on a tie.
        double bestTotal = -1.0;
        for (const std::string& key : keys) {
            if (totals[key] > bestTotal) {
                best = key;
                bestTotal = totals[key];
            }
        }
        return best;
    }

private:
    const std::vector<FeatureMatchRealRow>& m_landuse;
    GEOSContextHandle_t m_context;
    GEOSWKTReader* m_reader;
    GEOSSTRtree* m_tree;
    std::vector<GEOSGeometry*> m_geometries;
    std::vector<double> m_areas;
};

TEST_F(FeatureMatchRealDataTest, BuildingsTakeTheLandUseOfTheLargestGroup)
{
    std::map<OperatorProvider, std::vector<std::string>> results;
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* landuse = open(provider, "landuse", false);
        ASSERT_NE(landuse, nullptr);
        const std::vector<FeatureMatchRealRow> landuseRows = featureMatchRealRows(landuse, "osm_id");
        DataStore* target = stageCopy(provider, "bldg");
        ASSERT_NE(target, nullptr);
        // Read before the match runs, because the expected values are worked out from these
        // geometries and former land-use values.
        const std::vector<FeatureMatchRealRow> before = featureMatchRealRows(target, "bid");
        ASSERT_EQ(before.size(), 3723u);

        DataOverlayStatics statics;
        statics.addOriginDataStore(landuse);
        statics.setTargetDataStore(target);
        statics.addIdentityField("landuse");
        statics.setFeatureMatchStyle(DataOverlayStatics::FeatureMatchType_Area);
        statics.setAssociationType(DataOverlayStatics::SpatialAssociationType_Intersects);
        ASSERT_TRUE(statics.featureMatch()) << LastError::text();
        // Committing releases the staged store, so target must not be used from here on. The
        // checks below open the layer again and see what was really written.
        ASSERT_TRUE(commitStaged());

        const OgrListing listing = ogrListing(provider, "bldg");
        EXPECT_EQ(listing.count, 3723);
        EXPECT_EQ(listing.valid, 3723);
        DataStore* after = open(provider, "bldg", false);
        ASSERT_NE(after, nullptr);
        const std::vector<FeatureMatchRealRow> rows = featureMatchRealRows(after, "bid");
        ASSERT_EQ(rows.size(), before.size());
        FeatureMatchRealGeos geos(landuseRows);
        size_t matched = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            // The comparisons below go by position, so a shifted row ends the test here instead of
            // failing for each building after it.
            ASSERT_EQ(rows[i].fid, before[i].fid);
            EXPECT_EQ(rows[i].bid, before[i].bid);
            const std::vector<size_t> met = geos.meeting(before[i].wkt);
            // A building that meets no land use must keep the value it had.
            const std::string expected = met.empty() ? before[i].landuse : geos.winner(before[i].wkt);
            EXPECT_EQ(rows[i].landuse, expected) << "building " << before[i].bid;
            matched += met.empty() ? 0 : 1;
            results[provider].push_back(rows[i].landuse);
        }
        // Most buildings lie in some land use, not all.
        EXPECT_GT(matched, rows.size() / 4);
        EXPECT_LT(matched, rows.size());
        RecordProperty(std::string(providerName(provider)) + "Matched", std::to_string(matched));
    }
    EXPECT_EQ(results[OperatorProvider::Shapefile], results[OperatorProvider::GeoPackage]);
}

TEST_F(FeatureMatchRealDataTest, RefusedUpdateLeavesTheOriginalAndNoStagedLayer)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* landuse = open(provider, "landuse", false);
        ASSERT_NE(landuse, nullptr);
        DataStore* target = stageCopy(provider, "bldg");
        ASSERT_NE(target, nullptr);
        // 99 is far below the 3723 buildings, so the update has to run into the limit. Declared
        // before statics, the wrapper outlives the object that is given its address.
        RefusingStore refusing(target, 99);
        DataOverlayStatics statics;
        statics.addOriginDataStore(landuse);
        statics.setTargetDataStore(&refusing);
        statics.addIdentityField("landuse");
        statics.setFeatureMatchStyle(DataOverlayStatics::FeatureMatchType_Area);
        EXPECT_FALSE(statics.featureMatch());
        EXPECT_NE(LastError::text().find("no room"), std::string::npos) << LastError::text();
        // Exactly one refusal shows that the operator stops at the first failed write and does not
        // go on to further blocks.
        EXPECT_EQ(refusing.refusals, 1);
        ASSERT_TRUE(abandonStaged()) << m_staging.lastError();
        EXPECT_FALSE(stagingLeftovers());
        EXPECT_EQ(ogrListing(provider, "bldg").count, 3723);
        // The original layer starts with its land use unfilled, so a single filled value here
        // would mean that the failed run had reached it.
        EXPECT_EQ(ogrListing(provider, "bldg", "landuse IS NOT NULL AND landuse <> ''").count, 0);
    }
}

TEST_F(FeatureMatchRealDataTest, ThirdFormAreasAgreeWithGeosIntersections)
{
    DataStore* landuse = open(OperatorProvider::Shapefile, "landuse", false);
    DataStore* buildings = open(OperatorProvider::Shapefile, "bldg", false);
    ASSERT_NE(landuse, nullptr);
    ASSERT_NE(buildings, nullptr);
    const std::vector<FeatureMatchRealRow> landuseRows = featureMatchRealRows(landuse, "osm_id");
    // The filter answers with FIDs while the GEOS side works with row indexes; this map leads from
    // one to the other.
    std::map<int, size_t> landuseIndex;
    for (size_t i = 0; i < landuseRows.size(); ++i)
        landuseIndex[landuseRows[i].fid] = i;
    FeatureMatchRealGeos geos(landuseRows);
    size_t compared = 0;
    ASSERT_TRUE(OverlayOps::readBlocks(buildings, nullptr, [&](int fid, Feature& feature) {
        StoreCoreVectorT<double> measures;
        const StoreCoreVectorT<int> fids = DataOverlayStatics::spatialIntersectAreaFilter3(
            landuse, feature.GetGeometry(), measures, 0.0, false, false);
        EXPECT_EQ(fids.size(), measures.size());
        char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature.GetGeometry());
        std::vector<double> areas;
        const std::vector<size_t> met = geos.meeting(text, &areas);
        GeosBridge::GeometryAlgo::freeBuffer(text);
        std::map<size_t, double> geosArea;
        for (size_t k = 0; k < met.size(); ++k)
            geosArea[met[k]] = areas[k];
        for (size_t k = 0; k < fids.size() && k < measures.size(); ++k) {
            const size_t index = landuseIndex.at(fids[k]);
            // The filter may hand back a feature that GEOS does not find meeting the building; its
            // measure then has to be close to 0.
            const double expected = geosArea.count(index) ? geosArea[index] : 0.0;
            // The tolerance is relative above an area of 1 and absolute below it: 5e-4 for an area
            // of 500, 1e-6 for an area of 0.2.
            EXPECT_NEAR(measures[k], expected, 1e-6 * std::max(expected, 1.0)) << "building " << fid;
            // What stays in the map is what the filter did not return, for the check after the
            // loop. An FID returned twice would be compared with 0 the second time.
            geosArea.erase(index);
            ++compared;
        }
        // What GEOS finds shared that the filter left out has no area.
        for (const auto& left : geosArea)
            EXPECT_LT(left.second, 1e-6) << "building " << fid << " land use " << left.first;
        return true;
    }));
    // Keeps the test from passing when the filter returns nothing or next to nothing.
    EXPECT_GT(compared, 1000u);
    RecordProperty("compared", std::to_string(compared));
}

#endif

} // namespace
} // namespace FeatureMatchRealDataTests
