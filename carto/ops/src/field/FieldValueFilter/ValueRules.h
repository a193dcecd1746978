#pragma once

// The text rules of the field value filter: case change, token picks,
// largest or smallest of several numbers, decimal rounding and cutting and
// a length cut, applied to the text of one value.

#include <cstdint>
#include <string>

namespace Vel {
namespace CartoKernel {

// Filter type bits.
constexpr std::uint64_t kFilterLargestNumber = 0x01;
constexpr std::uint64_t kFilterSmallestNumber = 0x02;
constexpr std::uint64_t kFilterNoValueChange = 0x04;
constexpr std::uint64_t kFilterWithoutChangeFields = 0x08;
constexpr std::uint64_t kFilterOnlyChangeFields = 0x10;
constexpr std::uint64_t kFilterFirstToken = 0x20;
constexpr std::uint64_t kFilterLastToken = 0x40;

// Case change bits.
constexpr std::uint64_t kFilterUpperCase = 0x1;
constexpr std::uint64_t kFilterLowerCase = 0x2;

struct FieldValueRules {
    std::string separator;
    std::uint64_t filterType = kFilterLargestNumber;
    std::uint64_t floatNum = 0;
    std::uint64_t stringNum = 0;
    std::uint64_t changeCase = 0;
    bool rounding = false;

    // The new text of a value given as text; false when the field keeps the
    // value it holds (a text that is not numeric, without a case change).
    // A text is numeric when, without its separator strings, it holds only
    // digits and points. Numbers come out in their shortest plain decimal
    // form; rounding is half up at the decimal count on the decimal digits
    // themselves, so no binary error moves a digit. Case changes map ASCII
    // letters only: bytes above 0x7F (UTF-8, GBK) pass unchanged.
    bool apply(const std::string& text, std::string& out) const;
};

} // namespace CartoKernel
} // namespace Vel
