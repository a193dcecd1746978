// The containment normalisation of Liechtenstein's land use and the
// isolation of its buildings, through the shapefile and the database
// provider, checked against GEOS; outputs staged and listed by ogrinfo.

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/relate/DataContainNormalize.h>
#include <OverlayOps/relate/DataSpatialIsonate.h>

#include <GeosBridge/GeometryAlgo.h>

#include <map>
#include <set>

#ifdef VEL_TEST_HAVE_GEOS
#include <geos_c.h>
#endif

namespace RelateRealDataTests {
namespace {

using namespace OperatorRunSupport;
using OverlayOps::DataContainNormalize;
using OverlayOps::DataSpatialIsonate;

// The row number travels with each feature as the plain attribute rid. The tests match rows before
// and after an operator by this number, because the row order may change on the way.
constexpr const char* kRelateLanduseSql = "SELECT rowid AS rid, landuse, geometry FROM landuse";
constexpr const char* kRelateBuildingsSql = "SELECT rowid AS rid, building, geometry FROM buildings";
// WHERE 0 selects no row but keeps the columns, so a layer made from this has the rid field and a
// geometry column and starts empty.
constexpr const char* kRelateEmptySql = "SELECT rowid AS rid, geometry FROM buildings WHERE 0";

// One feature reduced to its rid and its geometry as WKT, the form in which GEOS gets it. A rid of
// -1 stands for a feature without the attribute.
struct RelateRealRow {
    int rid;
    std::string wkt;
};

// Reads the whole store in its reading order and keeps that order in the result. The normalisation
// test depends on this, since the order of the written rows is what it measures.
std::vector<RelateRealRow> relateRealRows(DataStore* store)
{
    const int key = store->GetFeatureSchema()->GetFieldIndex("rid");
    std::vector<RelateRealRow> rows;
    EXPECT_TRUE(OverlayOps::readBlocks(store, nullptr, [&](int, Feature& feature) {
        // The text buffer belongs to this callback. It is copied into the row before freeBuffer,
        // and a null text becomes an empty string because std::string must not be built from null.
        char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature.GetGeometry());
        rows.push_back({feature.Attributemap().find(key) ? feature.Attributemap().at(key).toInt32() : -1,
                        text != nullptr ? text : ""});
        GeosBridge::GeometryAlgo::freeBuffer(text);
        return true;
    }));
    return rows;
}

#ifdef VEL_TEST_HAVE_GEOS

// GEOS over the rows: geometries in row order, an STRtree for searches.
class RelateRealGeos {
public:
    // Parses each row once and puts it in the tree, so that m_geometries[i] belongs to rows[i].
    // The tests move between the two by this shared index.
    explicit RelateRealGeos(const std::vector<RelateRealRow>& rows)
    {
        m_h = GEOS_init_r();
        GEOSWKTReader* reader = GEOSWKTReader_create_r(m_h);
        m_tree = GEOSSTRtree_create_r(m_h, 10);
        for (size_t i = 0; i < rows.size(); ++i) {
            m_geometries.push_back(GEOSWKTReader_read_r(m_h, reader, rows[i].wkt.c_str()));
            // The item is the row index plus one, so row 0 is not stored as a null pointer. near()
            // takes the one off again: row 4 goes in as 5 and comes back as 4.
            GEOSSTRtree_insert_r(m_h, m_tree, m_geometries.back(), reinterpret_cast<void*>(i + 1));
        }
        GEOSWKTReader_destroy_r(m_h, reader);
    }
    // The tree refers to the geometries without owning them, so it goes first. The context goes
    // last because each of the other destroy calls needs it.
    ~RelateRealGeos()
    {
        GEOSSTRtree_destroy_r(m_h, m_tree);
        for (GEOSGeometry* geometry : m_geometries)
            GEOSGeom_destroy_r(m_h, geometry);
        GEOS_finish_r(m_h);
    }
    // A copy would hold the same raw handles and destroy them a second time, so copying is ruled
    // out.
    RelateRealGeos(const RelateRealGeos&) = delete;
    RelateRealGeos& operator=(const RelateRealGeos&) = delete;

    // Rows whose envelope meets the envelope of g grown by d.
    std::vector<size_t> near(const GEOSGeometry* g, double d) const
    {
        GEOSGeometry* envelope = GEOSEnvelope_r(m_h, g);
        // One segment per quarter circle cuts the corners of the grown box. That loses no
        // candidate, because the tree compares bounding boxes and the result still reaches d
        // beyond each side. With d at 0 a clone serves, so that both branches give a geometry to
        // destroy.
        GEOSGeometry* grown = d > 0 ? GEOSBuffer_r(m_h, envelope, d, 1) : GEOSGeom_clone_r(m_h, envelope);
        std::vector<size_t> found;
        // GEOS takes a plain C function here, so the lambda cannot capture and the result vector
        // is handed through the data pointer. The hits are candidates by box alone, g's own row
        // among them if it is in the tree; callers must do the exact test.
        GEOSSTRtree_query_r(m_h, m_tree, grown,
            [](void* item, void* data) {
                static_cast<std::vector<size_t>*>(data)->push_back(reinterpret_cast<size_t>(item) - 1);
            },
            &found);
        GEOSGeom_destroy_r(m_h, grown);
        GEOSGeom_destroy_r(m_h, envelope);
        return found;
    }

    GEOSContextHandle_t m_h;
    GEOSSTRtree* m_tree;
    std::vector<GEOSGeometry*> m_geometries;
};

class RelateRealDataTest : public OperatorRunTest {
protected:
    RelateRealDataTest() : OperatorRunTest("relate") {}

    void SetUp() override
    {
        OperatorRunTest::SetUp();
        // A skip raised in the base SetUp ends that function but not this override, so it has to
        // be asked for before layers are made.
        if (IsSkipped())
            return;
        ASSERT_TRUE(makeLayer("lu", "landuse", kRelateLanduseSql));
        ASSERT_TRUE(makeLayer("bldg", "buildings", kRelateBuildingsSql));
        // The outputs have no row that could show a geometry type, so -nlt POLYGON states it
        // outright.
        ASSERT_TRUE(makeLayer("luout", "landuse", "SELECT rowid AS rid, landuse, geometry FROM landuse WHERE 0",
                              "-nlt POLYGON"));
        ASSERT_TRUE(makeLayer("isolated", "buildings", kRelateEmptySql, "-nlt POLYGON"));
    }

    // Replaces the committed result of one round with an empty layer, so the next round's count
    // starts from nothing.
    void remakeIsolated() { ASSERT_TRUE(makeLayer("isolated", "buildings", kRelateEmptySql, "-nlt POLYGON -overwrite")); }

    // Reads the rids back from the committed layer in their stored order and has ogrinfo confirm,
    // independently of the provider, that the count agrees and each geometry is valid. If the
    // layer can't be opened the result is empty, which the callers' comparisons then reject.
    std::vector<int> committedRids(OperatorProvider provider, const char* layer)
    {
        DataStore* out = open(provider, layer, false);
        std::vector<int> rids;
        if (out == nullptr)
            return rids;
        for (const RelateRealRow& row : relateRealRows(out))
            rids.push_back(row.rid);
        release(out);
        const OgrListing listing = ogrListing(provider, layer);
        EXPECT_EQ(listing.count, static_cast<long>(rids.size()));
        EXPECT_EQ(listing.valid, listing.count);
        return rids;
    }
};

TEST_F(RelateRealDataTest, LanduseNormalisedPutsHoldersBeforeTheHeld)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* input = open(provider, "lu", false);
        ASSERT_NE(input, nullptr);
        // The input is read before the operator runs, so the expectation rests on the source rows
        // and not on anything the operator did.
        const std::vector<RelateRealRow> rows = relateRealRows(input);
        DataStore* out = stageCopy(provider, "luout");
        ASSERT_NE(out, nullptr);
        DataContainNormalize op;
        op.addDataStore(input);
        op.addOutputDataStore(out);
        ASSERT_TRUE(op.process()) << LastError::text();
        release(input);
        ASSERT_TRUE(commitStaged());
        const std::vector<int> written = committedRids(provider, "luout");

        // Multisets compare the rids with their repeats but without order, so a lost, added or
        // doubled row fails here and the order is left to the check below.
        std::multiset<int> expected;
        for (const RelateRealRow& row : rows)
            expected.insert(row.rid);
        EXPECT_EQ(std::multiset<int>(written.begin(), written.end()), expected);
        std::map<int, size_t> place;
        for (size_t i = 0; i < written.size(); ++i)
            place[written[i]] = i;

        RelateRealGeos geos(rows);
        size_t pairs = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            for (size_t j : geos.near(geos.m_geometries[i], 0)) {
                // Two equal geometries lie within each other, so neither can be asked to come
                // first. Such pairs are left out, as is the row itself.
                if (j == i || GEOSEquals_r(geos.m_h, geos.m_geometries[i], geos.m_geometries[j]) == 1)
                    continue;
                // Row i is the holder and row j the held. If rid 5 holds rid 9 and they were
                // written at places 3 and 7, 3 < 7 passes; the reverse order fails.
                if (GEOSWithin_r(geos.m_h, geos.m_geometries[j], geos.m_geometries[i]) != 1)
                    continue;
                ++pairs;
                EXPECT_LT(place[rows[i].rid], place[rows[j].rid])
                    << rows[j].rid << " lies within " << rows[i].rid;
            }
        }
        // Without at least one containing pair the loop would have passed while comparing nothing.
        EXPECT_GT(pairs, 0u);
        ASSERT_TRUE(makeLayer("luout", "landuse", "SELECT rowid AS rid, landuse, geometry FROM landuse WHERE 0",
                              "-nlt POLYGON -overwrite"));
    }
}

// Works out with GEOS which buildings should remain, then compares the operator's rids with them.
// Two distances, each with and without land use, make four rounds for each provider, and the input
// stores stay open across them.
TEST_F(RelateRealDataTest, IsolatedBuildingsAgreeWithGeos)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        DataStore* buildings = open(provider, "bldg", false);
        DataStore* landuse = open(provider, "lu", false);
        ASSERT_TRUE(buildings != nullptr && landuse != nullptr);
        const std::vector<RelateRealRow> rows = relateRealRows(buildings);
        const std::vector<RelateRealRow> landRows = relateRealRows(landuse);
        RelateRealGeos geos(rows);
        RelateRealGeos land(landRows);
        for (double distance : {0.0, 20.0}) {
            for (bool withReference : {false, true}) {
                SCOPED_TRACE(std::string(providerName(provider)) + " at " + std::to_string(distance)
                             + (withReference ? " with land use" : ""));
                std::set<int> expected;
                for (size_t i = 0; i < rows.size(); ++i) {
                    double area = 0;
                    GEOSArea_r(geos.m_h, geos.m_geometries[i], &area);
                    // Matches setFilterArea(1.0) below: a building of exactly 1.0 is out. The area
                    // starts at 0, so a building whose area can't be computed is left out too.
                    if (!(area > 1.0))
                        continue;
                    bool alone = true;
                    // The tree gives the neighbours by box and the exact distance decides. At
                    // distance 0 a building that touches another is not alone, since their
                    // distance is 0.
                    for (size_t j : geos.near(geos.m_geometries[i], distance))
                        if (j != i && GEOSDistanceWithin_r(geos.m_h, geos.m_geometries[i], geos.m_geometries[j], distance) == 1)
                            alone = false;
                    if (!alone)
                        continue;
                    if (withReference) {
                        // With land use as reference a building must share some area with it. One
                        // that just touches a land use polygon along its edge gives an
                        // intersection of area 0 and is dropped.
                        bool overlaps = false;
                        for (size_t k : land.near(geos.m_geometries[i], 0)) {
                            GEOSGeometry* shared = GEOSIntersection_r(geos.m_h, geos.m_geometries[i], land.m_geometries[k]);
                            double sharedArea = 0;
                            if (shared != nullptr) {
                                GEOSArea_r(geos.m_h, shared, &sharedArea);
                                GEOSGeom_destroy_r(geos.m_h, shared);
                            }
                            overlaps = overlaps || sharedArea > 0;
                        }
                        if (!overlaps)
                            continue;
                    }
                    expected.insert(rows[i].rid);
                }
                DataStore* out = stageCopy(provider, "isolated");
                ASSERT_NE(out, nullptr);
                DataSpatialIsonate op;
                op.addDataStore(buildings);
                op.addOutputDataStore(out);
                if (withReference)
                    op.addRefDataStore(landuse);
                op.setBufferDistance(distance);
                op.setFilterArea(1.0);
                op.setFilterMethod(2);
                op.setRefFilterUnion(false);
                ASSERT_TRUE(op.process()) << LastError::text();
                ASSERT_TRUE(commitStaged());
                const std::vector<int> written = committedRids(provider, "isolated");
                // The set comparison below would hide a rid written twice, so the sizes are
                // compared first: rids 3, 3, 8 are three rows but a set of two.
                EXPECT_EQ(written.size(), std::set<int>(written.begin(), written.end()).size());
                EXPECT_EQ(std::set<int>(written.begin(), written.end()), expected);
                EXPECT_GT(expected.size(), 0u);
                remakeIsolated();
            }
        }
        release(buildings);
        release(landuse);
    }
}

TEST_F(RelateRealDataTest, RefusedInsertFailsAndLeavesNoOutput)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* input = open(provider, "lu", false);
        DataStore* buildings = open(provider, "bldg", false);
        DataStore* out = stageCopy(provider, "isolated");
        ASSERT_TRUE(input != nullptr && buildings != nullptr && out != nullptr);
        // Both operators write to this one refusing store in turn, and each has to report the
        // failed insert by returning false.
        RefusingStore refusing(out, 10);
        DataContainNormalize normalize;
        normalize.addDataStore(input);
        normalize.addOutputDataStore(&refusing);
        EXPECT_FALSE(normalize.process());
        DataSpatialIsonate isolate;
        isolate.addDataStore(buildings);
        isolate.addOutputDataStore(&refusing);
        isolate.setFilterUnion(false);
        EXPECT_FALSE(isolate.process());
        // A false return alone could come from some other failure; the error text ties it to the
        // refused insert.
        EXPECT_NE(LastError::text().find("no room"), std::string::npos) << LastError::text();
        release(input);
        release(buildings);
        // After the abandoned run no staging files may remain, and the layer must be as empty as
        // SetUp made it.
        ASSERT_TRUE(abandonStaged());
        EXPECT_FALSE(stagingLeftovers());
        EXPECT_EQ(ogrListing(provider, "isolated").count, 0);
    }
}

#endif

} // namespace
} // namespace RelateRealDataTests
