// The field operators over real data: copies of the Liechtenstein roads
// (UTF-8 names with umlauts) upper-cased, their OSM ids copied into an Int64
// field, graded by highway class and mapped class by class in place, and
// the Czech parcel areas cut to whole numbers; every output read back with
// OGR and opened with ogrinfo.

#include <CartoOps/field/AttributeValueMap.h>
#include <CartoOps/field/FieldValueCopy.h>
#include <CartoOps/field/FieldValueFilter.h>
#include <CartoOps/field/FieldValueGrade.h>

#include "FieldTestSupport.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace FieldOpsTests;
using namespace Vel::CartoKernel;

namespace {

class FieldRealDataTest : public FieldLayerTest {
protected:
    void SetUp() override
    {
        FieldLayerTest::SetUp();
        if (!m_haveShapefiles)
            GTEST_SKIP() << "no shapefile provider";
    }
    // A copy of the shared layer in the private folder, opened (for update
    // when asked); null when the data are missing.
    DataStore* openShared(const std::string& set, const std::string& layer, bool update)
    {
        const std::filesystem::path from = std::filesystem::path(VEL_SHARED_DATA_DIR) / set;
        if (!std::filesystem::exists(from / (layer + ".shp")))
            return nullptr;
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
            if (std::filesystem::exists(from / (layer + ext)))
                std::filesystem::copy_file(from / (layer + ext), m_folder + "/" + layer + ext);
        DataStore* store = OverlayOps::DataStoreImport::importDataStore(
            (m_folder + "/" + layer + ".shp").c_str(), layer.c_str(), DatastoreType_SHP, Encoding_ASCII, update);
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }
    // A new shapefile after the template's schema.
    DataStore* resultLike(DataStore* templateStore, const std::string& name)
    {
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(templateStore,
            (m_folder + "/" + name + ".shp").c_str(), name.c_str(), DatastoreType_SHP, true, false, nullptr);
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }
    std::string file(const std::string& name) const { return m_folder + "/" + name + ".shp"; }
    // Releases every layer of the test, so that their files are complete.
    void releaseAll()
    {
        for (DataStore*& store : m_stores)
            OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
        m_stores.clear();
    }
};

std::string fieldRealUpper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool fieldRealHasUmlaut(const std::string& text)
{
    for (const char* umlaut : {"\xC3\xA4", "\xC3\xB6", "\xC3\xBC", "\xC3\x84", "\xC3\x96", "\xC3\x9C"})
        if (text.find(umlaut) != std::string::npos)
            return true;
    return false;
}

// The feature count of each value of the field, by GDAL's own SQL.
std::map<std::string, long long> fieldRealGroupCounts(const std::string& path, const std::string& layer,
    const std::string& field)
{
    std::map<std::string, long long> counts;
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (dataset == nullptr)
        return counts;
    const std::string sql = "SELECT \"" + field + "\", COUNT(*) FROM \"" + layer + "\" GROUP BY \"" + field + "\"";
    OGRLayerH result = GDALDatasetExecuteSQL(dataset, sql.c_str(), nullptr, "SQLite");
    if (result != nullptr) {
        while (OGRFeatureH feature = OGR_L_GetNextFeature(result)) {
            counts[OGR_F_IsFieldSetAndNotNull(feature, 0) ? OGR_F_GetFieldAsString(feature, 0) : "-"] =
                OGR_F_GetFieldAsInteger64(feature, 1);
            OGR_F_Destroy(feature);
        }
        GDALDatasetReleaseResultSet(dataset, result);
    }
    GDALClose(dataset);
    return counts;
}

} // namespace

TEST_F(FieldRealDataTest, RoadNamesUpperCasedKeepTheirUmlauts)
{
    DataStore* roads = openShared("liechtenstein", "roads", false);
    if (roads == nullptr)
        GTEST_SKIP() << "shared data missing";
    ASSERT_EQ(Encoding_UTF8, roads->GetFeatureSchema()->GetStringEncoding());
    DataStore* upper = resultLike(roads, "upper");
    ASSERT_NE(nullptr, upper);
    FieldValueFilter op;
    op.addSrcDataStore(roads);
    op.addResultDataStore(upper);
    op.addChangeField("name");
    op.setChangeCase(0x1);
    ASSERT_TRUE(op.process()) << LastError::text();
    releaseAll();
    EXPECT_TRUE(opensInOgrinfo(file("upper")));
    const OgrLayerRead before = readOgrLayer(file("roads"));
    const OgrLayerRead after = readOgrLayer(file("upper"));
    ASSERT_EQ(2751, before.features);
    ASSERT_EQ(before.features, after.features);
    int umlauts = 0;
    for (size_t i = 0; i < before.values.at("name").size(); ++i) {
        const std::string& name = before.values.at("name")[i];
        umlauts += fieldRealHasUmlaut(name) ? 1 : 0;
        EXPECT_EQ(name == "-" ? "-" : fieldRealUpper(name), after.values.at("name")[i]) << i;
        EXPECT_EQ(before.values.at("highway")[i], after.values.at("highway")[i]) << i;
    }
    EXPECT_GT(umlauts, 10);
}

TEST_F(FieldRealDataTest, OsmIdsCopiedIntoAnInt64FieldReadBackEqual)
{
    DataStore* roads = openShared("liechtenstein", "roads", false);
    if (roads == nullptr)
        GTEST_SKIP() << "shared data missing";
    DataStore* copied = resultLike(roads, "copied");
    ASSERT_NE(nullptr, copied);
    FieldValueCopy op;
    op.addSrcDataStore(roads);
    op.addResultDataStore(copied);
    op.addCopyedFieldName("osm_id");
    op.addCopyField(Field::CreateField("OSM_NUM", "", DataType_Int64, 18, 0, ""));
    ASSERT_TRUE(op.process()) << LastError::text();
    holdInstead(copied, op.getResultDataStores()[0]);
    releaseAll();
    EXPECT_TRUE(opensInOgrinfo(file("copied")));
    const OgrLayerRead before = readOgrLayer(file("roads"));
    const OgrLayerRead after = readOgrLayer(file("copied"));
    ASSERT_EQ(before.features, after.features);
    EXPECT_EQ(OFTInteger64, after.types.at("OSM_NUM"));
    for (size_t i = 0; i < before.values.at("osm_id").size(); ++i)
        EXPECT_EQ(std::stoll(before.values.at("osm_id")[i]), std::stoll(after.values.at("OSM_NUM")[i])) << i;
}

TEST_F(FieldRealDataTest, RoadsGradedByHighwayClassCountAsGdalGroupsThem)
{
    DataStore* roads = openShared("liechtenstein", "roads", false);
    if (roads == nullptr)
        GTEST_SKIP() << "shared data missing";
    DataStore* graded = resultLike(roads, "graded");
    ASSERT_NE(nullptr, graded);
    FieldValueGrade op;
    op.addSrcDataStore(roads);
    op.addResultDataStore(graded);
    op.setAttributeField("highway");
    op.setGradeField("GRADE");
    FieldValueGrade::GradeTable grades = {
        {"'secondary%'", "main"}, {"'residential'", "local"}, {"'service'", "minor"}, {"'track'", "minor"}};
    ASSERT_TRUE(op.process(grades)) << LastError::text();
    holdInstead(graded, op.getResultDataStores()[0]);
    releaseAll();
    EXPECT_TRUE(opensInOgrinfo(file("graded")));
    const std::map<std::string, std::string> gradeOfClass = {{"secondary", "main"}, {"secondary_link", "main"},
        {"residential", "local"}, {"service", "minor"}, {"track", "minor"}};
    std::map<std::string, long long> expected;
    for (const auto& group : fieldRealGroupCounts(file("roads"), "roads", "highway")) {
        const auto grade = gradeOfClass.find(group.first);
        expected[grade != gradeOfClass.end() ? grade->second : "-"] += group.second;
    }
    const OgrLayerRead read = readOgrLayer(file("graded"));
    std::map<std::string, long long> counted;
    for (size_t i = 0; i < read.values.at("GRADE").size(); ++i) {
        const auto grade = gradeOfClass.find(read.values.at("highway")[i]);
        EXPECT_EQ(grade != gradeOfClass.end() ? grade->second : "-", read.values.at("GRADE")[i]) << i;
        ++counted[read.values.at("GRADE")[i]];
    }
    EXPECT_EQ(expected, counted);
    EXPECT_EQ(91, expected["main"]);
}

TEST_F(FieldRealDataTest, MappedClassesChangeAndNothingElse)
{
    DataStore* roads = openShared("liechtenstein", "roads", true);
    if (roads == nullptr)
        GTEST_SKIP() << "shared data missing";
    const OgrLayerRead before = readOgrLayer(file("roads"));
    AttributeValueMap op;
    op.setSourceDataStore(roads);
    op.addField("highway");
    StoreCoreVectorT<const char*> pairs;
    for (const char* text : {"track", "agricultural", "footway", "path", "motorway", "freeway"})
        pairs.push_back(text);
    op.addAttribute(pairs);
    ASSERT_TRUE(op.exportResultData()) << LastError::text();
    releaseAll();
    EXPECT_TRUE(opensInOgrinfo(file("roads")));
    const OgrLayerRead after = readOgrLayer(file("roads"));
    ASSERT_EQ(before.features, after.features);
    const std::map<std::string, std::string> mapped = {{"track", "agricultural"}, {"footway", "path"}};
    int changed = 0;
    for (size_t i = 0; i < before.values.at("highway").size(); ++i) {
        const std::string& old = before.values.at("highway")[i];
        const auto entry = mapped.find(old);
        changed += entry != mapped.end() ? 1 : 0;
        EXPECT_EQ(entry != mapped.end() ? entry->second : old, after.values.at("highway")[i]) << i;
        EXPECT_EQ(before.values.at("name")[i], after.values.at("name")[i]) << i;
    }
    EXPECT_EQ(597 + 249, changed);
}

TEST_F(FieldRealDataTest, ParcelAreasCutToWholeNumbers)
{
    DataStore* parcels = openShared("cadastre-cz", "parcely", false);
    if (parcels == nullptr)
        GTEST_SKIP() << "shared data missing";
    DataStore* cut = resultLike(parcels, "cut");
    ASSERT_NE(nullptr, cut);
    FieldValueFilter op;
    op.addSrcDataStore(parcels);
    op.addResultDataStore(cut);
    op.addChangeField("VymeraParc");
    op.setFloatNum(0);
    ASSERT_TRUE(op.process()) << LastError::text();
    releaseAll();
    EXPECT_TRUE(opensInOgrinfo(file("cut")));
    const OgrLayerRead before = readOgrLayer(file("parcely"));
    const OgrLayerRead after = readOgrLayer(file("cut"));
    ASSERT_EQ(644, after.features);
    for (size_t i = 0; i < before.values.at("VymeraParc").size(); ++i)
        EXPECT_EQ(std::trunc(std::stod(before.values.at("VymeraParc")[i])),
            std::stod(after.values.at("VymeraParc")[i])) << i;
}
