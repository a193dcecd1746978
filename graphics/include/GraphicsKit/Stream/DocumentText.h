#pragma once

// The text forms inside drawing documents shared by the element readers
// and writers: attribute and child texts with the missing-value marker,
// number, colour and point lists, the geometry elements Point to
// MultiPolygon, empty drawing objects made by kind name, style references
// by pool position and the styles a set of objects uses. Element nodes are
// RapidXml nodes; nothing here throws.

#include <GraphicsKit/Color.h>
#include <GraphicsKit/Values/Location.h>

#include <Geometries/Geometry.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <string>
#include <vector>

namespace rapidxml {
template <class Ch>
class xml_node;
}

namespace Vel {
namespace GraphicsKit {

class DrawObject;
class FillProperties;
class GraphicsProperties;
class LineProperties;
class PatternProperties;
class ShadowProperties;

using XmlNode = rapidxml::xml_node<char>;

// What the readers give for an absent node, attribute or child.
extern const char* const kMissingText; // "<..>"

// A null name reads the node's first attribute; an attribute without value
// gives "".
std::string getAttributeText(const XmlNode* node, const char* name);
std::string getChildText(const XmlNode* node, const char* name);

// Absolute values, in order; null without tokens. Released with delete[].
double* parseDoubleList(const std::string& text);
// Null without tokens. Released with delete[].
Color* parseColorList(const std::string& text);
// The first two space-separated tokens; (0, 0) with fewer.
Location parseLocation(const std::string& text);
Geometries::Point parsePoint(const std::string& text);
// Alpha in the top byte, as one signed 32-bit integer.
std::string colorToText(const Color& color);

// Each gives "" for null; no white space between elements.
std::string savePointToXML(const Geometries::Point* point);
std::string saveMultiPointToXML(const Geometries::MultiPoint* points);
std::string saveLineStringToXML(const Geometries::LineString* line);
std::string saveLinearRingToXML(const Geometries::LinearRing* ring);
// "" without an exterior ring.
std::string savePolygonToXML(const Geometries::Polygon* polygon);
std::string saveMultiLineStringToXML(const Geometries::MultiLineString* lines);
std::string saveMultiPolygonToXML(const Geometries::MultiPolygon* polygons);
// The element of any of the seven kinds; "" for other kinds.
std::string saveGeometryToXML(const Geometries::Geometry* geometry);

// New geometries the caller owns, or null for absent or empty content.
Geometries::Geometry* loadGeometryByTypeFromXML(const XmlNode* node, const char* typeName);
Geometries::Point* loadPointFromXML(const XmlNode* node);
Geometries::LineString* loadLineStringFromXML(const XmlNode* node);
Geometries::LinearRing* loadLinearRingFromXML(const XmlNode* node);
Geometries::Polygon* loadPolygonFromXML(const XmlNode* node);
Geometries::MultiPoint* loadMultiPointFromXML(const XmlNode* node);
Geometries::MultiLineString* loadMultiLineStringFromXML(const XmlNode* node);
Geometries::MultiPolygon* loadMultiPolygonFromXML(const XmlNode* node);
// One geometry element given as text (its name is the kind); null when the
// text does not parse or names no kind.
Geometries::Geometry* loadGeometryFromXMLText(const std::string& text);

// A new, empty object of the kind name; null for the image kind and for
// names of no kind.
DrawObject* createDrawObjectByTypeName(const char* name);

// Positions of that very object in the shared pools; -1 when absent.
int getLinePropertiesIndex(const LineProperties* style);
int getFillPropertiesIndex(const FillProperties* style);
int getPatternPropertiesIndex(const PatternProperties* style);
int getShadowPropertiesIndex(const ShadowProperties* style);
int getGraphicsPropertiesIndex(const GraphicsProperties* style);
// Only text and text-advance styles of the graphics pool.
int getLabelPropertiesIndex(const GraphicsProperties* style);

// Appends the style of the object, or of each child of a group; repeated
// styles stay repeated.
void collectGraphicsProperties(const DrawObject* object, std::vector<GraphicsProperties*>& styles);

} // namespace GraphicsKit
} // namespace Vel
