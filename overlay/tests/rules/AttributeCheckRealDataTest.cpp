// The attribute check over real layers through the shapefile and the
// database provider: the Czech parcels by land-type code and the
// Liechtenstein buildings by kind, copied into staged result layers and
// compared with what the SQLite dialect selects.

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/operator/OperatorFrame.h>
#include <OverlayOps/rules/DataAttributeCheck.h>

#include <set>

namespace AttributeCheckRealDataTests {
namespace {

using namespace OperatorRunSupport;
using OverlayOps::DataAttributeCheck;

class AttributeCheckRealDataTest : public OperatorRunTest {
protected:
    AttributeCheckRealDataTest() : OperatorRunTest("attributecheck-real") {}

    // source (a shapefile) as a layer of both forms; where picks features
    // (empty: all; "0": none, an empty copy of the layout).
    bool makeFrom(const std::filesystem::path& source, const std::string& layer, const std::string& where)
    {
        // The clause goes into both commands, so the shapefile and the GeoPackage layer hold the
        // same selection.
        const std::string pick = where.empty() ? "" : " -where \"" + where + "\"";
        // The echo runs only when ogr2ogr exits with success, so the word ok in the output is what
        // tells the caller that the layer was written.
        const std::string shp = "ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=UTF-8" + pick + " -nln " + layer + " '"
            + shapefilePath(layer) + "' '" + source.string() + "' 2>&1 && echo ok";
        // The first layer creates the GeoPackage; once the file exists, -update adds the next
        // layer to it instead of starting a new file.
        const std::string gpkg = "ogr2ogr -f GPKG -lco GEOMETRY_NAME=geometry" + pick + " "
            + std::string(std::filesystem::exists(geoPackagePath()) ? "-update " : "") + "-nln " + layer + " '"
            + geoPackagePath() + "' '" + source.string() + "' 2>&1 && echo ok";
        return commandOutput(shp).find("ok") != std::string::npos
            && commandOutput(gpkg).find("ok") != std::string::npos;
    }

    // The values of a field of the layer as texts.
    static std::multiset<std::string> valuesOf(DataStore* store, const char* field)
    {
        // A multiset leaves the order out of the comparison but keeps repeats, so a feature copied
        // twice is noticed.
        std::multiset<std::string> values;
        const int key = store->GetFeatureSchema()->GetFieldIndex(field);
        EXPECT_GE(key, 0) << field;
        OverlayOps::readBlocks(store, nullptr, [&](int, Feature& feature) {
            const char* text = feature.Attributemap().find(key) ? feature.Attributemap().at(key).toString() : nullptr;
            // A missing or null value is kept as an empty text, so the number of values equals the
            // number of features read.
            values.insert(text != nullptr ? text : "");
            return true;
        });
        return values;
    }

    // Runs one selection twice, by the operator through range and by ogr2ogr through where, and
    // expects the same features. The two arguments must therefore describe the same choice, each
    // in its own syntax.
    void checkAgainstSelection(const std::filesystem::path& source, const char* field, const char* range,
                               const std::string& where, const char* idField, long expected)
    {
        ASSERT_TRUE(makeFrom(source, "input", ""));
        ASSERT_TRUE(makeFrom(source, "selected", where));
        ASSERT_TRUE(makeFrom(source, "result", "0"));
        for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
            SCOPED_TRACE(providerName(provider));
            DataStore* input = open(provider, "input", false);
            DataStore* selected = open(provider, "selected", false);
            ASSERT_TRUE(input && selected);
            DataStore* result = stageCopy(provider, "result");
            ASSERT_NE(result, nullptr);
            DataAttributeCheck check;
            check.addOriginDataStore(input);
            check.addResultDataStore(result);
            check.setFieldName(field);
            check.setAttributeRange(range);
            EXPECT_TRUE(check.check()) << LastError::text();
            // Read through the still staged store, before the commit; the ogrinfo listing
            // afterwards looks at the committed layer.
            EXPECT_EQ(valuesOf(result, idField), valuesOf(selected, idField));
            ASSERT_TRUE(commitStaged());
            const OgrListing listing = ogrListing(provider, "result");
            // The fixed count also catches the case in which both selections come out empty and so
            // agree.
            EXPECT_EQ(listing.count, expected);
            EXPECT_EQ(listing.valid, expected);
        }
    }
};

TEST_F(AttributeCheckRealDataTest, ParcelsByLandTypeRange)
{
    const std::filesystem::path parcels = std::filesystem::path(VEL_SHARED_DATA_DIR) / "cadastre-cz" / "parcely.shp";
    if (!std::filesystem::exists(parcels))
        GTEST_SKIP() << "no parcels";
    // On this field the two numbers are the ends of a range, both included: codes 2, 5 and 7 are
    // taken and 8 is not, as the where clause spells out.
    checkAgainstSelection(parcels, "DruhPozemk", "2,7", "DruhPozemk >= 2 AND DruhPozemk <= 7", "Id", 379);
}

TEST_F(AttributeCheckRealDataTest, BuildingsByKindList)
{
    // On a text field the commas separate single values, so this list means either of two kinds
    // and not a range between them.
    checkAgainstSelection(liechtensteinData() / "buildings.shp", "building", "house,residential",
                          "building IN ('house', 'residential')", "osm_id", 353);
}

// A CP936 copy of the buildings in which "house" is the Chinese word for it:
// the UTF-8 list finds it in the layer's own code page.
TEST_F(AttributeCheckRealDataTest, ALocalCodePageCopyFindsTheUtf8Word)
{
    const std::string source = (liechtensteinData() / "buildings.shp").string();
    // Only the word for house changes; osm_id is carried along to count the copied features.
    const std::string sql = "SELECT osm_id, CASE WHEN building = 'house' THEN '房屋' ELSE building END AS building, "
                            "geometry FROM buildings";
    ASSERT_NE(commandOutput("ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=CP936 -nln gbk '" + shapefilePath("gbk") + "' '"
                            + source + "' -dialect SQLite -sql \"" + sql + "\" 2>&1 && echo ok")
                  .find("ok"),
              std::string::npos);
    // The result is made from the CP936 copy with no rows, so it has the same fields and code page
    // as the input.
    ASSERT_NE(commandOutput("ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=CP936 -where 0 -nln gbkresult '"
                            + shapefilePath("gbkresult") + "' '" + shapefilePath("gbk") + "' 2>&1 && echo ok")
                  .find("ok"),
              std::string::npos);
    DataStore* input = open(OperatorProvider::Shapefile, "gbk", false);
    DataStore* result = open(OperatorProvider::Shapefile, "gbkresult", true);
    ASSERT_TRUE(input && result);
    // If the layer were read as UTF-8, the search would succeed without any conversion and the
    // test would show nothing.
    ASSERT_NE(input->GetFeatureSchema()->GetStringEncoding(), Encoding_UTF8);
    DataAttributeCheck check;
    check.addOriginDataStore(input);
    check.addResultDataStore(result);
    check.setFieldName("building");
    // The word is six bytes in this UTF-8 text but four in CP936, so comparing the raw bytes would
    // find no building.
    check.setAttributeRange("房屋");
    EXPECT_TRUE(check.check()) << LastError::text();
    const long houses = ogrListing(OperatorProvider::Shapefile, "gbk", "building = '房屋'").count;
    EXPECT_GT(houses, 0);
    // valuesOf keeps an entry for each feature, so its size is the number of copied buildings.
    EXPECT_EQ(static_cast<long>(valuesOf(result, "osm_id").size()), houses);
}

} // namespace
} // namespace AttributeCheckRealDataTests
