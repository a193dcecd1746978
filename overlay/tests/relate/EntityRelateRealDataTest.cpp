// The entity relation and the qualitative classification over
// Liechtenstein's land use and buildings, through the shapefile and the
// database provider, checked against GEOS; written layers staged and listed
// by ogrinfo.

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/TextHelpers.h>
#include <OverlayOps/fusion/FusionValues.h>
#include <OverlayOps/relate/DataEntityRelate.h>
#include <OverlayOps/relate/DataQualitative.h>

#include <GeosBridge/GeometryAlgo.h>
#include <StoreTools/DataStoreSchemaModify.h>

#include <map>
#include <set>

#ifdef VEL_TEST_HAVE_GEOS
#include <geos_c.h>
#endif

namespace EntityRelateRealDataTests {
namespace {

using namespace OperatorRunSupport;
using OverlayOps::DataEntityRelate;
using OverlayOps::DataQualitative;

#ifdef VEL_TEST_HAVE_GEOS

// A plain record that does not free its geometry; the list holding it does that in its destructor.
struct EntityRelateRealRow {
    // Id within the layer as read by its provider. The flag written to a building is this id of
    // the land use.
    int fid;
    // Row id of the source data, carried as an attribute. It still names the same building in a
    // written copy, whose own id is a new one. It is -1 when the feature has no value.
    int rid;
    std::string text; // landuse of land use; the flag or class of a written copy
    GEOSGeometry* geometry;
};

// Rows of a layer read through the provider, geometries in GEOS.
class EntityRelateRealRows {
public:
    // Copies ids, texts and geometries out of the store, so the tests can release the store
    // straight afterwards and go on with the rows. A null textField leaves all texts empty.
    EntityRelateRealRows(DataStore* store, const char* textField) : m_h(GEOS_init_r())
    {
        GEOSWKTReader* reader = GEOSWKTReader_create_r(m_h);
        const FeatureSchema* schema = store->GetFeatureSchema();
        const int rid = schema->GetFieldIndex("rid");
        const int text = textField != nullptr ? schema->GetFieldIndex(textField) : -1;
        EXPECT_TRUE(OverlayOps::readBlocks(store, nullptr, [&](int fid, Feature& feature) {
            char* wkt = GeosBridge::GeometryAlgo::geometryToWKT(feature.GetGeometry());
            const char* value = text >= 0 && feature.Attributemap().find(text)
                ? feature.Attributemap().at(text).toString() : nullptr;
            // A missing text is kept as an empty string, the same value the flag test expects for
            // a building that no land use holds.
            rows.push_back({fid, feature.Attributemap().find(rid) ? feature.Attributemap().at(rid).toInt32() : -1,
                            value != nullptr ? value : "", GEOSWKTReader_read_r(m_h, reader, wkt)});
            // The buffer may go only after the reader has parsed it, which the line above has
            // done.
            GeosBridge::GeometryAlgo::freeBuffer(wkt);
            return true;
        }));
        GEOSWKTReader_destroy_r(m_h, reader);
        // Built after reading, when the positions of the rows are final, since the tree stores
        // positions. They are stored plus 1, so that row 0 does not become a null item; near
        // subtracts the 1 again.
        m_tree = GEOSSTRtree_create_r(m_h, 10);
        for (size_t i = 0; i < rows.size(); ++i)
            GEOSSTRtree_insert_r(m_h, m_tree, rows[i].geometry, reinterpret_cast<void*>(i + 1));
    }
    ~EntityRelateRealRows()
    {
        // The tree goes before the geometries it was built from, and the context last, because the
        // other calls still need its handle.
        GEOSSTRtree_destroy_r(m_h, m_tree);
        for (EntityRelateRealRow& row : rows)
            GEOSGeom_destroy_r(m_h, row.geometry);
        GEOS_finish_r(m_h);
    }
    // A copy would hold the same handle, tree and geometries, and both destructors would free
    // them.
    EntityRelateRealRows(const EntityRelateRealRows&) = delete;
    EntityRelateRealRows& operator=(const EntityRelateRealRows&) = delete;

    // Positions of the rows whose envelopes meet g's, ascending.
    std::vector<size_t> near(const GEOSGeometry* g) const
    {
        std::vector<size_t> found;
        // GEOS takes a plain function pointer, so the lambda cannot capture and receives the
        // vector through the user data argument. Meeting envelopes are only candidates; the
        // callers measure the shared area themselves.
        GEOSSTRtree_query_r(m_h, m_tree, g,
            [](void* item, void* data) {
                static_cast<std::vector<size_t>*>(data)->push_back(reinterpret_cast<size_t>(item) - 1);
            },
            &found);
        // The tree promises no order. Sorting makes results that depend on the order of the rows
        // repeatable.
        std::sort(found.begin(), found.end());
        return found;
    }
    double sharedArea(const GEOSGeometry* a, const GEOSGeometry* b) const
    {
        // A null result, which GEOS returns on an error, counts as no shared area. Neighbours that
        // only touch give a line or a point with area 0.
        GEOSGeometry* shared = GEOSIntersection_r(m_h, a, b);
        double area = 0;
        if (shared != nullptr) {
            GEOSArea_r(m_h, shared, &area);
            GEOSGeom_destroy_r(m_h, shared);
        }
        return area;
    }

    // Public because the tests pass it to GEOS calls of their own.
    GEOSContextHandle_t m_h;
    std::vector<EntityRelateRealRow> rows;

private:
    GEOSSTRtree* m_tree = nullptr;
};

// Prepares land use, buildings and an empty layer for classes, and keeps the pointers of the base
// fixture right when a run replaces the staged store.
class EntityRelateRealDataTest : public OperatorRunTest {
protected:
    EntityRelateRealDataTest() : OperatorRunTest("entityrelate") {}

    void SetUp() override
    {
        OperatorRunTest::SetUp();
        // A skip in the base SetUp only leaves that function, so without this check the layers
        // would be made in spite of it.
        if (IsSkipped())
            return;
        ASSERT_TRUE(makeLayer("lu", "landuse", "SELECT rowid AS rid, landuse, geometry FROM landuse"));
        ASSERT_TRUE(makeLayer("bldg", "buildings", "SELECT rowid AS rid, geometry FROM buildings"));
        // The condition 0 selects no rows, so only the schema is created. The geometry type has to
        // be named because there is no feature to take it from.
        ASSERT_TRUE(makeLayer("classed", "buildings", "SELECT rowid AS rid, geometry FROM buildings WHERE 0",
                              "-nlt POLYGON"));
    }

    // The staged store as the run left it: a store object replaced by a
    // field insertion takes the old one's place in the fixture's lists.
    void adoptStaged(DataStore* before, DataStore* after)
    {
        if (before == after)
            return;
        // The loop variable is a reference to the pointer, so the entry in the list itself is
        // overwritten; a copy would leave the fixture with the replaced object.
        for (DataStore*& store : m_stores)
            if (store == before)
                store = after;
        // The staged pointer has to follow as well, or committing and abandoning would work with
        // the old object.
        m_staged = after;
    }
};

TEST_F(EntityRelateRealDataTest, BuildingsFlaggedWithTheLandUseHoldingMoreThanHalf)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* landuse = open(provider, "lu", false);
        DataStore* buildings = stageCopy(provider, "bldg");
        ASSERT_TRUE(landuse != nullptr && buildings != nullptr);
        DataEntityRelate op;
        op.setDataStore_Entity(landuse);
        op.setDataStore_NeedEntity(buildings);
        // Both filters are dealt with after the stores are set, and type and ratio are set before
        // dealEntityRelate. The flags are written only by flagEntityResult, from the relations
        // found there.
        op.dealEntityFilter();
        op.dealNeedEntityFilter();
        op.setIntersectGeometryType(0);
        op.setIntersectGeoAreaRatio(0.5);
        op.dealEntityRelate();
        ASSERT_TRUE(op.flagEntityResult("LU_ID", nullptr)) << LastError::text();
        // LU_ID is not in the buildings yet, and inserting it can leave the operator with a new
        // store object. The fixture must know it before the commit.
        adoptStaged(buildings, op.getDataStore_NeedEntity());
        // Read through the same provider as the run, since the flags hold the ids that this
        // provider gives to the land use features.
        EntityRelateRealRows land(landuse, "landuse");
        release(landuse);
        // Committed before the layer is opened again, so the checks see what was stored and not
        // the state in memory.
        ASSERT_TRUE(commitStaged());

        DataStore* flagged = open(provider, "bldg", false);
        ASSERT_NE(flagged, nullptr);
        EntityRelateRealRows written(flagged, "LU_ID");
        size_t withFlag = 0;
        for (const EntityRelateRealRow& building : written.rows) {
            double area = 0;
            GEOSArea_r(land.m_h, building.geometry, &area);
            std::string expected;
            // The share is measured against the building: 60 of 100 flags it, exactly 50 does not.
            // Should overlapping land uses both hold more than half, the last in reading order
            // sets the expectation. The test of area keeps the division away from zero.
            for (size_t k : land.near(building.geometry))
                if (area > 0 && land.sharedArea(building.geometry, land.rows[k].geometry) / area > 0.5)
                    expected = OverlayOps::intToString(land.rows[k].fid);
            EXPECT_EQ(building.text, expected) << "building " << building.rid;
            withFlag += expected.empty() ? 0 : 1;
        }
        // Flagged and unflagged buildings must both occur, or the comparison above could pass
        // without showing anything.
        EXPECT_GT(withFlag, 100u);
        EXPECT_LT(withFlag, written.rows.size());
        release(flagged);
        const OgrListing listing = ogrListing(provider, "bldg");
        EXPECT_EQ(listing.count, static_cast<long>(written.rows.size()));
        EXPECT_EQ(listing.valid, listing.count);
        // An unflagged building may be listed with a null or with an empty text, so both are
        // excluded from the count.
        EXPECT_EQ(ogrListing(provider, "bldg", "LU_ID IS NOT NULL AND LU_ID <> ''").count, static_cast<long>(withFlag));
    }
}

TEST_F(EntityRelateRealDataTest, BuildingsClassedByTheLandUseOverlappingMost)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* landuse = open(provider, "lu", false);
        DataStore* buildings = open(provider, "bldg", false);
        DataStore* out = stageCopy(provider, "classed");
        ASSERT_TRUE(landuse != nullptr && buildings != nullptr && out != nullptr);
        DataQualitative op;
        op.addDataStore(buildings);
        op.addRefDataStore(landuse);
        op.addOutputDataStore(out);
        op.addRefClassifyField("landuse");
        op.setOutFlagField("CLASS");
        op.setAssociationType(DataQualitative::SpatialAssociationType_Area);
        ASSERT_TRUE(op.process()) << LastError::text();
        adoptStaged(out, op.getResultLayers()[0]);
        EntityRelateRealRows land(landuse, "landuse");
        // Only ids and geometries of the origin are needed, hence no text field.
        EntityRelateRealRows origin(buildings, nullptr);
        release(landuse);
        release(buildings);
        ASSERT_TRUE(commitStaged());

        // A multiset, because two parts of one building in the same class give two equal pairs,
        // and a set would hide a lost copy. The order of the written rows is not compared.
        std::multiset<std::pair<int, std::string> > expected;
        for (const EntityRelateRealRow& building : origin.rows) {
            // A single polygon counts as one geometry and is returned as its own part, so the loop
            // serves both kinds. The parts belong to the building and are not freed here.
            const int parts = GEOSGetNumGeometries_r(land.m_h, building.geometry);
            for (int p = 0; p < parts; ++p) {
                const GEOSGeometry* part = GEOSGetGeometryN_r(land.m_h, building.geometry, p);
                // Keys are sorted by bytes, which the choice of the winner below relies on.
                std::map<std::string, double> totals;
                for (size_t k : land.near(part)) {
                    const double shared = land.sharedArea(part, land.rows[k].geometry);
                    // Candidates that share no area must not enter the map; otherwise a part
                    // outside all land use would get a class with a total of 0.
                    if (shared > 0)
                        totals[land.rows[k].text] += shared;
                }
                // A part without a class is not written, so it must not be expected either.
                if (totals.empty())
                    continue;
                auto winner = totals.begin();
                // Only a strictly larger total replaces the winner, so equal totals stay with the
                // first key: with 50 for forest and 50 for meadow, forest is kept.
                for (auto it = totals.begin(); it != totals.end(); ++it)
                    if (it->second > winner->second)
                        winner = it;
                expected.insert({building.rid, winner->first});
            }
        }
        DataStore* classed = open(provider, "classed", false);
        ASSERT_NE(classed, nullptr);
        EntityRelateRealRows written(classed, "CLASS");
        std::multiset<std::pair<int, std::string> > got;
        for (const EntityRelateRealRow& row : written.rows)
            got.insert({row.rid, row.text});
        EXPECT_EQ(got, expected);
        EXPECT_GT(expected.size(), 100u);
        // Some buildings have to stay without a class, which shows that unrelated parts are really
        // left out.
        EXPECT_LT(expected.size(), origin.rows.size());
        release(classed);
        const OgrListing listing = ogrListing(provider, "classed");
        EXPECT_EQ(listing.count, static_cast<long>(expected.size()));
        EXPECT_EQ(listing.valid, listing.count);
        // The commit has filled the layer, so an empty one takes its place before the next
        // provider runs.
        ASSERT_TRUE(makeLayer("classed", "buildings", "SELECT rowid AS rid, geometry FROM buildings WHERE 0",
                              "-nlt POLYGON -overwrite"));
    }
}

TEST_F(EntityRelateRealDataTest, RefusedFlagUpdateReportsFalseAndTheOriginalStays)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* landuse = open(provider, "lu", false);
        DataStore* buildings = stageCopy(provider, "bldg");
        ASSERT_TRUE(landuse != nullptr && buildings != nullptr);
        // The flag field first, so that the refusing wrapper is the store
        // the write-back keeps.
        ASSERT_TRUE(StoreTools::DataStoreSchemaModify::dataInsertField(buildings, "LU_ID", 32)) << LastError::text();
        // The insertion may have put a new object into buildings while m_staged still names the
        // old one, so the latter is passed as the store to replace.
        adoptStaged(m_staged, buildings);
        RefusingStore refusing(buildings, 20);
        DataEntityRelate op;
        op.setDataStore_Entity(landuse);
        op.setDataStore_NeedEntity(&refusing);
        op.dealEntityFilter();
        op.dealNeedEntityFilter();
        op.setIntersectGeometryType(0);
        op.setIntersectGeoAreaRatio(0.5);
        op.dealEntityRelate();
        // Cleared so that the text checked below can only come from the write-back.
        LastError::clear();
        EXPECT_FALSE(op.flagEntityResult("LU_ID", nullptr));
        EXPECT_NE(LastError::text().find("no room"), std::string::npos) << LastError::text();
        // With the field already present nothing replaces the store, so the operator still holds
        // the wrapper through which it was refused.
        EXPECT_EQ(op.getDataStore_NeedEntity(), &refusing);
        release(landuse);
        ASSERT_TRUE(abandonStaged());
        EXPECT_FALSE(stagingLeftovers());
        EXPECT_EQ(ogrListing(provider, "bldg", "1").count, ogrListing(provider, "bldg").count);
        DataStore* original = open(provider, "bldg", false);
        ASSERT_NE(original, nullptr);
        // The field was inserted in the staged copy only; after abandoning it the original must
        // not have gained LU_ID.
        EXPECT_LT(original->GetFeatureSchema()->GetFieldIndex("LU_ID"), 0);
        release(original);
    }
}

// CP936 shapefile copies (and GeoPackage layers) with Chinese field names
// and class values: the classes read back through the providers are those
// GEOS finds, and the flag field under its Chinese name is filled.
TEST_F(EntityRelateRealDataTest, LocalCodePageCopiesReadBackTheSameClasses)
{
    // Three land use values become Chinese and the others pass unchanged, so the classes mix both
    // kinds of text. The field name is Chinese as well.
    const std::string luSql = "SELECT rowid AS rid, CASE landuse WHEN 'residential' THEN '住宅' WHEN 'forest' "
                              "THEN '森林' WHEN 'meadow' THEN '草地' ELSE landuse END AS 用途, geometry FROM landuse";
    const std::string bSql = "SELECT rowid AS rid, geometry FROM buildings";
    const std::string data = liechtensteinData().string();
    // The GeoPackage layer (UTF-8) and, in its place, a CP936 shapefile.
    auto gbk = [&](const std::string& layer, const std::string& source, const std::string& sql,
                   const std::string& options) {
        // Has to run first, because the shapefile it leaves is then overwritten with the CP936
        // one.
        if (!makeLayer(layer, source, sql, options))
            return false;
        // Only the output text comes back, so success is read from the word ok, which the shell
        // prints if ogr2ogr succeeds. Error messages are merged in for the failure report. The SQL
        // contains single quotes and is therefore set in double ones.
        const std::string shp = commandOutput("ogr2ogr -f 'ESRI Shapefile' -overwrite -lco ENCODING=CP936 -nln "
            + layer + " '" + shapefilePath(layer) + "' '" + data + "/" + source + ".shp' -dialect SQLite -sql \""
            + sql + "\" " + options + " 2>&1 && echo ok");
        EXPECT_NE(shp.find("ok"), std::string::npos) << shp;
        return shp.find("ok") != std::string::npos;
    };
    ASSERT_TRUE(gbk("gbklu", "landuse", luSql, ""));
    ASSERT_TRUE(gbk("gbkb", "buildings", bSql, ""));
    ASSERT_TRUE(gbk("gbkout", "buildings", bSql + " WHERE 0", "-nlt POLYGON"));
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* landuse = open(provider, "gbklu", false);
        DataStore* buildings = open(provider, "gbkb", false);
        DataStore* out = stageCopy(provider, "gbkout");
        ASSERT_TRUE(landuse != nullptr && buildings != nullptr && out != nullptr);
        const Encoding encoding = landuse->GetFeatureSchema()->GetStringEncoding();
        if (provider == OperatorProvider::Shapefile) {
            // If the shapefile were reported as UTF-8, this round would not test any conversion.
            ASSERT_NE(encoding, Encoding_UTF8);
        }
        DataQualitative op;
        op.addDataStore(buildings);
        op.addRefDataStore(landuse);
        op.addOutputDataStore(out);
        // The operator takes field names in UTF-8 for both providers, whatever the encoding of the
        // stores.
        op.addRefClassifyField("用途");
        op.setOutFlagField("类别");
        op.setAssociationType(DataQualitative::SpatialAssociationType_Area);
        ASSERT_TRUE(op.process()) << LastError::text();
        adoptStaged(out, op.getResultLayers()[0]);
        // Direct lookups in a schema need the bytes of the store's own encoding, so the name is
        // converted here, unlike the one given to the operator.
        const std::string classField = OverlayOps::stringFromUTF8("用途", encoding);
        EntityRelateRealRows land(landuse, classField.c_str());
        EntityRelateRealRows origin(buildings, nullptr);
        release(landuse);
        release(buildings);
        ASSERT_TRUE(commitStaged());

        std::multiset<std::pair<int, std::string> > expected;
        size_t chinese = 0;
        // The vote covers the whole building here instead of its parts, so one pair per classed
        // building is expected.
        for (const EntityRelateRealRow& building : origin.rows) {
            std::map<std::string, double> totals;
            for (size_t k : land.near(building.geometry)) {
                const double shared = land.sharedArea(building.geometry, land.rows[k].geometry);
                if (shared > 0)
                    totals[land.rows[k].text] += shared;
            }
            if (totals.empty())
                continue;
            auto winner = totals.begin();
            // The keys hold the bytes of the store's encoding, so a tie is settled in the byte
            // order of that encoding.
            for (auto it = totals.begin(); it != totals.end(); ++it)
                if (it->second > winner->second)
                    winner = it;
            expected.insert({building.rid, winner->first});
            // Counts the buildings won by the Chinese class, for the listing by ogrinfo below. The
            // literal is converted because the row texts are not in UTF-8 for the shapefile.
            chinese += winner->first == OverlayOps::stringFromUTF8("住宅", encoding) ? 1 : 0;
        }
        DataStore* classed = open(provider, "gbkout", false);
        ASSERT_NE(classed, nullptr);
        // The texts are compared byte by byte, which needs the same encoding in the land use and
        // the written layer.
        ASSERT_EQ(classed->GetFeatureSchema()->GetStringEncoding(), encoding);
        const std::string flagField = OverlayOps::stringFromUTF8("类别", encoding);
        // Stops here if the field is missing, since the rows would otherwise be read with empty
        // texts and hide the cause.
        ASSERT_GE(classed->GetFeatureSchema()->GetFieldIndex(flagField.c_str()), 0);
        EntityRelateRealRows written(classed, flagField.c_str());
        std::multiset<std::pair<int, std::string> > got;
        for (const EntityRelateRealRow& row : written.rows)
            got.insert({row.rid, row.text});
        EXPECT_EQ(got, expected);
        // Makes sure that Chinese classes did win somewhere; without them the comparison would
        // cover plain ASCII values only.
        EXPECT_GT(chinese, 10u);
        release(classed);
        // An independent reader finds the same number by the UTF-8 names, so the stored text also
        // decodes properly outside the providers.
        EXPECT_EQ(ogrListing(provider, "gbkout", "类别 = '住宅'").count, static_cast<long>(chinese));
        // Lays empty layers in place of the filled one for the next provider, again with the
        // shapefile in CP936.
        ASSERT_TRUE(gbk("gbkout", "buildings", bSql + " WHERE 0", "-nlt POLYGON -overwrite"));
    }
}

#endif

} // namespace
} // namespace EntityRelateRealDataTests
