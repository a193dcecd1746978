/*
 * Runs the store helpers through tables of cases: opening a shapefile together with a new output
 * layer, converting a field name to a store's encoding, and turning variants into text and
 * integers into variants. The first test works on files in the fixture's folder. The others need
 * no files and use a suite name of their own, because GoogleTest does not allow TEST and TEST_F in
 * one suite.
 */
#include "../../src/support/StoreHelpers.h"

#include "../match/MatchTestSupport.h"

#include <cstdint>
#include <filesystem>
#include <string>

using namespace CartoOpsTests;
using namespace Vel::CartoKernel;

namespace {

class StoreHelpersTest : public MatchFolderTest {};

} // namespace

TEST_F(StoreHelpersTest, OutputAfterTheSourceLayer)
{
    {
        // The owner goes out of scope with this block, which releases the layer before the cases
        // below open its file by path.
        StorePtr lines = textLayer("lines", Geometries::GeometryType_LineString);
        ASSERT_NE(lines, nullptr);
        add(lines.get(), "a", line({{0, 0}, {1, 1}}));
    }
    struct OutputCase {
        const char* label;
        std::string source;
        int geometryType;
        bool opens;
        Geometries::GeometryType outputType;
    };
    const OutputCase cases[] = {
        {"unopenable source", path("missing.shp"), 0, false, Geometries::GeometryType_Unknow},
        {"type 0 keeps the source schema", path("lines.shp"), 0, true, Geometries::GeometryType_LineString},
        {"type 4 makes a polygon layer", path("lines.shp"), 4, true, Geometries::GeometryType_Polygon},
    };
    int run = 0;
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string destination = path("out" + std::to_string(run++) + ".shp");
        StoreCore::DataStore* source = nullptr;
        StoreCore::DataStore* output = nullptr;
        EXPECT_EQ(openShapefileWithOutput(c.source.c_str(), destination.c_str(), source, output, c.geometryType),
            c.opens);
        // The owners take the raw pointers before the first ASSERT in the loop, which leaves the
        // test when it fails and would otherwise leak both stores.
        StorePtr sourceOwner(source);
        StorePtr outputOwner(output);
        if (!c.opens) {
            EXPECT_EQ(source, nullptr);
            EXPECT_EQ(output, nullptr);
            EXPECT_FALSE(std::filesystem::exists(destination));
            continue;
        }
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(output->GetFeatureSchema()->GetGeomType(), c.outputType);
        EXPECT_GE(output->GetFeatureSchema()->GetFieldIndex("name"), 0);
        // The layer is named after its file without folder and extension. The counter has already
        // moved on, so the third case has run at 3 and compares with out2.
        EXPECT_STREQ(output->GetLayerName(), ("out" + std::to_string(run - 1)).c_str());
        // The source keeps its own schema.
        EXPECT_EQ(source->GetFeatureSchema()->GetGeomType(), Geometries::GeometryType_LineString);
    }
}

TEST(StoreHelpersValueTest, FieldNamesInTheStoreCodePage)
{
    struct NameCase {
        std::string name;
        StoreCore::Encoding encoding;
        std::string expected;
    };
    // A store marked as ASCII gets GBK bytes, two for each of these characters, so the six UTF-8
    // bytes of the name shrink to four. Plain ASCII letters come out unchanged.
    const NameCase cases[] = {
        {"名称", StoreCore::Encoding_UTF8, "名称"},
        {"name", StoreCore::Encoding_ASCII, "name"},
        {"名称", StoreCore::Encoding_ASCII, "\xC3\xFB\xB3\xC6"},  // GBK
    };
    for (const NameCase& c : cases) {
        std::string name = c.name;
        convertFieldNameToStoreEncoding(name, c.encoding);
        EXPECT_EQ(name, c.expected) << c.name;
    }
}

TEST(StoreHelpersValueTest, VariantsAsText)
{
    const unsigned char bytes[] = {1, 2, 3};
    struct TextCase {
        StoreCore::Variant value;
        std::string text;
    };
    // Doubles come out without padding or noise digits, 3.0 as 3 and 0.1 as 0.1. 9000000000 does
    // not fit into 32 bits, so a detour through int would show.
    const TextCase cases[] = {
        {StoreCore::Variant(true), "true"},
        {StoreCore::Variant(false), "false"},
        {StoreCore::Variant(2.5), "2.5"},
        {StoreCore::Variant(3.0), "3"},
        {StoreCore::Variant(0.1), "0.1"},
        {StoreCore::Variant(2.5f), "2.5"},
        {StoreCore::Variant(static_cast<int>(-4711)), "-4711"},
        {StoreCore::Variant(static_cast<short>(12)), "12"},
        {StoreCore::Variant(static_cast<long long>(9000000000LL)), "9000000000"},
        {StoreCore::Variant("Vaduz"), "Vaduz"},
        {StoreCore::Variant(L"Schaan"), "Schaan"},
        {StoreCore::Variant(bytes, 3), ""},
        {StoreCore::Variant(), ""},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(variantToText(c.value), c.text) << "type " << c.value.type();
}

TEST(StoreHelpersValueTest, VariantsFromIntegers)
{
    struct IntegerCase {
        StoreCore::DataType type;
        StoreCore::DataType resultType;
        std::string text;
    };
    // The result type need not be the type asked for: a single is widened to a double and Int16
    // comes back as UInt64. Boolean and BLOB give an invalid variant.
    const IntegerCase cases[] = {
        {StoreCore::DataType_Double, StoreCore::DataType_Double, "42"},
        {StoreCore::DataType_Single, StoreCore::DataType_Double, "42"},
        {StoreCore::DataType_String, StoreCore::DataType_String, "42"},
        {StoreCore::DataType_WString, StoreCore::DataType_WString, "42"},
        {StoreCore::DataType_Int16, StoreCore::DataType_UInt64, ""},
        {StoreCore::DataType_UInt64, StoreCore::DataType_UInt64, ""},
        {StoreCore::DataType_Boolean, StoreCore::DataType_Invalid, ""},
        {StoreCore::DataType_BLOB, StoreCore::DataType_Invalid, ""},
    };
    for (const IntegerCase& c : cases) {
        const StoreCore::Variant value = variantFromInteger(c.type, 42);
        EXPECT_EQ(value.type(), c.resultType) << c.type;
        if (c.resultType == StoreCore::DataType_UInt64) {
            EXPECT_EQ(value.toUInt64(), 42u) << c.type;
        } else if (c.resultType != StoreCore::DataType_Invalid) {
            EXPECT_EQ(variantToText(value), c.text) << c.type;
        }
    }
    // Values beyond the signed range stay unsigned.
    EXPECT_EQ(variantFromInteger(StoreCore::DataType_UInt64, UINT64_MAX).toUInt64(), UINT64_MAX);
    // This is 2 to the power of 64 less 1. Read as signed it would print as -1, and a double could
    // not hold all its digits.
    EXPECT_EQ(variantToText(variantFromInteger(StoreCore::DataType_String, UINT64_MAX)), "18446744073709551615");
}
