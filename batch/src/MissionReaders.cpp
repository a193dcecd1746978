#include <TaskRunner/MissionReaders.h>

#include <TaskRunner/TextHelpers.h>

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
    return element->first_node(name);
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
