#pragma once

// The text forms of numbers, flags and lists in drawing documents: "." is
// the decimal point and digits are never grouped.

#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace GraphicsKit {

// The shortest text that reads back to the same double ("0", "-1", "1.5",
// "0.1", "1e-10").
std::string realToText(double value);
// Widened to double, then as realToText.
std::string floatToText(float value);
std::string intToText(std::int32_t value);
std::string flagToText(bool value);
std::string charToText(char value);

// Leading blanks are skipped and what follows the longest number is
// ignored ("12ab" reads 12, "7.9" as an integer 7). A text that does not
// start with a number (or an integer outside 32 bits) reads 0; a flag that
// is neither "true" nor "false" reads false.
double textToReal(const std::string& text);
float textToFloat(const std::string& text);
std::int32_t textToInt(const std::string& text);
bool textToFlag(const std::string& text);

// The maximal runs of characters outside the delimiter set, in order; no
// empty pieces.
std::vector<std::string> splitText(const std::string& text, const std::string& delimiters);

} // namespace GraphicsKit
} // namespace Vel
