/*
 * Converts line and scarp symbols, groups of them, symbol libraries and geometries from XML text
 * to objects, and writes geometries and single symbols back. A load parses the caller's text in
 * place, checks the root element's name, then hands the root to a reader that picks its work from
 * the "type" attribute. Group and library loads run the same symbol readers on their child
 * elements. A save appends to one string and returns a new character array, which the caller gives
 * back through freeString. Readers and writers share the tables of kind names and the value of pi,
 * so a change on one side must be matched on the other.
 */
#include <OrnamentKernel/stream/PolylineGraphicsKitStream.h>

#include <OrnamentKernel/FeatureLineSymbol/LineLocationSymbol.h>
#include <OrnamentKernel/FeatureLineSymbol/ScarpGeneration.h>
#include <OrnamentKernel/library/FeatureLineSymbolManager.h>

#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <IO/FileReplace.h>

#include <rapidxml/rapidxml.hpp>

// The group kinds.
#include <OrnamentKernel/FeatureLineSymbol/LineSymbolGeneration.h>
#include <OrnamentKernel/FeatureLineSymbol/ScarpSymbolGeneration.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vel {
namespace OrnamentKernel {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::GeometryType;
using Geometries::LinearRing;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;

namespace {

using Node = rapidxml::xml_node<char>;
using Document = rapidxml::xml_document<char>;

constexpr const char* kLogFile = "GraphicsKitError.text";
constexpr const char* kNotXml = "字符串不是合法的xml格式！";
// Stands in for an absent attribute. As a type it matches no entry in the kind tables, so the
// element counts as unknown; as a name it becomes the symbol's actual name.
constexpr const char* kMissingAttribute = "<..>";
constexpr const char* kSymbolElement = "PolylineSymbol";
constexpr const char* kLibraryElement = "PolylineSymbolStream";
constexpr const char* kGeometryElement = "SymbolGeometry";
// Angles are degrees in the text; the symbols take them with this pi.
constexpr double kPi = 3.14;
// Deeper documents are refused before parsing: the parser recurses per level.
constexpr int kMaxDepth = 256;

// The position of a name is the value kindFromText returns, and the readers compare that value
// with the FeatureLineSymbolType constants. Entries must therefore stay in the order of that
// enumeration, with the unknown kind at index 0.
constexpr const char* kKindNames[] = {"FeatureLineSymbolType_Unknown", "FeatureLineSymbolType_LineSimple",
    "FeatureLineSymbolType_LineGroup", "FeatureLineSymbolType_ScarpSimple", "FeatureLineSymbolType_ScarpGroup"};

// Pairs the text of a "type" attribute with the name of the child element that holds the
// coordinates. A null element marks a kind that can be named but not read.
struct GeometryName {
    const char* type;
    const char* element;
};
// Indexed by geometry type in both directions: geometryKindFromText returns the position, and
// appendGeometry looks up the name by getGeometryType(). The order must follow the GeometryType
// enumeration, and the spellings are part of the text format, "GeometryType_Unknow" included.
constexpr GeometryName kGeometryNames[] = {{"GeometryType_Unknow", nullptr}, {"GeometryType_Point", "Point"},
    {"GeometryType_LineString", "LineString"}, {"GeometryType_LinearRing", "LinearRing"},
    {"GeometryType_Polygon", "Polygon"}, {"GeometryType_MultiPoint", "MultiPoint"},
    {"GeometryType_MultiLineString", "MultiLineString"}, {"GeometryType_MultiPolygon", "MultiPolygon"},
    {"GeometryType_GeometryCollection", nullptr}};

// Appends one line to a log in the current working directory, for example "loadGeometryFromXML: "
// followed by the message. If the log can't be opened the message is dropped, so logging doesn't
// change the result of a load or save.
void logLine(const char* operation, const std::string& message)
{
    std::FILE* file = std::fopen(kLogFile, "ab");
    if (file == nullptr)
        return;
    std::string line = std::string(operation) + ": " + message + "\n";
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
}

// The comparison is exact and case-sensitive. Text that matches nothing gives 0, the same result
// as the unknown kind's own name, so callers can't tell the two apart.
int kindFromText(const char* text)
{
    for (int i = 0; i < static_cast<int>(std::size(kKindNames)); ++i)
        if (std::strcmp(kKindNames[i], text) == 0)
            return i;
    return 0;
}

// Works like kindFromText: unrecognised text falls back to index 0, whose element is null, and
// readGeometryElement then returns null.
int geometryKindFromText(const char* text)
{
    for (int i = 0; i < static_cast<int>(std::size(kGeometryNames)); ++i)
        if (std::strcmp(kGeometryNames[i].type, text) == 0)
            return i;
    return 0;
}

// The deepest element nesting of the text, skipping comments, CDATA,
// declarations and quoted attribute values as the parser does; stops
// counting once the limit is passed.
int nestingDepth(const char* p)
{
    int depth = 0;
    int deepest = 0;
    // Once the limit is passed the exact depth no longer matters, so the scan ends with 257 at
    // most. For "<a><b/></a>" the result is 2: a raises the depth to 1, b to 2, and both are taken
    // off again.
    while (*p != '\0' && deepest <= kMaxDepth) {
        if (*p != '<') {
            ++p;
            continue;
        }
        ++p;
        if (std::strncmp(p, "!--", 3) == 0) {
            const char* end = std::strstr(p + 3, "-->");
            p = end != nullptr ? end + 3 : p + std::strlen(p);
        } else if (std::strncmp(p, "![CDATA[", 8) == 0) {
            const char* end = std::strstr(p + 8, "]]>");
            p = end != nullptr ? end + 3 : p + std::strlen(p);
        } else if (std::strncmp(p, "!DOCTYPE", 8) == 0 && p[8] != '\0' && std::strchr(" \t\r\n", p[8]) != nullptr) {
            // A document type may hold declarations in square brackets, each with its own '>'.
            // Only a '>' outside the brackets ends it, so the count has to return to zero first.
            int brackets = 0;
            while (*p != '\0' && !(*p == '>' && brackets == 0)) {
                brackets += *p == '[' ? 1 : *p == ']' ? -1 : 0;
                ++p;
            }
        } else if (*p == '!' || *p == '?') {
            // Stopping at the first '>' may count more elements, never fewer.
            while (*p != '\0' && *p != '>')
                ++p;
        } else if (*p == '/') {
            // A closing tag lowers the depth but not below zero, so a stray "</a>" can't make
            // later elements look shallower than they are.
            depth = depth > 0 ? depth - 1 : 0;
        } else {
            ++depth;
            if (depth > deepest)
                deepest = depth;
            // A '>' inside a quoted attribute value doesn't end the tag. The opening quote
            // character is remembered so that the other kind of quote inside the value is passed
            // over.
            char quote = '\0';
            while (*p != '\0' && (quote != '\0' || *p != '>')) {
                if (quote != '\0') {
                    if (*p == quote)
                        quote = '\0';
                } else if (*p == '"' || *p == '\'') {
                    quote = *p;
                }
                ++p;
            }
            // The scan stops on the '>' or the end of the text, so the character before it shows
            // whether the element closed itself. Such an element still counted towards the deepest
            // level above.
            if (p[-1] == '/')
                --depth;
        }
    }
    return deepest;
}

// Parses the text in place; logs and returns false when it is not XML.
bool parse(Document& document, char* text, const char* operation)
{
    if (text == nullptr)
        return false;
    try {
        // Too much nesting is thrown as a parse error so that it ends in the same log line as
        // malformed text. The check has to come before document.parse, which is where the
        // recursion happens.
        if (nestingDepth(text) > kMaxDepth)
            throw rapidxml::parse_error("nested too deeply", text);
        // The parser writes into the text, decoding entities and placing terminators, and its
        // nodes point into that buffer. The buffer must be writable and must outlive the document
        // and any view taken from it.
        document.parse<0>(text);
        return true;
    } catch (const rapidxml::parse_error&) {
    } catch (const std::bad_alloc&) {
    }
    // Reached from either catch, so running out of memory while parsing is logged with the same
    // message as bad XML. A null text returned earlier without a log line.
    logLine(operation, kNotXml);
    return false;
}

// Looks at the first top-level node only. An empty text parses without error but has no node, so
// it gives null here and nothing is logged.
Node* rootNamed(Document& document, const char* name)
{
    Node* root = document.first_node();
    if (root == nullptr || root->type() != rapidxml::node_element || std::strcmp(root->name(), name) != 0)
        return nullptr;
    return root;
}

// Returns a pointer into the parsed text, or the constant placeholder; the result is not null in
// either case, which lets callers pass it straight to strcmp.
const char* attributeText(const Node* node, const char* name)
{
    const rapidxml::xml_attribute<char>* attribute = node->first_attribute(name);
    return attribute != nullptr ? attribute->value() : kMissingAttribute;
}

// Searches direct children only and takes the first match, so when an element is repeated the
// later ones are ignored.
const Node* childElement(const Node* node, const char* name)
{
    for (const Node* child = node->first_node(name); child != nullptr; child = child->next_sibling(name))
        if (child->type() == rapidxml::node_element)
            return child;
    return nullptr;
}

// Spelled out rather than taken from isspace, so the result doesn't depend on the locale and bytes
// above 127 are simply not blank.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The leading number of the text as stream extraction takes it: white space
// skipped, sign, digits with one point, an optional exponent with digits.
std::optional<double> leadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i, ++digits;
    }
    // Rejects text with no digit before or after the point, such as "-", "." or "inf". Whatever
    // follows a number is ignored: "12.5mm" gives 12.5.
    if (digits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        // An exponent mark without digits makes the entire text invalid instead of ending the
        // number before it: "5e" and "5e+" give no value, while "5x" gives 5.
        if (j >= text.size() || text[j] < '0' || text[j] > '9')
            return std::nullopt;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9')
            ++j;
        i = j;
    }
    // from_chars takes no plus sign.
    const char* first = text.data() + start + (text[start] == '+' ? 1 : 0);
    double value = 0.0;
    // The end passed here is the one found by the scan, so the converter sees just the accepted
    // characters. A value outside the range of double, such as "1e999", comes back as an error and
    // gives no value.
    const auto result = std::from_chars(first, text.data() + i, value);
    if (result.ec != std::errc())
        return std::nullopt;
    return value;
}

// Reads the integer at the start and ignores the rest, so "7.9" gives 7. Text without a leading
// integer, or a number that doesn't fit an int, gives no value.
std::optional<int> leadingInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    // from_chars accepts a minus but not a plus. The plus is skipped only when a digit follows, so
    // "+5" gives 5 while "+-5" is still refused.
    if (i + 1 < text.size() && text[i] == '+' && text[i + 1] >= '0' && text[i + 1] <= '9')
        ++i;
    int value = 0;
    const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (result.ec != std::errc())
        return std::nullopt;
    return value;
}

// A view into the parsed buffer, usable only while that buffer is alive. For an element, rapidxml
// gives the text of its first data node as the value.
std::string_view textOf(const Node* node)
{
    return std::string_view(node->value(), node->value_size());
}

// An absent element and an unreadable number both give no value. Most callers then skip the
// setter, which leaves the symbol with what its constructor gave it.
std::optional<double> numberElement(const Node* parent, const char* name)
{
    const Node* node = childElement(parent, name);
    return node != nullptr ? leadingNumber(textOf(node)) : std::nullopt;
}

std::optional<int> integerElement(const Node* parent, const char* name)
{
    const Node* node = childElement(parent, name);
    return node != nullptr ? leadingInteger(textOf(node)) : std::nullopt;
}

// True needs exactly the text "true"; "True", "1" or a value with blanks around it counts as
// false, as does an absent element.
bool flagElement(const Node* parent, const char* name)
{
    const Node* node = childElement(parent, name);
    return node != nullptr && textOf(node) == "true";
}

// Non-empty parts of the text between separators.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The bound includes text.size() so that the last part is handled by the same steps; the pass
    // after it moves start beyond the end and stops the loop. "a,,b" gives "a" and "b", and empty
    // text gives no parts.
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Reads "x y" with the space character as separator. "10 20 30" gives (10, 20) because further
// parts are ignored; a single part gives (0, 0); an unreadable number counts as 0, so "x 5" gives
// (0, 5).
Point coordinatePair(std::string_view text)
{
    const std::vector<std::string_view> parts = split(text, ' ');
    if (parts.size() < 2)
        return Point(0.0, 0.0);
    return Point(leadingNumber(parts[0]).value_or(0.0), leadingNumber(parts[1]).value_or(0.0));
}

// Builds a line or a ring from "x y,x y,..." with the factory function passed in: "0 0,10 0,10 5"
// appends three points in that order. The caller takes over the returned object.
template <class Line>
Line* readLine(const Node* node, Line* (*create)())
{
    const std::vector<std::string_view> pairs = split(textOf(node), ',');
    // Tested before the line is created, so an empty element gives null and leaves nothing to
    // free.
    if (pairs.empty())
        return nullptr;
    Line* line = create();
    for (std::string_view pair : pairs)
        line->appendPoint(coordinatePair(pair));
    return line;
}

LinearRing* readRing(const Node* node)
{
    return readLine<LinearRing>(node, &GeometryFactory::createLinearRing);
}

// Steps over text between the members. The element's name isn't checked, so the callers treat any
// element here as a member of the geometry.
const Node* firstElementChild(const Node* node)
{
    for (const Node* child = node->first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            return child;
    return nullptr;
}

const Node* nextElementSibling(const Node* node)
{
    for (const Node* next = node->next_sibling(); next != nullptr; next = next->next_sibling())
        if (next->type() == rapidxml::node_element)
            return next;
    return nullptr;
}

// The exterior ring from the first member, holes from the others; members
// without a ring are skipped, and no exterior ring gives no polygon.
Polygon* readPolygon(const Node* node)
{
    const Node* first = firstElementChild(node);
    if (first == nullptr)
        return nullptr;
    // The first member must yield a ring. If it is empty the polygon is given up at once, and a
    // later member isn't promoted to exterior.
    LinearRing* exterior = readRing(first);
    if (exterior == nullptr)
        return nullptr;
    Polygon* polygon = GeometryFactory::createPolygon();
    polygon->setExteriorRing(exterior, true);
    // Starts after the exterior, so the remaining members become holes in document order. Each
    // ring is handed to the polygon and isn't freed here.
    for (const Node* child = nextElementSibling(first); child != nullptr; child = nextElementSibling(child))
        if (LinearRing* hole = readRing(child))
            polygon->addInteriorRing(hole, true);
    return polygon;
}

// Returns a new geometry for the caller to take over, or null when the type is unknown, the
// matching element is absent, or that element lacks the required content.
Geometry* readGeometryElement(const Node* root)
{
    const int kind = geometryKindFromText(attributeText(root, "type"));
    const char* elementName = kGeometryNames[kind].element;
    if (elementName == nullptr)
        return nullptr;
    // The attribute and the child element must agree: type "GeometryType_Polygon" with only a
    // "LineString" child gives null.
    const Node* node = childElement(root, elementName);
    if (node == nullptr)
        return nullptr;
    switch (kind) {
    case Geometries::GeometryType_Point:
        return GeometryFactory::createPoint(coordinatePair(textOf(node)));
    case Geometries::GeometryType_LineString:
        return readLine<LineString>(node, &GeometryFactory::createLineString);
    case Geometries::GeometryType_LinearRing:
        return readRing(node);
    case Geometries::GeometryType_Polygon:
        return readPolygon(node);
    // A container without members gives null, tested before the object is created. Once there is a
    // member each one adds a point, since coordinatePair falls back to (0, 0) instead of failing.
    case Geometries::GeometryType_MultiPoint: {
        const Node* child = firstElementChild(node);
        if (child == nullptr)
            return nullptr;
        Geometries::MultiPoint* points = GeometryFactory::createMultiPoint();
        for (; child != nullptr; child = nextElementSibling(child))
            points->addPoint(coordinatePair(textOf(child)));
        return points;
    }
    case Geometries::GeometryType_MultiLineString: {
        const Node* child = firstElementChild(node);
        if (child == nullptr)
            return nullptr;
        Geometries::MultiLineString* lines = GeometryFactory::createMultiLineString();
        // Members without coordinates are skipped, so the result can be a MultiLineString with no
        // lines, unlike an empty container, which gave null above.
        for (; child != nullptr; child = nextElementSibling(child))
            if (LineString* line = readLine<LineString>(child, &GeometryFactory::createLineString))
                lines->addLineString(line, true);
        return lines;
    }
    case Geometries::GeometryType_MultiPolygon: {
        const Node* child = firstElementChild(node);
        if (child == nullptr)
            return nullptr;
        Geometries::MultiPolygon* polygons = GeometryFactory::createMultiPolygon();
        // A member whose first ring is empty yields no polygon and is left out; the others keep
        // their order.
        for (; child != nullptr; child = nextElementSibling(child))
            if (Polygon* polygon = readPolygon(child))
                polygons->addPolygon(polygon, true);
        return polygons;
    }
    default:
        return nullptr;
    }
}

// Reads the symbol element when its kind is the one asked for.
LineLocationSymbol* readLineSymbol(const Node* root)
{
    // Checked before anything is allocated. The group reader relies on this too: a child of
    // another kind comes back as null and is left out of the group.
    if (kindFromText(attributeText(root, "type")) != FeatureLineSymbolType_LineSimple)
        return nullptr;
    const char* name = attributeText(root, "name");
    LineLocationSymbol* symbol = new LineLocationSymbol();
    if (auto v = numberElement(root, "SymbolInterval"))
        symbol->setSymbolInterval(*v);
    if (auto v = numberElement(root, "LineStartOffset"))
        symbol->setLineStartOffset(*v);
    if (auto v = numberElement(root, "LineEndOffset"))
        symbol->setLineEndOffset(*v);
    // An element written as "<SymbolGeometry></SymbolGeometry>" has no type, so the read gives
    // null and the symbol is left without an adopted geometry.
    if (const Node* geometry = childElement(root, kGeometryElement))
        if (Geometry* read = readGeometryElement(geometry))
            symbol->adoptSymbolGeometry(read);
    // Needs exactly two parts, where coordinatePair would accept more. The space the writer puts
    // after the second number adds no part, because split drops empty ones.
    if (const Node* locate = childElement(root, "LocatePoint")) {
        const std::vector<std::string_view> parts = split(textOf(locate), ' ');
        if (parts.size() == 2)
            symbol->setLocatePoint(
                Point(leadingNumber(parts[0]).value_or(0.0), leadingNumber(parts[1]).value_or(0.0)));
    }
    // Degrees to the symbol's angle: 90 / 180 * 3.14 = 1.57. appendLineSymbol reverses this with
    // the same constant.
    if (auto v = numberElement(root, "RotateTheta"))
        symbol->setRotateTheta(*v / 180.0 * kPi);
    // Both factors go in with one call, so an absent or unreadable one is set to 0 here instead of
    // keeping the constructor's value as the fields above do.
    symbol->setScaleTheta(numberElement(root, "ScaleXTheta").value_or(0.0),
        numberElement(root, "ScaleYTheta").value_or(0.0));
    if (flagElement(root, "IsMapScale"))
        symbol->setIsMapScale(true);
    symbol->setFeatureLineSymbolType(FeatureLineSymbolType_LineSimple);
    symbol->setSymbolName(name);
    return symbol;
}

// Follows the same pattern as readLineSymbol: a wrong kind gives null before any allocation, and
// an element that is absent or unreadable leaves its setter uncalled.
ScarpGeneration* readScarpSymbol(const Node* root)
{
    if (kindFromText(attributeText(root, "type")) != FeatureLineSymbolType_ScarpSimple)
        return nullptr;
    const char* name = attributeText(root, "name");
    ScarpGeneration* s = new ScarpGeneration();
    // Ties an element name to the setter for its value, so the plain lengths can share one loop.
    // Values that need a conversion or are integers are handled one by one after it.
    struct NumberSetter {
        const char* element;
        void (ScarpGeneration::*set)(double);
    };
    static const NumberSetter kLengths[] = {{"LongLineStartOffset", &ScarpGeneration::setLongLineStartOffset},
        {"LongLineEndOffset", &ScarpGeneration::setLongLineEndOffset},
        {"LongLineInterval", &ScarpGeneration::setLongLineInterval},
        {"ShortLineOffset", &ScarpGeneration::setShortLineOffset},
        {"LongLineSymbolPrickInterval", &ScarpGeneration::setLongLineSymbolPrickInterval},
        {"LongLineSymbolPrickLength", &ScarpGeneration::setLongLineSymbolPrickLength},
        {"LongLineSymbolLength", &ScarpGeneration::setLongLineSymbolLength},
        {"ShortLineSymbolLength", &ScarpGeneration::setShortLineSymbolLength},
        {"Radius", &ScarpGeneration::setRadius}};
    // A new length needs an entry in this table and a matching line in appendScarpSymbol;
    // otherwise it is lost on either loading or saving.
    for (const NumberSetter& entry : kLengths)
        if (auto v = numberElement(root, entry.element))
            (s->*entry.set)(*v);
    if (auto v = integerElement(root, "PointCount"))
        s->setPointCount(*v);
    if (auto v = numberElement(root, "PointAngle"))
        s->setPointAngle(*v / 180.0 * kPi);
    if (auto v = numberElement(root, "StartToPosition"))
        s->setStartToPosition(*v);
    if (auto v = numberElement(root, "CenterToShortExtremityLength"))
        s->setCenterToShortExtremityLength(*v);
    if (auto v = integerElement(root, "Flag"))
        s->setFlag(*v);
    if (auto v = integerElement(root, "Mode"))
        s->setMode(*v);
    if (flagElement(root, "IsMapScale"))
        s->setIsMapScale(true);
    if (flagElement(root, "OppositeDirection"))
        s->setOppositeDirection(true);
    if (auto v = integerElement(root, "OppositeMode"))
        s->setOppositeMode(*v);
    s->setFeatureLineSymbolType(FeatureLineSymbolType_ScarpSimple);
    s->setSymbolName(name);
    return s;
}

// Calls take(node) for the first "PolylineSymbol" child and every node
// after it. Character data among them is handed to no reader: it is not a
// symbol document, and the line the child reader writes for such text is
// logged under that reader's name.
template <class Take>
void forEachSymbolChild(const Node* root, const char* childReader, Take take)
{
    // The search starts at the first symbol by name but then moves to the next sibling of any
    // kind, because stray text has to be noticed. Text before the first symbol is therefore not
    // logged.
    for (const Node* node = childElement(root, kSymbolElement); node != nullptr; node = node->next_sibling()) {
        // Indented documents don't end up here: rapidxml makes no data node from white space alone
        // between tags. Each stretch of real text gives one log line, and the loop goes on with
        // the next node.
        if (node->type() == rapidxml::node_data) {
            logLine(childReader, kNotXml);
            continue;
        }
        // Elements with another name are passed over without a log line, which is how a group's
        // own elements, such as "IsMapScale", can follow its children.
        if (node->type() == rapidxml::node_element && std::strcmp(node->name(), kSymbolElement) == 0)
            take(node);
    }
}

// The children first, then the group's own elements, so the flags reach
// every child through the group.
LineSymbolGeneration* readLineGroup(const Node* root)
{
    if (kindFromText(attributeText(root, "type")) != FeatureLineSymbolType_LineGroup)
        return nullptr;
    const char* name = attributeText(root, "name");
    LineSymbolGeneration* group = new LineSymbolGeneration();
    // The group takes over each child. Since readLineSymbol accepts only the simple line kind,
    // scarp symbols and nested groups inside this group are dropped.
    forEachSymbolChild(root, "loadFeatureLineSingleSymbolFromXML", [group](const Node* node) {
        if (LineLocationSymbol* child = readLineSymbol(node))
            group->addChild(child, true);
    });
    if (flagElement(root, "IsRecalculateLocation"))
        group->setIsRecalculateLocation(true);
    if (flagElement(root, "IsMapScale"))
        group->setIsMapScale(true);
    group->setFeatureLineSymbolType(FeatureLineSymbolType_LineGroup);
    group->setSymbolName(name);
    return group;
}

// Builds the group in the same order as readLineGroup: scarp children are added first, and the
// group's scale and offset are applied afterwards.
ScarpSymbolGeneration* readScarpGroup(const Node* root)
{
    if (kindFromText(attributeText(root, "type")) != FeatureLineSymbolType_ScarpGroup)
        return nullptr;
    const char* name = attributeText(root, "name");
    ScarpSymbolGeneration* group = new ScarpSymbolGeneration();
    forEachSymbolChild(root, "loadFeatureScarpSingleSymbolFromXML", [group](const Node* node) {
        if (ScarpGeneration* child = readScarpSymbol(node))
            group->addChild(child, true);
    });
    if (flagElement(root, "IsMapScale"))
        group->setIsMapScale(true);
    if (auto v = numberElement(root, "MapScale"))
        group->setMapScale(*v);
    if (auto v = numberElement(root, "Offset"))
        group->setLineOffset(*v);
    group->setFeatureLineSymbolType(FeatureLineSymbolType_ScarpGroup);
    group->setSymbolName(name);
    return group;
}

// Dispatches on the type; the chosen reader tests it again because it is also called directly by
// its own public load. Null means an unknown type.
FeatureLineSymbol* readAnySymbol(const Node* root)
{
    switch (kindFromText(attributeText(root, "type"))) {
    case FeatureLineSymbolType_LineSimple:
        return readLineSymbol(root);
    case FeatureLineSymbolType_ScarpSimple:
        return readScarpSymbol(root);
    case FeatureLineSymbolType_LineGroup:
        return readLineGroup(root);
    case FeatureLineSymbolType_ScarpGroup:
        return readScarpGroup(root);
    default:
        return nullptr;
    }
}

// ---- writing ----

void appendNumber(std::string& out, double value)
{
    char buffer[64];
    // Gives the shortest text that reads back to the same double, without regard to locale; 64
    // characters are ample for that. 0.1 becomes "0.1", and large values may come out as "1e+30",
    // which leadingNumber accepts.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Makes text fit for a double-quoted attribute, so an apostrophe needs no change: a<b becomes
// a&lt;b. Other bytes are copied as they are, which leaves multi-byte characters whole. The parser
// decodes the entities on loading.
void appendEscaped(std::string& out, std::string_view text)
{
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
}

// <name>, what body appends, </name>.
template <class Body>
void appendElement(std::string& out, const char* name, Body body)
{
    out += '<';
    out += name;
    out += '>';
    body();
    out += "</";
    out += name;
    out += '>';
}

void appendNumberElement(std::string& out, const char* name, double value)
{
    appendElement(out, name, [&] { appendNumber(out, value); });
}

void appendIntegerElement(std::string& out, const char* name, int value)
{
    appendElement(out, name, [&] { out += std::to_string(value); });
}

void appendFlagElement(std::string& out, const char* name, bool value)
{
    appendElement(out, name, [&] { out += value ? "true" : "false"; });
}

// Writes the form that readLine splits: a space within a pair and a comma between pairs, as in "0
// 0,10 5". A line without points gives an empty element, which reads back as null.
void appendCoordinates(std::string& out, const LineString& line)
{
    for (std::uint64_t i = 0; i < line.getPointsCount(); ++i) {
        if (i > 0)
            out += ',';
        appendNumber(out, line.getPoint(i).getX());
        out += ' ';
        appendNumber(out, line.getPoint(i).getY());
    }
}

// Serves rings as well, since a LinearRing can be passed as a LineString; the name argument is
// what tells them apart in the text.
void appendLineElement(std::string& out, const char* name, const LineString& line)
{
    appendElement(out, name, [&] { appendCoordinates(out, line); });
}

void appendPointElement(std::string& out, const Point& p)
{
    out += "<Point>";
    appendNumber(out, p.getX());
    out += ' ';
    appendNumber(out, p.getY());
    out += "</Point>";
}

void appendPolygonElement(std::string& out, const Polygon& polygon)
{
    // Without an exterior nothing is written, holes included. The reader takes the first ring as
    // the exterior, so a hole written alone would come back as the outer boundary.
    if (polygon.getExteriorRing() == nullptr)
        return;
    out += "<Polygon>";
    appendLineElement(out, "LinearRing", *polygon.getExteriorRing());
    for (std::uint64_t i = 0; i < polygon.getInteriorRingsCount(); ++i)
        if (const LinearRing* hole = polygon.getInteriorRing(i))
            appendLineElement(out, "LinearRing", *hole);
    out += "</Polygon>";
}

// The "SymbolGeometry" element; false for a kind without a text.
bool appendGeometry(std::string& out, const Geometry& geometry)
{
    const int kind = geometry.getGeometryType();
    // Bounds the table lookup below. False is returned before anything is appended, so the caller
    // can put its own text in place.
    if (kind < 0 || kind >= static_cast<int>(std::size(kGeometryNames)))
        return false;
    out += "<SymbolGeometry type=\"";
    out += kGeometryNames[kind].type;
    out += "\">";
    // The casts rest on getGeometryType() matching the object's real class. A kind with no case
    // here still gets its typed outer element, with nothing inside, and counts as written.
    switch (kind) {
    case Geometries::GeometryType_Point:
        appendPointElement(out, static_cast<const Point&>(geometry));
        break;
    case Geometries::GeometryType_LineString:
        appendLineElement(out, "LineString", static_cast<const LineString&>(geometry));
        break;
    case Geometries::GeometryType_LinearRing:
        appendLineElement(out, "LinearRing", static_cast<const LineString&>(geometry));
        break;
    case Geometries::GeometryType_Polygon:
        appendPolygonElement(out, static_cast<const Polygon&>(geometry));
        break;
    case Geometries::GeometryType_MultiPoint: {
        const auto& points = static_cast<const Geometries::MultiPoint&>(geometry);
        out += "<MultiPoint>";
        for (std::uint64_t i = 0; i < points.getCount(); ++i)
            appendPointElement(out, points.getPoint(i));
        out += "</MultiPoint>";
        break;
    }
    case Geometries::GeometryType_MultiLineString: {
        const auto& lines = static_cast<const Geometries::MultiLineString&>(geometry);
        out += "<MultiLineString>";
        for (std::uint64_t i = 0; i < lines.getCount(); ++i)
            if (const LineString* line = lines.getLineString(i))
                appendLineElement(out, "LineString", *line);
        out += "</MultiLineString>";
        break;
    }
    case Geometries::GeometryType_MultiPolygon: {
        const auto& polygons = static_cast<const Geometries::MultiPolygon&>(geometry);
        out += "<MultiPolygon>";
        for (std::uint64_t i = 0; i < polygons.getCount(); ++i)
            if (const Polygon* polygon = polygons.getPolygon(i))
                appendPolygonElement(out, *polygon);
        out += "</MultiPolygon>";
        break;
    }
    default:
        break;
    }
    out += "</SymbolGeometry>";
    return true;
}

// Appends one simple line symbol. On false the output is unchanged, which
// savePolylineSymbolStreamToXMLFile depends on when it tries the next writer on the same string.
bool appendLineSymbol(std::string& out, const FeatureLineSymbol* base)
{
    if (base == nullptr || base->getFeatureLineSymbolType() != FeatureLineSymbolType_LineSimple)
        return false;
    // The stored type is just a value on the base class, so the real class is confirmed as well
    // before any field is read.
    const auto* symbol = dynamic_cast<const LineLocationSymbol*>(base);
    if (symbol == nullptr)
        return false;
    out += "<PolylineSymbol type=\"FeatureLineSymbolType_LineSimple\" id=\"0\" name=\"";
    appendEscaped(out, symbol->getSymbolName());
    out += "\">";
    appendNumberElement(out, "SymbolInterval", symbol->getSymbolInterval());
    appendNumberElement(out, "LineStartOffset", symbol->getLineStartOffset());
    appendNumberElement(out, "LineEndOffset", symbol->getLineEndOffset());
    const Geometry* geometry = symbol->getSymbolGeometry();
    // Keeps the element present when there is no geometry or its kind has no text. With no type
    // attribute it reads back as no geometry.
    if (geometry == nullptr || !appendGeometry(out, *geometry))
        out += "<SymbolGeometry></SymbolGeometry>";
    out += "<LocatePoint>";
    appendNumber(out, symbol->getLocatePoint().getX());
    out += ' ';
    appendNumber(out, symbol->getLocatePoint().getY());
    out += " </LocatePoint>";
    // Back to degrees with the same constant as the reader: 1.57 * 180 / 3.14 = 90. Using a more
    // exact pi on one side only would shift the angle at each save and load.
    appendNumberElement(out, "RotateTheta", symbol->getRotateTheta() * 180.0 / kPi);
    appendNumberElement(out, "ScaleXTheta", symbol->getScaleXTheta());
    appendNumberElement(out, "ScaleYTheta", symbol->getScaleYTheta());
    appendFlagElement(out, "IsMapScale", symbol->getIsMapScale());
    out += "</PolylineSymbol>";
    return true;
}

// Keeps the same contract as appendLineSymbol: both the type value and the real class must fit,
// and a false result leaves the output as it was.
bool appendScarpSymbol(std::string& out, const FeatureLineSymbol* base)
{
    if (base == nullptr || base->getFeatureLineSymbolType() != FeatureLineSymbolType_ScarpSimple)
        return false;
    const auto* s = dynamic_cast<const ScarpGeneration*>(base);
    if (s == nullptr)
        return false;
    // The loads take just the type and the name from this tag and don't read the id. The space
    // after the equals sign is legal XML and doesn't reach the name.
    out += "<PolylineSymbol type=\"FeatureLineSymbolType_ScarpSimple\" id=\"2\" name= \"";
    appendEscaped(out, s->getSymbolName());
    out += "\">";
    appendNumberElement(out, "LongLineStartOffset", s->getLongLineStartOffset());
    appendNumberElement(out, "LongLineEndOffset", s->getLongLineEndOffset());
    appendNumberElement(out, "LongLineInterval", s->getLongLineInterval());
    appendNumberElement(out, "ShortLineOffset", s->getShortLineOffset());
    appendNumberElement(out, "LongLineSymbolPrickInterval", s->getLongLineSymbolPrickInterval());
    appendNumberElement(out, "LongLineSymbolPrickLength", s->getLongLineSymbolPrickLength());
    appendNumberElement(out, "LongLineSymbolLength", s->getLongLineSymbolLength());
    appendNumberElement(out, "ShortLineSymbolLength", s->getShortLineSymbolLength());
    appendNumberElement(out, "Radius", s->getRadius());
    appendIntegerElement(out, "PointCount", s->getPointCount());
    // Only this value is an angle and converted to degrees; the other numbers are written in the
    // units the symbol holds.
    appendNumberElement(out, "PointAngle", s->getPointAngle() * 180.0 / kPi);
    appendNumberElement(out, "StartToPosition", s->getStartToPosition());
    appendNumberElement(out, "CenterToShortExtremityLength", s->getCenterToShortExtremityLength());
    appendIntegerElement(out, "Flag", s->getFlag());
    appendIntegerElement(out, "Mode", s->getMode());
    appendFlagElement(out, "OppositeDirection", s->getOppositeDirection());
    appendIntegerElement(out, "OppositeMode", s->getOppositeMode());
    appendFlagElement(out, "IsMapScale", s->getIsMapScale());
    out += "</PolylineSymbol>";
    return true;
}

// Copies the text with its terminator into an array made by new[]. It must be released by
// delete[], which freeString does, and not by free.
char* newText(const std::string& text)
{
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Adds the library's symbols under their names; the library keeps the
// first symbol of a name and leaves a later one to us.
void readChildren(const Node* root, FeatureLineSymbolManager& library)
{
    forEachSymbolChild(root, "loadPolylineSymbolFromXML", [&library](const Node* node) {
        FeatureLineSymbol* symbol = readAnySymbol(node);
        if (symbol == nullptr)
            return;
        // The count is taken before the call because its change is the sign that the library
        // accepted the symbol.
        const std::uint64_t count = library.getChildCount();
        library.addChild(symbol, symbol->getSymbolName().c_str(), true);
        // An unchanged count means the symbol was refused and would leak, so it is destroyed here.
        // Symbols without a name attribute share the placeholder name, so only the first of them
        // is kept.
        if (library.getChildCount() == count)
            FeatureLineSymbol::destroy(symbol);
    });
}

// Lets paths written with backslashes open on systems that separate with a slash: "data\lib.xml"
// becomes "data/lib.xml". The path must not be null; both callers test that first.
std::string systemPath(const char* path)
{
    std::string text(path);
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return text;
}

} // namespace

// Changes the caller's text while parsing, so the text can't be loaded a second time. Null covers
// several cases, of which text that fails to parse is the one that is logged.
Geometry* PolylineGraphicsKitStream::loadGeometryFromXML(char* text)
{
    Document document;
    if (!parse(document, text, "loadGeometryFromXML"))
        return nullptr;
    const Node* root = rootNamed(document, kGeometryElement);
    return root != nullptr ? readGeometryElement(root) : nullptr;
}

// Returns a new text to be released with freeString, or null for a null geometry or one whose type
// lies outside the name table.
char* PolylineGraphicsKitStream::saveGeometryToXML(const Geometry* geometry)
{
    std::string out;
    if (geometry == nullptr || !appendGeometry(out, *geometry))
        return nullptr;
    return newText(out);
}

// Accepts a "PolylineSymbol" root of the simple line kind only. Another root name or kind gives
// null without a log line, and the text is altered by the parse either way.
LineLocationSymbol* PolylineGraphicsKitStream::loadFeatureLineSingleSymbolFromXML(char* text)
{
    Document document;
    if (!parse(document, text, "loadFeatureLineSingleSymbolFromXML"))
        return nullptr;
    const Node* root = rootNamed(document, kSymbolElement);
    return root != nullptr ? readLineSymbol(root) : nullptr;
}

// Takes the base class and lets appendLineSymbol decide, so a null, scarp or group symbol gives
// null instead of a partial text.
char* PolylineGraphicsKitStream::saveFeatureLineSingleSymbolToXML(const FeatureLineSymbol* symbol)
{
    std::string out;
    return appendLineSymbol(out, symbol) ? newText(out) : nullptr;
}

// The scarp counterpart of the single line load: same root element, told apart by the type
// attribute alone.
ScarpGeneration* PolylineGraphicsKitStream::loadFeatureScarpSingleSymbolFromXML(char* text)
{
    Document document;
    if (!parse(document, text, "loadFeatureScarpSingleSymbolFromXML"))
        return nullptr;
    const Node* root = rootNamed(document, kSymbolElement);
    return root != nullptr ? readScarpSymbol(root) : nullptr;
}

// Null when the symbol isn't a simple scarp; otherwise the text is the caller's to release with
// freeString.
char* PolylineGraphicsKitStream::saveFeatureScarpSingleSymbolToXML(const FeatureLineSymbol* symbol)
{
    std::string out;
    return appendScarpSymbol(out, symbol) ? newText(out) : nullptr;
}

// Succeeds for a line group even when none of its children could be read; the result is then a
// group without children.
LineSymbolGeneration* PolylineGraphicsKitStream::loadFeatureLineGroupSymbolFromXML(char* text)
{
    Document document;
    if (!parse(document, text, "loadFeatureLineGroupSymbolFromXML"))
        return nullptr;
    const Node* root = rootNamed(document, kSymbolElement);
    return root != nullptr ? readLineGroup(root) : nullptr;
}

// Needs the scarp group kind at the root. Children of other kinds are left out rather than failing
// the load.
ScarpSymbolGeneration* PolylineGraphicsKitStream::loadFeatureScarpGroupSymbolFromXML(char* text)
{
    Document document;
    if (!parse(document, text, "loadFeatureScarpGroupSymbolFromXML"))
        return nullptr;
    const Node* root = rootNamed(document, kSymbolElement);
    return root != nullptr ? readScarpGroup(root) : nullptr;
}

// For callers that don't know the kind beforehand: the type attribute selects the reader, and the
// object comes back as its base class. The caller can tell the kind by getFeatureLineSymbolType().
FeatureLineSymbol* PolylineGraphicsKitStream::loadPolylineSymbolFromXML(char* text)
{
    Document document;
    if (!parse(document, text, "loadPolylineSymbolFromXML"))
        return nullptr;
    const Node* root = rootNamed(document, kSymbolElement);
    return root != nullptr ? readAnySymbol(root) : nullptr;
}

// Needs the library root element, not a single symbol. A library with no readable symbols is still
// a success and comes back empty, so null means that the text or its root was refused.
FeatureLineSymbolManager* PolylineGraphicsKitStream::loadFeatureLineSymbolManagerFromXML(char* text)
{
    Document document;
    if (!parse(document, text, "loadFeatureLineSymbolManagerFromXML"))
        return nullptr;
    const Node* root = rootNamed(document, kLibraryElement);
    if (root == nullptr)
        return nullptr;
    // Held by a smart pointer while the children are read, so an exception on the way frees the
    // library; release() then passes it to the caller.
    std::unique_ptr<FeatureLineSymbolManager> library(FeatureLineSymbolManager::create());
    library->setConnectionString("");
    readChildren(root, *library);
    return library.release();
}

// Reads the complete file into memory and passes it to the text load, so malformed content is
// logged under that load's name, while open and read failures are logged under this one's.
FeatureLineSymbolManager* PolylineGraphicsKitStream::loadPolylineSymbolStreamFromXMLFile(const char* path)
{
    constexpr const char* kOperation = "loadPolylineSymbolStreamFromXMLFile";
    if (path == nullptr)
        return nullptr;
    std::FILE* file = std::fopen(systemPath(path).c_str(), "rb");
    if (file == nullptr) {
        logLine(kOperation, std::string("cannot open file ") + path);
        return nullptr;
    }
    std::vector<char> buffer;
    char chunk[65536];
    std::size_t got = 0;
    // Reads until fread gives 0, which happens at the end of the file and also on an error, so the
    // loop alone can't tell whether the content is complete.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        buffer.insert(buffer.end(), chunk, chunk + got);
    // Separates a read error from a normal end. It has to be asked before fclose, after which the
    // stream may no longer be used.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        logLine(kOperation, std::string("cannot read file ") + path);
        return nullptr;
    }
    // The parser works on zero-terminated text, which the file doesn't supply. This also gives an
    // empty file a valid buffer: it holds "" and the load returns null for want of a root.
    buffer.push_back('\0');
    return loadFeatureLineSymbolManagerFromXML(buffer.data());
}

// Writes a library document holding this one symbol, in the form
// loadPolylineSymbolStreamFromXMLFile reads. Groups aren't supported and give false.
bool PolylineGraphicsKitStream::savePolylineSymbolStreamToXMLFile(const FeatureLineSymbol* symbol, const char* path)
{
    if (symbol == nullptr || path == nullptr || *path == '\0')
        return false;
    std::string out = "<PolylineSymbolStream>";
    // Each writer leaves the string alone when the kind isn't its own, so the second can be tried
    // on the same output. If both refuse, the function returns before the file is touched.
    if (!appendLineSymbol(out, symbol) && !appendScarpSymbol(out, symbol))
        return false;
    out += "</PolylineSymbolStream>\n";

    std::string error;
    // The complete text exists before the file is replaced. A failure here is logged with the
    // reason given by the call, unlike the refusals above, which just return false.
    if (!IO::replaceFileText(systemPath(path), out, &error)) {
        logLine("savePolylineSymbolStreamToXMLFile", error);
        return false;
    }
    return true;
}

// Releases a text returned by one of the save functions here, and must be called once for each.
// Null is allowed, since delete[] ignores it. The buffers passed to the loads stay with the caller
// and don't belong here unless they came from a save.
void PolylineGraphicsKitStream::freeString(char* text)
{
    delete[] text;
}

} // namespace OrnamentKernel
} // namespace Vel
