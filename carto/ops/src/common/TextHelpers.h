#pragma once

// The text helpers that the generalization operators share: the layer name
// of a store given by its path, numbers as text and back, and id lists
// given as one separated text. Bytes are compared one by one (texts are in
// the data code page), so a trail byte equal to a separator separates.

#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace CartoKernel {

// The file name of the path without folder and last extension: both "\"
// and "/" separate folders and a bare name is its own file ("roads.shp"
// gives "roads"); empty for a path that ends with a separator or a colon.
std::string getFileBaseName(const std::string& path);
// The shortest text that reads back as the same double ("3", "2.5", "0.1").
std::string formatDouble(double value);
std::string formatInt32(const std::int32_t& value);
std::string formatUInt64(const std::uint64_t& value);
// Tokens cut at every byte of separators; no token is empty.
std::vector<std::string> splitString(const std::string& text, const std::string& separators);
// The number the text begins with (leading blanks skipped, "12.5m" gives
// 12.5); 0 when it begins with none.
double stringToDouble(const std::string& text);
int stringToInt(const std::string& text);
// The whole text as a number (strtod, strtol base 10): false, value
// unspecified, when it is empty, holds anything after the number or is out
// of range.
bool readWholeDouble(const std::string& text, double& value);
bool readWholeLong(const std::string& text, long& value);

} // namespace CartoKernel
} // namespace Vel
