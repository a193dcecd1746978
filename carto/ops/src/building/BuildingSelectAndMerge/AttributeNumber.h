#pragma once

// Attribute values read as numbers the one way the building selection and
// merge read them: the value's decimal text, read from its start.

#include <StoreCore/Feature.h>
#include <StoreTools/DataStoreStream.h>

#include <cstdlib>
#include <limits>

namespace Vel {
namespace CartoKernel {

// NaN, which reaches no threshold and is near no value, for a missing key,
// an empty value or a text that does not begin with a number.
inline double buildingAttributeNumber(const StoreCore::Feature& feature, int key)
{
    if (key < 0 || !feature.Attributemap().find(key))
        return std::numeric_limits<double>::quiet_NaN();
    char* text = StoreTools::DataStoreStream::getVariantString(feature.Attributemap().at(key));
    double value = std::numeric_limits<double>::quiet_NaN();
    if (text != nullptr) {
        char* end = nullptr;
        const double read = std::strtod(text, &end);
        if (end != text)
            value = read;
    }
    StoreTools::DataStoreStream::freeString(text);
    return value;
}

} // namespace CartoKernel
} // namespace Vel
