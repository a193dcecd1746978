#pragma once

// Texts of field values and numbers for the operators: wide and local text
// converted through the IO code-page conversion (the process locale is never
// switched), numbers in their decimal form.

#include <cstdint>
#include <string>

namespace Vel {
namespace CartoKernel {

// Empty when the text does not convert.
std::string wstringToString(const std::wstring& text);
std::wstring stringToWString(const std::string& text);
// The shortest text that reads back as the same float.
std::string formatFloat(float value);
std::string formatInt(int value);
std::string formatShort(short value);
std::string formatInt64(std::int64_t value);
// Empty for null.
std::string copyCString(const char* text);

} // namespace CartoKernel
} // namespace Vel
