// The field operators over real data: copies of the Liechtenstein roads
// (UTF-8 names with umlauts) upper-cased, their OSM ids copied into an Int64
// field, graded by highway class and mapped class by class in place, and
// the Czech parcel areas cut to whole numbers, their land-type codes
// regrouped into three levels, a text inserted into the road names, random
// angles written into the roads and drawn as direction lines, and the
// empty outputs of a run deleted; every output read back with OGR and
// opened with ogrinfo.

#include <CartoOps/field/AttributeValueMap.h>
#include <CartoOps/field/DataRandomFieldValue.h>
#include <CartoOps/field/FieldFeatureChange.h>
#include <CartoOps/field/FieldValueCopy.h>
#include <CartoOps/field/FieldValueFilter.h>
#include <CartoOps/field/FieldValueGrade.h>
#include <CartoOps/field/LevelSimplify.h>
#include <CartoOps/layer/DeleteShpFile.h>
#include <CartoOps/symbol/DataDirectionLine.h>

#include <Geometries/LineString.h>

#include <cpl_string.h>

#include "FieldTestSupport.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace FieldOpsTests;
using namespace Vel::CartoKernel;

// Under the sanitizers the direction lines are drawn for the first roads
// only.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_FIELD_REAL_SANITIZED 1
#endif
#endif
#ifdef VEL_FIELD_REAL_SANITIZED
// A cap for the instrumented build: the direction-line test deletes the roads past the first 400
// before it draws anything, and then expects more than 400 lines from those that are left.
const size_t kFieldRealDirectionRoads = 400;
#else
// Zero stands for no cap: the test skips the deletion and its last check only asks for more than
// zero lines.
const size_t kFieldRealDirectionRoads = 0;
#endif

namespace {

// Each test follows the same order: open a copy of a shared layer, create results after its
// schema, run the operator, call releaseAll, and only then judge the written files with ogrinfo
// and OGR. The stores are held in m_stores, so a test that receives a replacement store from an
// operator must put it there before releaseAll.
class FieldRealDataTest : public FieldLayerTest {
protected:
    // The skip stands in SetUp because GTEST_SKIP returns only from the function it is in; a skip
    // during set-up also keeps the test body from running.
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
        // Only the .shp is required; each companion file is copied when it exists. The .cpg
        // matters for the roads, as it names the encoding of the .dbf texts. copy_file without
        // options throws when the target exists, so a test can open a given layer only once.
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
            if (std::filesystem::exists(from / (layer + ext)))
                std::filesystem::copy_file(from / (layer + ext), m_folder + "/" + layer + ext);
        // The encoding passed here does not settle how the texts are read: the upper-case test
        // passes through this call and still asserts that the roads' schema reports UTF-8.
        DataStore* store = OverlayOps::DataStoreImport::importDataStore(
            (m_folder + "/" + layer + ".shp").c_str(), layer.c_str(), DatastoreType_SHP, Encoding_ASCII, update);
        // Held in the order of opening; the direction-line test relies on its roads being at index
        // 0.
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }
    // A new shapefile after the template's schema.
    DataStore* resultLike(DataStore* templateStore, const std::string& name)
    {
        // The template is read at the time of the call, so a field that an operator adds to it
        // must be there before the result is created.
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
        // The DataStore pointers kept by a test are dead after this loop, which is why the checks
        // that follow work on file paths. Clearing the list keeps the released stores from being
        // released a second time.
        for (DataStore*& store : m_stores)
            OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
        m_stores.clear();
    }
};

// Changes ASCII letters only. The bytes of a multi-byte UTF-8 character lie outside 'a' to 'z' and
// pass through, so "Mühle" becomes "MüHLE", with the small umlaut kept; this is the result the
// test expects of the operator.
std::string fieldRealUpper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Searches for the two-byte UTF-8 forms of the single-character umlauts. A plain letter followed
// by a combining mark would not be found.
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
    // Stays empty when the file cannot be opened or the query fails, so a comparison with real
    // counts then fails instead of passing unnoticed.
    std::map<std::string, long long> counts;
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (dataset == nullptr)
        return counts;
    const std::string sql = "SELECT \"" + field + "\", COUNT(*) FROM \"" + layer + "\" GROUP BY \"" + field + "\"";
    OGRLayerH result = GDALDatasetExecuteSQL(dataset, sql.c_str(), nullptr, "SQLite");
    if (result != nullptr) {
        while (OGRFeatureH feature = OGR_L_GetNextFeature(result)) {
            // A null group gets the key "-", the same mark readOgrLayer uses for a missing value,
            // so that both readings can be compared directly.
            counts[OGR_F_IsFieldSetAndNotNull(feature, 0) ? OGR_F_GetFieldAsString(feature, 0) : "-"] =
                OGR_F_GetFieldAsInteger64(feature, 1);
            OGR_F_Destroy(feature);
        }
        // The result set belongs to the dataset and has to be released before the dataset is
        // closed.
        GDALDatasetReleaseResultSet(dataset, result);
    }
    GDALClose(dataset);
    return counts;
}

// The characters of a UTF-8 text.
size_t fieldRealCharacters(const std::string& text)
{
    size_t count = 0;
    // Continuation bytes have the bit form 10xxxxxx, which the mask 0xC0 reduces to 0x80; counting
    // the other bytes counts characters. "Zürich" has seven bytes and gives 6.
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

// The vertex count of every feature of the first layer of the file.
std::vector<int> fieldRealVertexCounts(const std::string& path)
{
    std::vector<int> counts;
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (dataset == nullptr)
        return counts;
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        // OGR_G_GetPointCount gives the vertices of a point or line string and 0 for other
        // geometry types. A feature without geometry also adds 0, so the list keeps one entry per
        // feature and the sum is not disturbed.
        counts.push_back(geometry != nullptr ? OGR_G_GetPointCount(geometry) : 0);
        OGR_F_Destroy(feature);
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
    // The comparison below works on UTF-8 bytes, so the layer must have been recognised as UTF-8
    // before the operator runs.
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
        // The class field was not named to the operator, so it must come through unchanged.
        EXPECT_EQ(before.values.at("highway")[i], after.values.at("highway")[i]) << i;
    }
    // Guards the test itself: without enough names holding umlauts, the comparison above would say
    // nothing about them.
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
    // Adding a field can replace the result store, so the operator's current store takes the place
    // of the one held. Otherwise releaseAll would work on the old pointer and the new store would
    // stay open.
    holdInstead(copied, op.getResultDataStores()[0]);
    releaseAll();
    EXPECT_TRUE(opensInOgrinfo(file("copied")));
    const OgrLayerRead before = readOgrLayer(file("roads"));
    const OgrLayerRead after = readOgrLayer(file("copied"));
    ASSERT_EQ(before.features, after.features);
    EXPECT_EQ(OFTInteger64, after.types.at("OSM_NUM"));
    // Both sides are compared as 64-bit numbers, so text formatting plays no part. A missing value
    // reads as "-", on which std::stoll throws, and that too fails the test.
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
    // The patterns are quoted texts, and the trailing % takes in whatever follows "secondary", so
    // secondary_link is graded "main" as well. Two patterns may share a grade, as service and
    // track do.
    FieldValueGrade::GradeTable grades = {
        {"'secondary%'", "main"}, {"'residential'", "local"}, {"'service'", "minor"}, {"'track'", "minor"}};
    ASSERT_TRUE(op.process(grades)) << LastError::text();
    holdInstead(graded, op.getResultDataStores()[0]);
    releaseAll();
    EXPECT_TRUE(opensInOgrinfo(file("graded")));
    // The same grading written out class by class, without patterns. A class missing here is
    // expected to have no grade, so a pattern that matched too much would show up as a difference.
    const std::map<std::string, std::string> gradeOfClass = {{"secondary", "main"}, {"secondary_link", "main"},
        {"residential", "local"}, {"service", "minor"}, {"track", "minor"}};
    std::map<std::string, long long> expected;
    for (const auto& group : fieldRealGroupCounts(file("roads"), "roads", "highway")) {
        const auto grade = gradeOfClass.find(group.first);
        // Several classes add up under one grade: the counts of service and track both go to
        // "minor", and those of the classes without a grade go to "-".
        expected[grade != gradeOfClass.end() ? grade->second : "-"] += group.second;
    }
    const OgrLayerRead read = readOgrLayer(file("graded"));
    std::map<std::string, long long> counted;
    // Checks each road by its own class as well as the totals, since two wrong grades could cancel
    // out in the counts.
    for (size_t i = 0; i < read.values.at("GRADE").size(); ++i) {
        const auto grade = gradeOfClass.find(read.values.at("highway")[i]);
        EXPECT_EQ(grade != gradeOfClass.end() ? grade->second : "-", read.values.at("GRADE")[i]) << i;
        ++counted[read.values.at("GRADE")[i]];
    }
    EXPECT_EQ(expected, counted);
    // The fixed number is secondary and secondary_link together; it catches a case where both
    // sides of the comparison above are equally empty.
    EXPECT_EQ(91, expected["main"]);
}

TEST_F(FieldRealDataTest, MappedClassesChangeAndNothingElse)
{
    DataStore* roads = openShared("liechtenstein", "roads", true);
    if (roads == nullptr)
        GTEST_SKIP() << "shared data missing";
    // Has to be read before the operator runs, because the mapping overwrites this very file and
    // the old values are gone afterwards.
    const OgrLayerRead before = readOgrLayer(file("roads"));
    AttributeValueMap op;
    op.setSourceDataStore(roads);
    op.addField("highway");
    // A flat list of alternating old and new values: track becomes agricultural, footway becomes
    // path, motorway becomes freeway.
    StoreCoreVectorT<const char*> pairs;
    for (const char* text : {"track", "agricultural", "footway", "path", "motorway", "freeway"})
        pairs.push_back(text);
    op.addAttribute(pairs);
    ASSERT_TRUE(op.exportResultData()) << LastError::text();
    releaseAll();
    EXPECT_TRUE(opensInOgrinfo(file("roads")));
    const OgrLayerRead after = readOgrLayer(file("roads"));
    ASSERT_EQ(before.features, after.features);
    // The motorway pair is left out, so a road turned into freeway would fail the comparison; the
    // pair is there as one that finds nothing to change.
    const std::map<std::string, std::string> mapped = {{"track", "agricultural"}, {"footway", "path"}};
    int changed = 0;
    for (size_t i = 0; i < before.values.at("highway").size(); ++i) {
        const std::string& old = before.values.at("highway")[i];
        const auto entry = mapped.find(old);
        changed += entry != mapped.end() ? 1 : 0;
        EXPECT_EQ(entry != mapped.end() ? entry->second : old, after.values.at("highway")[i]) << i;
        EXPECT_EQ(before.values.at("name")[i], after.values.at("name")[i]) << i;
    }
    // Counts the roads whose old class is in the map, 846 in all, so the test cannot pass on data
    // without tracks and footways.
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
    // The expected value is cut, not rounded: 12.9 must give 12. Comparing as numbers makes "12"
    // and "12.0" equal.
    for (size_t i = 0; i < before.values.at("VymeraParc").size(); ++i)
        EXPECT_EQ(std::trunc(std::stod(before.values.at("VymeraParc")[i])),
            std::stod(after.values.at("VymeraParc")[i])) << i;
}

TEST_F(FieldRealDataTest, ParcelLandTypesRegroupedIntoThreeRisingLevels)
{
    DataStore* parcels = openShared("cadastre-cz", "parcely", false);
    if (parcels == nullptr)
        GTEST_SKIP() << "shared data missing";
    DataStore* levels = resultLike(parcels, "levels");
    ASSERT_NE(nullptr, levels);
    LevelSimplify op;
    op.setSrcDataStore(parcels);
    op.setDstDataStore(levels);
    op.setFieldName("DruhPozemk");
    ASSERT_TRUE(op.simplifyLevelProcess(1, 3)) << LastError::text();
    ASSERT_TRUE(op.classifyLevel()) << LastError::text();
    releaseAll();
    EXPECT_TRUE(opensInOgrinfo(file("levels")));
    const OgrLayerRead before = readOgrLayer(file("parcely"));
    const OgrLayerRead after = readOgrLayer(file("levels"));
    ASSERT_EQ(644, after.features);
    // Keyed by the code as a number, so the walk below goes through the codes in numeric order,
    // with 10 after 2. The set gathers each level a code was given.
    std::map<long, std::set<long>> levelsOfCode;
    for (size_t i = 0; i < after.values.at("DruhPozemk").size(); ++i) {
        const long level = std::stol(after.values.at("DruhPozemk")[i]);
        EXPECT_GE(level, 0) << i;
        EXPECT_LE(level, 2) << i;
        levelsOfCode[std::stol(before.values.at("DruhPozemk")[i])].insert(level);
        EXPECT_EQ(std::stod(before.values.at("VymeraParc")[i]), std::stod(after.values.at("VymeraParc")[i])) << i;
    }
    // A code must have exactly one level, and levels may not fall as codes rise. Codes 2, 5, 7 and
    // 10 with levels 0, 0, 1 and 2 would pass; swapping the last two levels would fail.
    long previous = 0;
    for (const auto& code : levelsOfCode) {
        ASSERT_EQ(1u, code.second.size()) << code.first;
        EXPECT_GE(*code.second.begin(), previous) << code.first;
        previous = *code.second.begin();
    }
    // The walk ends at the highest code, which must have reached the top level.
    EXPECT_EQ(2, previous);
}

TEST_F(FieldRealDataTest, RoadNamesTakeATextAtTheirThirdCharacter)
{
    DataStore* roads = openShared("liechtenstein", "roads", false);
    if (roads == nullptr)
        GTEST_SKIP() << "shared data missing";
    DataStore* named = resultLike(roads, "named");
    ASSERT_NE(nullptr, named);
    FieldFeatureChange op;
    op.addSrcDataStore(roads);
    op.addDstDataStore(named);
    op.setChangeField("name");
    op.setChangeType(0x04);
    // The position counts characters, not bytes: "Mühle" becomes "MühXle", with the X after byte
    // 4.
    op.setStringIndex(3);
    op.setInsertString("X");
    op.setFieldSize(120);
    ASSERT_TRUE(op.process()) << LastError::text();
    releaseAll();
    EXPECT_TRUE(opensInOgrinfo(file("named")));
    const OgrLayerRead before = readOgrLayer(file("roads"));
    const OgrLayerRead after = readOgrLayer(file("named"));
    ASSERT_EQ(before.features, after.features);
    size_t multiByte = 0;
    for (size_t i = 0; i < after.values.at("name").size(); ++i) {
        // A missing name counts as empty text, so the expected result for it is "X" alone.
        const std::string old = before.values.at("name")[i] == "-" ? "" : before.values.at("name")[i];
        const std::string text = after.values.at("name")[i];
        EXPECT_TRUE(CPLIsUTF8(text.c_str(), -1)) << i << " " << text;
        EXPECT_EQ(fieldRealCharacters(old) + 1, fieldRealCharacters(text)) << i << " " << text;
        size_t offset = 0;
        // Each round steps over one lead byte and its continuation bytes, so offset ends on a
        // character boundary. A name of fewer than three characters stops at its end and takes the
        // text there: "Au" becomes "AuX".
        for (size_t chars = 0; offset < old.size() && chars < 3; ++chars)
            do
                ++offset;
            while (offset < old.size() && (static_cast<unsigned char>(old[offset]) & 0xC0) == 0x80);
        EXPECT_EQ(old.substr(0, offset) + "X" + old.substr(offset), text) << i;
        // The two extra bytes take in an umlaut that starts right at the insertion point; substr
        // stops at the end of a shorter name.
        multiByte += fieldRealHasUmlaut(old.substr(0, offset + 2)) ? 1 : 0;
    }
    EXPECT_GT(multiByte, 0u);
}

TEST_F(FieldRealDataTest, RandomRoadAnglesDrawnAsDirectionLinesAndEmptyOutputsDeleted)
{
    DataStore* roads = openShared("liechtenstein", "roads", true);
    if (roads == nullptr)
        GTEST_SKIP() << "shared data missing";
    // Called without a geometry or a condition, the query serves here to list the ids of the
    // roads; those past the cap are then deleted from the private copy.
    StoreCoreVectorT<int> beyond = roads->CriteriaQuery(nullptr, nullptr, SpatialOperations_Intersects);
    if (kFieldRealDirectionRoads > 0 && beyond.size() > kFieldRealDirectionRoads) {
        StoreCoreVectorT<int> dropped;
        for (size_t i = kFieldRealDirectionRoads; i < beyond.size(); ++i)
            dropped.push_back(beyond[i]);
        ASSERT_TRUE(roads->DeleteFeature(dropped)) << LastError::text();
        roads->ResetReading();
    }
    DataRandomFieldValue random;
    random.setOriDataStore(roads);
    ASSERT_TRUE(random.randValue()) << LastError::text();
    // The operator may hand back another store than it was given, so both the local pointer and
    // the held one are renewed before anything else uses the roads.
    roads = random.getOriDataStore();
    m_stores[0] = roads;
    // Created only after the random values are written, so that the schema taken from the roads
    // already has the RanVal field that the drawing and the checks below use.
    DataStore* lines = resultLike(roads, "lines");
    DataStore* unused = resultLike(roads, "unused");
    ASSERT_NE(nullptr, unused);
    DataDirectionLine draw;
    draw.addSourceDataStore(roads);
    draw.addOutputDataStore(lines);
    draw.setAngleField("RanVal");
    draw.setDistanceEpsilon(5);
    ASSERT_TRUE(draw.process()) << LastError::text();
    DeleteShpFile deletion;
    // Both outputs are handed over, one with features and one without; the checks below expect
    // only the empty one to lose its files.
    deletion.addSourceDataStore(lines);
    deletion.addSourceDataStore(unused);
    ASSERT_TRUE(deletion.deleteFile()) << LastError::text();
    releaseAll();
    EXPECT_FALSE(std::filesystem::exists(file("unused")));
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/unused.dbf"));
    EXPECT_TRUE(opensInOgrinfo(file("lines")));
    // The drawing is expected to give one line per road vertex, so the vertices of the roads still
    // in the file are summed for comparison with the lines.
    size_t vertices = 0;
    for (const int count : fieldRealVertexCounts(file("roads")))
        vertices += static_cast<size_t>(count);
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpenEx(file("lines").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr,
        nullptr);
    ASSERT_NE(nullptr, dataset);
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    const int angleField = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), "RanVal");
    ASSERT_GE(angleField, 0);
    size_t drawn = 0;
    double worst = 0;
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        OGRGeometryH line = OGR_F_GetGeometryRef(feature);
        ++drawn;
        if (line != nullptr && OGR_G_GetPointCount(line) == 2) {
            const double degrees = OGR_F_GetFieldAsDouble(feature, angleField);
            // The angle runs clockwise from the positive x axis in degrees, while cos and sin
            // expect it counter-clockwise in radians. For 90 degrees a is 3π/2, so the line must
            // run from its first point to (0, -5) relative to it.
            const double a = 2 * M_PI - degrees * M_PI / 180.0;
            const double dx = OGR_G_GetX(line, 1) - OGR_G_GetX(line, 0);
            const double dy = OGR_G_GetY(line, 1) - OGR_G_GetY(line, 0);
            // Keeps the largest deviation over the lines, first of the length from 5 and then of
            // the end point from its expected place, so one comparison after the loop covers them.
            worst = std::max(worst, std::fabs(std::hypot(dx, dy) - 5));
            worst = std::max(worst, std::hypot(dx - 5 * std::cos(a), dy - 5 * std::sin(a)));
        } else {
            ADD_FAILURE() << "feature " << drawn << " is no two-point line";
        }
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    EXPECT_GT(drawn, kFieldRealDirectionRoads);
    EXPECT_EQ(vertices, drawn);
    EXPECT_LT(worst, 1e-9);
}
