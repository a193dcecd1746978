#include <TaskRunner/MissionSettings.h>

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/TextHelpers.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include "GeometryKind.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace Vel {
namespace TaskRunner {

bool readChildText(const MissionElement* parent, const char* name, std::string& text)
{
    std::string value = elementText(firstChildElement(parent, name));
    if (value.empty())
        return false;
    text = value;
    return true;
}

namespace {

std::string numberText(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

// An attribute that does not read logs the line every unreadable setting
// logs, named "@attribute" under its element.
template <class T, class Read>
T attributeValue(const MissionElement* element, const char* name, T fallback, const char* kind, Read read)
{
    const std::string text = readAttributeText(element, name);
    if (text.empty())
        return fallback;
    bool accepted = false;
    const T value = read(text, &accepted);
    if (accepted)
        return value;
    MissionReport::noteUnreadable(element, (std::string("@") + name).c_str(), text, kind,
        numberText(static_cast<double>(fallback)));
    return fallback;
}

} // namespace

std::string readAttributeText(const MissionElement* element, const char* name)
{
    const std::string text = trimString(getAttributeText(element, name));
    return text == kMissingText ? std::string() : text;
}

double readAttributeNumber(const MissionElement* element, const char* name, double fallback)
{
    return attributeValue(element, name, fallback, "数字",
        [](const std::string& text, bool* accepted) { return stringToDouble(text, accepted); });
}

int readAttributeInt(const MissionElement* element, const char* name, int fallback)
{
    return attributeValue(element, name, fallback, "整数",
        [](const std::string& text, bool* accepted) { return stringToInt(text, accepted); });
}

double readChildNumber(const MissionElement* parent, const char* name, double fallback)
{
    std::string text;
    if (!readChildText(parent, name, text))
        return fallback;
    bool accepted = false;
    const double value = stringToDouble(text, &accepted);
    if (accepted)
        return value;
    MissionReport::noteUnreadable(parent, name, text, "数字", numberText(fallback));
    return fallback;
}

int readChildInt(const MissionElement* parent, const char* name, int fallback)
{
    std::string text;
    if (!readChildText(parent, name, text))
        return fallback;
    bool accepted = false;
    const int value = stringToInt(text, &accepted);
    if (accepted)
        return value;
    MissionReport::noteUnreadable(parent, name, text, "整数", std::to_string(fallback));
    return fallback;
}

bool checkChildInteger(const MissionElement* parent, const char* name, const std::string& where,
    const std::function<bool(long long)>& allowed, const std::string& range)
{
    std::string text;
    if (!readChildText(parent, name, text))
        return true;
    const std::string trimmed = trimString(text);
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(trimmed.c_str(), &end, 10);
    const bool whole = !trimmed.empty() && end != nullptr && *end == '\0';
    if (!whole || (errno != ERANGE && allowed(value)))
        return true;
    return StoreCore::LastError::fail(where + " " + trimmed, "超出范围，" + range);
}

bool checkChildIntRange(const MissionElement* parent, const char* name, const std::string& where, long long low,
    long long high)
{
    return checkChildInteger(parent, name, where, [low, high](long long value) { return value >= low && value <= high; },
        "应为 " + std::to_string(low) + "-" + std::to_string(high));
}

bool checkChildNotNegative(const MissionElement* parent, const char* name, const std::string& where)
{
    // A look, not a read: a mission that fails later must not have its
    // unread settings judged because this check looked into their element.
    const std::string text = parent != nullptr ? elementText(parent->first_node(name)) : std::string();
    if (text.empty())
        return true;
    const std::string trimmed = trimString(text);
    bool accepted = false;
    const double value = stringToDouble(trimmed, &accepted);
    if (!accepted || !(value < 0.0))
        return true;
    return StoreCore::LastError::fail(where + " " + trimmed, "超出范围，应不小于 0");
}

bool checkChildrenNotNegative(const MissionElement* parent, const std::vector<const char*>& names,
    const std::string& wherePrefix)
{
    for (const char* name : names) {
        if (!checkChildNotNegative(parent, name, wherePrefix + name))
            return false;
    }
    return true;
}

bool checkNotPointLayer(StoreCore::DataStore* store, const std::string& where)
{
    const StoreCore::FeatureSchema* schema = store != nullptr ? store->GetFeatureSchema() : nullptr;
    if (schema == nullptr)
        return true;
    const Geometries::GeometryType geometryType = schema->GetGeomType();
    if (geometryKindOf(geometryType) != Geometries::GeometryType_Point
        && geometryType != Geometries::GeometryType_MultiPointZ)
        return true;
    const char* type = geometryType == Geometries::GeometryType_Point ? "Point"
        : geometryType == Geometries::GeometryType_MultiPoint         ? "MultiPoint"
                                                                      : "MultiPointZ";
    const char* layer = store->GetLayerName();
    return StoreCore::LastError::fail(where, "图层 " + std::string(layer != nullptr ? layer : "") + " 的几何类型为点（"
            + type + "），本任务只处理线或面");
}

bool readChildFlagWord(const MissionElement* parent, const char* name, bool fallback)
{
    std::string text;
    if (!readChildText(parent, name, text))
        return fallback;
    bool accepted = false;
    const bool value = stringToBool(text, &accepted);
    if (accepted)
        return value;
    MissionReport::noteUnreadable(parent, name, text, "true 或 false", fallback ? "true" : "false");
    return fallback;
}

std::vector<std::string> readChildList(const MissionElement* parent, const char* name)
{
    std::string text;
    if (!readChildText(parent, name, text))
        return {};
    return splitByComma(text);
}

double mapLengthToGround(double value, double scale)
{
    return scale > 0.0 ? value * scale * 0.001 : value;
}

double mapAreaToGround(double value, double scale)
{
    return scale > 0.0 ? value * scale * scale * 1e-6 : value;
}

double degreesToRadians(double degrees)
{
    return degrees * 3.14159265358979323846 / 180.0;
}

std::string elementName(const MissionElement* element)
{
    return element != nullptr ? std::string(element->name(), element->name_size()) : std::string();
}

bool isFlatLayerElement(const MissionElement* element)
{
    if (element == nullptr || element->type() != rapidxml::node_element)
        return false;
    const std::string name = elementName(element);
    return name == "FilePath" || name == "DataSource";
}

std::vector<const MissionElement*> flatLayerElements(const MissionElement* parent)
{
    std::vector<const MissionElement*> layers;
    const MissionElement* first = firstChildElement(parent, "FilePath");
    if (first == nullptr)
        first = firstChildElement(parent, "DataSource");
    for (const MissionElement* element = first; element != nullptr; element = element->next_sibling()) {
        if (isFlatLayerElement(element))
            layers.push_back(element);
    }
    return layers;
}

std::vector<const MissionElement*> childElements(const MissionElement* parent)
{
    std::vector<const MissionElement*> children;
    if (parent == nullptr)
        return children;
    MissionReport::noteAllAsked(parent);
    for (const MissionElement* child = parent->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() == rapidxml::node_element)
            children.push_back(child);
    }
    return children;
}

} // namespace TaskRunner
} // namespace Vel
