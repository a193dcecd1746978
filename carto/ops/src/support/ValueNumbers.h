#pragma once

// Numbers read from attribute values as the ranking and direction operators
// read them: the value's text, and the number it starts with.

#include <StoreCore/Variant.h>

namespace Vel {
namespace StoreCore {
class Feature;
} // namespace StoreCore

namespace CartoKernel {

// The number the value's text starts with (after white space, an optional
// sign and point); false for an empty text or one that starts otherwise,
// which is a missing value, not 0.
bool leadingNumberOfValue(const StoreCore::Variant& value, double& number);
// The same for the feature's value under the key; false for a key below 0
// or a feature without the value.
bool leadingNumberOfField(const StoreCore::Feature& feature, int key, double& number);

} // namespace CartoKernel
} // namespace Vel
