#pragma once

// The value operations of field arithmetic, private to the library: each
// takes the values of one feature's chosen fields (and, for most, numeric
// constants as texts) and computes a result or changes the values in place.
// Numbers are read with numberFromValue / numberFromText (a text without a
// number counts as 0) and computed in double precision; a result gets the
// type that it carries on entry, a changed value keeps its own type (both
// through DataStoreStream::getVariantValue). A divisor whose magnitude is
// below GeometryAlgorithm::GeoALG_ZERO is skipped.

#include <StoreCore/StoreCoreVectorT.h>
#include <StoreCore/Variant.h>

namespace Vel {
namespace OverlayOps {
namespace FusionValueOperations {

using Values = StoreCore::StoreCoreVectorT<StoreCore::Variant>;
using Constants = StoreCore::StoreCoreVectorT<const char*>;

// Into a result (x the values, k the constants, left to right). With no
// values the result is left as it came.
void sumValues(const Values& values, StoreCore::Variant& result);                                  // 0 + x1 + ...
void subtractValues(const Values& values, StoreCore::Variant& result);                             // x1 - x2 - ...
void multiplyValues(const Values& values, StoreCore::Variant& result);                             // x1 * x2 * ...
void divideValues(const Values& values, StoreCore::Variant& result);                               // x1 / x2 / ...
void sumValuesAndConstants(const Values& values, const Constants& constants, StoreCore::Variant& result);
void subtractConstantsFromValues(const Values& values, const Constants& constants, StoreCore::Variant& result);
// k1 - k2 - ... - x1 - ...; with no constants x1 - x2 - ...
void subtractValuesFromConstants(const Values& values, const Constants& constants, StoreCore::Variant& result);
void multiplyValuesAndConstants(const Values& values, const Constants& constants, StoreCore::Variant& result);
void divideValuesByConstants(const Values& values, const Constants& constants, StoreCore::Variant& result);
// k1 / k2 / ... / x1 / ...; with no constants x1 / x2 / ...
void divideConstantsByValues(const Values& values, const Constants& constants, StoreCore::Variant& result);
// 100 - 100 * (x1 / x2 / ...); the constants are not used.
void percentComplement(const Values& values, const Constants& constants, StoreCore::Variant& result);

// In place: value i with constant i when there are as many constants as
// values, otherwise with the constants folded into one (summed for the
// additive ones, multiplied for the others). No values or no constants:
// nothing changes.
void addConstantsInPlace(Values& values, const Constants& constants);          // v + c
void constantsMinusValuesInPlace(Values& values, const Constants& constants);  // c - v
void valuesMinusConstantsInPlace(Values& values, const Constants& constants);  // v - c
void multiplyByConstantsInPlace(Values& values, const Constants& constants);   // v * c
// c / v; a value near zero is left unchanged.
void constantsOverValuesInPlace(Values& values, const Constants& constants);
// v / c; a value whose constant is near zero is left unchanged (folded: no
// value changes when the product is near zero).
void valuesOverConstantsInPlace(Values& values, const Constants& constants);

// The in-place operation without constants: leaves the values as they are.
void keepValuesInPlace(Values& values);

} // namespace FusionValueOperations
} // namespace OverlayOps
} // namespace Vel
