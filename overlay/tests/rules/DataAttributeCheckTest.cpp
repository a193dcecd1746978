/*
 * Runs DataAttributeCheck on small point layers and reads back which features it copied. The
 * fixture fills an input layer whose rows are named f0, f1 and so on, the check copies matching
 * rows into a result layer that starts empty, and the sorted names found there are compared with
 * the expected ones. The usual order is stores, field name and allowed values, then check(); the
 * list queries come after a run because they use its current layer. The last test works without
 * layers, on null stores and bare schemas.
 */
#include "../OverlayTestSupport.h"

#include <OverlayOps/rules/DataAttributeCheck.h>

#include "../operator/OperatorRunSupport.h"

#include <IO/StringConvert.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>

#include <algorithm>
#include <functional>

namespace AttributeCheckTests {
namespace {

using namespace Vel;
using namespace Vel::StoreCore;
using namespace OverlayTestSupport;
using OverlayOps::DataAttributeCheck;

// VALUE (Double or String), NAME (String 20).
class AttributeCheckTest : public ProviderFolderTest {
protected:
    AttributeCheckTest() : ProviderFolderTest("attributecheck", false) {}

    // Creates a SQLite layer with FEA_UID, the tested field, NAME and GEOMETRY at indexes 0 to 3,
    // then inserts one point per entry of values. Values A and B give f0 at (0, 0) and f1 at (1,
    // 0); an empty list gives the empty layer used as a result. Returns null if the layer can't be
    // made, so callers assert on the pointer first.
    DataStore* valueLayer(const char* name, DataType type, const std::vector<std::string>& values,
                          const char* fieldName = "VALUE", Encoding encoding = Encoding_UTF8)
    {
        FeatureSchema* schema = FeatureSchema::CreateFeatureSchema("");
        schema->SetStringEncoding(encoding);
        schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        schema->AddField(1, Field::CreateField(fieldName, "", type, 20, type == DataType_Double ? 3 : 0, ""), true);
        schema->AddField(2, Field::CreateField("NAME", "", DataType_String, 20, 0, ""), true);
        schema->AddField(3, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(Geometries::GeometryType_Point);
        DataStore* store = sqliteLayer(name, schema, "", SpatialReferenceType_Uknown, false);
        FeatureSchema::DestroyFeatureSchema(schema);
        EXPECT_NE(store, nullptr) << name;
        if (store == nullptr)
            return nullptr;
        for (size_t i = 0; i < values.size(); ++i) {
            Feature feature(-1, "", store->GetFeatureSchema());
            // The marker leaves attribute 1 unset, which is not the same as an empty string: that
            // one is stored as a value.
            if (values[i] != "<none>") {
                if (type == DataType_Double)
                    feature.AddAttribute(1, Variant(std::stod(values[i])));
                else
                    feature.AddAttribute(1, Variant(values[i].c_str()));
            }
            feature.AddAttribute(2, Variant(("f" + std::to_string(i)).c_str()));
            feature.SetGeometry(Geometries::GeometryFactory::createPoint(static_cast<double>(i), 0), true);
            EXPECT_GE(store->InsertFeature(&feature), 0);
        }
        store->ResetReading();
        return store;
    }

    // The NAME values of the layer's features, sorted.
    static std::vector<std::string> namesIn(DataStore* store)
    {
        std::vector<std::string> names;
        const int key = store->GetFeatureSchema()->GetFieldIndex("NAME");
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            if (feature->Attributemap().find(key))
                names.push_back(feature->Attributemap().at(key).toString());
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        // The order of copying does not matter to the tests, but repeated names stay, so a feature
        // copied twice is noticed.
        std::sort(names.begin(), names.end());
        return names;
    }
};

struct AttributeCheckCase {
    const char* name;
    DataType type;
    std::vector<std::string> values;
    // Two numbers form a closed interval for a Double field; for a String field the text is a
    // comma-separated list of exact values.
    const char* range;
    bool inside;
    std::vector<std::string> copied; // NAME values f<i>
};

class AttributeCheckRangeTest : public AttributeCheckTest, public ::testing::WithParamInterface<AttributeCheckCase> {};

TEST_P(AttributeCheckRangeTest, CopiesTheFeaturesInsideOrOutsideTheAllowedValues)
{
    const AttributeCheckCase& c = GetParam();
    DataStore* input = valueLayer("input", c.type, c.values);
    DataStore* result = valueLayer("result", c.type, {});
    ASSERT_TRUE(input && result);
    DataAttributeCheck check;
    check.addOriginDataStore(input);
    check.addResultDataStore(result);
    check.setFieldName("VALUE");
    check.setAttributeRange(std::string(c.range).c_str()); // a temporary: the operator keeps a copy
    check.setIsAttributeRange(c.inside);
    EXPECT_TRUE(check.check()) << LastError::text();
    EXPECT_EQ(namesIn(result), c.copied) << c.name;
}

// With 10,20 the values 10, 15 and 20 are inside, 9.5 and 21 outside, and f5 has no value, so
// neither setting copies it. List entries match whole, case-sensitive text: A,B takes neither AB
// nor a. The empty pieces of A,,B, are dropped, so f1 with its empty string is not matched.
INSTANTIATE_TEST_SUITE_P(
    Ranges, AttributeCheckRangeTest,
    ::testing::Values(
        AttributeCheckCase{"range inside, bounds included", DataType_Double, {"10", "15", "20", "9.5", "21", "<none>"},
                           "10,20", true, {"f0", "f1", "f2"}},
        AttributeCheckCase{"range outside; no value falls in neither", DataType_Double,
                           {"10", "15", "20", "9.5", "21", "<none>"}, "10,20", false, {"f3", "f4"}},
        AttributeCheckCase{"one number copies nothing", DataType_Double, {"10", "15"}, "10", true, {}},
        AttributeCheckCase{"list: exactly A and B", DataType_String, {"A", "B", "AB", "a", "C"}, "A,B", true,
                           {"f0", "f1"}},
        AttributeCheckCase{"doubled and trailing commas add no empty value", DataType_String, {"A", "", "B", "C"},
                           "A,,B,", true, {"f0", "f2"}},
        AttributeCheckCase{"list outside", DataType_String, {"A", "B", "C"}, "A,B", false, {"f2"}}));

// Range 2,5 takes f1 (value 5) from a, then f0 and f1 (2 and 3) from c, so the result holds f1
// twice. Layer b has a 5 too, but under OTHER; it is passed over and check() still returns true.
// Matching inside the range is the default, as setIsAttributeRange is not called.
TEST_F(AttributeCheckTest, ThreeInputsShareOneResultAndALayerWithoutTheFieldGivesNothing)
{
    DataStore* a = valueLayer("a", DataType_Double, {"1", "5"});
    DataStore* b = valueLayer("b", DataType_Double, {"5", "9"}, "OTHER");
    DataStore* c = valueLayer("c", DataType_Double, {"2", "3"});
    // The shared result has another layout: values land by name.
    DataStore* result = valueLayer("result", DataType_Double, {}, "VALUE");
    ASSERT_TRUE(a && b && c && result);
    DataAttributeCheck check;
    for (DataStore* store : {a, b, c})
        check.addOriginDataStore(store);
    check.addResultDataStore(result);
    check.setFieldName("VALUE");
    check.setAttributeRange("2,5");
    EXPECT_TRUE(check.check());
    EXPECT_EQ(namesIn(result), (std::vector<std::string>{"f0", "f1", "f1"}));
    EXPECT_EQ(check.getCurrentDataStore(), c);
}

TEST_F(AttributeCheckTest, ListFormsBeforeAFieldNameAndTheNullQuery)
{
    DataStore* input = valueLayer("input", DataType_String, {"A", "<none>", "B", "<none>"});
    ASSERT_NE(input, nullptr);
    DataAttributeCheck check;
    check.addOriginDataStore(input);
    DataStore* result = valueLayer("result", DataType_String, {});
    check.addResultDataStore(result);
    check.setAttributeRange("Z");
    check.setFieldName("VALUE");
    EXPECT_TRUE(check.check()); // makes the input the current layer
    // The copy takes over the field name and the current layer, so it answers the queries below
    // without a run of its own.
    DataAttributeCheck fresh(check);
    DataAttributeCheck unnamed;
    unnamed.addOriginDataStore(input);
    unnamed.addResultDataStore(result);
    // Running without a field name is no failure and still makes the input the current layer.
    EXPECT_TRUE(unnamed.check());
    ASSERT_EQ(unnamed.getCurrentDataStore(), input);
    DataAttributeCheck::TextList values;
    values.push_back("A");
    // No field name set: the in-list form gives nothing, the other its list.
    EXPECT_TRUE(unnamed.attributeInRange("VALUE", values).empty());
    // One of the four features holds A; the out-list counts B and the two without a value, 1 + 2 =
    // 3.
    EXPECT_EQ(unnamed.attributeOutRange("VALUE", values).size(), 3u);
    EXPECT_EQ(fresh.attributeInRange("VALUE", values).size(), 1u);
    EXPECT_EQ(fresh.attributeOutRange("VALUE", values).size(), 3u);
    EXPECT_EQ(fresh.attributeIsNull("VALUE").size(), 2u);
    EXPECT_TRUE(fresh.attributeIsNull("MISSING").empty());
}

// The layers hold field name and values in the local code page while the check is given UTF-8
// text, so both need converting before they can match. Rows 0 and 2 hold the wanted value, row 1
// the other.
TEST_F(AttributeCheckTest, ALocalCodePageLayerFindsUtf8NamesAndValues)
{
    char* fieldName = IO::StringConvert::convertUTF8_To_Ascii("类别");
    char* house = IO::StringConvert::convertUTF8_To_Ascii("房屋");
    char* road = IO::StringConvert::convertUTF8_To_Ascii("道路");
    ASSERT_TRUE(fieldName && house && road);
    DataStore* input = valueLayer("gbk", DataType_String, {house, road, house}, fieldName, Encoding_ASCII);
    DataStore* result = valueLayer("gbkresult", DataType_String, {}, fieldName, Encoding_ASCII);
    // Freed before the assertion below, which would otherwise leak the texts when it ends the test
    // early.
    IO::StringConvert::freeString(fieldName);
    IO::StringConvert::freeString(house);
    IO::StringConvert::freeString(road);
    ASSERT_TRUE(input && result);
    ASSERT_EQ(input->GetFeatureSchema()->GetStringEncoding(), Encoding_ASCII);
    DataAttributeCheck check;
    check.addOriginDataStore(input);
    check.addResultDataStore(result);
    check.setFieldName("类别");
    check.setAttributeRange("房屋");
    EXPECT_TRUE(check.check());
    EXPECT_EQ(namesIn(result), (std::vector<std::string>{"f0", "f2"}));
}

// All three values lie in 0,10, so f1 is the first to be refused. The check then returns false,
// the store's reason stays in LastError, and f0 remains in the sink: a failed run is not rolled
// back.
TEST_F(AttributeCheckTest, ARefusedCopyFailsTheCheckWithTheReason)
{
    DataStore* input = valueLayer("input", DataType_Double, {"1", "2", "3"});
    DataStore* sink = valueLayer("sink", DataType_Double, {});
    ASSERT_TRUE(input && sink);
    OperatorRunSupport::RefusingStore refusing(sink, 1);
    DataAttributeCheck check;
    check.addOriginDataStore(input);
    check.addResultDataStore(&refusing);
    check.setFieldName("VALUE");
    check.setAttributeRange("0,10");
    EXPECT_FALSE(check.check());
    EXPECT_NE(LastError::text().find("no room"), std::string::npos) << LastError::text();
    EXPECT_EQ(namesIn(sink), (std::vector<std::string>{"f0"}));
}

// Null stores are ignored when added, and a check with no layers counts as passed. The two schemas
// differ only in the length of field 2, so the type comparison passes while the one with size
// names that field.
TEST(AttributeCheckMembersTest, CreateDestroyAndSchemaComparisonsPassThrough)
{
    DataAttributeCheck* check = DataAttributeCheck::create();
    ASSERT_NE(check, nullptr);
    check->addOriginDataStore(nullptr);
    check->addResultDataStore(nullptr);
    EXPECT_TRUE(check->getOriginDataStores().empty());
    EXPECT_TRUE(check->exportResultData().empty());
    EXPECT_TRUE(check->check());
    DataAttributeCheck::destroy(check);
    EXPECT_EQ(check, nullptr);
    FeatureSchema* a = codeNameSchema(Geometries::GeometryType_Point);
    FeatureSchema* b = codeNameSchema(Geometries::GeometryType_Point);
    b->GetField(2)->SetLength(40);
    DataAttributeCheck::TextList names;
    EXPECT_FALSE(DataAttributeCheck::identityFeatureSchema(a, b));
    EXPECT_TRUE(DataAttributeCheck::compareFieldType(a, b, names));
    EXPECT_FALSE(DataAttributeCheck::compareFieldTypeAndSize(a, b, names));
    // Both comparisons were given the same list; a single entry shows that the type comparison
    // added none.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_STREQ(names[0], "NAME");
    FeatureSchema::DestroyFeatureSchema(a);
    FeatureSchema::DestroyFeatureSchema(b);
}

} // namespace
} // namespace AttributeCheckTests
