#pragma once

// Reading attribute values as text and as numbers, moving texts into and out
// of a store's encoding, and id-list differences: the helpers that every
// attribute operation of the store tools shares.

#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>
#include <StoreCore/Variant.h>

#include <string>

namespace Vel {
namespace OverlayOps {

// The value's text as StoreTools writes it (numbers in their shortest form
// that reads back the same, booleans "true"/"false", date-times
// "2020-05-01 10:30:00"); "" for a value without text.
std::string variantToString(const StoreCore::Variant& value);

// The UTF-8 text in the encoding of a store whose schema encoding is
// encoding: a copy for Encoding_UTF8, the text in the local code page
// otherwise ("" when it cannot be converted). text must not be null.
std::string stringFromUTF8(const char* text, StoreCore::Encoding encoding);
// The reverse: a text held in the store's encoding as UTF-8.
std::string stringToUTF8(const char* text, StoreCore::Encoding encoding);

// An attribute condition (UTF-8) as a store whose schema encoding is
// encoding reads it: a store takes the field names and texts of a condition
// in its own encoding, as it holds them. False when the local code page
// cannot hold the condition; a caller must then not run it (an empty
// condition would select every feature).
bool conditionInEncoding(const std::string& condition, StoreCore::Encoding encoding, std::string& local);

// Removes from ids every element that occurs in other, keeping the order of
// the rest (an id listed twice is kept or dropped twice). other is unchanged.
void subtractIds(StoreCore::StoreCoreVectorT<int>& ids, StoreCore::StoreCoreVectorT<int>& other);

// The number at the start of a text, read as formatted extraction of a
// double reads it from a new input string stream in the classic locale:
// leading white space is skipped, then the longest leading part that forms a
// decimal number (sign, digits, point, exponent) is taken and the rest
// ignored (" 12.5 m" gives 12.5, "-3e2" gives -300).
//
// A text that holds no number there counts as 0: an empty or null text, one
// that starts with letters ("abc", "inf", "nan"), an incomplete exponent
// ("12e") and a number beyond the range of a double all give 0. Every
// attribute operation that reads numbers from values or constants uses this
// rule.
double numberFromText(const char* text);
// numberFromText of the value's text (variantToString).
double numberFromValue(const StoreCore::Variant& value);

} // namespace OverlayOps
} // namespace Vel
