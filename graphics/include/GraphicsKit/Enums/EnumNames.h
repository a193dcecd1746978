#ifndef VEL_GRAPHICSKIT_ENUMS_ENUMNAMES_H
#define VEL_GRAPHICSKIT_ENUMS_ENUMNAMES_H

#include <GraphicsKit/Enums/DrawEnums.h>

#include <Geometries/Geometry.h>

#include <map>
#include <string>

namespace Vel {
namespace GraphicsKit {

// Value to name and back for the drawing document readers and writers.
// A value without a name gives the empty name; a name that matches none
// exactly (case, blanks and spelling included), or null, gives 0.
std::string drawProperty2String(int value);
std::string fontFigure2String(int value);
std::string fontStyle2String(int value);
std::string labelAlignment2String(int value);
std::string fillStyle2String(int value);
std::string patternStyle2String(int value);
std::string lineCap2String(int value);
std::string customLineCap2String(int value);
std::string lineJoin2String(int value);
std::string lineStyle2String(int value);
std::string drawObjectType2String(int value);
// There is no parser of tool kinds.
std::string drawToolType2String(int value);
std::string geometryType2String(int value);
std::string unitType2String(int value);
std::string stringEnCoding2String(int value);
std::string drawPointType2String(int value);

DrawProperty string2DrawProperty(const char* name);
FontFigure string2FontFigure(const char* name);
FontStyle string2FontStyle(const char* name);
LabelAlignment string2LabelAlignment(const char* name);
FillStyle string2FillStyle(const char* name);
PatternStyle string2PatternStyle(const char* name);
LineCap string2LineCap(const char* name);
CustomLineCap string2CustomLineCap(const char* name);
LineJoin string2LineJoin(const char* name);
LineStyle string2LineStyle(const char* name);
DrawObjectType string2DrawObjectType(const char* name);
Geometries::GeometryType string2GeometryType(const char* name);
UnitType string2UnitType(const char* name);
StringEnCoding string2StringEnCoding(const char* name);
DrawPointType string2DrawPointType(const char* name);

// The name maps of the enumerations without a fixed table, made on first
// use in this order and released in the reverse order.
enum EnumNameMapKind {
    EnumNameMap_AlignStyle,
    EnumNameMap_ArrayDiretionStyle,
    EnumNameMap_ArrayDistanceStyle,
    EnumNameMap_BalloonType,
    EnumNameMap_DrawLayerType,
    EnumNameMap_DrawPointType,
    EnumNameMap_SurfaceType,
    EnumNameMap_Count
};
using EnumNameMap = std::map<std::string, int>;
const EnumNameMap& enumNameMap(EnumNameMapKind kind);
// Whether the map is made (it is, from its first use until the release).
bool isEnumNameMapMade(EnumNameMapKind kind);
void releaseEnumNameMaps();

// The exported conversions. Names come back as new arrays released with
// freeString; a value without a name gives null.
class EnumStringConverterCore {
public:
    static char* convertEnum2String(StringEnCoding value);
    static StringEnCoding convertString2EnumStringEnCoding(const char* name);
    static char* convertEnum2String(UnitType value);
    static UnitType convertString2EnumUnitType(const char* name);
    static char* convertEnum2String(Geometries::GeometryType value);
    static Geometries::GeometryType convertString2EnumGeometryType(const char* name);
    // Null is ignored.
    static void freeString(char* text);

    EnumStringConverterCore() = delete;
};

} // namespace GraphicsKit
} // namespace Vel

#endif
