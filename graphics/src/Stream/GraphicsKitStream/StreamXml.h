#pragma once
// Parsing of outside XML texts for the stream: a private copy of the text,
// refused before parsing when it nests deeper than the parser's recursion
// may safely go, parse errors caught here.
#include <GraphicsKit/Stream/DocumentText.h>

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <vector>

namespace Vel {
namespace GraphicsKit {
namespace StreamElements {

// The nesting that documents of this library never approach.
constexpr unsigned kStreamXmlDepthLimit = 256;

class ParsedXml {
public:
    ParsedXml() = default;
    ParsedXml(const ParsedXml&) = delete;
    ParsedXml& operator=(const ParsedXml&) = delete;
    // False for null, too deep or not well-formed text.
    bool parse(const char* text);
    const XmlNode* first() const { return m_document.first_node(); }
    rapidxml::xml_document<char>& document() { return m_document; }

private:
    std::vector<char> m_buffer;
    rapidxml::xml_document<char> m_document;
};

// The first element of the text when it parses and carries the name;
// otherwise null, a parse failure logged under the operation's name.
const XmlNode* firstElementNamed(ParsedXml& xml, const char* text, const char* name, const char* operation);

// XML entity forms of the markup characters.
std::string escapeXmlText(const std::string& text);
// ` name="value"` with the value escaped.
std::string xmlAttribute(const char* name, const std::string& value);

// The element printed as compact text (no layout), for nested readers.
std::string printCompact(const XmlNode* node);

} // namespace StreamElements
} // namespace GraphicsKit
} // namespace Vel

namespace Vel {
namespace GraphicsKit {
namespace StreamElements {
// The path with both separators taken as '/'.
std::string streamFilePath(const char* path);
// The file's bytes up to the first NUL; false when it cannot be opened.
bool readStreamFile(const char* path, std::string& text);
// Printed one element a line with tab indentation and renamed over the
// target once written; false (the target untouched) on any failure.
bool writeParsedXml(rapidxml::xml_document<char>& document, const char* path);
} // namespace StreamElements
} // namespace GraphicsKit
} // namespace Vel

namespace Vel {
namespace GraphicsKit {
class FillProperties;
class LineProperties;
class PatternProperties;
namespace StreamElements {
// New styles read from their elements, or null for a missing required child.
LineProperties* readStrokeElement(const XmlNode* stroke);
FillProperties* readFillElement(const XmlNode* fill);
PatternProperties* readPatternElement(const XmlNode* pattern, bool byStoredId, bool nestedByReference);

// The pool member a reference names: the first carrying the id (byStoredId)
// or the one at that position; null for a negative id or none found.
template <typename Pool>
auto resolvePoolReference(const Pool* pool, int id, bool byStoredId) -> decltype(pool->get(0))
{
    if (!pool || id < 0)
        return nullptr;
    if (!byStoredId)
        return id < pool->getCount() ? pool->get(id) : nullptr;
    for (auto* member : pool->members())
        if (member->getID() == id)
            return member;
    return nullptr;
}
} // namespace StreamElements
} // namespace GraphicsKit
} // namespace Vel
