// Text forms of colours, points and geometries inside drawing documents.

#include <GraphicsKit/Stream/DocumentText.h>

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Enums/EnumNames.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>
#include <GraphicsKit/Stream/ValueText.h>
#include <GraphicsKit/Styles/GraphicsProperties.h>
#include <GraphicsKit/Styles/PropertyPool.h>

#include <Geometries/GeometryFactory.h>

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Vel {
namespace GraphicsKit {

using Geometries::GeometryFactory;

// Marks an attribute or child element that is absent, so that callers can tell it from one that is
// present but empty.
const char* const kMissingText = "<..>";

namespace {

// Writes "x y" with one space, the form parsePoint reads back.
std::string docTextPair(const Geometries::Point& p) { return realToText(p.getX()) + " " + realToText(p.getY()); }

// Separates pairs with commas and leaves none at the end: two points give "0 0,10 5".
// docTextReadCoordinates splits on the same comma.
std::string docTextCoordinates(const Geometries::LineString& line)
{
    std::string text;
    const auto& points = line.getPoints();
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0)
            text += ',';
        text += docTextPair(points[i]);
    }
    return text;
}

// Copies by the stored length, so it does not depend on a terminator after the value in the parse
// buffer.
std::string docTextNodeValue(const XmlNode* node)
{
    return node ? std::string(node->value(), node->value_size()) : std::string();
}

// Reads a coordinate list into the line; false when it holds no pair.
bool docTextReadCoordinates(const std::string& text, Geometries::LineString& line)
{
    const std::vector<std::string> pairs = splitText(text, ",");
    for (const std::string& pair : pairs)
        line.getPoints().push_back(parsePoint(pair));
    return !pairs.empty();
}

// Element children only: the text between them (indentation) is no member.
const XmlNode* docTextFirstElement(const XmlNode* node)
{
    const XmlNode* child = node ? node->first_node() : nullptr;
    while (child && child->type() != rapidxml::node_element)
        child = child->next_sibling();
    return child;
}

// The node must not be null and must have a parent, which RapidXml requires for stepping to a
// sibling.
const XmlNode* docTextNextElement(const XmlNode* node)
{
    const XmlNode* next = node->next_sibling();
    while (next && next->type() != rapidxml::node_element)
        next = next->next_sibling();
    return next;
}

const XmlNode* docTextFirstChild(const XmlNode* node, const char* name)
{
    return node ? node->first_node(name) : nullptr;
}

// Shared lookup behind the index functions below, which differ just in the pool getter they pass
// as a member pointer. It gives -1 for a null style and when there is no manager or no pool.
template <class Style>
int docTextPoolIndex(PropertyPool<Style>* (PropertyPoolManage::*pool)() const, const Style* style)
{
    PropertyPoolManage* manager = Context_Vel_Underground::getPropertyPoolManager();
    if (!manager || !style)
        return -1;
    PropertyPool<Style>* members = (manager->*pool)();
    return members ? members->indexOf(style) : -1;
}

} // namespace

// A null name picks the node's first attribute. A missing node and a missing attribute both give
// kMissingText.
std::string getAttributeText(const XmlNode* node, const char* name)
{
    if (!node)
        return kMissingText;
    const rapidxml::xml_attribute<char>* attribute = name ? node->first_attribute(name) : node->first_attribute();
    if (!attribute)
        return kMissingText;
    return std::string(attribute->value(), attribute->value_size());
}

// A child that exists but has no text gives an empty string; kMissingText is kept for a null node
// or an absent child.
std::string getChildText(const XmlNode* node, const char* name)
{
    const XmlNode* child = docTextFirstChild(node, name);
    if (!child)
        return kMissingText;
    return docTextNodeValue(child);
}

// Signs are dropped: "-3 2" gives 3 and 2. The caller frees the array with delete[] and has to get
// its length elsewhere, as it is not returned. Text without tokens gives null, not an empty array.
double* parseDoubleList(const std::string& text)
{
    const std::vector<std::string> tokens = splitText(text, " ");
    if (tokens.empty())
        return nullptr;
    auto* values = new double[tokens.size()];
    for (std::size_t i = 0; i < tokens.size(); ++i)
        values[i] = std::abs(textToReal(tokens[i]));
    return values;
}

// Reads the numbers that colorToText writes, alpha in the top byte, then red, green and blue. The
// token -16776961 is 0xFF0000FF, an opaque blue. The caller frees the array with delete[] and has
// to know its length.
Color* parseColorList(const std::string& text)
{
    const std::vector<std::string> tokens = splitText(text, " ");
    if (tokens.empty())
        return nullptr;
    auto* colors = new Color[tokens.size()];
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // The cast to unsigned makes the shifts below plain bit moves, also for the negative
        // numbers that opaque colours have.
        const auto v = static_cast<std::uint32_t>(textToInt(tokens[i]));
        colors[i] = Color(static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                          static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v));
    }
    return colors;
}

Location parseLocation(const std::string& text)
{
    const Geometries::Point p = parsePoint(text);
    return Location(p.getX(), p.getY());
}

// Text with fewer than two numbers gives the origin instead of an error, and tokens after the
// second are ignored. parseLocation and the coordinate lists inherit this.
Geometries::Point parsePoint(const std::string& text)
{
    const std::vector<std::string> tokens = splitText(text, " ");
    if (tokens.size() < 2)
        return Geometries::Point(0.0, 0.0);
    return Geometries::Point(textToReal(tokens[0]), textToReal(tokens[1]));
}

std::string colorToText(const Color& color)
{
    // The channels are widened before the shift: as a plain int, an alpha of 255 moved up by 24
    // bits would not fit. The result is written as a signed number, so colours with an alpha of
    // 128 or more come out negative.
    const std::uint32_t v = (std::uint32_t(color.alpha()) << 24) | (std::uint32_t(color.red()) << 16)
                            | (std::uint32_t(color.green()) << 8) | std::uint32_t(color.blue());
    return intToText(static_cast<std::int32_t>(v));
}

// Null gives an empty string, as in the other save functions, so a parent element can append the
// result without a test.
std::string savePointToXML(const Geometries::Point* point)
{
    return point ? "<Point>" + docTextPair(*point) + "</Point>" : std::string();
}

std::string saveMultiPointToXML(const Geometries::MultiPoint* points)
{
    if (!points)
        return std::string();
    std::string text = "<MultiPoint>";
    for (std::uint64_t i = 0; i < points->getCount(); ++i)
        text += savePointToXML(&points->getPoint(i));
    return text + "</MultiPoint>";
}

std::string saveLineStringToXML(const Geometries::LineString* line)
{
    return line ? "<LineString>" + docTextCoordinates(*line) + "</LineString>" : std::string();
}

std::string saveLinearRingToXML(const Geometries::LinearRing* ring)
{
    return ring ? "<LinearRing>" + docTextCoordinates(*ring) + "</LinearRing>" : std::string();
}

// A polygon without an exterior ring is not written at all. The exterior ring must come first,
// because loadPolygonFromXML tells it from the holes by position alone.
std::string savePolygonToXML(const Geometries::Polygon* polygon)
{
    if (!polygon || !polygon->getExteriorRing())
        return std::string();
    std::string text = "<Polygon>" + saveLinearRingToXML(polygon->getExteriorRing());
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        text += saveLinearRingToXML(polygon->getInteriorRing(i));
    return text + "</Polygon>";
}

std::string saveMultiLineStringToXML(const Geometries::MultiLineString* lines)
{
    if (!lines)
        return std::string();
    std::string text = "<MultiLineString>";
    for (std::uint64_t i = 0; i < lines->getCount(); ++i)
        text += saveLineStringToXML(lines->getLineString(i));
    return text + "</MultiLineString>";
}

// Polygons that savePolygonToXML leaves out simply vanish from the list, so the number of elements
// can be lower than the number of polygons.
std::string saveMultiPolygonToXML(const Geometries::MultiPolygon* polygons)
{
    if (!polygons)
        return std::string();
    std::string text = "<MultiPolygon>";
    for (std::uint64_t i = 0; i < polygons->getCount(); ++i)
        text += savePolygonToXML(polygons->getPolygon(i));
    return text + "</MultiPolygon>";
}

// The type value decides which cast is valid, so a new geometry type needs a case here and one in
// loadGeometryByTypeFromXML. An unlisted type gives an empty string.
std::string saveGeometryToXML(const Geometries::Geometry* geometry)
{
    if (!geometry)
        return std::string();
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Point: return savePointToXML(static_cast<const Geometries::Point*>(geometry));
    case Geometries::GeometryType_LineString:
        return saveLineStringToXML(static_cast<const Geometries::LineString*>(geometry));
    case Geometries::GeometryType_LinearRing:
        return saveLinearRingToXML(static_cast<const Geometries::LinearRing*>(geometry));
    case Geometries::GeometryType_Polygon:
        return savePolygonToXML(static_cast<const Geometries::Polygon*>(geometry));
    case Geometries::GeometryType_MultiPoint:
        return saveMultiPointToXML(static_cast<const Geometries::MultiPoint*>(geometry));
    case Geometries::GeometryType_MultiLineString:
        return saveMultiLineStringToXML(static_cast<const Geometries::MultiLineString*>(geometry));
    case Geometries::GeometryType_MultiPolygon:
        return saveMultiPolygonToXML(static_cast<const Geometries::MultiPolygon*>(geometry));
    default: return std::string();
    }
}

// Takes the <Point> element itself. Text that parsePoint cannot split into two numbers gives a
// point at the origin; null comes back just for a null node.
Geometries::Point* loadPointFromXML(const XmlNode* node)
{
    if (!node)
        return nullptr;
    const Geometries::Point p = parsePoint(docTextNodeValue(node));
    return GeometryFactory::createPoint(p.getX(), p.getY());
}

// The line is created first and filled in place, so it has to be destroyed again when the text
// holds no coordinates. The caller receives a new object or null.
Geometries::LineString* loadLineStringFromXML(const XmlNode* node)
{
    if (!node)
        return nullptr;
    Geometries::LineString* line = GeometryFactory::createLineString();
    if (!docTextReadCoordinates(docTextNodeValue(node), *line)) {
        GeometryFactory::destoryGeometry(line);
        return nullptr;
    }
    return line;
}

// Works like loadLineStringFromXML, with the same clean-up; the ring is taken as written and is
// not closed here.
Geometries::LinearRing* loadLinearRingFromXML(const XmlNode* node)
{
    if (!node)
        return nullptr;
    Geometries::LinearRing* ring = GeometryFactory::createLinearRing();
    if (!docTextReadCoordinates(docTextNodeValue(node), *ring)) {
        GeometryFactory::destoryGeometry(ring);
        return nullptr;
    }
    return ring;
}

// The first child element becomes the exterior ring and the later ones become holes, whatever
// their tags are. No child element at all gives null.
Geometries::Polygon* loadPolygonFromXML(const XmlNode* node)
{
    if (!docTextFirstElement(node))
        return nullptr;
    Geometries::Polygon* polygon = GeometryFactory::createPolygon();
    bool first = true;
    for (const XmlNode* child = docTextFirstElement(node); child; child = docTextNextElement(child)) {
        Geometries::LinearRing* ring = loadLinearRingFromXML(child);
        if (ring) {
            if (first)
                polygon->setExteriorRing(ring, true);
            else
                polygon->addInteriorRing(ring, true);
        }
        // Cleared even when the ring could not be read, so that a hole is not promoted to the
        // exterior ring in its place.
        first = false;
    }
    return polygon;
}

Geometries::MultiPoint* loadMultiPointFromXML(const XmlNode* node)
{
    if (!docTextFirstElement(node))
        return nullptr;
    Geometries::MultiPoint* points = GeometryFactory::createMultiPoint();
    for (const XmlNode* child = docTextFirstElement(node); child; child = docTextNextElement(child)) {
        // addPoint is given the point by reference, so the loaded one stays owned here and is
        // freed at the end of the pass.
        std::unique_ptr<Geometries::Point> p(loadPointFromXML(child));
        if (p)
            points->addPoint(*p);
    }
    return points;
}

// Lines that cannot be read are skipped and the others kept, so the result may be empty. Null
// means that the element had no child elements.
Geometries::MultiLineString* loadMultiLineStringFromXML(const XmlNode* node)
{
    if (!docTextFirstElement(node))
        return nullptr;
    Geometries::MultiLineString* lines = GeometryFactory::createMultiLineString();
    for (const XmlNode* child = docTextFirstElement(node); child; child = docTextNextElement(child))
        if (Geometries::LineString* line = loadLineStringFromXML(child))
            lines->addGeometry(line, true);
    return lines;
}

// Nests like the saved form: the children are polygons, and their children are rings. Polygons
// that cannot be read are skipped.
Geometries::MultiPolygon* loadMultiPolygonFromXML(const XmlNode* node)
{
    if (!docTextFirstElement(node))
        return nullptr;
    Geometries::MultiPolygon* polygons = GeometryFactory::createMultiPolygon();
    for (const XmlNode* child = docTextFirstElement(node); child; child = docTextNextElement(child))
        if (Geometries::Polygon* polygon = loadPolygonFromXML(child))
            polygons->addGeometry(polygon, true);
    return polygons;
}

// Expects the parent of the geometry element, not the element itself, and a type name such as
// "GeometryType_Point". The child is looked up by its tag, so a type that does not match the
// content gives null.
Geometries::Geometry* loadGeometryByTypeFromXML(const XmlNode* node, const char* typeName)
{
    if (!node || !typeName)
        return nullptr;
    switch (string2GeometryType(typeName)) {
    case Geometries::GeometryType_Point: return loadPointFromXML(node->first_node("Point"));
    case Geometries::GeometryType_LineString: return loadLineStringFromXML(node->first_node("LineString"));
    case Geometries::GeometryType_LinearRing: return loadLinearRingFromXML(node->first_node("LinearRing"));
    case Geometries::GeometryType_Polygon: return loadPolygonFromXML(node->first_node("Polygon"));
    case Geometries::GeometryType_MultiPoint: return loadMultiPointFromXML(node->first_node("MultiPoint"));
    case Geometries::GeometryType_MultiLineString:
        return loadMultiLineStringFromXML(node->first_node("MultiLineString"));
    case Geometries::GeometryType_MultiPolygon: return loadMultiPolygonFromXML(node->first_node("MultiPolygon"));
    default: return nullptr;
    }
}

Geometries::Geometry* loadGeometryFromXMLText(const std::string& text)
{
    // RapidXml parses in place and throws on malformed text: neither may
    // leave this boundary.
    std::vector<char> buffer(text.begin(), text.end());
    // RapidXml finds the end of its input by the terminating zero, which the vector does not have
    // by itself.
    buffer.push_back('\0');
    rapidxml::xml_document<char> document;
    try {
        // The nodes point into the buffer, so it has to outlive the document; the geometry that is
        // returned holds values parsed out of it. Flags of 0 also make RapidXml put terminators
        // after names, which the use of name() as a C string below relies on.
        document.parse<0>(buffer.data());
    } catch (const rapidxml::parse_error&) {
        return nullptr;
    }
    const XmlNode* element = document.first_node();
    if (!element)
        return nullptr;
    // The root tag chooses the type: <Polygon> becomes "GeometryType_Polygon". The document is
    // passed on because the loader looks for the element among its argument's children.
    const std::string typeName = std::string("GeometryType_") + element->name();
    return loadGeometryByTypeFromXML(&document, typeName.c_str());
}

// Creates an object of the named type through the factory. Null, unknown names and types without a
// case give null, so a new drawable type has to be added here before documents can name it.
DrawObject* createDrawObjectByTypeName(const char* name)
{
    if (!name)
        return nullptr;
    switch (string2DrawObjectType(name)) {
    case DrawObjectType_Rectangle: return DrawObjectFactory::createDrawRectangle();
    case DrawObjectType_Circle: return DrawObjectFactory::createDrawCircle();
    case DrawObjectType_Arc: return DrawObjectFactory::createDrawArc();
    case DrawObjectType_Pie: return DrawObjectFactory::createDrawPie();
    case DrawObjectType_Arch: return DrawObjectFactory::createDrawArch();
    case DrawObjectType_Ellipse: return DrawObjectFactory::createDrawEllipse();
    case DrawObjectType_Polyline: return DrawObjectFactory::createDrawLine();
    case DrawObjectType_Polygon: return DrawObjectFactory::createDrawPolygon();
    case DrawObjectType_Bezier: return DrawObjectFactory::createDrawBezier();
    case DrawObjectType_BezierClosed: return DrawObjectFactory::createDrawBezierClosed();
    case DrawObjectType_Curve: return DrawObjectFactory::createDrawCurve();
    case DrawObjectType_CurveClosed: return DrawObjectFactory::createDrawCurveClosed();
    case DrawObjectType_Label: return DrawObjectFactory::createDrawLabel();
    case DrawObjectType_LabelPoint: return DrawObjectFactory::createDrawLabelPoint();
    case DrawObjectType_Point: return DrawObjectFactory::createDrawPoint();
    case DrawObjectType_LinkLine: return DrawObjectFactory::createDrawLinkLine();
    case DrawObjectType_Balloon: return DrawObjectFactory::createDrawBalloon();
    case DrawObjectType_Table: return DrawObjectFactory::createDrawTable();
    case DrawObjectType_Group: return DrawObjectFactory::createDrawGroup();
    default: return nullptr;
    }
}

int getLinePropertiesIndex(const LineProperties* style)
{
    return docTextPoolIndex(&PropertyPoolManage::getLinePropertiesPool, style);
}

int getFillPropertiesIndex(const FillProperties* style)
{
    return docTextPoolIndex(&PropertyPoolManage::getFillPropertiesPool, style);
}

int getPatternPropertiesIndex(const PatternProperties* style)
{
    return docTextPoolIndex(&PropertyPoolManage::getPatternPropertiesPool, style);
}

int getShadowPropertiesIndex(const ShadowProperties* style)
{
    return docTextPoolIndex(&PropertyPoolManage::getShadowPropertiesPool, style);
}

int getGraphicsPropertiesIndex(const GraphicsProperties* style)
{
    return docTextPoolIndex(&PropertyPoolManage::getGraphicsPropertiesPool, style);
}

// Labels share the pool of the graphics properties, so the index counts in that pool. Styles that
// are not text give -1 even if the pool holds them.
int getLabelPropertiesIndex(const GraphicsProperties* style)
{
    if (!style || (style->getDrawProperty() != DrawProperty_Text && style->getDrawProperty() != DrawProperty_TextAdvance))
        return -1;
    return getGraphicsPropertiesIndex(style);
}

// Walks groups depth first and appends the styles of their members in child order; a group's own
// style is not collected. The list is not cleared first, and a style shared by two objects appears
// twice. The pointers are not owned by the list.
void collectGraphicsProperties(const DrawObject* object, std::vector<GraphicsProperties*>& styles)
{
    if (!object)
        return;
    if (object->getType() == DrawObjectType_Group) {
        const auto* group = static_cast<const DrawGroup*>(object);
        for (std::uint64_t i = 0; i < group->getChildCount(); ++i)
            collectGraphicsProperties(group->getChild(i), styles);
        return;
    }
    if (object->getGraphicsProperties())
        styles.push_back(object->getGraphicsProperties());
}

} // namespace GraphicsKit
} // namespace Vel
