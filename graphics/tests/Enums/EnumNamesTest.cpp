/*
 * Checks the conversions between enum values and their names, in both directions. One table drives
 * the round trip for every listed enum, a second test pins exact spellings, a third covers the
 * exported functions that answer character arrays, and the last one releases the shared name maps
 * and uses them again. Unknown input is answered, not reported: an empty string or null for a
 * value, 0 for a name.
 */
#include <GraphicsKit/Enums/EnumNames.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <string>
#include <vector>

using namespace Vel::GraphicsKit;

namespace {

struct EnumNamesTable {
    // The start shared by all names of the enum. For the unit type it is just "U", because its
    // names begin with either UintType_ or UnitType_.
    const char* prefix;
    std::string (*toName)(int);
    int (*toValue)(const char*);
    // The values that must have a name. Any other value in the tested range must give an empty
    // one.
    std::vector<int> named;
};

// The parsers return different enum types, so they don't fit one function pointer type. Passing
// the parser as a template argument yields a plain function that returns int, which the table can
// store.
template <typename E, E (*Parse)(const char*)>
int enumNamesParse(const char* name)
{
    return static_cast<int>(Parse(name));
}

// Both ends are included, and extra adds values that stand apart: (0, 5, {100}) gives 0 to 5 and
// 100.
std::vector<int> enumNamesRange(int first, int last, std::vector<int> extra = {})
{
    std::vector<int> values;
    for (int v = first; v <= last; ++v)
        values.push_back(v);
    values.insert(values.end(), extra.begin(), extra.end());
    return values;
}

// Stands in where the table has no parser. The round trip recognises it by its address and skips
// the name checks; its 0 also satisfies the checks on null, empty and bare prefix.
int enumNamesNoParser(const char*) { return 0; }

const std::vector<EnumNamesTable>& enumNamesTables()
{
    // Built once, on the first call. Values need not be contiguous: the draw tool types leave out
    // 14 and 21. String codes and point types start at 1, so for them 0 can only mean an unknown
    // name, while elsewhere it is also a named value.
    static const std::vector<EnumNamesTable> tables = {
        {"DrawProperty_", drawProperty2String, enumNamesParse<DrawProperty, string2DrawProperty>, enumNamesRange(0, 4)},
        {"FontFigure_", fontFigure2String, enumNamesParse<FontFigure, string2FontFigure>, enumNamesRange(0, 4)},
        {"FontStyle_", fontStyle2String, enumNamesParse<FontStyle, string2FontStyle>, enumNamesRange(0, 5)},
        {"LabelAlignment_", labelAlignment2String, enumNamesParse<LabelAlignment, string2LabelAlignment>,
         enumNamesRange(0, 8)},
        {"FillStyle_", fillStyle2String, enumNamesParse<FillStyle, string2FillStyle>, enumNamesRange(0, 3)},
        {"PatternStyle_", patternStyle2String, enumNamesParse<PatternStyle, string2PatternStyle>,
         enumNamesRange(0, 3)},
        {"LineCap_", lineCap2String, enumNamesParse<LineCap, string2LineCap>, enumNamesRange(0, 3)},
        {"CustomLineCap_", customLineCap2String, enumNamesParse<CustomLineCap, string2CustomLineCap>,
         enumNamesRange(0, 5, {100})},
        {"LineJoin_", lineJoin2String, enumNamesParse<LineJoin, string2LineJoin>, enumNamesRange(0, 2)},
        {"LineStyle_", lineStyle2String, enumNamesParse<LineStyle, string2LineStyle>, enumNamesRange(0, 3)},
        {"DrawObjectType_", drawObjectType2String, enumNamesParse<DrawObjectType, string2DrawObjectType>,
         enumNamesRange(0, 20)},
        {"DrawToolType_", drawToolType2String, enumNamesNoParser,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 22, 23}},
        {"GeometryType_", geometryType2String,
         enumNamesParse<Vel::Geometries::GeometryType, string2GeometryType>, enumNamesRange(0, 8)},
        {"U", unitType2String, enumNamesParse<UnitType, string2UnitType>, enumNamesRange(0, 9)},
        {"StringCode_", stringEnCoding2String, enumNamesParse<StringEnCoding, string2StringEnCoding>,
         enumNamesRange(1, 3)},
        {"DrawPointType_", drawPointType2String, enumNamesParse<DrawPointType, string2DrawPointType>,
         enumNamesRange(1, 5)},
    };
    return tables;
}

} // namespace

TEST(EnumNames, EveryValueToItsNameAndBackAndUnlistedToEmptyOrZero)
{
    for (const EnumNamesTable& table : enumNamesTables()) {
        SCOPED_TRACE(table.prefix);
        std::vector<std::string> seen;
        // Starts below the smallest value and runs past 100, the largest one listed, so gaps and
        // both outer sides are covered.
        for (int value = -2; value <= 110; ++value) {
            const std::string name = table.toName(value);
            const bool named = std::find(table.named.begin(), table.named.end(), value) != table.named.end();
            SCOPED_TRACE(value);
            if (!named) {
                EXPECT_EQ("", name);
                continue;
            }
            // rfind with position 0 can match only at the start, so this is a prefix test.
            ASSERT_EQ(0u, name.rfind(table.prefix, 0)) << name;
            // Two values with the same name could not both survive the way back.
            EXPECT_EQ(std::find(seen.begin(), seen.end(), name), seen.end()) << name;
            seen.push_back(name);
            if (table.toValue == enumNamesNoParser)
                continue;
            EXPECT_EQ(value, table.toValue(name.c_str()));
            std::string lower = name;
            for (char& ch : lower)
                ch = static_cast<char>(tolower(ch));
            // Names match exactly: other case, a trailing space or a leading space all make them
            // unknown.
            EXPECT_EQ(0, table.toValue(lower.c_str()));
            EXPECT_EQ(0, table.toValue((name + " ").c_str()));
            EXPECT_EQ(0, table.toValue((" " + name).c_str()));
        }
        EXPECT_EQ(0, table.toValue(nullptr));
        EXPECT_EQ(0, table.toValue(""));
        // A prefix without the rest is not a name, not even for the first value.
        EXPECT_EQ(0, table.toValue(table.prefix));
    }
}

TEST(EnumNames, NamesStandAsDocumentsWriteThem)
{
    struct Case {
        std::string (*toName)(int);
        int value;
        const char* name;
    };
    // Spellings are fixed letter for letter, because the parsers accept only these. In the unit
    // type the prefix changes along the way: value 6 is written with UintType_, value 7 with
    // UnitType_.
    const std::vector<Case> cases = {
        {fillStyle2String, 0, "FillStyle_Soild"},
        {fillStyle2String, 1, "FillStyle_LinerGradual"},
        {fillStyle2String, 2, "FillStyle_RadiaGradual"},
        {unitType2String, 0, "UintType_Uknown"},
        {unitType2String, 1, "UintType_Pixel"},
        {unitType2String, 6, "UintType_Centimeter"},
        {unitType2String, 7, "UnitType_Meter"},
        {unitType2String, 9, "UnitType_Degree"},
        {customLineCap2String, 100, "CustomLineCap_Custom"},
        {customLineCap2String, 5, "CustomLineCap_Arrow5"},
        {geometryType2String, 0, "GeometryType_Unknow"},
        {geometryType2String, 8, "GeometryType_GeometryCollection"},
        {fontStyle2String, 5, "FontStyle_SLANT_OBLIQUE_BOLD"},
        {drawObjectType2String, 17, "DrawObjectType_LinkLine"},
        {drawToolType2String, 17, "DrawToolType_LineFluent"},
        {drawToolType2String, 23, "DrawToolType_NumberOfDrawTools"},
        {drawPointType2String, 4, "DrawPointType_X"},
        {stringEnCoding2String, 2, "StringCode_UTF8"},
        {labelAlignment2String, 8, "LabelAlignment_DownRight"},
        {drawProperty2String, 4, "DrawProperty_TextAdvance"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.name, c.toName(c.value));
    EXPECT_EQ(0, string2FillStyle("FillStyle_Solid"));
    // Only the prefix differs from the next line, yet one gives 0 and the other 1. A name has to
    // be used with the prefix its own value has, so Meter under UintType_ is unknown as well.
    EXPECT_EQ(0, string2UnitType("UnitType_Pixel"));
    EXPECT_EQ(1, string2UnitType("UintType_Pixel"));
    EXPECT_EQ(0, string2UnitType("UintType_Meter"));
    EXPECT_EQ(100, string2CustomLineCap("CustomLineCap_Custom"));
    EXPECT_EQ(4, string2DrawPointType("DrawPointType_X"));
}

TEST(EnumNames, ExportedConversionsAnswerNewArraysOrNull)
{
    char* utf8 = EnumStringConverterCore::convertEnum2String(StringCode_UTF8);
    ASSERT_NE(nullptr, utf8);
    EXPECT_STREQ("StringCode_UTF8", utf8);
    EnumStringConverterCore::freeString(utf8);
    // Where the string functions answer an empty string, these answer null: 0 is below the first
    // string code and 10 is past the last unit type.
    EXPECT_EQ(nullptr, EnumStringConverterCore::convertEnum2String(static_cast<StringEnCoding>(0)));
    EXPECT_EQ(nullptr, EnumStringConverterCore::convertEnum2String(static_cast<UnitType>(10)));
    EXPECT_EQ(nullptr, EnumStringConverterCore::convertEnum2String(Vel::Geometries::GeometryType_LinearRingZ));
    char* meter = EnumStringConverterCore::convertEnum2String(UnitType_Meter);
    EXPECT_STREQ("UnitType_Meter", meter);
    // The caller has to give back each array through freeString, which also accepts null.
    EnumStringConverterCore::freeString(meter);
    EnumStringConverterCore::freeString(nullptr);

    EXPECT_EQ(UintType_Pixel, EnumStringConverterCore::convertString2EnumUnitType("UintType_Pixel"));
    // The exported parsers are just as strict about the spelling and answer 0 as well.
    EXPECT_EQ(0, EnumStringConverterCore::convertString2EnumUnitType("UnitType_Pixel"));
    EXPECT_EQ(StringCode_ASCII, EnumStringConverterCore::convertString2EnumStringEnCoding("StringCode_ASCII"));
    EXPECT_EQ(Vel::Geometries::GeometryType_MultiPolygon,
              EnumStringConverterCore::convertString2EnumGeometryType("GeometryType_MultiPolygon"));
    EXPECT_EQ(0, EnumStringConverterCore::convertString2EnumGeometryType(nullptr));
}

TEST(EnumNames, NameMapsReleaseAndComeBackOnUse)
{
    struct Case {
        EnumNameMapKind kind;
        const char* name;
        int value;
        // The number of names in the whole map, so an entry added to or lost from the enum shows
        // up even if the sampled name still fits.
        size_t size;
    };
    // One sample per map. Values are not always positive: BalloonType_Unknown is -1, so 0 or above
    // can't be assumed.
    const std::vector<Case> cases = {
        {EnumNameMap_AlignStyle, "AlignStyle_PanelVerticalMidlle", 8, 9},
        {EnumNameMap_ArrayDiretionStyle, "ArrayDiretionStyle_NorthEest2SouthWast", 3, 5},
        {EnumNameMap_ArrayDistanceStyle, "ArrayDistanceStyle_VerticalDis", 7, 9},
        {EnumNameMap_BalloonType, "BalloonType_Unknown", -1, 4},
        {EnumNameMap_DrawLayerType, "DrawLayerType_Unknow", 0, 3},
        {EnumNameMap_DrawPointType, "DrawPointType_Diamond", 5, 5},
        {EnumNameMap_SurfaceType, "SurfaceType_Win32Print", 7, 8},
    };
    // The second round runs after a release, which shows that the maps are rebuilt with the same
    // content.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The reference is fetched anew for each case and is gone before the release below,
            // which would leave it dangling.
            const EnumNameMap& map = enumNameMap(c.kind);
            EXPECT_EQ(c.size, map.size());
            // Stops the test before at is asked for a missing name.
            ASSERT_EQ(1u, map.count(c.name));
            EXPECT_EQ(c.value, map.at(c.name));
        }
        releaseEnumNameMaps();
        for (const Case& c : cases)
            EXPECT_FALSE(isEnumNameMapMade(c.kind));
        EXPECT_EQ("DrawPointType_Circle", drawPointType2String(2));
        // The name asked for belongs to another enum, so a single use brings back more than its
        // own map.
        EXPECT_TRUE(isEnumNameMapMade(EnumNameMap_SurfaceType));
    }
}
