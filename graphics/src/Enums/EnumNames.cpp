/*
 * Translates enum values to their names and back through constant tables of value and name pairs.
 * Apart from the point type, lookups scan a table directly: an unlisted value gives an empty
 * string, and a null or unlisted name gives 0. Seven further tables are copied into heap maps,
 * made together when one is first asked for and kept until releaseEnumNameMaps; the point type
 * lookups go through these maps. The EnumStringConverterCore methods wrap the same lookups for
 * callers that want a char array, which must go back through freeString.
 */
#include <GraphicsKit/Enums/EnumNames.h>

#include <cstring>

namespace Vel {
namespace GraphicsKit {

namespace {

struct EnumNameEntry {
    int value;
    const char* name;
};

// N is deduced from the array, so a table can grow without a count to update. The scan compares
// stored values, not positions, so tables may have gaps and stand in any order.
template <size_t N>
std::string enumNameOf(const EnumNameEntry (&table)[N], int value)
{
    for (const EnumNameEntry& entry : table)
        if (entry.value == value)
            return entry.name;
    return std::string();
}

// strcmp is exact here: names hold no NUL, so equal bytes mean equal length.
template <size_t N>
int enumValueOf(const EnumNameEntry (&table)[N], const char* name)
{
    // strcmp must not be given null, so null gets the same 0 as a name that is not listed.
    // Matching is case-sensitive and covers the whole name: "FontStyle_BOLD" gives 1,
    // "FontStyle_Bold" gives 0.
    if (!name)
        return 0;
    for (const EnumNameEntry& entry : table)
        if (strcmp(entry.name, name) == 0)
            return entry.value;
    return 0;
}

const EnumNameEntry kDrawPropertyNames[] = {{0, "DrawProperty_Self"}, {1, "DrawProperty_Shadow"},
    {2, "DrawProperty_ShadowSelf"}, {3, "DrawProperty_Text"}, {4, "DrawProperty_TextAdvance"}};
const EnumNameEntry kFontFigureNames[] = {{0, "FontFigure_Regular"}, {1, "FontFigure_LeftSlant"},
    {2, "FontFigure_RightSlant"}, {3, "FontFigure_LeftShrug"}, {4, "FontFigure_RightShrug"}};
const EnumNameEntry kFontStyleNames[] = {{0, "FontStyle_Regular"}, {1, "FontStyle_BOLD"},
    {2, "FontStyle_SLANT_ITALIC"}, {3, "FontStyle_SLANT_OBLIQUE"}, {4, "FontStyle_SLANT_ITALIC_BOLD"},
    {5, "FontStyle_SLANT_OBLIQUE_BOLD"}};
const EnumNameEntry kLabelAlignmentNames[] = {{0, "LabelAlignment_Left"}, {1, "LabelAlignment_Center"},
    {2, "LabelAlignment_Right"}, {3, "LabelAlignment_UpLeft"}, {4, "LabelAlignment_UpCenter"},
    {5, "LabelAlignment_UpRight"}, {6, "LabelAlignment_DownLeft"}, {7, "LabelAlignment_DownCenter"},
    {8, "LabelAlignment_DownRight"}};
const EnumNameEntry kFillStyleNames[] = {{0, "FillStyle_Soild"}, {1, "FillStyle_LinerGradual"},
    {2, "FillStyle_RadiaGradual"}, {3, "FillStyle_Texture"}};
const EnumNameEntry kPatternStyleNames[] = {{0, "PatternStyle_None"}, {1, "PatternStyle_Point"},
    {2, "PatternStyle_Line"}, {3, "PatternStyle_Grid"}};
const EnumNameEntry kLineCapNames[] = {{0, "LineCap_Flat"}, {1, "LineCap_Round"}, {2, "LineCap_Square"},
    {3, "LineCap_Arrow"}};
// The values jump from 5 to 100, so 6 to 99 give an empty string and a value cannot serve as an
// index into the table.
const EnumNameEntry kCustomLineCapNames[] = {{0, "CustomLineCap_None"}, {1, "CustomLineCap_Arrow1"},
    {2, "CustomLineCap_Arrow2"}, {3, "CustomLineCap_Arrow3"}, {4, "CustomLineCap_Arrow4"},
    {5, "CustomLineCap_Arrow5"}, {100, "CustomLineCap_Custom"}};
const EnumNameEntry kLineJoinNames[] = {{0, "LineJoin_Miter"}, {1, "LineJoin_Round"}, {2, "LineJoin_Bevel"}};
const EnumNameEntry kLineStyleNames[] = {{0, "LineStyle_Solid"}, {1, "LineStyle_Dash"}, {2, "LineStyle_SolidCap"},
    {3, "LineStyle_DashCap"}};
const EnumNameEntry kDrawObjectTypeNames[] = {{0, "DrawObjectType_Unknown"}, {1, "DrawObjectType_Rectangle"},
    {2, "DrawObjectType_Circle"}, {3, "DrawObjectType_Arc"}, {4, "DrawObjectType_Pie"}, {5, "DrawObjectType_Arch"},
    {6, "DrawObjectType_Ellipse"}, {7, "DrawObjectType_Polyline"}, {8, "DrawObjectType_Polygon"},
    {9, "DrawObjectType_Bezier"}, {10, "DrawObjectType_BezierClosed"}, {11, "DrawObjectType_Curve"},
    {12, "DrawObjectType_CurveClosed"}, {13, "DrawObjectType_Label"}, {14, "DrawObjectType_LabelPoint"},
    {15, "DrawObjectType_Point"}, {16, "DrawObjectType_Image"}, {17, "DrawObjectType_LinkLine"},
    {18, "DrawObjectType_Balloon"}, {19, "DrawObjectType_Table"}, {20, "DrawObjectType_Group"}};
// These numbers agree with kDrawObjectTypeNames from 1 to 13 and then part: Image is 15 here and
// 16 there, Group 16 here and 20 there, so a value of one enum must not be looked up in the
// other's table. 14 and 21 are not listed and give an empty string.
const EnumNameEntry kDrawToolTypeNames[] = {{0, "DrawToolType_Pointer"}, {1, "DrawToolType_Rectangle"},
    {2, "DrawToolType_Circle"}, {3, "DrawToolType_Arc"}, {4, "DrawToolType_Pie"}, {5, "DrawToolType_Arch"},
    {6, "DrawToolType_Ellipse"}, {7, "DrawToolType_Polyline"}, {8, "DrawToolType_Polygon"},
    {9, "DrawToolType_Bezier"}, {10, "DrawToolType_BezierClosed"}, {11, "DrawToolType_Curve"},
    {12, "DrawToolType_CurveClosed"}, {13, "DrawToolType_Label"}, {15, "DrawToolType_Image"},
    {16, "DrawToolType_Group"}, {17, "DrawToolType_LineFluent"}, {18, "DrawToolType_LinkLine"},
    {19, "DrawToolType_Balloon"}, {20, "DrawToolType_Table"}, {22, "DrawToolType_Point"},
    {23, "DrawToolType_NumberOfDrawTools"}};
const EnumNameEntry kGeometryTypeNames[] = {{0, "GeometryType_Unknow"}, {1, "GeometryType_Point"},
    {2, "GeometryType_LineString"}, {3, "GeometryType_LinearRing"}, {4, "GeometryType_Polygon"},
    {5, "GeometryType_MultiPoint"}, {6, "GeometryType_MultiLineString"}, {7, "GeometryType_MultiPolygon"},
    {8, "GeometryType_GeometryCollection"}};
// Names are matched as spelt here, and the prefix changes after 6: "UintType_Centimeter" gives 6
// and "UnitType_Meter" gives 7, while "UnitType_Centimeter" gives 0.
const EnumNameEntry kUnitTypeNames[] = {{0, "UintType_Uknown"}, {1, "UintType_Pixel"}, {2, "UintType_Point"},
    {3, "UintType_Inch"}, {4, "UintType_Document"}, {5, "UintType_Millimeter"}, {6, "UintType_Centimeter"},
    {7, "UnitType_Meter"}, {8, "UnitType_Kilometer"}, {9, "UnitType_Degree"}};
// No entry has the value 0, so a 0 from string2StringEnCoding means that nothing matched. The
// order of the entries has no effect, as their values and names all differ.
const EnumNameEntry kStringEnCodingNames[] = {{1, "StringCode_ASCII"}, {3, "StringCode_WString"},
    {2, "StringCode_UTF8"}};

// The seven maps, in the order they are made.
const EnumNameEntry kAlignStyleNames[] = {{0, "AlignStyle_Left"}, {1, "AlignStyle_Right"}, {2, "AlignStyle_Up"},
    {3, "AlignStyle_Down"}, {4, "AlignStyle_HorizonMidlle"}, {5, "AlignStyle_VerticalMidlle"},
    {6, "AlignStyle_PanelMidlle"}, {7, "AlignStyle_PanelHorizonMidlle"}, {8, "AlignStyle_PanelVerticalMidlle"}};
const EnumNameEntry kArrayDiretionStyleNames[] = {{0, "ArrayDiretionStyle_Horizon"},
    {1, "ArrayDiretionStyle_Vertical"}, {2, "ArrayDiretionStyle_NorthWest2SouthEast"},
    {3, "ArrayDiretionStyle_NorthEest2SouthWast"}, {4, "ArrayDiretionStyle_None"}};
const EnumNameEntry kArrayDistanceStyleNames[] = {{0, "ArrayDistanceStyle_Left"},
    {1, "ArrayDistanceStyle_HorizonMid"}, {2, "ArrayDistanceStyle_Right"}, {3, "ArrayDistanceStyle_HorizonDis"},
    {4, "ArrayDistanceStyle_Up"}, {5, "ArrayDistanceStyle_VerticalMid"}, {6, "ArrayDistanceStyle_Down"},
    {7, "ArrayDistanceStyle_VerticalDis"}, {8, "ArrayDistanceStyle_None"}};
// The unknown entry is -1 here and 0 is a real kind, unlike the layer and surface tables, where 0
// is the unknown entry.
const EnumNameEntry kBalloonTypeNames[] = {{-1, "BalloonType_Unknown"}, {0, "BalloonType_Rect"},
    {1, "BalloonType_Ellipse"}, {2, "BalloonType_Cloud"}};
const EnumNameEntry kDrawLayerTypeNames[] = {{0, "DrawLayerType_Unknow"}, {1, "DrawLayerType_Single"},
    {2, "DrawLayerType_Group"}};
const EnumNameEntry kDrawPointTypeNames[] = {{1, "DrawPointType_Square"}, {2, "DrawPointType_Circle"},
    {3, "DrawPointType_Cross"}, {4, "DrawPointType_X"}, {5, "DrawPointType_Diamond"}};
const EnumNameEntry kSurfaceTypeNames[] = {{0, "SurfaceType_Uknown"}, {1, "SurfaceType_Image"},
    {2, "SurfaceType_PNG"}, {3, "SurfaceType_PDF"}, {4, "SurfaceType_PS"}, {5, "SurfaceType_SVG"},
    {6, "SurfaceType_Win32"}, {7, "SurfaceType_Win32Print"}};

// Made on first use, not by a static constructor another library's load
// could run before.
EnumNameMap*& enumNameMapSlot(EnumNameMapKind kind)
{
    // The static array starts with null in each slot, null meaning not made yet. A reference to
    // the slot is returned so that callers can fill or clear it in place. kind is not checked and
    // must be below EnumNameMap_Count.
    static EnumNameMap* maps[EnumNameMap_Count] = {};
    return maps[kind];
}

template <size_t N>
EnumNameMap* makeEnumNameMap(const EnumNameEntry (&table)[N])
{
    EnumNameMap* map = new EnumNameMap();
    for (const EnumNameEntry& entry : table)
        map->emplace(entry.name, entry.value);
    return map;
}

EnumNameMap* makeEnumNameMap(EnumNameMapKind kind)
{
    switch (kind) {
    case EnumNameMap_AlignStyle: return makeEnumNameMap(kAlignStyleNames);
    case EnumNameMap_ArrayDiretionStyle: return makeEnumNameMap(kArrayDiretionStyleNames);
    case EnumNameMap_ArrayDistanceStyle: return makeEnumNameMap(kArrayDistanceStyleNames);
    case EnumNameMap_BalloonType: return makeEnumNameMap(kBalloonTypeNames);
    case EnumNameMap_DrawLayerType: return makeEnumNameMap(kDrawLayerTypeNames);
    case EnumNameMap_DrawPointType: return makeEnumNameMap(kDrawPointTypeNames);
    case EnumNameMap_SurfaceType: return makeEnumNameMap(kSurfaceTypeNames);
    case EnumNameMap_Count: break;
    }
    // Reached for EnumNameMap_Count or a kind without a case. An empty map rather than null keeps
    // the slot filled, so enumNameMap can dereference it; lookups in it find nothing.
    return new EnumNameMap();
}

char* enumNameArray(const std::string& name)
{
    // An empty name means the value was not listed, and the caller gets null instead of an empty
    // text.
    if (name.empty())
        return nullptr;
    char* text = new char[name.size() + 1];
    // The extra byte copies the terminating NUL, so a name of 12 characters takes 13 bytes.
    memcpy(text, name.c_str(), name.size() + 1);
    return text;
}

} // namespace

std::string drawProperty2String(int value) { return enumNameOf(kDrawPropertyNames, value); }
std::string fontFigure2String(int value) { return enumNameOf(kFontFigureNames, value); }
std::string fontStyle2String(int value) { return enumNameOf(kFontStyleNames, value); }
std::string labelAlignment2String(int value) { return enumNameOf(kLabelAlignmentNames, value); }
std::string fillStyle2String(int value) { return enumNameOf(kFillStyleNames, value); }
std::string patternStyle2String(int value) { return enumNameOf(kPatternStyleNames, value); }
std::string lineCap2String(int value) { return enumNameOf(kLineCapNames, value); }
std::string customLineCap2String(int value) { return enumNameOf(kCustomLineCapNames, value); }
std::string lineJoin2String(int value) { return enumNameOf(kLineJoinNames, value); }
std::string lineStyle2String(int value) { return enumNameOf(kLineStyleNames, value); }
std::string drawObjectType2String(int value) { return enumNameOf(kDrawObjectTypeNames, value); }
std::string drawToolType2String(int value) { return enumNameOf(kDrawToolTypeNames, value); }
std::string geometryType2String(int value) { return enumNameOf(kGeometryTypeNames, value); }
std::string unitType2String(int value) { return enumNameOf(kUnitTypeNames, value); }
std::string stringEnCoding2String(int value) { return enumNameOf(kStringEnCodingNames, value); }

// Walks the map in name order: the first name holding the value wins.
std::string drawPointType2String(int value)
{
    // Asking for this map makes all seven if they are not made yet, which the table scans never
    // do. The values in it differ, so at most one name matches: 3 gives "DrawPointType_Cross", and
    // 0 an empty string.
    for (const auto& entry : enumNameMap(EnumNameMap_DrawPointType))
        if (entry.second == value)
            return entry.first;
    return std::string();
}

DrawProperty string2DrawProperty(const char* name)
{
    // A null or unlisted name comes back as 0, which is also the value of "DrawProperty_Self", so
    // the caller cannot tell it from a real match. The same holds for the other scanned tables
    // that list 0.
    return static_cast<DrawProperty>(enumValueOf(kDrawPropertyNames, name));
}
FontFigure string2FontFigure(const char* name) { return static_cast<FontFigure>(enumValueOf(kFontFigureNames, name)); }
FontStyle string2FontStyle(const char* name) { return static_cast<FontStyle>(enumValueOf(kFontStyleNames, name)); }
LabelAlignment string2LabelAlignment(const char* name)
{
    return static_cast<LabelAlignment>(enumValueOf(kLabelAlignmentNames, name));
}
FillStyle string2FillStyle(const char* name) { return static_cast<FillStyle>(enumValueOf(kFillStyleNames, name)); }
PatternStyle string2PatternStyle(const char* name)
{
    return static_cast<PatternStyle>(enumValueOf(kPatternStyleNames, name));
}
LineCap string2LineCap(const char* name) { return static_cast<LineCap>(enumValueOf(kLineCapNames, name)); }
CustomLineCap string2CustomLineCap(const char* name)
{
    return static_cast<CustomLineCap>(enumValueOf(kCustomLineCapNames, name));
}
LineJoin string2LineJoin(const char* name) { return static_cast<LineJoin>(enumValueOf(kLineJoinNames, name)); }
LineStyle string2LineStyle(const char* name) { return static_cast<LineStyle>(enumValueOf(kLineStyleNames, name)); }
DrawObjectType string2DrawObjectType(const char* name)
{
    return static_cast<DrawObjectType>(enumValueOf(kDrawObjectTypeNames, name));
}
Geometries::GeometryType string2GeometryType(const char* name)
{
    return static_cast<Geometries::GeometryType>(enumValueOf(kGeometryTypeNames, name));
}
UnitType string2UnitType(const char* name) { return static_cast<UnitType>(enumValueOf(kUnitTypeNames, name)); }
StringEnCoding string2StringEnCoding(const char* name)
{
    return static_cast<StringEnCoding>(enumValueOf(kStringEnCodingNames, name));
}
DrawPointType string2DrawPointType(const char* name)
{
    // Null is answered before the map is asked for, so it makes no maps and never reaches find.
    if (!name)
        return static_cast<DrawPointType>(0);
    const EnumNameMap& map = enumNameMap(EnumNameMap_DrawPointType);
    const auto found = map.find(name);
    // 0 is not a value in this map, so it marks a name that was not found.
    return static_cast<DrawPointType>(found == map.end() ? 0 : found->second);
}

const EnumNameMap& enumNameMap(EnumNameMapKind kind)
{
    // slot refers into the shared array, so once the loop fills that element the reference sees
    // the new map and can be dereferenced at the end. The returned reference lasts until
    // releaseEnumNameMaps deletes the map.
    EnumNameMap*& slot = enumNameMapSlot(kind);
    if (!slot) {
        // Made together, in their order, as the library's load would.
        for (int k = 0; k < EnumNameMap_Count; ++k) {
            EnumNameMap*& each = enumNameMapSlot(static_cast<EnumNameMapKind>(k));
            if (!each)
                each = makeEnumNameMap(static_cast<EnumNameMapKind>(k));
        }
    }
    return *slot;
}

bool isEnumNameMapMade(EnumNameMapKind kind) { return enumNameMapSlot(kind) != nullptr; }

void releaseEnumNameMaps()
{
    // Deletes in the reverse of the order of making. Deleting a null slot does nothing, so this
    // may run before first use or twice; setting each slot to null lets a later enumNameMap make
    // the maps afresh.
    for (int k = EnumNameMap_Count - 1; k >= 0; --k) {
        EnumNameMap*& slot = enumNameMapSlot(static_cast<EnumNameMapKind>(k));
        delete slot;
        slot = nullptr;
    }
}

// The result is a new array that the caller owns, or null for a value not in the table: 2 gives
// "StringCode_UTF8", 0 gives null.
char* EnumStringConverterCore::convertEnum2String(StringEnCoding value)
{
    return enumNameArray(stringEnCoding2String(value));
}

StringEnCoding EnumStringConverterCore::convertString2EnumStringEnCoding(const char* name)
{
    return string2StringEnCoding(name);
}

char* EnumStringConverterCore::convertEnum2String(UnitType value) { return enumNameArray(unitType2String(value)); }

UnitType EnumStringConverterCore::convertString2EnumUnitType(const char* name) { return string2UnitType(name); }

char* EnumStringConverterCore::convertEnum2String(Geometries::GeometryType value)
{
    return enumNameArray(geometryType2String(value));
}

Geometries::GeometryType EnumStringConverterCore::convertString2EnumGeometryType(const char* name)
{
    return string2GeometryType(name);
}

// delete[] matches the new[] in enumNameArray; free() or plain delete would not. Null, as returned
// for unlisted values, is accepted and does nothing.
void EnumStringConverterCore::freeString(char* text) { delete[] text; }

} // namespace GraphicsKit
} // namespace Vel
