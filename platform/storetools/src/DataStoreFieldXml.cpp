// A field definition read from the XML text of one Field element.

#include <StoreTools/DataStoreStream.h>

#include <IO/StringConvert.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>

#include <rapidxml/rapidxml.hpp>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace Vel {
namespace StoreTools {

namespace {

constexpr const char* kFieldXmlStep = "field definition";

// The attribute of the name, else the child element's text; found says
// whether either was there.
std::string fieldXmlValue(const rapidxml::xml_node<char>* element, const char* name, bool& found)
{
    // The attribute wins when both forms are present, even if it is empty: the child element is
    // then not looked at.
    if (const rapidxml::xml_attribute<char>* attribute = element->first_attribute(name)) {
        found = true;
        return std::string(attribute->value(), attribute->value_size());
    }
    if (const rapidxml::xml_node<char>* child = element->first_node(name)) {
        found = true;
        return std::string(child->value(), child->value_size());
    }
    found = false;
    return std::string();
}

// Turns the type text into a DataType. When nothing matches, type keeps the value the caller gave
// it, and an empty text matches no entry, so a Field without a type is refused by the caller.
bool fieldXmlType(const std::string& text, StoreCore::DataType& type)
{
    struct Named {
        const char* name;
        StoreCore::DataType type;
    };
    // The kinds a layer's attribute can take; geometry and style columns
    // are the schema's own.
    static const Named kTypes[] = {
        {"Character", StoreCore::DataType_Character}, {"Boolean", StoreCore::DataType_Boolean},
        {"Byte", StoreCore::DataType_Byte}, {"DateTime", StoreCore::DataType_DateTime},
        {"Decimal", StoreCore::DataType_Decimal}, {"Double", StoreCore::DataType_Double},
        {"Int16", StoreCore::DataType_Int16}, {"Int32", StoreCore::DataType_Int32},
        {"Int64", StoreCore::DataType_Int64}, {"UInt16", StoreCore::DataType_UInt16},
        {"UInt32", StoreCore::DataType_UInt32}, {"UInt64", StoreCore::DataType_UInt64},
        {"Single", StoreCore::DataType_Single}, {"String", StoreCore::DataType_String},
    };
    for (const Named& named : kTypes) {
        // An entry matches by its name, with case, or by its enumerator's number written in
        // decimal. Both are compared as whole texts, so "int32" or a number with a leading zero
        // matches nothing.
        if (text == named.name || text == std::to_string(static_cast<int>(named.type))) {
            type = named.type;
            return true;
        }
    }
    return false;
}

// A whole number from 0; absent gives 0.
bool fieldXmlCount(const std::string& text, bool found, int& value)
{
    // Set before any test, so a refused text leaves 0 rather than a half-read number. A value that
    // is present but empty counts as absent.
    value = 0;
    if (!found || text.empty())
        return true;
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    // "12" is read whole and passes; "12px" stops at the p and fails, and so do "-1" and
    // "1000001". errno catches digits too long for a long, which is why it is cleared before the
    // call. The upper bound also keeps the cast to int exact.
    if (errno != 0 || end == text.c_str() || *end != '\0' || number < 0 || number > 1000000)
        return false;
    value = static_cast<int>(number);
    return true;
}

} // namespace

// Reads name, type, width and precision in that order and stops at the first one that fails. Each
// failure found here records its reason in LastError before null is returned. The name comes first
// so that the later messages can say which field they concern.
StoreCore::Field* DataStoreStream::loadFieldFromXML(const char* xml, StoreCore::Encoding encoding)
{
    if (xml == nullptr) {
        StoreCore::LastError::fail(kFieldXmlStep, "no text");
        return nullptr;
    }
    // The parser changes the text it is given and needs a closing zero, so it works on this copy.
    // The element's names and values point into the buffer, which therefore stays alive to the end
    // of the method.
    std::vector<char> buffer(xml, xml + std::char_traits<char>::length(xml));
    buffer.push_back('\0');
    rapidxml::xml_document<char> document;
    try {
        document.parse<0>(buffer.data());
    } catch (const rapidxml::parse_error& error) {
        StoreCore::LastError::fail(kFieldXmlStep, std::string("not XML: ") + error.what());
        return nullptr;
    }
    const rapidxml::xml_node<char>* element = document.first_node();
    // The root element itself must be Field; one nested inside another element is not searched
    // for.
    if (element == nullptr || std::string(element->name(), element->name_size()) != "Field") {
        StoreCore::LastError::fail(kFieldXmlStep, "no Field element");
        return nullptr;
    }
    bool found = false;
    std::string name = fieldXmlValue(element, "name", found);
    if (name.empty()) {
        StoreCore::LastError::fail(kFieldXmlStep, "the Field element has no name");
        return nullptr;
    }
    const std::string typeText = fieldXmlValue(element, "type", found);
    StoreCore::DataType type = StoreCore::DataType_Invalid;
    if (!fieldXmlType(typeText, type)) {
        StoreCore::LastError::fail(kFieldXmlStep + std::string(" ") + name, "unknown type \"" + typeText + "\"");
        return nullptr;
    }
    int width = 0;
    int precision = 0;
    // found is shared by all the reads and overwritten by each, so every count must be checked
    // straight after its own text is fetched.
    const std::string widthText = fieldXmlValue(element, "width", found);
    if (!fieldXmlCount(widthText, found, width)) {
        StoreCore::LastError::fail(kFieldXmlStep + std::string(" ") + name, "width \"" + widthText + "\" is no count");
        return nullptr;
    }
    const std::string precisionText = fieldXmlValue(element, "precision", found);
    if (!fieldXmlCount(precisionText, found, precision)) {
        StoreCore::LastError::fail(
            kFieldXmlStep + std::string(" ") + name, "precision \"" + precisionText + "\" is no count");
        return nullptr;
    }
    // The name is converted only for an ASCII target whose data code page is not UTF-8. This comes
    // after the checks, so their messages carry the name as it stood in the XML.
    if (encoding == StoreCore::Encoding_ASCII && !IO::StringConvert::isDataCodePageUTF8()) {
        char* converted = IO::StringConvert::convertUTF8_To_Ascii(name.c_str());
        if (converted == nullptr) {
            StoreCore::LastError::fail(
                kFieldXmlStep + std::string(" ") + name, "the name has no form in the data code page");
            return nullptr;
        }
        // The converted text is copied into name before its buffer is released; name is still
        // needed for the field below.
        name = converted;
        IO::StringConvert::freeString(converted);
    }
    return StoreCore::Field::CreateField(name.c_str(), name.c_str(), type, width, precision);
}

} // namespace StoreTools
} // namespace Vel
