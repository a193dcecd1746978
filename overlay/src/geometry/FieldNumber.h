#pragma once

// Numbers read from attribute values for the geometry operations that take
// an amount per feature (buffer distances, offsets, scales, angles).

namespace Vel {
namespace StoreCore {
class Feature;
}

namespace OverlayOps {

// The feature's value under key read as a number by the rule every
// attribute operation uses (numberFromValue). False, leaving number as it
// is, when the feature has no value there or no number can be read from it
// (an empty text, "abc", "12e"), so that the caller keeps its own amount;
// "0" reads as 0. The schema's feature-id field, which the providers keep
// out of the values, reads as the feature's id.
bool readFieldNumber(const StoreCore::Feature& feature, int key, double& number);

} // namespace OverlayOps
} // namespace Vel
