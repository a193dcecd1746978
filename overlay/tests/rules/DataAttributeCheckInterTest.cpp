/*
 * Builds small SQLite layers with a KEY field, runs the cross-layer value check over them and
 * asserts which values come out, for which layers, with which flags and what is written back. The
 * tests add the layers first, then call SartCheck, then pull values with CheckNext, which just
 * reports, or CheckAndDoNext, which also rewrites the field. Values and flags handed out belong to
 * the caller: they are copied into strings and given to freeString. keysIn then reads the stores
 * again to show what a rewrite really left there.
 */
#include "../OverlayTestSupport.h"

#include <OverlayOps/rules/DataAttributeCheckInter.h>

#include "../operator/OperatorRunSupport.h"

#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>

#include <algorithm>

namespace AttributeCheckInterTests {
namespace {

using namespace Vel;
using namespace Vel::StoreCore;
using namespace OverlayTestSupport;
using OverlayOps::DataAttributeCheckInter;

class AttributeCheckInterTest : public ProviderFolderTest {
protected:
    AttributeCheckInterTest() : ProviderFolderTest("attributeinter", false) {}

    // A layer with KEY (String 8 or Int32) holding the keys.
    DataStore* keyLayer(const std::string& name, Geometries::GeometryType type, const std::vector<std::string>& keys,
                        DataType keyType = DataType_String)
    {
        // The schema is a template for the new layer and is destroyed once the store exists; the
        // features below use the store's own schema. KEY must stay field 1, because the inserts
        // and keysIn reach it by that number.
        FeatureSchema* schema = FeatureSchema::CreateFeatureSchema("");
        schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        // The width of 8 matters to the flag cases: a value and flag of more than 8 bytes together
        // must not be written.
        schema->AddField(1, Field::CreateField("KEY", "", keyType, 8, 0, ""), true);
        schema->AddField(2, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(type);
        DataStore* store = sqliteLayer(name.c_str(), schema, "", SpatialReferenceType_Uknown, false);
        FeatureSchema::DestroyFeatureSchema(schema);
        EXPECT_NE(store, nullptr);
        for (const std::string& key : keys) {
            Feature feature(-1, "", store->GetFeatureSchema());
            // An Int32 layer needs a number in the variant, so its keys must be texts that
            // std::stoi can read.
            if (keyType == DataType_String)
                feature.AddAttribute(1, Variant(key.c_str()));
            else
                feature.AddAttribute(1, Variant(std::stoi(key)));
            // Each feature gets the same point, whatever type the layer declares. The check works
            // on the attribute, and the flag follows from the declared type.
            feature.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT("POINT(1 1)"), true);
            EXPECT_GE(store->InsertFeature(&feature), 0);
        }
        store->ResetReading();
        return store;
    }

    static std::vector<std::string> keysIn(DataStore* store)
    {
        std::vector<std::string> keys;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            keys.push_back(feature->Attributemap().find(1) ? feature->Attributemap().at(1).toString() : "<none>");
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return keys;
    }
};

TEST_F(AttributeCheckInterTest, AValueInTwoLayersComesOutOnceWithBoth)
{
    DataAttributeCheckInter check;
    check.AddDataStore(keyLayer("a", Geometries::GeometryType_Point, {"12", "7"}), "KEY");
    check.AddDataStore(keyLayer("b", Geometries::GeometryType_LineString, {"12"}), "KEY");
    // A null store must neither stop the check nor appear among the indexes, which stay 0 and 1
    // below.
    check.AddDataStore(nullptr, "KEY");
    check.SartCheck();
    char* value = nullptr;
    DataAttributeCheckInter::IndexList layers;
    std::vector<std::pair<std::string, std::vector<int> > > seen;
    while (check.CheckNext(value, layers)) {
        seen.push_back({value, std::vector<int>(layers.begin(), layers.end())});
        DataAttributeCheckInter::freeString(value);
    }
    // The call that returns false also leaves value null, so freeing it once more at the end of
    // the test does nothing.
    EXPECT_EQ(value, nullptr);
    // Last value first.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, "7");
    // The value 12 is in both layers but comes out once, with both indexes in the order the layers
    // were added.
    EXPECT_EQ(seen[1], (std::pair<std::string, std::vector<int> >{"12", {0, 1}}));
    // Asking again after the end gives false again and does not start over.
    EXPECT_FALSE(check.CheckNext(value, layers));
    DataAttributeCheckInter::freeString(value); // null: nothing
}

// One row of the flag table: the declared types of the layers, an optional change of settings and
// the outcome expected for each layer in the order added.
struct InterFlagCase {
    const char* name;
    std::vector<Geometries::GeometryType> types;
    std::function<void(DataAttributeCheckInter&)> settings;
    std::vector<std::string> rewritten; // the key of each layer afterwards
    // The flags reported back. A refused value leaves no entry, while a layer with an empty flag
    // still has one.
    std::vector<std::string> flags;
};

class AttributeCheckInterFlagTest : public AttributeCheckInterTest,
                                    public ::testing::WithParamInterface<InterFlagCase> {};

// Each layer holds the single value v, so one call of CheckAndDoNext meets all of them and the
// next call is not needed.
TEST_P(AttributeCheckInterFlagTest, EachLayerGetsTheFlagOfItsKind)
{
    const InterFlagCase& c = GetParam();
    DataAttributeCheckInter check;
    std::vector<DataStore*> stores;
    for (size_t i = 0; i < c.types.size(); ++i) {
        stores.push_back(keyLayer("layer" + std::to_string(i), c.types[i], {"v"}));
        check.AddDataStore(stores.back(), "KEY");
    }
    // Settings go in before SartCheck; a case without them runs on the defaults.
    if (c.settings)
        c.settings(check);
    check.SartCheck();
    char* value = nullptr;
    DataAttributeCheckInter::IndexList layers;
    DataAttributeCheckInter::FlagList flags;
    // With the last argument false a value is still rewritten when two or more layers share it, as
    // they do in each case here.
    ASSERT_TRUE(check.CheckAndDoNext(value, layers, flags, false));
    EXPECT_STREQ(value, "v");
    DataAttributeCheckInter::freeString(value);
    std::vector<std::string> flagTexts;
    for (char*& flag : flags) {
        flagTexts.push_back(flag);
        DataAttributeCheckInter::freeString(flag);
    }
    EXPECT_EQ(flagTexts, c.flags) << c.name;
    std::vector<std::string> keys;
    // Read from the stores themselves, so a flag that was reported but not written would show up
    // as a difference.
    for (DataStore* store : stores)
        keys.push_back(keysIn(store).at(0));
    EXPECT_EQ(keys, c.rewritten) << c.name;
}

const Geometries::GeometryType kInterPoint = Geometries::GeometryType_Point;

// By default a number is appended for the second and later layers of a kind: 001, 0011, 0012. With
// setAccumulatePre the digit before the last one grows instead: 1, 11, 21, or 001, 011, 021 with
// the flag's leading zeros kept. The last case needs 1 + 8 = 9 bytes in a field of 8, so neither
// layer is changed and no flag is reported.
INSTANTIATE_TEST_SUITE_P(
    Flags, AttributeCheckInterFlagTest,
    ::testing::Values(
        InterFlagCase{"three point layers numbered", {kInterPoint, kInterPoint, kInterPoint}, nullptr,
                      {"v001", "v0011", "v0012"}, {"001", "0011", "0012"}},
        InterFlagCase{"three point layers, no numbers", {kInterPoint, kInterPoint, kInterPoint},
                      [](DataAttributeCheckInter& c) { c.setSameAddNum(false); }, {"v001", "v001", "v001"},
                      {"001", "001", "001"}},
        InterFlagCase{"numbered flags from 1", {kInterPoint, kInterPoint, kInterPoint},
                      [](DataAttributeCheckInter& c) {
                          c.setAccumulatePre(true);
                          c.setPointLayerFlag("1");
                      },
                      {"v1", "v11", "v21"}, {"1", "11", "21"}},
        InterFlagCase{"numbered flags from 001", {kInterPoint, kInterPoint, kInterPoint},
                      [](DataAttributeCheckInter& c) { c.setAccumulatePre(true); }, {"v001", "v011", "v021"},
                      {"001", "011", "021"}},
        InterFlagCase{"a flag reading 0 keeps the texts", {kInterPoint, kInterPoint},
                      [](DataAttributeCheckInter& c) {
                          c.setAccumulatePre(true);
                          // Just the line flag is set to 0 and both layers are points, yet the
                          // point flags fall back to the appended numbers.
                          c.setLineLayerFlag("0");
                      },
                      {"v001", "v0011"}, {"001", "0011"}},
        InterFlagCase{"flag first; point, line and polygon",
                      {kInterPoint, Geometries::GeometryType_LineString, Geometries::GeometryType_Polygon},
                      [](DataAttributeCheckInter& c) { c.setAddFlagPre(true); }, {"001v", "002v", "003v"},
                      {"001", "002", "003"}},
        InterFlagCase{"a Z layer gets the empty flag and keeps its value",
                      {kInterPoint, Geometries::GeometryType_MultiPolygonZ}, nullptr, {"v001", "v"}, {"001", ""}},
        // "v" plus the flag fits KEY's 8 bytes; a longer flag does not.
        InterFlagCase{"a flagged value wider than the field is not written", {kInterPoint, kInterPoint},
                      [](DataAttributeCheckInter& c) { c.setPointLayerFlag("12345678"); }, {"v", "v"}, {}}));

TEST_F(AttributeCheckInterTest, SingleValuesEmptyValuesAndNumbersInTextFields)
{
    DataStore* a = keyLayer("a", kInterPoint, {"012", ""});
    DataStore* numbers = keyLayer("n", kInterPoint, {"12"}, DataType_Int32);
    DataAttributeCheckInter check;
    check.AddDataStore(a, "KEY");
    check.SartCheck();
    char* value = nullptr;
    DataAttributeCheckInter::IndexList layers;
    DataAttributeCheckInter::FlagList flags;
    // One layer: rewritten only when asked. The empty value is passed over.
    ASSERT_TRUE(check.CheckAndDoNext(value, layers, flags, false));
    EXPECT_STREQ(value, "012");
    // The value came out, but with one layer and the last argument false nothing was flagged or
    // written.
    EXPECT_TRUE(flags.empty());
    DataAttributeCheckInter::freeString(value);
    EXPECT_FALSE(check.CheckNext(value, layers));
    // A second SartCheck runs over the same layers again without adding them anew.
    check.SartCheck();
    // "012" in a text field is found as text, not as the number 12.
    ASSERT_TRUE(check.CheckAndDoNext(value, layers, flags, true));
    ASSERT_EQ(flags.size(), 1u);
    DataAttributeCheckInter::freeString(flags[0]);
    DataAttributeCheckInter::freeString(value);
    // The flag is put behind the untouched text, giving 012001. Had the value been read as the
    // number 12, the leading zero would be gone; the empty key stays empty.
    EXPECT_EQ(keysIn(a), (std::vector<std::string>{"012001", ""}));

    check.reset();
    // From here on the empty value counts as a value of its own and is expected among the results.
    check.setIgnoreNullValue(false);
    check.AddDataStore(a, "KEY");
    check.AddDataStore(numbers, "KEY");
    check.SartCheck();
    std::vector<std::string> values;
    while (check.CheckNext(value, layers)) {
        values.push_back(value);
        DataAttributeCheckInter::freeString(value);
    }
    // The order of the values is not what is tested here. As texts they sort to the empty one,
    // 012001, then 12, because the character 0 comes before 1.
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<std::string>{"", "012001", "12"}));
}

TEST_F(AttributeCheckInterTest, ARefusedWriteLeavesThatLayersFlagOut)
{
    DataStore* a = keyLayer("a", kInterPoint, {"v"});
    DataStore* b = keyLayer("b", kInterPoint, {"v"});
    // The check gets the wrapper, which refuses the write, while b stays available behind it to
    // show that nothing reached the layer.
    OperatorRunSupport::RefusingStore refusing(b, 0);
    DataAttributeCheckInter check;
    check.AddDataStore(a, "KEY");
    check.AddDataStore(&refusing, "KEY");
    check.SartCheck();
    char* value = nullptr;
    // The same call can give the layers by name instead of by index, depending on the list type
    // passed in.
    DataAttributeCheckInter::NameList layers;
    DataAttributeCheckInter::FlagList flags;
    ASSERT_TRUE(check.CheckAndDoNext(value, layers, flags, false));
    // Both layers are reported as holding the value although one write fails, so flags is shorter
    // than layers and the two can't be paired by position.
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_STREQ(layers[0], "a");
    ASSERT_EQ(flags.size(), 1u);
    EXPECT_STREQ(flags[0], "001");
    // The call still returns true after a refused write, so a caller learns of it from LastError
    // or from the missing flag.
    EXPECT_TRUE(LastError::has());
    DataAttributeCheckInter::freeString(flags[0]);
    DataAttributeCheckInter::freeString(value);
    // The write to the first layer stays even though the second was refused: a now holds v001 and
    // b still v.
    EXPECT_EQ(keysIn(a), (std::vector<std::string>{"v001"}));
    EXPECT_EQ(keysIn(b), (std::vector<std::string>{"v"}));
}

} // namespace
} // namespace AttributeCheckInterTests
