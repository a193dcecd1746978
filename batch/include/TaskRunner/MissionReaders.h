#pragma once

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

// One element of a parsed mission file. Mission texts are UTF-8; element and
// attribute names are compared byte for byte, case-sensitively.
using MissionElement = rapidxml::xml_node<char>;

// What the readers answer for a missing element or attribute; handlers
// compare against these before they use a value.
inline constexpr char kMissingText[] = "<..>";
inline constexpr double kMissingNumber = -1e88;

// The text of the first attribute with the given name (null: the element's
// first attribute); kMissingText when the element or the attribute is
// missing, the empty text for an attribute without value.
std::string getAttributeText(const MissionElement* element, const char* name);

// The attribute read as a number (leading white space skipped, the longest
// decimal prefix taken: "2.5mm" is 2.5); kMissingNumber when missing.
double getAttributeDouble(const MissionElement* element, const char* name);

// True only when the attribute's text is exactly "true".
bool getAttributeBool(const MissionElement* element, const char* name);

// The first child element with the given name, or null.
const MissionElement* firstChildElement(const MissionElement* element, const char* name);

// Parses text (ending with a null character; rapidxml parses it in place)
// into document. On a parse error false, with "第N行：<what>" in *reason: the
// line of the place where the parser stopped, counted from 1.
bool parseMissionText(rapidxml::xml_document<char>& document, std::vector<char>& text, std::string* reason);

// The element's text: its first run of character data, taken exactly as
// written (white space included); empty when it has none.
std::string elementText(const MissionElement* element);

} // namespace TaskRunner
} // namespace Vel
