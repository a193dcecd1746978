// The merge by class of the building facade over small SQLite layers: one
// outline per class, with and without the list of its members' FIDs.

#include "BuildingMergeTestSupport.h"

#include <CartoOps/building/BuildingProcessor.h>
#include <CartoOps/polygonmerge/PolygonProcessor/PolygonProcessor.h>

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <StoreCore/Notes.h>

#include <cstdlib>
#include <filesystem>

namespace PolygonMergeTests {
namespace {

using Vel::CartoKernel::BuildingProcessor;

// Holds what the tests compare of one written feature. The defaults stand for absent values: a
// feature without an IDS entry keeps an empty list, which the cases without a list rely on.
struct ClassMergeRow {
    int code = 0;
    std::string list;
};

// NAME of each written feature to its CODE and its IDS text.
std::map<std::string, ClassMergeRow> classMergeWritten(DataStore* store)
{
    // Keyed by NAME, so the size counts distinct names: of two features with one NAME, the later
    // read replaces the earlier.
    std::map<std::string, ClassMergeRow> written;
    const int codeField = store->GetFeatureSchema()->GetFieldIndex("CODE");
    const int nameField = store->GetFeatureSchema()->GetFieldIndex("NAME");
    // A result written without a list has no IDS field. The index is then -1, and the loop must
    // not look it up.
    const int listField = store->GetFeatureSchema()->GetFieldIndex("IDS");
    // Reading goes through a cursor kept in the store, so it is rewound before the loop, and again
    // after it for whoever reads the store next.
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        const AttributeMap& values = feature->Attributemap();
        ClassMergeRow row;
        // The order of the tests matters: the field index, then the presence of the entry, then
        // its type, and only then the text pointer. Assigning a null pointer to a std::string
        // would be undefined behaviour.
        if (listField >= 0 && values.find(listField) && values.at(listField).type() == DataType_String
            && values.at(listField).toString() != nullptr)
            row.list = values.at(listField).toString();
        if (values.find(codeField))
            row.code = values.at(codeField).toInt32();
        const char* name = values.find(nameField) ? values.at(nameField).toString() : nullptr;
        // An outline without geometry is a failure wherever this helper is used. EXPECT records it
        // and lets the reading go on, so the feature is still destroyed below.
        EXPECT_NE(feature->GetGeometry(), nullptr);
        written[name != nullptr ? name : ""] = row;
        // The reader owns each feature it gets. The feature goes last because values refers into
        // it, and the row and the key have been copied into the map by then.
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return written;
}

using BuildingClassMergeTest = PolygonMergeTest;

// Runs the overloads with and without the list field over the same five features and compares
// which member's CODE each outline carries. In class "a" codes 1 and 2 have equal areas, so the
// tie shows the difference: the plain form keeps the later one, code 2, and the list form the
// earlier one, code 1. Class "b" has no tie, and both forms keep code 4.
TEST_F(BuildingClassMergeTest, WritesOneOutlinePerClassWithItsLargestMember)
{
    // Class "a": two equal touching squares behind a feature without
    // geometry; class "b": a square and a larger rectangle apart from it.
    const std::vector<NamedFeature> features{{"", 9, "a"}, {squareWkt(0, 0), 1, "a"}, {squareWkt(10, 0), 2, "a"},
        {squareWkt(100, 0), 3, "b"}, {rectangleWkt(130, 0, 150, 10), 4, "b"}};
    struct Case {
        const char* what;
        bool withList;
        // Passed as the first of the three doubles. The cases give it 0.0, 1234.5 and -7.0 and
        // expect the same carriers, which pins down that the value has no effect here.
        double unused;
        // NAME to the CODE of the member carrying the attributes.
        std::map<std::string, int> carrier;
    };
    const std::vector<Case> cases{
        {"without a list the later of equal largest members", false, 0.0, {{"a", 2}, {"b", 4}}},
        {"the first double changes nothing", false, 1234.5, {{"a", 2}, {"b", 4}}},
        {"with a list the earlier of equal largest members", true, 0.0, {{"a", 1}, {"b", 4}}},
        {"with a list the first double changes nothing", true, -7.0, {{"a", 1}, {"b", 4}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The running number gives every case its own input and result layer, so no case reads
        // outlines or fields left by the one before.
        const std::string suffix = std::to_string(n++);
        DataStore* input = namedLayer(("class_in" + suffix).c_str(), Geometries::GeometryType_Polygon, features);
        DataStore* result = namedLayer(("class_out" + suffix).c_str(), Geometries::GeometryType_Polygon, {});
        ASSERT_NE(input, nullptr);
        ASSERT_NE(result, nullptr);
        // The two overloads differ only by the extra field name before the doubles. The list form
        // is the one that adds IDS to the result.
        const bool done = c.withList
            ? BuildingProcessor::processBuildingMerge(input, result, "NAME", "IDS", c.unused, 1.0, 1.0)
            : BuildingProcessor::processBuildingMerge(input, result, "NAME", c.unused, 1.0, 1.0);
        EXPECT_TRUE(done) << LastError::text();
        const std::map<std::string, ClassMergeRow> written = classMergeWritten(result);
        // An equal size together with the count check below shows that the names match exactly.
        // The checks are ASSERTs because at() would throw on a missing class.
        ASSERT_EQ(written.size(), c.carrier.size());
        for (const auto& entry : c.carrier) {
            ASSERT_EQ(written.count(entry.first), 1u) << entry.first;
            EXPECT_EQ(written.at(entry.first).code, entry.second) << entry.first;
        }
        if (!c.withList) {
            // The plain form must leave the result's schema without the list field, so there is no
            // list to compare and the case ends here.
            EXPECT_EQ(result->GetFeatureSchema()->GetFieldIndex("IDS"), -1);
            continue;
        }
        // The list names every FID of the class, the one without geometry
        // too.
        const std::map<int, int> fidOf = buildingMergeFidsByCode(input);
        // Builds the expected list from CODE values in the order given, separated by commas
        // without spaces. If codes 3 and 4 had FIDs 4 and 5, join({3, 4}) would give "4,5".
        const auto join = [&](std::vector<int> codes) {
            std::string text;
            for (int code : codes)
                text += (text.empty() ? "" : ",") + std::to_string(fidOf.at(code));
            return text;
        };
        // The members stand in the order of the input: code 9 comes first because it was written
        // first, although it adds nothing to the outline.
        EXPECT_EQ(written.at("a").list, join({9, 1, 2}));
        EXPECT_EQ(written.at("b").list, join({3, 4}));
    }
}

// A class that yields no polygon is skipped and does not make the merge fail: the call still
// answers true, and class "b" alone is written. Both ways of having no polygon are covered, no
// geometry at all and rings whose points all have y = 0.
TEST_F(BuildingClassMergeTest, ClassWithoutAPolygonWritesNothing)
{
    // Class "a" has no geometry; the footprints of class "f" lie flat along
    // one line, so that their outline holds no polygon.
    DataStore* input = namedLayer("class_empty_in", Geometries::GeometryType_Polygon,
        {{"", 1, "a"}, {"", 2, "a"}, {squareWkt(0, 0), 3, "b"}, {"POLYGON((100 0,110 0,105 0,100 0))", 4, "f"},
            {"POLYGON((120 0,130 0,125 0,120 0))", 5, "f"}});
    DataStore* result = namedLayer("class_empty_out", Geometries::GeometryType_Polygon, {});
    // The notes outlast a single call, so they are emptied first. A line found below then comes
    // from this merge.
    StoreCore::Notes::clear();
    EXPECT_TRUE(BuildingProcessor::processBuildingMerge(input, result, "NAME", "IDS", 0.0, 1.0, 1.0))
        << LastError::text();
    const std::map<std::string, ClassMergeRow> written = classMergeWritten(result);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written.begin()->first, "b");
    EXPECT_EQ(written.begin()->second.code, 3);
    // The search asks only that some note names the input layer, so the wording of the note can
    // change without breaking the test.
    bool noted = false;
    for (const std::string& line : StoreCore::Notes::lines())
        noted = noted || line.find("class_empty_in") != std::string::npos;
    EXPECT_TRUE(noted);
}

// If the FIDs run from 1 to 120, the full list takes 9 + 180 + 63 = 252 digits and 119 commas, 371
// characters in all. It therefore has to be cut, and the cut may not split a number, since "11"
// left over from "118" would name another building.
TEST_F(BuildingClassMergeTest, ListTooLongForTheShapefileEndsAtAWholeFid)
{
    // One class of 120 squares in a row: its list needs far more than the
    // 254 characters a shapefile text keeps.
    std::vector<NamedFeature> row;
    for (int i = 0; i < 120; ++i)
        row.push_back({squareWkt(10.0 * i, 0), i, "r"});
    DataStore* input = namedLayer("class_row", Geometries::GeometryType_Polygon, row);
    // The result has to be a shapefile, since the limit on the text length comes from that format.
    // The input can stay an ordinary test layer.
    DataStore* result = shapefileResult("class_row_out", Geometries::GeometryType_Polygon);
    ASSERT_NE(result, nullptr);
    StoreCore::Notes::clear();
    EXPECT_TRUE(BuildingProcessor::processBuildingMerge(input, result, "NAME", "IDS", 0.0, 1.0, 1.0))
        << LastError::text();
    const std::map<std::string, ClassMergeRow> written = classMergeWritten(result);
    ASSERT_EQ(written.size(), 1u);
    const std::string text = written.begin()->second.list;
    expectListCutAtWholeFid(text, input, 120, "class_row_out");
}

// Drives the overloads that take file paths: each case writes its own shapefile, opens it again
// and compares the lists by class. Afterwards come the calls that must fail, with a missing input
// or an empty output path.
TEST_F(BuildingClassMergeTest, PathFormsWriteANewShapefile)
{
    const std::string input = shapefileOf("class_path_in", Geometries::GeometryType_Polygon,
        {{squareWkt(0, 0), 1, "a"}, {rectangleWkt(10, 0, 30, 10), 2, "a"}, {squareWkt(100, 0), 3, "b"}});
    struct Case {
        const char* what;
        // Null selects the overload without a list.
        const char* idListField;
        // Expected IDS text by NAME. Where the field is absent the helper reports an empty text,
        // so the case without a list expects "" for both classes.
        std::map<std::string, std::string> lists;
    };
    // Shapefile FIDs run from 0.
    const std::vector<Case> cases{
        {"without a list the input's schema", nullptr, {{"a", ""}, {"b", ""}}},
        {"with a list the field appended", "IDS", {{"a", "0,1"}, {"b", "2"}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string output = m_folder + "/class_path_out" + std::to_string(n++) + ".shp";
        const bool done = c.idListField == nullptr
            ? BuildingProcessor::processBuildingMerge(input.c_str(), output.c_str(), "NAME", 0.0, 1.0, 1.0)
            : BuildingProcessor::processBuildingMerge(input.c_str(), output.c_str(), "NAME", c.idListField, 0.0,
                1.0, 1.0);
        // The rest of the case reads the file, so it stops here if the merge did not write one.
        ASSERT_TRUE(done) << LastError::text();
        // With the final false the store is opened for reading only; the refusal test below uses
        // the same call to get a store that takes no updates.
        DataStore* written = OverlayOps::DataStoreImport::importDataStore(output.c_str(), nullptr,
            DatastoreType_SHP, Encoding_ASCII, false);
        ASSERT_NE(written, nullptr);
        // Compares two truth values: the field exists exactly when a list was asked for.
        EXPECT_EQ(written->GetFeatureSchema()->GetFieldIndex("IDS") >= 0, c.idListField != nullptr);
        std::map<std::string, std::string> lists;
        for (const auto& entry : classMergeWritten(written))
            lists[entry.first] = entry.second.list;
        EXPECT_EQ(lists, c.lists);
        // Each imported store has to be released together with its connection. This is done before
        // the external tool opens the same file.
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(written, true);
        // A second reader, independent of the library, must accept the file. The exit status is
        // also non-zero where ogrinfo is not installed, so the test needs that tool on the path.
        EXPECT_EQ(std::system(("ogrinfo -ro -so '" + output + "' >/dev/null 2>&1").c_str()), 0);
    }

    // A missing input creates nothing.
    const std::string none = m_folder + "/class_path_none.shp";
    // Both overloads are tried against the same output path before its absence is checked, so a
    // file left by either of them would show.
    EXPECT_FALSE(BuildingProcessor::processBuildingMerge((m_folder + "/missing.shp").c_str(), none.c_str(), "NAME",
        "IDS", 0.0, 1.0, 1.0));
    EXPECT_FALSE(BuildingProcessor::processBuildingMerge((m_folder + "/missing.shp").c_str(), none.c_str(), "NAME",
        0.0, 1.0, 1.0));
    EXPECT_FALSE(std::filesystem::exists(none));
    // Here the input is valid, so the empty output path alone causes the refusal.
    EXPECT_FALSE(BuildingProcessor::processBuildingMerge(input.c_str(), "", "NAME", 0.0, 1.0, 1.0));
}

// CODE and area of every written feature, in reading order.
std::vector<std::pair<int, double>> overlapWritten(DataStore* store)
{
    // A vector rather than a map, because the test compares the two results position by position
    // and so checks the order of writing as well.
    std::vector<std::pair<int, double>> written;
    const int codeField = store->GetFeatureSchema()->GetFieldIndex("CODE");
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        // The area is taken while the feature is alive, since the geometry belongs to it. Every
        // feature read here must have a CODE, as at() is called without a look-up first.
        written.emplace_back(feature->Attributemap().at(codeField).toInt32(),
            Vel::Algorithm::GeometryAlgorithm::cacGeometryArea(feature->GetGeometry()));
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return written;
}

// The overload without a class field is held against the general polygon merge on the same data.
// Codes 1, 2 and 3 overlap in a chain and code 4 stands apart, so two outlines are expected from
// four features with four different names: NAME plays no part in this form.
TEST_F(BuildingClassMergeTest, TwoStoreFormWritesWhatThePolygonMergeWrites)
{
    const std::vector<NamedFeature> features{{squareWkt(0, 0), 1, "a"}, {rectangleWkt(5, 0, 20, 10), 2, "b"},
        {squareWkt(20, 5), 3, "c"}, {squareWkt(100, 0), 4, "d"}};
    // Each merge has its own input and result, so neither can influence what the other reads.
    DataStore* buildingInput = namedLayer("overlap_building_in", Geometries::GeometryType_Polygon, features);
    DataStore* buildingResult = namedLayer("overlap_building_out", Geometries::GeometryType_Polygon, {});
    DataStore* polygonInput = namedLayer("overlap_polygon_in", Geometries::GeometryType_Polygon, features);
    DataStore* polygonResult = namedLayer("overlap_polygon_out", Geometries::GeometryType_Polygon, {});
    EXPECT_TRUE(BuildingProcessor::processBuildingMerge(buildingInput, buildingResult)) << LastError::text();
    EXPECT_TRUE(Vel::CartoKernel::PolygonProcessor::processPolygonMerge(polygonInput, polygonResult));
    const std::vector<std::pair<int, double>> written = overlapWritten(buildingResult);
    // Fixing the number at two first keeps the comparison from passing on two empty results, and
    // the next size check makes the indexing valid.
    ASSERT_EQ(written.size(), 2u);
    const std::vector<std::pair<int, double>> expected = overlapWritten(polygonResult);
    ASSERT_EQ(expected.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(written[i].first, expected[i].first);
        EXPECT_NEAR(written[i].second, expected[i].second, 1e-6);
    }

    // The path twin writes a shapefile that opens.
    const std::string input = shapefileOf("overlap_path_in", Geometries::GeometryType_Polygon, features);
    const std::string output = m_folder + "/overlap_path_out.shp";
    EXPECT_TRUE(BuildingProcessor::processBuildingMerge(input.c_str(), output.c_str())) << LastError::text();
    EXPECT_EQ(std::system(("ogrinfo -ro -so '" + output + "' >/dev/null 2>&1").c_str()), 0);
    EXPECT_FALSE(BuildingProcessor::processBuildingMerge(input.c_str(), ""));
}

// Three calls that must answer false and set an error: a class field the input lacks, a null class
// field, and a result opened for reading only.
TEST_F(BuildingClassMergeTest, RefusesWithoutAClassFieldOrAnUpdatableResult)
{
    DataStore* input = namedLayer("class_refused_in", Geometries::GeometryType_Polygon, {{squareWkt(0, 0), 1, "a"}});
    DataStore* result = namedLayer("class_refused_out", Geometries::GeometryType_Polygon, {});
    ASSERT_NE(input, nullptr);
    ASSERT_NE(result, nullptr);
    // The error is cleared before each call, so that has() speaks of that call and not of an
    // earlier one.
    LastError::clear();
    EXPECT_FALSE(BuildingProcessor::processBuildingMerge(input, result, "MISSING", 0.0, 1.0, 1.0));
    EXPECT_TRUE(LastError::has());
    LastError::clear();
    EXPECT_FALSE(BuildingProcessor::processBuildingMerge(input, result, nullptr, "IDS", 0.0, 1.0, 1.0));
    EXPECT_TRUE(LastError::has());
    // The refusal has to come before the list field is added: a rejected call leaves the result's
    // schema as it was.
    EXPECT_EQ(result->GetFeatureSchema()->GetFieldIndex("IDS"), -1);
    // An empty shapefile is enough here, since the merge is to be refused because of how the
    // result was opened, whatever it holds.
    const std::string path = shapefileOf("class_ro", Geometries::GeometryType_Polygon, {});
    DataStore* readOnly = OverlayOps::DataStoreImport::importDataStore(path.c_str(), nullptr, DatastoreType_SHP,
        Encoding_ASCII, false);
    ASSERT_NE(readOnly, nullptr);
    LastError::clear();
    EXPECT_FALSE(BuildingProcessor::processBuildingMerge(input, readOnly, "NAME", "IDS", 0.0, 1.0, 1.0));
    EXPECT_TRUE(LastError::has());
    EXPECT_EQ(readOnly->GetFeatureSchema()->GetFieldIndex("IDS"), -1);
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(readOnly, true);
}

} // namespace
} // namespace PolygonMergeTests
