#include <RefineOps/Frame/DataOperatorFrame.h>

#include "../RefineOpsTestSupport.h"

#include <IO/StringConvert.h>
#include <StoreCore/LastError.h>

#include <cstdlib>

using namespace RefineOpsTestSupport;
using Vel::RefineOps::LayerPairing;

namespace {

class DataOperatorFrameTest : public RefineOpsFolderTest {
public:
    DataOperatorFrameTest() : RefineOpsFolderTest("vel-dataframe") {}
};

// Which result each source writes into, by rule and list sizes.
TEST(DataOperatorFramePairing, SourcesPairWithTheirResultsUnderBothRules)
{
    struct Row {
        LayerPairing rule;
        std::size_t sources;
        std::size_t results;
        std::vector<int> expected;
    };
    const Row rows[] = {
        // One result takes every source under both rules.
        {LayerPairing::limited, 3, 1, {0, 0, 0}},
        {LayerPairing::clamped, 3, 1, {0, 0, 0}},
        // Limited: as many sources as results are processed.
        {LayerPairing::limited, 2, 3, {0, 1}},
        {LayerPairing::limited, 1, 2, {0}},
        {LayerPairing::limited, 3, 2, {0, 1, -1}},
        // Clamped: the last result serves the sources beyond the list.
        {LayerPairing::clamped, 3, 2, {0, 1, 1}},
        {LayerPairing::clamped, 2, 0, {-1, -1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.sources) + " sources, " + std::to_string(row.results) + " results");
        std::vector<int> got;
        for (std::size_t i = 0; i < row.sources; ++i)
            got.push_back(Vel::RefineOps::pairedResultIndex(row.rule, i, row.sources, row.results));
        EXPECT_EQ(got, row.expected);
    }
}

// A null entry keeps its place: the source after it still pairs with the
// result of its own index, and nothing is written at the null's place.
TEST_F(DataOperatorFrameTest, ANullEntryKeepsItsPlaceInThePairing)
{
    DataStore* a = lineLayer("a", {"LINESTRING (0 0, 1 1)"});
    DataStore* c = lineLayer("c", {"LINESTRING (0 0, 1 1)"});
    ASSERT_TRUE(a != nullptr && c != nullptr);
    StoreCoreVectorT<DataStore*> results;
    results.push_back(a);
    results.push_back(nullptr);
    results.push_back(c);
    for (LayerPairing rule : {LayerPairing::limited, LayerPairing::clamped}) {
        EXPECT_EQ(Vel::RefineOps::pairedLayer(rule, 0, 3, results), a);
        EXPECT_EQ(Vel::RefineOps::pairedLayer(rule, 1, 3, results), nullptr);
        EXPECT_EQ(Vel::RefineOps::pairedLayer(rule, 2, 3, results), c);
    }
}

// A UTF-8 field name is found in a layer whose schema is in the data code
// page, and in a UTF-8 layer as it is.
TEST_F(DataOperatorFrameTest, AUtf8FieldNameIsFoundUnderTheLayersCodePage)
{
    const char* const utf8Name = "\xe9\xab\x98\xe7\xa8\x8b"; // "elevation" in Chinese
    char* local = IO::StringConvert::convertUTF8_To_Ascii(utf8Name);
    ASSERT_NE(local, nullptr);
    const std::string localName = local;
    IO::StringConvert::freeString(local);
    ASSERT_NE(localName, utf8Name);
    ASSERT_NE(textLayer("plain", Geometries::GeometryType_LineString, {"CODE"}, {{"LINESTRING (0 0, 1 1)", {"1"}}}),
              nullptr);
    // ogr2ogr takes the name in UTF-8 and writes it in the layer's code page.
    for (const char* encoding : {"CP936", "UTF-8"})
        commandOutput(std::string("ogr2ogr -q -lco ENCODING=") + encoding + " -sql \"SELECT CODE AS \\\""
                      + utf8Name + "\\\" FROM plain\" '" + m_data + (encoding[0] == 'C' ? "/gbk.shp" : "/utf8.shp")
                      + "' '" + m_data + "/plain.shp' 2>&1");
    struct Row {
        const char* file;
        Encoding encoding;
        std::string storedName;
    };
    for (const Row& row : {Row{"gbk", Encoding_ASCII, localName}, Row{"utf8", Encoding_UTF8, utf8Name}}) {
        SCOPED_TRACE(row.file);
        DataStore* store = keep(static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, (m_data + "/" + row.file + ".shp").c_str(), false, false, DatastoreType_SHP, row.encoding)));
        ASSERT_NE(store, nullptr);
        const int stored = store->GetFeatureSchema()->GetFieldIndex(row.storedName.c_str());
        ASSERT_GE(stored, 0);
        EXPECT_EQ(Vel::RefineOps::findFieldIndex(store, utf8Name), stored);
        EXPECT_EQ(Vel::RefineOps::findFieldIndex(store, "MISSING"), -1);
        EXPECT_EQ(Vel::RefineOps::findFieldIndex(store, ""), -1);
    }
}

// A missing output field is made String 64 (Double 16) once; the
// caller's list keeps naming the store the field went into.
TEST_F(DataOperatorFrameTest, AMissingOutputFieldIsMadeOnceAtItsStandardWidth)
{
    DataStore* out = lineLayer("out", {"LINESTRING (0 0, 1 1)"});
    ASSERT_NE(out, nullptr);
    StoreCoreVectorT<DataStore*> role;
    role.push_back(nullptr);
    role.push_back(out);
    struct Row {
        const char* name;
        DataType type;
        int width;
    };
    for (const Row& row : {Row{"RESULT", DataType_String, 64}, Row{"VALUE", DataType_Double, 16},
                           Row{"NAME", DataType_String, 64}}) {
        SCOPED_TRACE(row.name);
        const int index = Vel::RefineOps::ensureOutputField(out, row.name, row.type, &role);
        ASSERT_GE(index, 0) << LastError::text();
        EXPECT_EQ(role[1], out);
        const Field* field = out->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(index));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->Datatype(), row.type);
        EXPECT_EQ(field->Length(), row.width);
        const std::uint64_t count = out->GetFeatureSchema()->GetFieldCount();
        EXPECT_EQ(Vel::RefineOps::ensureOutputField(out, row.name, row.type, &role), index);
        EXPECT_EQ(out->GetFeatureSchema()->GetFieldCount(), count);
    }
    DataStore* none = nullptr;
    EXPECT_EQ(Vel::RefineOps::ensureOutputField(none, "RESULT", DataType_String), -1);
    EXPECT_TRUE(LastError::has());
}

// The unhandled FIDs are copied, each once; the handled ones not at all,
// even when listed twice.
TEST_F(DataOperatorFrameTest, CopyThroughWritesEachUnhandledFeatureOnce)
{
    DataStore* source = lineLayer("source", {"LINESTRING (0 0, 1 0)", "LINESTRING (0 1, 1 1)",
                                             "LINESTRING (0 2, 1 2)", "LINESTRING (0 3, 1 3)"});
    ASSERT_NE(source, nullptr);
    DataStore* out = emptyLike(source, m_data + "/out.shp");
    ASSERT_NE(out, nullptr);
    StoreCoreVectorT<int> handled;
    handled.push_back(1);
    handled.push_back(3);
    handled.push_back(1);
    ASSERT_TRUE(Vel::RefineOps::copyUnhandledFeatures(source, handled, out)) << LastError::text();
    const StoreContent content = contentOf(out);
    std::multiset<int> codes;
    for (const auto& entry : content.codes)
        codes.insert(entry.second);
    EXPECT_EQ(codes, (std::multiset<int>{0, 2}));
    DataStore* whole = emptyLike(source, m_data + "/whole.shp");
    ASSERT_TRUE(Vel::RefineOps::copyWholeLayer(source, whole)) << LastError::text();
    EXPECT_EQ(whole->GetFeatureCount(true), 4);
    EXPECT_FALSE(Vel::RefineOps::copyWholeLayer(source, nullptr));
}

// Every layer a run began writing has its index upkeep on again and its
// reading rewound when the run ends, the layer written twice included.
TEST_F(DataOperatorFrameTest, WrittenLayersHaveIndexUpkeepOnAgain)
{
    DataStore* a = lineLayer("a", {"LINESTRING (0 0, 1 1)"});
    DataStore* b = lineLayer("b", {"LINESTRING (0 0, 1 1)"});
    ASSERT_TRUE(a != nullptr && b != nullptr);
    {
        Vel::RefineOps::DataOperatorFrame frame;
        frame.beginWrite(a);
        frame.beginWrite(b);
        frame.beginWrite(a);
        frame.beginWrite(nullptr);
        EXPECT_FALSE(a->GetUpdateSpatialIndex());
        EXPECT_FALSE(b->GetUpdateSpatialIndex());
        frame.endWrites();
        EXPECT_TRUE(a->GetUpdateSpatialIndex());
        EXPECT_TRUE(b->GetUpdateSpatialIndex());
        frame.beginWrite(b);
    }
    EXPECT_TRUE(b->GetUpdateSpatialIndex());
}

// Numbers as text: the shortest form that reads back to the same double.
TEST(DataOperatorFrameNumbers, NumberTextReadsBackToTheSameValue)
{
    for (double value : {0.1, 105.0, -2.5, 1e21, 1.0 / 3.0, 123456.789}) {
        const std::string text = Vel::RefineOps::numberText(value);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
        EXPECT_LE(text.size(), 24u) << text;
    }
    EXPECT_EQ(Vel::RefineOps::numberText(105.0), "105");
    EXPECT_EQ(Vel::RefineOps::numberText(0.1), "0.1");
}

} // namespace
