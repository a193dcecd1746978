/*
 * Compares feature schemas field by field, and queries layers for features that lack a value. The
 * comparison tests build one base schema twice, edit the second copy and check each comparison's
 * return value together with the field names it lists. Encoding is tested apart, because it counts
 * for one comparison only. The query test runs on real layers from the support fixture, once for
 * each provider, as the two differ in how they read a missing value.
 */
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreSchemaModify.h>

#include "StoreToolsTestSupport.h"

#include <gtest/gtest.h>

namespace VelStoreToolsTests {
namespace {

using Vel::StoreTools::DataStoreFilter;
using Vel::StoreTools::DataStoreSchemaModify;

// Schemas are made by CreateFeatureSchema and have to go back through its counterpart, so the
// smart pointer must not use plain delete.
struct SchemaCompareDeleter {
    void operator()(FeatureSchema* schema) const { FeatureSchema::DestroyFeatureSchema(schema); }
};
using SchemaComparePtr = std::unique_ptr<FeatureSchema, SchemaCompareDeleter>;

// ID (Int32 10), NAME (String 20), AREA (Double 12.3), changed by edit.
SchemaComparePtr schemaCompareOf(const std::function<void(FeatureSchema&)>& edit = nullptr)
{
    SchemaComparePtr schema(FeatureSchema::CreateFeatureSchema(""));
    schema->AddField(0, Field::CreateField("ID", "", DataType_Int32, 10, 0, ""), true);
    schema->AddField(1, Field::CreateField("NAME", "", DataType_String, 20, 0, ""), true);
    schema->AddField(2, Field::CreateField("AREA", "", DataType_Double, 12, 3, ""), true);
    schema->SetGeomType(Geometries::GeometryType_Polygon);
    // Calling an empty std::function throws, so the unedited schema skips the call.
    if (edit)
        edit(*schema);
    return schema;
}

// Copies the names into strings, so that the expectations compare text; vectors of const char*
// would compare addresses.
std::vector<std::string> schemaCompareNames(const StoreCoreVectorT<const char*>& names)
{
    return std::vector<std::string>(names.begin(), names.end());
}

// One edit and what every comparison must say about it. The last three lists belong to the type,
// the type and size, and the type, size and precision comparisons, in that order.
struct SchemaCompareCase {
    const char* name;
    std::function<void(FeatureSchema&)> edit; // applied to the second schema
    bool identical;
    std::vector<std::string> more;  // fields of the first the second lacks
    std::vector<std::string> less;  // fields of the second the first lacks
    std::vector<std::string> type, size, precision;
};

class SchemaCompareTest : public ::testing::TestWithParam<SchemaCompareCase> {};

TEST_P(SchemaCompareTest, ComparisonsListTheFieldsThatDiffer)
{
    const SchemaCompareCase& c = GetParam();
    SchemaComparePtr a = schemaCompareOf();
    SchemaComparePtr b = schemaCompareOf(c.edit);
    StoreCoreVectorT<const char*> names;
    // The results do not all point the same way: moreField and lessField return true when they
    // found names, the compare calls return true when they found none. One vector serves all five
    // listing calls, so each call must drop the names of the one before.
    EXPECT_EQ(DataStoreSchemaModify::identityFeatureSchema(a.get(), b.get()), c.identical) << c.name;
    EXPECT_EQ(DataStoreSchemaModify::moreField(a.get(), b.get(), names), !c.more.empty());
    EXPECT_EQ(schemaCompareNames(names), c.more);
    EXPECT_EQ(DataStoreSchemaModify::lessField(a.get(), b.get(), names), !c.less.empty());
    EXPECT_EQ(schemaCompareNames(names), c.less);
    EXPECT_EQ(DataStoreSchemaModify::compareFieldType(a.get(), b.get(), names), c.type.empty());
    EXPECT_EQ(schemaCompareNames(names), c.type);
    EXPECT_EQ(DataStoreSchemaModify::compareFieldTypeAndSize(a.get(), b.get(), names), c.size.empty());
    EXPECT_EQ(schemaCompareNames(names), c.size);
    EXPECT_EQ(DataStoreSchemaModify::compareFieldTypeAndSizePrecision(a.get(), b.get(), names), c.precision.empty());
    EXPECT_EQ(schemaCompareNames(names), c.precision);
}

// The comparisons build on each other: another type is listed by all three, another size (20 to
// 40) by the last two, another precision (3 to 5) by the last alone. Deleting NAME moves AREA from
// index 1 + 1 = 2 to 1, yet only NAME is listed, so fields are matched by name and not by
// position. Another geometry type makes the schemas differ while every list stays empty.
INSTANTIATE_TEST_SUITE_P(
    Schemas, SchemaCompareTest,
    ::testing::Values(
        SchemaCompareCase{"equal", nullptr, true, {}, {}, {}, {}, {}},
        SchemaCompareCase{"an extra field in the second",
                          [](FeatureSchema& s) { s.AddField(3, Field::CreateField("CODE", "", DataType_Int32, 5, 0, ""), true); },
                          false, {}, {"CODE"}, {}, {}, {}},
        SchemaCompareCase{"a field missing in the second", [](FeatureSchema& s) { s.DeleteField(1); }, false, {"NAME"},
                          {}, {}, {}, {}},
        SchemaCompareCase{"a field of another type", [](FeatureSchema& s) { s.GetField(0)->SetType(DataType_Int64); },
                          false, {}, {}, {"ID"}, {"ID"}, {"ID"}},
        SchemaCompareCase{"a field of another size", [](FeatureSchema& s) { s.GetField(1)->SetLength(40); }, false, {},
                          {}, {}, {"NAME"}, {"NAME"}},
        SchemaCompareCase{"a field of another precision", [](FeatureSchema& s) { s.GetField(2)->SetPrecision(5); },
                          false, {}, {}, {}, {}, {"AREA"}},
        SchemaCompareCase{"another geometry type",
                          [](FeatureSchema& s) { s.SetGeomType(Geometries::GeometryType_Point); }, false, {}, {}, {},
                          {}, {}}));

TEST(SchemaCompareEncodingTest, EncodingCountsOnlyForTheEncodingComparison)
{
    SchemaComparePtr a = schemaCompareOf();
    // The edit switches away from whichever encoding the schema starts with, so the two differ
    // whatever the default is.
    SchemaComparePtr b = schemaCompareOf([](FeatureSchema& s) {
        s.SetStringEncoding(s.GetStringEncoding() == Encoding_UTF8 ? Encoding_ASCII : Encoding_UTF8);
    });
    EXPECT_TRUE(DataStoreSchemaModify::identityFeatureSchema(a.get(), b.get()));
    EXPECT_FALSE(DataStoreSchemaModify::identityEnCoding(a.get(), b.get()));
    EXPECT_TRUE(DataStoreSchemaModify::identityEnCoding(a.get(), a.get()));
    StoreCoreVectorT<const char*> names;
    // A null schema is identical to no schema, and asking what a null one has in addition gives
    // false.
    EXPECT_FALSE(DataStoreSchemaModify::identityFeatureSchema(a.get(), nullptr));
    EXPECT_FALSE(DataStoreSchemaModify::moreField(nullptr, a.get(), names));
}

TEST_F(StoreToolsTest, NullValueQueryFindsTheFeaturesWithoutValue)
{
    for (DatastoreType type : {DatastoreType_Sqlite, DatastoreType_SHP}) {
        if (type == DatastoreType_SHP && !haveShapefiles())
            continue;
        SCOPED_TRACE(type);
        DataStore* store = create(type, type == DatastoreType_SHP ? "nulls.shp" : "nulls.sqlite", "nulls");
        ASSERT_NE(store, nullptr);
        std::vector<int> fids;
        for (int i = 0; i < 4; ++i) {
            Feature feature(-1, "", store->GetFeatureSchema());
            // Features 0 and 2 get CODE and NAME; 1 and 3 get a geometry but no attributes.
            if (i % 2 == 0) {
                feature.AddAttribute(1, Variant(i));
                feature.AddAttribute(2, Variant("named"));
            }
            feature.SetGeometry(Geometries::GeometryFactory::createPoint(i, i), true);
            // The ids are collected rather than assumed, since the providers do not start counting
            // at the same number.
            fids.push_back(store->InsertFeature(&feature));
        }
        store->ResetReading();
        // The shapefile provider reads a blank DBF value as 0 or the empty
        // text: its layers hold no feature without value.
        const std::vector<int> expected
            = type == DatastoreType_Sqlite ? std::vector<int>{fids[1], fids[3]} : std::vector<int>{};
        // With 2 as the last argument the SQLite layer must return the second and fourth features.
        // With 1, or with a field the layer does not have, nothing may come back.
        EXPECT_EQ(ids(DataStoreFilter::attributeFilterQuery(store, "CODE", 0, 2)), expected);
        EXPECT_EQ(ids(DataStoreFilter::attributeFilterQuery(store, "NAME", 0, 2)), expected);
        EXPECT_TRUE(DataStoreFilter::attributeFilterQuery(store, "NAME", 0, 1).empty());
        EXPECT_TRUE(DataStoreFilter::attributeFilterQuery(store, "MISSING", 0, 2).empty());
        // A name that tries to close its quotes names no field.
        EXPECT_TRUE(DataStoreFilter::attributeFilterQuery(store, "NAME\" IS NOT NULL OR \"CODE", 0, 2).empty());
    }
}

} // namespace
} // namespace VelStoreToolsTests
