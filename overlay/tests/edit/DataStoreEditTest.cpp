#include "EditTestSupport.h"

#include <OverlayOps/edit/DataStoreEdit.h>

#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace EditTestSupport;
using OverlayOps::DataStoreEdit;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

constexpr const char* kBeijing = "\xE5\x8C\x97\xE4\xBA\xAC"; // 北京 in UTF-8

const std::vector<FieldSpec> kTextFields = {
    {"A", DataType_String}, {"B", DataType_String}, {"C", DataType_String}, {"N", DataType_Double}};

// Three points with A a1..a3, B b1..b3, C c1..c3 and N 1..3.
std::vector<Row> threeRows()
{
    std::vector<Row> rows;
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        rows.push_back({"POINT (" + n + " " + n + ")", {"a" + n, "b" + n, "c" + n, n}});
    }
    return rows;
}

class DataStoreEditTest : public EditTest {
protected:
    DataStore* sample(const char* name = "sample")
    {
        return layer(name, Geometries::GeometryType_Point, kTextFields, threeRows());
    }
};

// Every refusal returns false, leaves a reason, prints nothing and writes
// nothing.
TEST_F(DataStoreEditTest, RefusedEditsWriteNothing)
{
    DataStore* store = sample();
    ASSERT_NE(store, nullptr);
    const Texts a = column(store, "A");
    const Texts b = column(store, "B");
    Ids all = idRange(1, 3);
    Ids none;
    Names ab = names({"A", "B"});
    Names abc = names({"A", "Q", "C"});
    Names three = names({"1", "2", "3"});
    Names one = names({"1"});
    const struct {
        const char* what;
        std::function<bool()> run;
    } cases[] = {
        {"empty selection", [&] { return DataStoreEdit::updateAtrribute(store, none, "A", "x"); }},
        {"missing field", [&] { return DataStoreEdit::updateAtrribute(store, all, "Q", "x"); }},
        {"null value", [&] { return DataStoreEdit::updateAtrribute(store, all, "A", nullptr); }},
        {"null store", [&] { return DataStoreEdit::updateAtrribute(nullptr, all, "A", "x"); }},
        {"one of three names missing", [&] { return DataStoreEdit::updateAtrribute(store, all, abc, three); }},
        {"names and values differ", [&] { return DataStoreEdit::updateAtrribute(store, all, ab, one); }},
        {"clone without a found source",
         [&] {
             Names targets = names({"A"});
             Names sources = names({"Q"});
             return DataStoreEdit::cloneAtrribute(store, all, targets, sources);
         }},
        {"minus on a missing field",
         [&] { return DataStoreEdit::minusAtrribute(store, all, "Q", "a", "", 7, -1); }},
        {"minus without a search text",
         [&] { return DataStoreEdit::minusAtrribute(store, all, "A", nullptr, "", 7, -1); }},
        {"add on an empty selection", [&] { return DataStoreEdit::addAtrribute(store, none, "A", "x", 1, -1); }},
    };
    for (const auto& c : cases) {
        StoreCore::LastError::clear();
        CaptureStdout();
        EXPECT_FALSE(c.run()) << c.what;
        EXPECT_EQ(GetCapturedStdout(), "") << c.what;
        EXPECT_NE(StoreCore::LastError::text().find(" on layer "), std::string::npos)
            << c.what << ": " << StoreCore::LastError::text();
    }
    EXPECT_EQ(column(store, "A"), a);
    EXPECT_EQ(column(store, "B"), b);
}

// A store opened without update access is refused by every editor but the
// spatial copy.
TEST_F(DataStoreEditTest, StoreWithoutUpdateAccessIsRefused)
{
    ASSERT_NE(sample(), nullptr);
    DataStore* store = readOnly("sample");
    ASSERT_NE(store, nullptr);
    DataStore* source = layer("source", Geometries::GeometryType_Point, kTextFields, threeRows());
    ASSERT_NE(source, nullptr);
    Ids all = idRange(1, 3);
    Names ab = names({"A", "B"});
    Names values = names({"1", "2"});
    Names targets = names({"C"});
    Names sources = names({"A"});
    EXPECT_FALSE(DataStoreEdit::updateAtrribute(store, all, "A", "x"));
    EXPECT_FALSE(DataStoreEdit::updateAtrribute(store, all, ab, values));
    EXPECT_FALSE(DataStoreEdit::cloneAtrribute(store, all, targets, sources));
    EXPECT_FALSE(DataStoreEdit::minusAtrribute(store, all, "A", "a", "", 7, -1));
    EXPECT_FALSE(DataStoreEdit::addAtrribute(store, all, "A", "x", 1, -1));
    EXPECT_EQ(column(store, "A"), (Texts{"a1", "a2", "a3"}));
    EXPECT_TRUE(DataStoreEdit::updateAtrribute(store, source, SpatialOperations_Intersects));
}

TEST_F(DataStoreEditTest, UpdateSetsSelectedFeaturesOnly)
{
    DataStore* store = sample();
    ASSERT_NE(store, nullptr);
    Ids firstAndLast = idList({3, 1});
    CaptureStdout();
    ASSERT_TRUE(DataStoreEdit::updateAtrribute(store, firstAndLast, "N", "7.5"));
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(column(store, "N"), (Texts{"7.5", "2", "7.5"}));
    EXPECT_EQ(firstAndLast.size(), 2u);

    // A field named twice ends with its last value; the others keep theirs.
    Names twice = names({"A", "A"});
    Names values = names({"1", "2"});
    ASSERT_TRUE(DataStoreEdit::updateAtrribute(store, firstAndLast, twice, values));
    EXPECT_EQ(column(store, "A"), (Texts{"2", "a2", "2"}));
    EXPECT_EQ(column(store, "B"), (Texts{"b1", "b2", "b3"}));

    Names ac = names({"A", "C"});
    Names texts = names({"x", nullptr});
    ASSERT_TRUE(DataStoreEdit::updateAtrribute(store, firstAndLast, ac, texts));
    EXPECT_EQ(column(store, "A"), (Texts{"x", "a2", "x"}));
    EXPECT_EQ(column(store, "C"), (Texts{"", "c2", ""}));
}

// A UTF-8 name and value reach a GBK store in its code page.
TEST_F(DataStoreEditTest, ChineseNamesAreFoundInALocalCodePageStore)
{
    DataStore* store = layer("gbk", Geometries::GeometryType_Point, {{kBeijing, DataType_String}},
                             {{"POINT (0 0)", {"x"}}, {"POINT (1 1)", {"y"}}}, Encoding_ASCII);
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->GetFeatureSchema()->GetStringEncoding(), Encoding_ASCII);
    ASSERT_LT(store->GetFeatureSchema()->GetFieldIndex(kBeijing), 0) << "the name is held in GBK";
    Ids all = idRange(1, 2);
    ASSERT_TRUE(DataStoreEdit::updateAtrribute(store, all, kBeijing, kBeijing));
    EXPECT_EQ(column(store, kBeijing), (Texts{kBeijing, kBeijing}));
    ASSERT_TRUE(DataStoreEdit::addAtrribute(store, all, kBeijing, "!", DataStoreEdit::kPlaceEnd, -1));
    EXPECT_EQ(column(store, kBeijing), (Texts{std::string(kBeijing) + "!", std::string(kBeijing) + "!"}));
}

TEST_F(DataStoreEditTest, SpatialCopyTakesTheFirstRelatedSource)
{
    // Targets: 1 covers no source, 2 covers sources 2 and 3, 3 and 4 both
    // cover source 1.
    DataStore* target = layer("target", Geometries::GeometryType_Polygon,
                              {{"A", DataType_String}, {"N", DataType_Double}, {"ONLY", DataType_String}},
                              {{"POLYGON ((100 100, 101 100, 101 101, 100 101, 100 100))", {"t1", "1", "o1"}},
                               {"POLYGON ((10 10, 20 10, 20 20, 10 20, 10 10))", {"t2", "2", "o2"}},
                               {"POLYGON ((0 0, 2 0, 2 2, 0 2, 0 0))", {"t3", "3", "o3"}},
                               {"POLYGON ((0.5 0.5, 1.5 0.5, 1.5 1.5, 0.5 1.5, 0.5 0.5))", {"t4", "4", "o4"}}});
    DataStore* source = layer("source", Geometries::GeometryType_Point,
                              {{"A", DataType_String}, {"N", DataType_Double}, {"OTHER", DataType_String}},
                              {{"POINT (1 1)", {"s1", "10", "x"}},
                               {"POINT (12 12)", {"s2", "20", "y"}},
                               {"POINT (15 15)", {"s3", "30", "z"}}});
    ASSERT_NE(target, nullptr);
    ASSERT_NE(source, nullptr);
    CaptureStdout();
    ASSERT_TRUE(DataStoreEdit::updateAtrribute(target, source, SpatialOperations_Intersects));
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(column(target, "A"), (Texts{"t1", "s2", "s1", "s1"}));
    EXPECT_EQ(column(target, "N"), (Texts{"1", "20", "10", "10"}));
    EXPECT_EQ(column(target, "ONLY"), (Texts{"o1", "o2", "o3", "o4"}));
    EXPECT_EQ(target->GetFeatureCount(true), 4);
}

// More targets than one batch of 512: every one is matched to its own source.
TEST_F(DataStoreEditTest, SpatialCopyHandlesTargetsInBatches)
{
    const int count = 1100;
    std::vector<Row> targets;
    std::vector<Row> sources;
    for (int i = 0; i < count; ++i) {
        const std::string x = std::to_string(i * 10);
        targets.push_back({"POLYGON ((" + x + " 0, " + x + ".5 0, " + x + ".5 1, " + x + " 1, " + x + " 0))",
                           {"none"}});
        // Sources in reverse order, so ids do not follow the targets'.
        const std::string sx = std::to_string((count - 1 - i) * 10);
        sources.push_back({"POINT (" + sx + ".25 0.5)", {"s" + std::to_string(count - 1 - i)}});
    }
    DataStore* target = layer("target", Geometries::GeometryType_Polygon, {{"A", DataType_String}}, targets);
    DataStore* source = layer("source", Geometries::GeometryType_Point, {{"A", DataType_String}}, sources);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(DataStoreEdit::updateAtrribute(target, source, SpatialOperations_Intersects));
    const Texts values = column(target, "A");
    ASSERT_EQ(values.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; i += 97)
        EXPECT_EQ(values[static_cast<size_t>(i)], "s" + std::to_string(i));
    EXPECT_EQ(values.back(), "s" + std::to_string(count - 1));
}

TEST_F(DataStoreEditTest, ClonePairsTargetsWithTheSourcesFound)
{
    DataStore* store = sample();
    ASSERT_NE(store, nullptr);
    Ids all = idRange(1, 3);
    // Targets C, A take sources A, B: pairs are copied in order, each
    // from the value the feature had before the call.
    Names ab = names({"A", "B"});
    Names ca = names({"C", "A"});
    ASSERT_TRUE(DataStoreEdit::cloneAtrribute(store, all, ca, ab));
    EXPECT_EQ(column(store, "C"), (Texts{"a1", "a2", "a3"}));
    EXPECT_EQ(column(store, "A"), (Texts{"b1", "b2", "b3"}));

    // Targets B, C, A with sources N, Q, A: Q is missing, so N goes to B, A
    // to C, and the third target is unused.
    DataStore* other = sample("other");
    ASSERT_NE(other, nullptr);
    Names targets = names({"B", "C", "A"});
    Names sources = names({"N", "Q", "A"});
    ASSERT_TRUE(DataStoreEdit::cloneAtrribute(other, all, targets, sources));
    // B holds N's numbers, written into the text column as the provider
    // writes a real.
    const Texts b = column(other, "B");
    ASSERT_EQ(b.size(), 3u);
    for (size_t i = 0; i < b.size(); ++i)
        EXPECT_EQ(OverlayOps::numberFromText(b[i].c_str()), double(i + 1)) << b[i];
    EXPECT_EQ(column(other, "C"), (Texts{"a1", "a2", "a3"}));
    EXPECT_EQ(column(other, "A"), (Texts{"a1", "a2", "a3"}));
}

// A missing target field is added with its source's definition first.
TEST_F(DataStoreEditTest, CloneAddsAMissingTargetField)
{
    DataStore* store = sample();
    ASSERT_NE(store, nullptr);
    DataStore*& held = m_stores.back();
    Ids some = idList({2, 3});
    Names targets = names({"NEW"});
    Names sources = names({"N"});
    ASSERT_TRUE(DataStoreEdit::cloneAtrribute(held, some, targets, sources));
    const FeatureSchema* schema = held->GetFeatureSchema();
    const int added = schema->GetFieldIndex("NEW");
    ASSERT_GE(added, 0);
    EXPECT_EQ(schema->GetField(static_cast<uint64_t>(added))->Datatype(), DataType_Double);
    const Texts values = column(held, "NEW");
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[1], "2");
    EXPECT_EQ(values[2], "3");
}

// A shapefile's table is rewritten when a field is added and the layer
// opened again: the caller's pointer then names the new store.
TEST_F(DataStoreEditTest, CloneIntoAShapefileReplacesTheCallersStore)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    std::unique_ptr<FeatureSchema> schema(codeNameSchema(Geometries::GeometryType_Point));
    DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        DatastoreType_SHP, (m_folder + "/points.shp").c_str(), "points", schema.get(), "",
        SpatialReferenceType_Uknown, true, false);
    ASSERT_NE(store, nullptr);
    m_stores.push_back(store);
    DataStore*& held = m_stores.back();
    for (int i = 1; i <= 2; ++i) {
        Feature feature(-1, "", held->GetFeatureSchema());
        feature.AddAttribute(1, Variant(i * 10));
        feature.AddAttribute(2, Variant(("n" + std::to_string(i)).c_str()));
        feature.SetGeometry(wkt("POINT (1 1)").release(), true);
        ASSERT_GE(held->InsertFeature(&feature), 0);
    }
    Ids all = held->CriteriaQuery(nullptr, nullptr, SpatialOperations_Intersects);
    ASSERT_EQ(all.size(), 2u);
    Names targets = names({"COPY"});
    Names sources = names({"NAME"});
    ASSERT_TRUE(DataStoreEdit::cloneAtrribute(held, all, targets, sources));
    EXPECT_EQ(column(held, "COPY"), (Texts{"n1", "n2"}));
    EXPECT_EQ(column(held, "NAME"), (Texts{"n1", "n2"}));
}

// minusAtrribute and addAtrribute over one value each.
TEST_F(DataStoreEditTest, TextIsCutOutOfAndPutIntoValues)
{
    const struct {
        bool add;
        const char* value;
        const char* text;        // search text or text to add
        const char* replacement; // minus only
        unsigned char places;
        int position;
        const char* expected;
    } cases[] = {
        {false, "ABCAB", "AB", "", 1, -1, "C"},
        {false, "XAB", "AB", "", 1, -1, "XAB"},
        {false, "XAB", "AB", "", 4, -1, "X"},
        {false, "XYAB", "AB", "CD", 7, 2, "XYCD"},
        {false, "XYAB", "AB", "CD", 7, 1, "XYAB"},
        {false, "AXBAX", "AX", nullptr, 2, -1, "AXBAX"},
        {false, "BAXBAX", "AX", "AXAX", 2, -1, "BAXAXBAXAX"},
        {false, "ABC", "", "Z", 7, -1, "ABC"},
        {false, "AB", "ABC", "", 7, -1, "AB"},
        {true, "123", "A", nullptr, 1, -1, "A123"},
        {true, "123", "A", nullptr, 4, -1, "123A"},
        {true, "123", "A", nullptr, 2, 1, "1A23"},
        {true, "123", "A", nullptr, 2, 3, "123"},
        {true, "123", "A", nullptr, 6, 3, "123A"},
        {true, "123", "A", nullptr, 0, 1, "123"},
    };
    std::vector<Row> rows;
    for (const auto& c : cases)
        rows.push_back({"POINT (0 0)", {std::string(c.value)}});
    DataStore* store = layer("texts", Geometries::GeometryType_Point, {{"V", DataType_String}}, rows);
    ASSERT_NE(store, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        Ids one = idList({static_cast<int>(i + 1)});
        const bool ran = c.add ? DataStoreEdit::addAtrribute(store, one, "V", c.text, c.places, c.position)
                               : DataStoreEdit::minusAtrribute(store, one, "V", c.text, c.replacement, c.places,
                                                               c.position);
        EXPECT_TRUE(ran) << i;
    }
    const Texts values = column(store, "V");
    ASSERT_EQ(values.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(values[i], cases[i].expected) << (cases[i].add ? "add " : "minus ") << cases[i].value << " "
                                                 << cases[i].text << " places " << int(cases[i].places)
                                                 << " position " << cases[i].position;
}

// Adding an empty text behind an empty value writes nothing: the feature
// keeps having no value at all.
TEST_F(DataStoreEditTest, AddingNothingToNothingWritesNothing)
{
    DataStore* store = layer("empty", Geometries::GeometryType_Point, {{"V", DataType_String}, {"W", DataType_String}},
                             {{"POINT (0 0)", {std::nullopt, std::string("w")}}});
    ASSERT_NE(store, nullptr);
    Ids one = idList({1});
    ASSERT_TRUE(DataStoreEdit::addAtrribute(store, one, "V", "", DataStoreEdit::kPlaceEnd, -1));
    EXPECT_EQ(column(store, "V"), (Texts{"-"}));
    ASSERT_TRUE(DataStoreEdit::addAtrribute(store, one, "V", "x", DataStoreEdit::kPlaceEnd, -1));
    EXPECT_EQ(column(store, "V"), (Texts{"x"}));
}

} // namespace
