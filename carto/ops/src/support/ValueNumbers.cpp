/*
 * Checks that an attribute value's text begins with a number before converting it, which tells a
 * missing or wordy value from 0; the field form first checks the key and that the value is
 * present.
 */
#include "ValueNumbers.h"

#include <OverlayOps/fusion/FusionValues.h>
#include <StoreCore/AttributeMap.h>
#include <StoreCore/Feature.h>

#include <cctype>
#include <string>

namespace Vel {
namespace CartoKernel {

bool leadingNumberOfValue(const StoreCore::Variant& value, double& number)
{
    const std::string text = OverlayOps::variantToString(value);
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (i < text.size() && text[i] == '.')
        ++i;
    // A digit must follow the sign and point directly: "-.5 m" passes, while "- 5" and "n/a" fail
    // and leave number untouched.
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return false;
    number = OverlayOps::numberFromText(text.c_str());
    return true;
}

bool leadingNumberOfField(const StoreCore::Feature& feature, int key, double& number)
{
    const StoreCore::AttributeMap& values = feature.Attributemap();
    if (key < 0 || !values.find(key))
        return false;
    return leadingNumberOfValue(values.at(key), number);
}

} // namespace CartoKernel
} // namespace Vel
