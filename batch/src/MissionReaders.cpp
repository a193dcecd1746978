#include <TaskRunner/MissionReaders.h>

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/TextHelpers.h>

#include <algorithm>

namespace Vel {
namespace TaskRunner {

namespace {

const rapidxml::xml_attribute<char>* findAttribute(const MissionElement* element, const char* name)
{
    if (element == nullptr)
        return nullptr;
    return element->first_attribute(name);
}

} // namespace

std::string getAttributeText(const MissionElement* element, const char* name)
{
    const rapidxml::xml_attribute<char>* attribute = findAttribute(element, name);
    if (attribute == nullptr)
        return kMissingText;
    return std::string(attribute->value(), attribute->value_size());
}

double getAttributeDouble(const MissionElement* element, const char* name)
{
    const rapidxml::xml_attribute<char>* attribute = findAttribute(element, name);
    if (attribute == nullptr)
        return kMissingNumber;
    return stringToDouble(std::string(attribute->value(), attribute->value_size()));
}

bool getAttributeBool(const MissionElement* element, const char* name)
{
    const rapidxml::xml_attribute<char>* attribute = findAttribute(element, name);
    return attribute != nullptr && std::string(attribute->value(), attribute->value_size()) == "true";
}

const MissionElement* firstChildElement(const MissionElement* element, const char* name)
{
    if (element == nullptr)
        return nullptr;
    MissionReport::noteAsked(element, name);
    return element->first_node(name);
}

bool parseMissionText(rapidxml::xml_document<char>& document, std::vector<char>& text, std::string* reason)
{
    if (text.empty() || text.back() != '\0')
        text.push_back('\0');
    // The parser writes into the text (it ends names and values with null
    // characters), so lines are counted in a copy.
    const std::vector<char> original = text;
    try {
        document.parse<0>(text.data());
    } catch (const rapidxml::parse_error& error) {
        if (reason != nullptr) {
            const char* where = error.where<char>();
            size_t offset = where != nullptr && where >= text.data() && where <= text.data() + text.size()
                ? static_cast<size_t>(where - text.data())
                : 0;
            offset = std::min(offset, original.size());
            size_t line = 1;
            for (size_t i = 0; i < offset; ++i)
                line += original[i] == '\n' ? 1 : 0;
            *reason = "第" + std::to_string(line) + "行：" + error.what();
        }
        return false;
    }
    return true;
}

std::string elementText(const MissionElement* element)
{
    if (element == nullptr)
        return std::string();
    for (const MissionElement* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() == rapidxml::node_data || child->type() == rapidxml::node_cdata)
            return std::string(child->value(), child->value_size());
    }
    return std::string();
}

} // namespace TaskRunner
} // namespace Vel
