#include <StoreCore/TypeMapper.h>

#include <gtest/gtest.h>

#include <string>

using namespace Vel::StoreCore;

namespace {

std::string nameOf(char* text) {
    std::string s = text ? text : "<null>";
    TypeMapper::freeString(text);
    return s;
}

} // namespace

TEST(TypeMapper, NamesToValues) {
    struct Case {
        const char* name;
        int (*lookup)(const char*, bool&);
        int value;
        bool found;
    } cases[] = {
        {"DataType_Int32", [](const char* t, bool& ok) { return int(TypeMapper::String2DataType(t, ok)); }, 9, true},
        {"datatype_int32", [](const char* t, bool& ok) { return int(TypeMapper::String2DataType(t, ok)); }, 0, false},
        {"Int32", [](const char* t, bool& ok) { return int(TypeMapper::String2DataType(t, ok)); }, 0, false},
        {nullptr, [](const char* t, bool& ok) { return int(TypeMapper::String2DataType(t, ok)); }, 0, false},
        {"ConnectionState_Busy", [](const char* t, bool& ok) { return int(TypeMapper::String2ConnectionState(t, ok)); }, 0, true},
        {"ConnectionState_Idle", [](const char* t, bool& ok) { return int(TypeMapper::String2ConnectionState(t, ok)); }, 0, false},
        {"Encoding_UTF8", [](const char* t, bool& ok) { return int(TypeMapper::String2Encoding(t, ok)); }, 2, true},
        {"encoding_utf8", [](const char* t, bool& ok) { return int(TypeMapper::String2Encoding(t, ok)); }, 0, false},
        {"ProviderDatastoreType_Unknown", [](const char* t, bool& ok) { return int(TypeMapper::String2ProviderDatastoreType(t, ok)); }, 3, true},
        {"SpatialReferenceType_Uknown", [](const char* t, bool& ok) { return int(TypeMapper::String2SpatialReferenceType(t, ok)); }, 0, true},
        {"SpatialReferenceType_Unknown", [](const char* t, bool& ok) { return int(TypeMapper::String2SpatialReferenceType(t, ok)); }, 0, false},
        {"SpatialReferenceType_ESRI", [](const char* t, bool& ok) { return int(TypeMapper::String2SpatialReferenceType(t, ok)); }, 6, true},
        {"DatastoreType_SHP", [](const char* t, bool& ok) { return int(TypeMapper::String2DatastoreType(t, ok)); }, 25, true},
        {"DatastoreType_PointCloud", [](const char* t, bool& ok) { return int(TypeMapper::String2DatastoreType(t, ok)); }, 59, true},
        {"DatastoreType_SHP ", [](const char* t, bool& ok) { return int(TypeMapper::String2DatastoreType(t, ok)); }, 0, false},
        {"CompareType_PartlyEqual", [](const char* t, bool& ok) { return int(TypeMapper::String2CompareType(t, ok)); }, 4, true},
        {"LockType_LongTransactionExclusive", [](const char* t, bool& ok) { return int(TypeMapper::String2LockType(t, ok)); }, 6, true},
        {"SpatialOperations_EnvelopeIntersects", [](const char* t, bool& ok) { return int(TypeMapper::String2SpatialOperations(t, ok)); }, 10, true},
        {"FeatureSchemaType_Symbol_Unique", [](const char* t, bool& ok) { return int(TypeMapper::String2FeatureSchemaType(t, ok)); }, 4, true},
        {"9", [](const char* t, bool& ok) { return int(TypeMapper::String2DataType(t, ok)); }, 0, false},
    };
    for (const Case& c : cases) {
        bool ok = !c.found;
        EXPECT_EQ(c.value, c.lookup(c.name, ok)) << (c.name ? c.name : "null");
        EXPECT_EQ(c.found, ok) << (c.name ? c.name : "null");
    }
}

TEST(TypeMapper, ValuesToNames) {
    EXPECT_EQ("DataType_Int32", nameOf(TypeMapper::DataType2String(DataType_Int32)));
    EXPECT_EQ("Encoding_Unicode", nameOf(TypeMapper::Encoding2String(static_cast<Encoding>(3))));
    EXPECT_EQ("ProviderDatastoreType_DatabaseServer",
              nameOf(TypeMapper::ProviderDatastoreType2String(static_cast<ProviderDatastoreType>(0))));
    EXPECT_EQ("SpatialReferenceType_Uknown",
              nameOf(TypeMapper::SpatialReferenceType2String(SpatialReferenceType_Uknown)));
    EXPECT_EQ("<null>", nameOf(TypeMapper::CompareType2String(static_cast<CompareType>(0))));
    EXPECT_EQ("<null>", nameOf(TypeMapper::DataType2String(static_cast<DataType>(22))));
    EXPECT_EQ("<null>", nameOf(TypeMapper::Access2String(static_cast<Access>(-1))));
    TypeMapper::freeString(nullptr);
}

TEST(TypeMapper, EveryNameReadsBackToItsValue) {
    // Round trip over whole ranges: a value with a name maps back to itself.
    int named = 0;
    for (int v = -1; v <= 60; ++v) {
        char* name = TypeMapper::DatastoreType2String(static_cast<DatastoreType>(v));
        if (name) {
            bool ok = false;
            EXPECT_EQ(v, TypeMapper::String2DatastoreType(name, ok));
            EXPECT_TRUE(ok);
            ++named;
        }
        TypeMapper::freeString(name);
    }
    EXPECT_EQ(60, named);
    named = 0;
    for (int v = -1; v <= 22; ++v) {
        char* name = TypeMapper::DataType2String(static_cast<DataType>(v));
        if (name) {
            bool ok = false;
            EXPECT_EQ(v, TypeMapper::String2DataType(name, ok));
            ++named;
        }
        TypeMapper::freeString(name);
    }
    EXPECT_EQ(22, named);
}
