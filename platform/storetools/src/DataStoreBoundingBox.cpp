/*
 * Finds a named element in an XML text and reads a bounding box from its minx, miny, maxx and maxy
 * attributes. The text is checked for depth, copied, parsed and searched, and the four numbers are
 * then read and compared. The envelope is reset first and filled last, so a call that returns
 * false leaves a default-built one behind.
 */
#include <StoreTools/DataStoreStream.h>

#include <Geometries/Envelope.h>
#include <IO/XmlNesting.h>

#include <rapidxml/rapidxml.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Vel {
namespace StoreTools {

namespace {

// Mission elements nest a few levels; anything deeper is not a box.
constexpr std::size_t kBoundingBoxNesting = 256;

// Searches depth first: a child is tested before its descendants, and those before its next
// sibling, so the first match in document order wins. Each level costs one recursive call, which
// the depth check in the caller bounds.
const rapidxml::xml_node<char>* findElement(const rapidxml::xml_node<char>* node, const char* name)
{
    for (const rapidxml::xml_node<char>* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        if (std::strcmp(child->name(), name) == 0)
            return child;
        if (const rapidxml::xml_node<char>* inner = findElement(child, name))
            return inner;
    }
    return nullptr;
}

bool boxNumber(const rapidxml::xml_node<char>* element, const char* name, double& value)
{
    const rapidxml::xml_attribute<char>* attribute = element->first_attribute(name);
    if (attribute == nullptr || attribute->value_size() == 0)
        return false;
    char* end = nullptr;
    value = std::strtod(attribute->value(), &end);
    while (end != nullptr && (*end == ' ' || *end == '\t'))
        ++end;
    // The number must fill the whole attribute apart from blanks after it: "12.5 " passes, "12.5m"
    // does not. Infinities and NaN are refused, as the min and max comparisons need finite values.
    return end != attribute->value() && end != nullptr && *end == '\0' && std::isfinite(value);
}

} // namespace

bool DataStoreStream::loadBoundingBoxFromXML(const char* xml, Geometries::Envelope& envelope, const char* tagName)
{
    envelope = Geometries::Envelope();
    if (xml == nullptr || tagName == nullptr || *tagName == '\0' || IO::xmlNestsDeeperThan(xml, kBoundingBoxNesting))
        return false;
    // rapidxml parses in place and writes into the text, so it gets a copy with the closing zero.
    // The nodes point into this buffer, which must outlive their use.
    std::vector<char> buffer(xml, xml + std::strlen(xml) + 1);
    rapidxml::xml_document<char> document;
    try {
        document.parse<0>(buffer.data());
    } catch (const rapidxml::parse_error&) {
        return false;
    }
    const rapidxml::xml_node<char>* element = findElement(&document, tagName);
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    if (element == nullptr || !boxNumber(element, "minx", minX) || !boxNumber(element, "miny", minY)
        || !boxNumber(element, "maxx", maxX) || !boxNumber(element, "maxy", maxY) || minX > maxX || minY > maxY)
        return false;
    envelope = Geometries::Envelope(minX, minY, maxX, maxY);
    return true;
}

} // namespace StoreTools
} // namespace Vel
